// What only the listening tool's page does: its link inputs and their checks.
#include <algorithm>
#include <cstring>
#include <functional>

#include "diagProbe_win32.h"
#include "diagWindow_win32.h"
#include "guiFixture.h"
#include "linkStatus.h"
#include "netDefaultLink.h"
#include "netDiagView.h"
#include "netLinkState.h"
#include "netMessages.h"
#include "netSocket.h"
#include "pageRefusals.h"

namespace {

// Presses Start on the listening page, then plays the card reader by hand over a loopback socket:
// the name goes out, the tool answers with data for a digest, the digest goes back and a last
// answer ends the exchange. What the tool made of it is read from message boxes, the diagnostics
// window, the status line or the link's own state. Displays follow the datagrams with a delay, so
// the checks wait for a condition with a time limit before they compare. The last test starts the
// program as its own process and reaches it through window messages.
const int kLinkInputs[] = {IDC_LISTEN_PORT, IDC_DEVICE_NAME, IDC_DEVICE_PASSWORD};

using ListenPage = GuiTest;

// These values are the defaults because the fixture forgets the saved settings before its window
// is built.
TEST_F(ListenPage, LinkInputDefaults) {
    EXPECT_EQ(gui.text(IDC_LISTEN_PORT), "8800");
    EXPECT_EQ(gui.text(IDC_DEVICE_NAME), "dev001");
    EXPECT_EQ(gui.text(IDC_DEVICE_PASSWORD), "602417");
    EXPECT_TRUE(GetWindowLongA(GetDlgItem(gui.page(), IDC_DEVICE_PASSWORD), GWL_STYLE) &
                ES_PASSWORD);
    for (int id : kLinkInputs) EXPECT_TRUE(gui.enabled(id)) << id;
}

// Start reads 开始 again, nothing can be sent and the link inputs can be edited, so a failed Start
// has left the page as it was.
void expectStoppedAndEditable(Gui& gui) {
    EXPECT_EQ(gui.text(IDC_START), "开始");
    EXPECT_FALSE(gui.enabled(IDC_CALL));
    EXPECT_FALSE(gui.enabled(IDC_SMS_SEND));
    for (int id : kLinkInputs) EXPECT_TRUE(gui.enabled(id)) << id;
}

// Each row sets all three inputs, so no case depends on what the row before it left behind.
TEST_F(ListenPage, EveryStartRefusalWithItsCaption) {
    for (const StartRefusal& c : kStartRefusals) {
        gui.setText(IDC_LISTEN_PORT, c.port);
        gui.setText(IDC_DEVICE_NAME, c.name);
        gui.setText(IDC_DEVICE_PASSWORD, c.password);
        gui.click(IDC_START);
        const auto boxes = gui.takeBoxes();
        // Exactly one box: the first failed check must end the Start. ASSERT, because boxes[0] is
        // read next.
        ASSERT_EQ(boxes.size(), 1u) << c.told.text;
        EXPECT_EQ(boxText(boxes[0]), refusalShown(c.told));
        expectStoppedAndEditable(gui);
    }
}

TEST_F(ListenPage, PortInUseIsToldAndThePageStaysStopped) {
    {
        // Takes the page's default port first, on address 0, so that the page's own bind fails.
        NetSocket holder = netSocketOpen();
        ASSERT_EQ(netSocketBind(holder, NetAddr{0, 8800}), 0);
        gui.click(IDC_START);
        // Closed only after the click, but before logIn() below, which needs the port free.
        netSocketClose(holder);
    }
    const auto boxes = gui.takeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    const OpenRefusal& inUse = kOpenRefusals[0];
    // Pins the table's first row to result 2, so a reordered table fails here and not in the text
    // comparison.
    ASSERT_EQ(inUse.serverOpenResult, 2);
    EXPECT_EQ(boxText(boxes[0]), refusalShown(inUse.told));
    expectStoppedAndEditable(gui);
    // Once the port is free, Start works.
    logIn();
}

// A reader's three tries: a name the page does not know, then the right name
// with a wrong password, then both right. The diagnostics window tells each.
TEST_F(ListenPage, DiagnosticsTellAWrongNameThenAWrongPasswordThenTheLogin) {
    // The log does not belong to the window, so entries of earlier tests would be found among the
    // rows below.
    netDiagLog().clear();
    SendMessageA(gui.main(), WM_SYSCOMMAND, IDM_DIAGNOSTICS, 0);
    ASSERT_NE(diagWindowHandle(), nullptr);
    gui.click(IDC_START);
    LoopbackSocket& sock = reader->socket();
    const NetAddr tool{kLoopback, 8800};
    // The tool's answer to the login (its result byte), after the digest
    // with that password when the name was taken.
    auto tryLogin = [&](const char* name, const char* password) {
        // The name travels with its terminating zero, hence the + 1.
        sock.send(tool, NET_VERSION_4, CP_LOGIN_REQ, Bytes(name, name + strlen(name) + 1));
        Datagram d;
        if (!sock.receive(CP_LOGIN_ACK, &d, 3000)) return -1;
        // A refusal is told by the first payload byte; no digest is sent after it.
        if (d.payload()[0] != NET_RESULT_OK) return int(d.payload()[0]);
        uint8_t field[NET_DEV_FIELD_LEN];
        netCopyField(field, sizeof field, password);
        Bytes digest(NET_DIGEST_LEN);
        // The digest is made from the answer's bytes after the result byte and the password in its
        // fixed-width field.
        netAuthDigest(d.payload().data() + 1, field, digest.data());
        sock.send(tool, NET_VERSION_4, CP_AUTH_REQ, digest);
        // 0 means that an answer to the digest came, not that it was accepted: the wrong password
        // below also gives 0.
        return sock.receive(CP_AUTH_ACK, &d, 3000) ? 0 : -1;
    };
    auto adviceIs = [&](const std::string& text) {
        return gui.waitUntil([&] { return diagShown(IDC_DIAG_ADVICE) == text; }, 3000);
    };
    EXPECT_NE(tryLogin("dev009", "602417"), 0);
    EXPECT_TRUE(adviceIs("读卡器的设备名称是“dev009”，与本机设置的设备名称不同。"))
        << diagShown(IDC_DIAG_ADVICE);
    EXPECT_EQ(tryLogin("dev001", "123456"), 0);
    EXPECT_TRUE(adviceIs("读卡器的登录应答不符：读卡器的设备密码与本机设置的设备密码不同。"))
        << diagShown(IDC_DIAG_ADVICE);
    // The name was taken and the digest answered, yet there is no login.
    EXPECT_EQ(netLoggedIn(), 0);
    gui.screenshot(diagWindowHandle(), "diagnostics");
    EXPECT_EQ(tryLogin("dev001", "602417"), 0);
    EXPECT_TRUE(gui.waitUntil([] { return netLoggedIn() == 1; }, 3000));
    EXPECT_TRUE(adviceIs(""));
    EXPECT_TRUE(gui.waitUntil(
        [] {
            // Five datagrams arrive: one name request for dev009, then a name request and a digest
            // in each of the two dev001 tries. Minus one wrong name and one wrong password, 3 are
            // accepted; each of the five is answered, so 5 are sent.
            return diagShown(IDC_DIAG_COUNTERS) ==
                   "收到 5　接受 3　发送 5\r\n丢弃或拒绝：设备名称不符 1，设备密码不符 1";
        },
        3000))
        << diagShown(IDC_DIAG_COUNTERS);

    // The refusals and the login, as listed and as copied.
    std::vector<int> rows;
    const char* const wanted[] = {"拒绝：设备名称不符（dev009）", "拒绝：设备密码不符", "登录成功"};
    for (const char* result : wanted) {
        // Rows are gathered in the order of the wanted results. Only the address is compared,
        // since the sender's port is not fixed.
        for (int r = 0; r < diagRowCount(); ++r) {
            if (diagRow(r)[5] != result) continue;
            EXPECT_EQ(diagRow(r)[1], "收");
            EXPECT_EQ(diagRow(r)[2].rfind("127.0.0.1:", 0), 0u) << diagRow(r)[2];
            rows.push_back(r);
        }
    }
    ASSERT_EQ(rows.size(), 3u);
    diagSelect(rows);
    diagClick(IDC_DIAG_COPY);
    const std::string copied = clipboardText();
    for (const char* result : wanted)
        EXPECT_NE(copied.find(std::string("\t") + result + "\t51 4B 52 46"), std::string::npos)
            << result;
    // One line for each selected row, the last one ended too, and no heading line.
    EXPECT_EQ(std::count(copied.begin(), copied.end(), '\n'), 3);
}

// The line below the status box says what the listening link waits for and
// why a reader's login failed.
TEST_F(ListenPage, StatusLineTellsAWrongNameAndAWrongPasswordThenTheLogin) {
    EXPECT_EQ(gui.text(IDC_LINK_STATUS), "");
    gui.click(IDC_START);
    // Start writes this text itself; no tick is needed.
    EXPECT_EQ(gui.text(IDC_LINK_STATUS), "等待读卡器登录");
    LoopbackSocket& sock = reader->socket();
    const NetAddr tool{kLoopback, 8800};
    // The same exchange as in the test above, but without a result: the verdict is taken from the
    // link's facts.
    auto tryLogin = [&](const char* name, const char* password) {
        sock.send(tool, NET_VERSION_4, CP_LOGIN_REQ, Bytes(name, name + strlen(name) + 1));
        Datagram d;
        if (!sock.receive(CP_LOGIN_ACK, &d, 3000)) return;
        if (d.payload()[0] != NET_RESULT_OK) return;
        uint8_t field[NET_DEV_FIELD_LEN];
        netCopyField(field, sizeof field, password);
        Bytes digest(NET_DIGEST_LEN);
        netAuthDigest(d.payload().data() + 1, field, digest.data());
        sock.send(tool, NET_VERSION_4, CP_AUTH_REQ, digest);
        sock.receive(CP_AUTH_ACK, &d, 3000);
    };
    // The line at the tick after the link has told the verdict.
    auto lineAfter = [&](const std::function<bool(const LinkStatusFacts&)>& told) {
        // The wait must come before the tick: a tick that ran ahead of the verdict would leave the
        // old text on the line.
        EXPECT_TRUE(gui.waitUntil([&] { return told(linkStatusWatch().facts()); }, 3000));
        gui.tick();
        return gui.text(IDC_LINK_STATUS);
    };
    tryLogin("dev009", "602417");
    EXPECT_EQ(
        lineAfter([](const LinkStatusFacts& f) { return f.refusal == NetVerdict::NameRefused; }),
        "设备名称不符");
    tryLogin("dev001", "123456");
    EXPECT_EQ(lineAfter([](const LinkStatusFacts& f) {
                  return f.refusal == NetVerdict::AnswerWrongDigest;
              }),
              "设备密码不符");
    EXPECT_EQ(gui.text(IDC_DEVICE_STATE), "未连接");
    tryLogin("dev001", "602417");
    ASSERT_TRUE(gui.waitUntil([] { return netLoggedIn() == 1; }, 3000));
    const std::string line = lineAfter([](const LinkStatusFacts& f) { return f.loggedInUs != 0; });
    EXPECT_EQ(line.rfind("已连接 ", 0), 0u) << line;
    // A second click on the same button stops the link and clears the line.
    gui.click(IDC_START);
    EXPECT_EQ(gui.text(IDC_LINK_STATUS), "");
}

// The program itself, started as its own process: closing its window while
// the link runs ends it at once, with exit code 0, telling the reader nothing.
TEST(ListenProgram, ClosedWhileRunningEndsCleanlyAndSendsNothing) {
    guiForgetSettings();  // the program listens on its default port
    LoopbackSocket reader;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    // A string of its own, because CreateProcessA takes the command line through a writable
    // pointer.
    std::string cmd = HARLOWEN_PROGRAM;
    ASSERT_TRUE(
        CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        << cmd;
    HWND main = nullptr, page = nullptr;
    const DWORD end = GetTickCount() + 15000;
    // The signed difference still works when the tick count wraps: with end at 0x100 and the count
    // at 0xFFFFFF00 it is -512, so the loop goes on.
    while (!page && LONG(GetTickCount() - end) < 0) {
        Sleep(100);
        // Found by class name, which the in-process window also uses; this test has no fixture, so
        // it opens no such window itself.
        main = FindWindowA("TESSARY", nullptr);
        page = main ? FindWindowExA(main, nullptr, "#32770", nullptr) : nullptr;
    }
    ASSERT_NE(page, nullptr);
    DWORD_PTR result;
    // Returns once the program has handled the click, so the link is started before the first
    // datagram; the limit keeps a hung program from blocking the test.
    SendMessageTimeoutA(page, WM_COMMAND, MAKEWPARAM(IDC_START, BN_CLICKED), 0, SMTO_NORMAL, 5000,
                        &result);

    const NetAddr tool{kLoopback, 8800};
    const char name[] = "dev001";
    reader.send(tool, NET_VERSION_4, CP_LOGIN_REQ, Bytes(name, name + sizeof name));
    Datagram d;
    ASSERT_TRUE(reader.receive(CP_LOGIN_ACK, &d, 5000));
    uint8_t password[NET_DEV_FIELD_LEN];
    netCopyField(password, sizeof password, "602417");
    Bytes digest(NET_DIGEST_LEN);
    netAuthDigest(d.payload().data() + 1, password, digest.data());
    reader.send(tool, NET_VERSION_4, CP_AUTH_REQ, digest);
    ASSERT_TRUE(reader.receive(CP_AUTH_ACK, &d, 5000));

    PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 10000), WAIT_OBJECT_0);
    // Any value but 0, so that a failed query cannot pass for a clean exit.
    DWORD code = 1234;
    GetExitCodeProcess(pi.hProcess, &code);
    EXPECT_EQ(code, 0u);
    // Both login answers have been received above, so whatever turns up here was sent on closing.
    EXPECT_TRUE(reader.collectAll(500).empty());
    TerminateProcess(pi.hProcess, 1);  // in case it hangs
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
}

}  // namespace
