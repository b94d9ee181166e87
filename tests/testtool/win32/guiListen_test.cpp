// What only the listening tool's page does: its link inputs and their checks.
#include "guiFixture.h"
#include "netLinkState.h"
#include "netMessages.h"
#include "netSocket.h"
#include "pageRefusals.h"

namespace {

const int kLinkInputs[] = {IDC_LISTEN_PORT, IDC_DEVICE_NAME, IDC_DEVICE_PASSWORD};

using ListenPage = GuiTest;

TEST_F(ListenPage, LinkInputDefaults) {
    EXPECT_EQ(gui.text(IDC_LISTEN_PORT), "8800");
    EXPECT_EQ(gui.text(IDC_DEVICE_NAME), "dev001");
    EXPECT_EQ(gui.text(IDC_DEVICE_PASSWORD), "602417");
    EXPECT_TRUE(GetWindowLongA(GetDlgItem(gui.page(), IDC_DEVICE_PASSWORD), GWL_STYLE) &
                ES_PASSWORD);
    for (int id : kLinkInputs) EXPECT_TRUE(gui.enabled(id)) << id;
}

void expectStoppedAndEditable(Gui& gui) {
    EXPECT_EQ(gui.text(IDC_START), "开始");
    EXPECT_FALSE(gui.enabled(IDC_CALL));
    EXPECT_FALSE(gui.enabled(IDC_SMS_SEND));
    for (int id : kLinkInputs) EXPECT_TRUE(gui.enabled(id)) << id;
}

TEST_F(ListenPage, EveryStartRefusalWithItsCaption) {
    for (const StartRefusal& c : kStartRefusals) {
        gui.setText(IDC_LISTEN_PORT, c.port);
        gui.setText(IDC_DEVICE_NAME, c.name);
        gui.setText(IDC_DEVICE_PASSWORD, c.password);
        gui.click(IDC_START);
        const auto boxes = gui.takeBoxes();
        ASSERT_EQ(boxes.size(), 1u) << c.told.text;
        EXPECT_EQ(boxText(boxes[0]), refusalShown(c.told));
        expectStoppedAndEditable(gui);
    }
}

TEST_F(ListenPage, PortInUseIsToldAndThePageStaysStopped) {
    {
        NetSocket holder = netSocketOpen();
        ASSERT_EQ(netSocketBind(holder, NetAddr{0, 8800}), 0);
        gui.click(IDC_START);
        netSocketClose(holder);
    }
    const auto boxes = gui.takeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    const OpenRefusal& inUse = kOpenRefusals[0];
    ASSERT_EQ(inUse.serverOpenResult, 2);
    EXPECT_EQ(boxText(boxes[0]), refusalShown(inUse.told));
    expectStoppedAndEditable(gui);
    // Once the port is free, Start works.
    logIn();
}

// The program itself, started as its own process: closing its window while
// the link runs ends it at once, with exit code 0, telling the reader nothing.
TEST(ListenProgram, ClosedWhileRunningEndsCleanlyAndSendsNothing) {
    guiForgetSettings();  // the program listens on its default port
    LoopbackSocket reader;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    std::string cmd = HARLOWEN_PROGRAM;
    ASSERT_TRUE(
        CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        << cmd;
    HWND main = nullptr, page = nullptr;
    const DWORD end = GetTickCount() + 15000;
    while (!page && LONG(GetTickCount() - end) < 0) {
        Sleep(100);
        main = FindWindowA("TESSARY", nullptr);
        page = main ? FindWindowExA(main, nullptr, "#32770", nullptr) : nullptr;
    }
    ASSERT_NE(page, nullptr);
    DWORD_PTR result;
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
    DWORD code = 1234;
    GetExitCodeProcess(pi.hProcess, &code);
    EXPECT_EQ(code, 0u);
    EXPECT_TRUE(reader.collectAll(500).empty());
    TerminateProcess(pi.hProcess, 1);  // in case it hangs
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
}

}  // namespace
