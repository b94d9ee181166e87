// Recorders standing in for a page's controls and for the link's port, so
// the pages' behaviour runs without a window system or a serial port.
// Controls start as the templates create them: enabled, the platform set
// hidden, the port list sorted.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "cfgPageControls.h"
#include "cfgReplyWait.h"
#include "cfgResourceIds.h"
#include "cfgSend.h"
#include "deviceInfo.h"
#include "textCode.h"

struct FakeControl {
    std::string text;
    bool enabled = true;
    bool visible = true;
    bool checked = false;
    std::vector<std::string> entries;
    int selection = -1;
    CfgIpEntry address;
    char passwordChar = 0;
    bool maskedPicture = false;  // eye buttons
    std::string typed;           // UTF-8, when typed with characters the code page lacks
};

struct ShownMessage {
    std::string text;
    bool captioned;
    std::string caption;
};

class FakeControls : public CfgPageControls {
  public:
    FakeControls() {
        for (int id : {IDC_PASSWORD_LABEL, IDC_DEVICE_PASSWORD, IDC_EYE, IDC_PLATFORM_IP_LABEL,
                       IDC_PLATFORM_IP, IDC_PLATFORM_PORT_LABEL, IDC_PLATFORM_PORT})
            at[id].visible = false;
    }
    std::map<int, FakeControl> at;
    std::vector<ShownMessage> messages;
    bool timerRunning = false;
    int becameCurrent = 0;
    // Runs while a box is open, as other messages do in its modal loop.
    std::function<void()> whileBoxOpen;

    std::string text(int id, size_t maxChars) override { return at[id].text.substr(0, maxChars); }
    void setText(int id, const std::string& t) override {
        at[id].text = t;
        at[id].typed.clear();
    }
    // What was typed when set by typeUtf8, else the text in the page's code page.
    std::string textUtf8(int id) override {
        return at[id].typed.empty() ? textToUtf8(textFromWire(at[id].text)) : at[id].typed;
    }
    // The operator types a text that the program's code page shows as '?'
    // where it lacks a character.
    void typeUtf8(int id, const std::string& utf8) {
        at[id].text = textToWire(textFromUtf8(utf8));
        at[id].typed = utf8;
    }
    void enable(int id, bool on) override { at[id].enabled = on; }
    void show(int id, bool on) override { at[id].visible = on; }
    bool checked(int id) override { return at[id].checked; }
    void setChecked(int id, bool on) override { at[id].checked = on; }
    // A sorted list (CBS_SORT: the port list in every template) puts an entry
    // in its place, ignoring case, after equal ones; the others append.
    void listAdd(int id, const std::string& entry) override {
        std::vector<std::string>& e = at[id].entries;
        if (id != IDC_PORT_LIST) {
            e.push_back(entry);
            return;
        }
        auto before = [](const std::string& a, const std::string& b) {
            return std::lexicographical_compare(
                a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
                    return std::tolower(static_cast<unsigned char>(x)) <
                           std::tolower(static_cast<unsigned char>(y));
                });
        };
        e.insert(std::upper_bound(e.begin(), e.end(), entry, before), entry);
    }
    // As an editable combo box: the edit shows the selected entry, or nothing.
    void listSelect(int id, int index) override {
        FakeControl& c = at[id];
        c.selection = (index >= 0 && size_t(index) < c.entries.size()) ? index : -1;
        c.text = c.selection >= 0 ? c.entries[size_t(c.selection)] : "";
    }
    int listSelection(int id) override { return at[id].selection; }
    void listClear(int id) override {
        at[id].entries.clear();
        at[id].selection = -1;
        at[id].text.clear();
    }
    int listFind(int id, const std::string& entry) override {
        const std::vector<std::string>& e = at[id].entries;
        const auto it = std::find(e.begin(), e.end(), entry);
        return it == e.end() ? -1 : int(it - e.begin());
    }
    CfgIpEntry address(int id) override { return at[id].address; }
    void setAddress(int id, const CfgIp& ip) override { at[id].address = {ip, 4}; }
    void clearAddress(int id) override { at[id].address = CfgIpEntry{}; }
    void setPasswordChar(int id, char c) override { at[id].passwordChar = c; }
    void setEyePicture(int id, bool masked) override { at[id].maskedPicture = masked; }
    void startTimer() override { timerRunning = true; }
    void stopTimer() override { timerRunning = false; }
    void message(const char* text, const char* caption) override {
        messages.push_back({text, caption != nullptr, caption ? caption : ""});
        if (whileBoxOpen) whileBoxOpen();
    }
    void becomeCurrentPage() override { ++becameCurrent; }

    // What an operator does.
    void type(int id, const std::string& t) {
        at[id].text = t;
        at[id].typed.clear();
    }
    void typeAddress(int id, uint8_t a, uint8_t b, uint8_t c, uint8_t d, int filled = 4) {
        at[id].address = {{{a, b, c, d}}, filled};
    }
    std::string shownAddress(int id) const {
        const CfgIpEntry& e = at.at(id).address;
        if (e.filledFields == 0) return "";
        return std::to_string(e.ip.octet[0]) + "." + std::to_string(e.ip.octet[1]) + "." +
               std::to_string(e.ip.octet[2]) + "." + std::to_string(e.ip.octet[3]);
    }
};

class FakeLink : public CfgPageLink {
  public:
    uint32_t ports = 0;                  // COM1..COM32 by bit
    std::vector<std::string> morePorts;  // after them, as the system lists them
    bool openSucceeds = true;
    std::vector<std::string> opened;
    int closes = 0;
    int requests = 0;
    std::vector<std::vector<uint8_t>> frames;
    std::vector<int32_t> countdownAtSend;

    std::vector<std::string> listPorts() override {
        std::vector<std::string> names;
        for (int n = 0; n < 32; ++n)
            if (ports & (uint32_t(1) << n)) names.push_back("COM" + std::to_string(n + 1));
        names.insert(names.end(), morePorts.begin(), morePorts.end());
        return names;
    }
    bool open(const char* path) override {
        opened.push_back(path);
        return openSucceeds;
    }
    void close() override { ++closes; }
    // The frames go to the link's own sends as well: with no port open they
    // write nothing, but they arm the link's reply wait as they do for a port.
    void sendRequest() override {
        ++requests;
        cfgSendRequest();
        countdownAtSend.push_back(cfgReplyTicksLeft());
    }
    void sendFrame(const uint8_t* payload, int length) override {
        frames.emplace_back(payload, payload + length);
        cfgSendFrame(payload, length);
        countdownAtSend.push_back(cfgReplyTicksLeft());
    }
    void tick() override { cfgReplyTick(); }
};
