// Test doubles for the control page logic: the link operations and the view
// record into one ordered log; the controls are a map of ids.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "loginSettings.h"  // clipGbk
#include "netReports.h"
#include "pageLogic.h"

// Everything the link and the view were asked, in order, e.g.
// "netServerOpen 8800 dev001 602417", "netTick", "show".
std::vector<std::string>& linkLog();
// Installs the recording link and view.
void fakeLinkInstall();
// What the next netServerOpen returns.
extern int fakeServerOpenResult;
// What the next netClientOpen returns.
extern int fakeClientOpenResult;
// Where the page told the link to hand its reports (null until it does).
extern const NetReportSink* fakeReportSink;

class FakeControls : public PageControls {
  public:
    struct Control {
        std::string text;
        bool enabled = true;
        bool checked = false;
        size_t limit = std::string::npos;  // bytes, as limitText set it
    };
    std::map<int, Control> controls;
    std::vector<std::string> messages;  // "text | caption"
    bool timerOn = false;

    std::string text(int id, size_t maxBytes) override {
        return clipGbk(controls[id].text, maxBytes);
    }
    // The real box cuts what it is given to its limit as well.
    void setText(int id, const char* text) override {
        controls[id].text = clipGbk(text, controls[id].limit);
    }
    void limitText(int id, size_t maxBytes) override { controls[id].limit = maxBytes; }
    void enable(int id, bool on) override { controls[id].enabled = on; }
    bool checked(int id) override { return controls[id].checked; }
    void setChecked(int id, bool on) override { controls[id].checked = on; }
    void message(const PageMessage& m) override {
        messages.push_back(std::string(m.text) + " | " +
                           (m.caption ? m.caption : "(system caption)") +
                           (m.infoIcon ? ", information icon" : ""));
    }
    void startTimer() override { timerOn = true; }
    void stopTimer() override { timerOn = false; }
};
