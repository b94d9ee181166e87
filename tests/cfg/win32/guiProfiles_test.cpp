// Profiles and the port list under Wine: a page's settings saved and loaded
// through the system menu (the file dialogs answered by the test), a profile
// of another kind refused, the items only where they can act, and a COM port
// that appears while the program runs.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cfgGui_win32.h"
#include "cfgProfileMenu_win32.h"
#include "cfgResourceIds.h"

namespace {

using Json = nlohmann::ordered_json;

std::string promptedPath;
int prompts = 0;

bool answerPrompt(HWND, bool, std::string* path) {
    ++prompts;
    *path = promptedPath;
    return true;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

class Profiles : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(toolPort().empty()) << "run through comPair.sh";
        char dir[MAX_PATH];
        GetTempPathA(sizeof dir, dir);
        promptedPath = std::string(dir) + "sorvanta-profile-" +
                       std::to_string(GetCurrentProcessId()) + ".json";
        prompts = 0;
        cfgProfileSetPathPrompt(answerPrompt);
    }
    void TearDown() override {
        cfgProfileSetPathPrompt(nullptr);
        gui.watch().onDialog = nullptr;
        DeleteFileA(promptedPath.c_str());
        for (const MessageBoxSeen& b : gui.watch().takeBoxes())
            ADD_FAILURE() << "unexpected message box: " << b.caption << " / " << b.text;
    }
    void showPage(int kind) {
        ASSERT_TRUE(SimReader::available()) << "READERSIM and the peer's device are needed";
        ASSERT_TRUE(reader.start(kind));
        ASSERT_TRUE(gui.selectPort(toolPort()));
        gui.click(IDC_PORT_BUTTON);
        ASSERT_TRUE(guiWaitUntil([&] { return gui.pageKind() == kind; }, 5000));
    }
    // The menu item chosen; boxes of the user-interface thread answered with
    // yes or OK, their texts returned.
    std::vector<std::string> menu(int item, bool yes = false) {
        std::vector<std::string> texts;
        gui.watch().onDialog = [&](HWND box) {
            texts.push_back(windowText(GetDlgItem(box, 0xFFFF)));
            const bool asks = GetDlgItem(box, IDYES) != nullptr;
            PostMessageA(box, WM_COMMAND, asks ? (yes ? IDYES : IDNO) : IDOK, 0);
        };
        SendMessageA(gui.main(), WM_SYSCOMMAND, WPARAM(item), 0);
        gui.watch().onDialog = nullptr;
        return texts;
    }
    bool itemEnabled(int item) {
        HMENU menu = GetSystemMenu(gui.main(), FALSE);
        SendMessageA(gui.main(), WM_INITMENUPOPUP, WPARAM(menu), MAKELPARAM(0, TRUE));
        return !(GetMenuState(menu, UINT(item), MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED));
    }

    CfgGui gui;
    SimReader reader;
};

struct KindCase {
    int kind;
    int rateList;        // a list the page has
    const char* only;    // a field of this kind alone
    const char* absent;  // a field it lacks
};

class ProfileKinds : public Profiles, public ::testing::WithParamInterface<KindCase> {};

// Saved, changed, loaded: the page shows the file again, nothing is sent, and
// saving once more writes the same file. With the option the reader's own
// values are in it too.
TEST_P(ProfileKinds, SaveAndLoadRoundTrip) {
    const KindCase& k = GetParam();
    showPage(k.kind);

    EXPECT_EQ(menu(IDM_SAVE_PROFILE), std::vector<std::string>{CFG_TEXT_SAVE_PERSONAL});
    const std::string saved = readFile(promptedPath);
    const Json doc = Json::parse(saved);
    EXPECT_EQ(doc["kind"], k.kind);
    EXPECT_EQ(doc["deviceName"], "dev001");
    EXPECT_EQ(doc["platformIp"], "192.168.1.100");
    EXPECT_EQ(doc["platformPort"], 8800);
    EXPECT_EQ(doc["gateway"], "192.168.1.1");
    EXPECT_TRUE(doc.contains(k.only)) << k.only;
    EXPECT_FALSE(doc.contains(k.absent)) << k.absent;
    for (const char* personal : {"devicePassword", "wifiPassword", "deviceId", "ipAddress"})
        EXPECT_FALSE(doc.contains(personal)) << personal;

    gui.setText(IDC_DEVICE, "typed");
    gui.setText(IDC_PLATFORM_PORT, "1");
    gui.setAddress(IDC_GATEWAY, 10, 0, 0, 1);
    gui.setAddress(IDC_IP_ADDRESS, 10, 0, 0, 2);
    gui.choose(k.rateList, 0);
    EXPECT_TRUE(menu(IDM_LOAD_PROFILE).empty()) << "a file without personal fields asks nothing";
    EXPECT_EQ(gui.text(IDC_DEVICE), "dev001");
    EXPECT_EQ(gui.text(IDC_PLATFORM_PORT), "8800");
    EXPECT_EQ(gui.address(IDC_GATEWAY), "192.168.1.1");
    EXPECT_EQ(gui.address(IDC_IP_ADDRESS), "10.0.0.2") << "the page's own address stays";
    EXPECT_EQ(gui.selection(k.rateList), 4);
    EXPECT_FALSE(reader.waitForLine("set", 300)) << "loading sends nothing";

    menu(IDM_SAVE_PROFILE);
    EXPECT_EQ(readFile(promptedPath), saved);

    menu(IDM_SAVE_PROFILE, true);
    const Json whole = Json::parse(readFile(promptedPath));
    EXPECT_EQ(whole["deviceId"], 1001);
    EXPECT_EQ(whole["ipAddress"], "10.0.0.2") << "as the page shows it";
    EXPECT_EQ(whole["devicePassword"], "602417");
    EXPECT_EQ(prompts, 4);
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, ProfileKinds,
    ::testing::Values(KindCase{1, IDC_RS485_BAUD, "rs485Baud", "wifiName"},
                      KindCase{2, IDC_ANTENNA0_BAUD, "antenna1Baud", "dualAntenna"},
                      KindCase{3, IDC_ANTENNA1_BAUD, "wifiName", "rs485Baud"}));

// A file with the reader's own values asks before it takes them; "no" keeps
// the page's, "yes" shows the file's.
TEST_F(Profiles, PersonalFieldsLoadOnlyWhenTheOperatorSaysSo) {
    showPage(3);
    menu(IDM_SAVE_PROFILE, true);
    Json doc = Json::parse(readFile(promptedPath));
    doc["wifiPassword"] = "from-file";
    doc["ipAddress"] = "10.1.1.1";
    std::ofstream(promptedPath) << doc.dump();

    EXPECT_EQ(menu(IDM_LOAD_PROFILE, false), std::vector<std::string>{CFG_TEXT_LOAD_PERSONAL});
    EXPECT_EQ(gui.text(IDC_WIFI_PASSWORD), "wifi-602417");
    EXPECT_EQ(gui.address(IDC_IP_ADDRESS), "192.168.1.195");
    menu(IDM_LOAD_PROFILE, true);
    EXPECT_EQ(gui.text(IDC_WIFI_PASSWORD), "from-file");
    EXPECT_EQ(gui.address(IDC_IP_ADDRESS), "10.1.1.1");
}

// Refused files name the field and why, and the page keeps what it shows.
TEST_F(Profiles, WrongKindAndBadValuesAreRefusedAndChangeNothing) {
    showPage(1);
    menu(IDM_SAVE_PROFILE);
    const Json good = Json::parse(readFile(promptedPath));
    const auto with = [&](const Json& change) {
        Json d = good;
        d.update(change);
        return d.dump();
    };
    struct Case {
        std::string file;
        std::string detail;
    } cases[] = {
        {with({{"kind", 3}}),
         std::string(CFG_TEXT_PROFILE_OTHER_KIND) + "（类型3），本页是类型1。"},
        // Refused before the question the personal field would bring.
        {with({{"kind", 2}, {"deviceId", 5}}),
         std::string(CFG_TEXT_PROFILE_OTHER_KIND) + "（类型2），本页是类型1。"},
        {with({{"kind", nullptr}}), "读卡器类型（kind）应为1、2或3"},
        {"{\"kind\": 1", ""},
        {with({{"platformPort", 70000}}), "平台端口应为1到65535之间的数字"},
        {with({{"platformIp", ""}}), "平台IP格式不对"},
        {with({{"deviceName", "gate\xF0\x9F\x98\x80"}}),
         "设备名称含有读卡器不能保存的字符 U+1F600"},
    };
    gui.setText(IDC_DEVICE, "typed");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::ofstream(promptedPath) << c.file;
        const std::vector<std::string> texts = menu(IDM_LOAD_PROFILE);
        ASSERT_EQ(texts.size(), 1u);
        const std::string lead = std::string(CFG_TEXT_PROFILE_NOT_LOADED) + "\n";
        EXPECT_EQ(texts[0].rfind(lead, 0), 0u) << texts[0];
        if (!c.detail.empty()) {
            EXPECT_EQ(texts[0], lead + c.detail);
        }
        EXPECT_EQ(gui.text(IDC_DEVICE), "typed");
    }
}

// The items act on a configuration page only, loading only while its port
// is open; elsewhere neither asks for a file.
TEST_F(Profiles, ItemsActOnlyWhereTheyCan) {
    EXPECT_FALSE(itemEnabled(IDM_SAVE_PROFILE));
    EXPECT_FALSE(itemEnabled(IDM_LOAD_PROFILE));
    EXPECT_TRUE(menu(IDM_SAVE_PROFILE).empty());
    EXPECT_TRUE(menu(IDM_LOAD_PROFILE).empty());
    EXPECT_EQ(prompts, 0);

    showPage(2);
    EXPECT_TRUE(itemEnabled(IDM_SAVE_PROFILE));
    EXPECT_TRUE(itemEnabled(IDM_LOAD_PROFILE));
    gui.click(IDC_PORT_BUTTON);  // closes the port
    EXPECT_TRUE(itemEnabled(IDM_SAVE_PROFILE));
    EXPECT_FALSE(itemEnabled(IDM_LOAD_PROFILE));
    EXPECT_TRUE(menu(IDM_LOAD_PROFILE).empty());
    EXPECT_EQ(prompts, 0);
}

// A port that appears while the program runs is listed at the next drop-down,
// and goes again once removed; the chosen port stays chosen.
TEST_F(Profiles, PortListRefreshedAtEachDropDown) {
    ASSERT_TRUE(gui.selectPort(toolPort()));
    const auto dropDown = [&] {
        SendMessageA(gui.page(), WM_COMMAND, MAKEWPARAM(IDC_PORT_LIST, CBN_DROPDOWN),
                     reinterpret_cast<LPARAM>(GetDlgItem(gui.page(), IDC_PORT_LIST)));
        return gui.entries(IDC_PORT_LIST);
    };
    const std::string added = addComLink();
    ASSERT_FALSE(added.empty()) << "no COM number free for the new link";
    const std::vector<std::string> before = gui.entries(IDC_PORT_LIST);
    EXPECT_EQ(std::count(before.begin(), before.end(), added), 0);
    std::vector<std::string> now = dropDown();
    EXPECT_EQ(std::count(now.begin(), now.end(), added), 1);
    EXPECT_EQ(gui.text(IDC_PORT_LIST), toolPort());

    removeComLink(added);
    now = dropDown();
    EXPECT_EQ(std::count(now.begin(), now.end(), added), 0);
    EXPECT_EQ(gui.text(IDC_PORT_LIST), toolPort());
}

}  // namespace
