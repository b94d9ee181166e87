// A reader of version 4 at 127.0.0.1:4099 that the dialing tool logs in to.
#include <gtest/gtest.h>

#include "guiReader.h"
#include "netDefaultLink.h"
#include "netDial.h"
#include "netLinkState.h"
#include "netMessages.h"
#include "resourceIds.h"

namespace {

// Plays the reader that the dialing tool logs in to. The socket exists before the start button is
// pressed; the login request then tells where the tool is, and the answer goes back there.
class DialReader : public Reader {
  public:
    DialReader()
        : Reader(NetAddr{kLoopback, NET_READER_PORT},
                 {TAG_REPORT, LINK_REQ, LINK_ACK, LABEL_ALARM, SMS}) {}
    bool startAndLogIn(Gui& gui) override {
        gui.setAddress(127, 0, 0, 1);
        gui.click(IDC_START);
        EXPECT_EQ(gui.text(IDC_START), "停止");
        Datagram req;
        if (!sock_.receive(LOGIN_REQ, &req, 3000)) return false;
        // Unset until a request arrives: the tool's port is known only from it.
        tool_ = req.from;
        sock_.send(tool_, NET_VERSION_4, LOGIN_ACK, Bytes{NET_RESULT_OK});
        return gui.waitUntil([] { return netLoggedIn() == 1; }, 3000);
    }
};

}  // namespace

std::unique_ptr<Reader> makeReader() { return std::make_unique<DialReader>(); }
