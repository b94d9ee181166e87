// Datagrams from four senders (two readers of the site, a stranger, one more
// port of the first reader's address) to one listener in process: no socket,
// no thread. Input: one flags byte, then datagrams, each a two-byte head (high
// byte first: bits 14-15 the sender, the rest the length) and its bytes.
#include <cstring>
#include <string>

#include "fuzzLink.h"
#include "fuzzTarget.h"
#include "netCrc16.h"
#include "netFrame.h"
#include "netLink.h"
#include "netListener.h"
#include "netMessages.h"
#include "netRandom.h"

namespace {

const NetAddr kSenders[4] = {FUZZ_READER, {0x7F000003, 4100}, FUZZ_OTHER, {0x7F000001, 4199}};

// Answers go to one of the senders only.
void checkSent(const uint8_t* frame, size_t n, NetAddr to) {
    FUZZ_CHECK(n >= NET_HEADER_LEN && n <= NET_HEADER_LEN + NET_LOGIN_ACK_LEN);
    FUZZ_CHECK(std::memcmp(frame, "QKRF", 4) == 0);
    const uint16_t crc = netCrc16(frame + 8, n - 8);
    FUZZ_CHECK(frame[6] == uint8_t(crc >> 8) && frame[7] == uint8_t(crc));
    bool known = false;
    for (const NetAddr& a : kSenders) known = known || (a.ip == to.ip && a.port == to.port);
    FUZZ_CHECK(known);
}

// Two readers of the site; every other name is unknown. Reports are checked
// as they land.
class Site final : public NetListenerOwner, public NetReportObserver {
  public:
    int in = 0;
    bool password(const std::string& name, std::string* password) override {
        if (name != FUZZ_DEV_NAME && name != "dev002") return false;
        *password = FUZZ_DEV_PASSWORD;
        return true;
    }
    void linkMade(const std::string&, NetLink& link) override { link.reports.add(this); }
    void readerIn(const std::string&, NetAddr, NetReaderReason r) override {
        if (r == NetReaderReason::LoggedIn) ++in;
    }
    void readerOut(const std::string&, NetAddr, NetReaderReason r) override {
        FUZZ_CHECK(r == NetReaderReason::TimedOut || r == NetReaderReason::Closed);
    }
    void tagReport(uint32_t, int32_t substation, uint8_t state, int8_t, const uint8_t*,
                   int extraLen) override {
        FUZZ_CHECK(substation >= 0 && substation <= NET_MAX_SUBSTATION);
        FUZZ_CHECK(state != NET_TAG_STATE_DROP);
        FUZZ_CHECK(extraLen >= 0 && extraLen <= 7);
    }
};

// The guard's time: one second a tick, so holds begin and end within an input.
int64_t fuzzNow = 0;

FuzzSlot slot(NET_RX_BUF_LEN);
int64_t fuzzClock() { return fuzzNow; }

void fixFrame(uint8_t* d, size_t n) {
    if (n < NET_HEADER_LEN) return;
    const size_t len = n - NET_HEADER_LEN;
    d[8] = uint8_t(len >> 8);
    d[9] = uint8_t(len);
    const uint16_t crc = netCrc16(d + 8, n - 8);
    d[6] = uint8_t(crc >> 8);
    d[7] = uint8_t(crc);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    netRandomSetSource(fuzzChallenge);
    Site site;
    NetListener listener(site);
    listener.setSendHook(checkSent);
    fuzzNow = 0;
    listener.setGuardClock(fuzzClock);
    FuzzReader in(data, size);
    const uint8_t flags = in.byte();
    while (in.left() > 0) {
        const uint16_t head = in.big16();
        const NetAddr from = kSenders[head >> 14];
        size_t n = head & 0x3FFF;
        const uint8_t* at = in.take(&n);
        if (n > NET_RX_BUF_LEN) continue;
        uint8_t* d = slot.hold(at, n);
        if (flags & FUZZ_FIX_FRAMES) fixFrame(d, n);
        listener.handle(d, n, from);
        if (flags & FUZZ_TICK_EACH) {
            listener.tick();
            ++fuzzNow;
        }
        FUZZ_CHECK(listener.readersIn() <= 2);
    }
    return 0;
}
