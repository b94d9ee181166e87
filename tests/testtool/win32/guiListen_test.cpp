// What only the listening tool's page does: its link inputs and their checks.
#include "guiFixture.h"
#include "netLinkState.h"
#include "netSocket.h"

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
    struct Case {
        const char *port, *name, *password, *shown;
    };
    const Case cases[] = {
        {"", "dev001", "602417", "云端端口不能为空 | 提示"},
        {"-1", "dev001", "602417", "云端端口格式不对 | 提示"},
        {"8800", "", "602417", "设备名称不能为空 | 提示"},
        {"8800", "dev001", "", "设备密码不能为空 | 提示"},
    };
    for (const Case& c : cases) {
        gui.setText(IDC_LISTEN_PORT, c.port);
        gui.setText(IDC_DEVICE_NAME, c.name);
        gui.setText(IDC_DEVICE_PASSWORD, c.password);
        gui.click(IDC_START);
        const auto boxes = gui.takeBoxes();
        ASSERT_EQ(boxes.size(), 1u) << c.shown;
        EXPECT_EQ(boxText(boxes[0]), c.shown);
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
    EXPECT_EQ(boxText(boxes[0]), "侦听端口已被占用 | 提示");
    expectStoppedAndEditable(gui);
    // Once the port is free, Start works.
    logIn();
}

}  // namespace
