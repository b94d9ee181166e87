// A reader that logs in to the listening tool at 127.0.0.1:8800.
#include <gtest/gtest.h>

#include <cstring>

#include "guiReader.h"
#include "netLinkState.h"
#include "netMessages.h"
#include "resourceIds.h"

namespace {

const NetAddr kTool{kLoopback, 8800};

class ListenReader : public Reader {
  public:
    bool startAndLogIn(Gui& gui) override {
        gui.click(IDC_START);
        EXPECT_EQ(gui.text(IDC_START), "停止");
        const char name[] = "dev001";
        sock_.send(kTool, NET_VERSION_4, CP_LOGIN_REQ, Bytes(name, name + sizeof name));
        Datagram ack;
        if (!sock_.receive(CP_LOGIN_ACK, &ack, 3000)) return false;
        const Bytes p = ack.payload();
        if (p.size() != NET_LOGIN_ACK_LEN || p[0] != NET_RESULT_OK) return false;
        uint8_t password[NET_DEV_FIELD_LEN];
        netCopyField(password, sizeof password, "602417");
        Bytes digest(NET_DIGEST_LEN);
        netAuthDigest(p.data() + 1, password, digest.data());
        sock_.send(kTool, NET_VERSION_4, CP_AUTH_REQ, digest);
        if (!sock_.receive(CP_AUTH_ACK, &ack, 3000)) return false;
        const Bytes accept(NET_AUTH_ACCEPT, NET_AUTH_ACCEPT + sizeof NET_AUTH_ACCEPT);
        if (ack.payload() != accept) return false;
        return gui.waitUntil([] { return netLoggedIn() == 1; }, 3000);
    }
    void sendTag(uint32_t tagId, uint8_t substation, uint8_t state, const Bytes& extra,
                 int8_t rssi) override {
        Bytes p(NET_LAYOUT_V4 + 6 + 7 + 1);
        p.resize(netTagReportEncode(p.data(), NET_LAYOUT_V4, tagId, substation, state, extra.data(),
                                    rssi));
        sock_.send(kTool, NET_VERSION_4, CP_TAG_REPORT, p);
    }
    void sendStates(const Bytes& states) override {
        Bytes p(5 + states.size());
        p.resize(netSubstationListEncode(p.data(), 4, states.data(), uint8_t(states.size())));
        sock_.send(kTool, NET_VERSION_4, CP_HEART_BEAT_REQ, p);
        Datagram ack;
        EXPECT_TRUE(sock_.receive(CP_HEART_BEAT_ACK, &ack, 3000));
    }
    uint8_t callType() const override { return CP_LABEL_ALARM; }
    uint8_t smsType() const override { return CP_SMS; }
    LoopbackSocket& socket() override { return sock_; }

  private:
    LoopbackSocket sock_;
};

}  // namespace

std::unique_ptr<Reader> makeReader() { return std::make_unique<ListenReader>(); }
