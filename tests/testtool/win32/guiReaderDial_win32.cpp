// A reader of version 4 at 127.0.0.1:4099 that the dialing tool logs in to.
#include <gtest/gtest.h>

#include "guiReader.h"
#include "netDial.h"
#include "netLinkState.h"
#include "netMessages.h"
#include "resourceIds.h"

namespace {

class DialReader : public Reader {
  public:
    bool startAndLogIn(Gui& gui) override {
        gui.setAddress(127, 0, 0, 1);
        gui.click(IDC_START);
        EXPECT_EQ(gui.text(IDC_START), "停止");
        Datagram req;
        if (!sock_.receive(LOGIN_REQ, &req, 3000)) return false;
        tool_ = req.from;
        sock_.send(tool_, NET_VERSION_4, LOGIN_ACK, Bytes{NET_RESULT_OK});
        return gui.waitUntil([] { return netLoggedIn() == 1; }, 3000);
    }
    void sendTag(uint32_t tagId, uint8_t substation, uint8_t state, const Bytes& extra,
                 int8_t rssi) override {
        Bytes p(NET_LAYOUT_V4 + 6 + 7 + 1);
        p.resize(netTagReportEncode(p.data(), NET_LAYOUT_V4, tagId, substation, state, extra.data(),
                                    rssi));
        sock_.send(tool_, NET_VERSION_4, TAG_REPORT, p);
    }
    void sendStates(const Bytes& states) override {
        Bytes p(5 + states.size());
        p.resize(netSubstationListEncode(p.data(), 4, states.data(), uint8_t(states.size())));
        sock_.send(tool_, NET_VERSION_4, LINK_REQ, p);
        Datagram ack;
        EXPECT_TRUE(sock_.receive(LINK_ACK, &ack, 3000));
    }
    uint8_t callType() const override { return LABEL_ALARM; }
    uint8_t smsType() const override { return SMS; }
    LoopbackSocket& socket() override { return sock_; }

  private:
    LoopbackSocket sock_{NET_READER_PORT};
    NetAddr tool_{};
};

}  // namespace

std::unique_ptr<Reader> makeReader() { return std::make_unique<DialReader>(); }
