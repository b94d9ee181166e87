// A reader that logs in to the listening tool at 127.0.0.1:8800.
#include <gtest/gtest.h>

#include "guiReader.h"
#include "netDefaultLink.h"
#include "netLinkState.h"
#include "netMessages.h"
#include "resourceIds.h"

namespace {

// Plays a reader that logs in to the listening tool in two exchanges: its name is answered with a
// challenge, then the digest of challenge and password with the accept bytes. A wrong or late
// answer ends the login with false.
class ListenReader : public Reader {
  public:
    ListenReader()
        : Reader(NetAddr{kLoopback, 0},
                 {CP_TAG_REPORT, CP_HEART_BEAT_REQ, CP_HEART_BEAT_ACK, CP_LABEL_ALARM, CP_SMS}) {
        tool_ = NetAddr{kLoopback, 8800};
    }
    bool startAndLogIn(Gui& gui) override {
        gui.click(IDC_START);
        EXPECT_EQ(gui.text(IDC_START), "停止");
        const char name[] = "dev001";
        // sizeof counts the closing zero, so seven bytes go out for the six-character name.
        sock_.send(tool_, NET_VERSION_4, CP_LOGIN_REQ, Bytes(name, name + sizeof name));
        Datagram ack;
        if (!sock_.receive(CP_LOGIN_ACK, &ack, 3000)) return false;
        const Bytes p = ack.payload();
        // The size comes first: the result byte and the challenge behind it are read from p.
        if (p.size() != NET_LOGIN_ACK_LEN || p[0] != NET_RESULT_OK) return false;
        uint8_t password[NET_DEV_FIELD_LEN];
        netCopyField(password, sizeof password, "602417");
        Bytes digest(NET_DIGEST_LEN);
        netAuthDigest(p.data() + 1, password, digest.data());
        sock_.send(tool_, NET_VERSION_4, CP_AUTH_REQ, digest);
        if (!sock_.receive(CP_AUTH_ACK, &ack, 3000)) return false;
        const Bytes accept(NET_AUTH_ACCEPT, NET_AUTH_ACCEPT + sizeof NET_AUTH_ACCEPT);
        if (ack.payload() != accept) return false;
        return gui.waitUntil([] { return netLoggedIn() == 1; }, 3000);
    }
};

}  // namespace

std::unique_ptr<Reader> makeReader() { return std::make_unique<ListenReader>(); }
