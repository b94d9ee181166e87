// Received datagrams through the whole receive path of one role (FUZZ_ROLE:
// frame checks, dispatch, handlers, registry and its page) of a link of the
// target's own, in process, from a logged-in or a logged-out start: no
// socket, no thread.
// Sends go to the link's hook, which checks every frame the tool builds.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzzLink.h"
#include "fuzzTarget.h"
#include "netAnswers.h"
#include "netClock.h"
#include "netCrc16.h"
#include "netDiag.h"
#include "netDiagLink.h"
#include "netFrame.h"
#include "netLink.h"
#include "netMessages.h"
#include "netRandom.h"
#include "netRecv.h"
#include "netReports.h"
#include "netRole.h"
#include "tagClock.h"
#include "tagPager.h"
#include "tagRegistry.h"
#include "tagView.h"

namespace {

class RowCheck final : public TagView {
  public:
    void setStatus(int, int, int) override {}
    void setRow(int row, const TagRow&) override { FUZZ_CHECK(row >= 0 && row < TAG_PAGE_ROWS); }
    void clearRow(int row) override { FUZZ_CHECK(row >= 0 && row < TAG_PAGE_ROWS); }
};
RowCheck rowCheck;

// One link, registry and page for the whole run, brought back to their start
// before each input: making them anew costs more than most inputs.
NetLink& link() {
    static NetLink* l = new NetLink;
    return *l;
}
TagRegistry registry;
TagPager pager(registry, &rowCheck);
FuzzSlot slot(NET_RX_BUF_LEN);

// The registry takes what the link reports, as the programs have it.
class ToRegistry final : public NetReportObserver {
  public:
    void tagReport(uint32_t tagId, int32_t substation, uint8_t state, int8_t rssi,
                   const uint8_t* extra, int extraLen) override {
        registry.update(tagId, substation, state, rssi, extra, extraLen);
        changed = true;
    }
    void tableReset() override {
        registry.reset();
        changed = true;
    }
    bool changed = false;  // since its counters were last checked
};
ToRegistry toRegistry;

// Answers are told only from the accepted reader: FUZZ_READER, or FUZZ_OTHER
// once it has logged in to the listening role.
class AnswerCheck final : public NetAnswerObserver {
  public:
    void answered(const NetAnswer& a) override {
        FUZZ_CHECK(a.kind == NetAnswerKind::Call || a.kind == NetAnswerKind::Sms);
        FUZZ_CHECK(netFromPeer(link(), a.from));
    }
};
AnswerCheck answerCheck;

// The largest frame either role sends is the listening role's login answer.
constexpr size_t kLargestSent = NET_HEADER_LEN + NET_LOGIN_ACK_LEN;

bool sameAddr(NetAddr a, NetAddr b) { return a.ip == b.ip && a.port == b.port; }

void checkSent(const uint8_t* frame, size_t n, NetAddr to) {
    FUZZ_CHECK(n >= NET_HEADER_LEN && n <= kLargestSent);
    FUZZ_CHECK(std::memcmp(frame, "QKRF", 4) == 0);
    FUZZ_CHECK(netFramePayloadLen(frame) + NET_HEADER_LEN == n);
    const uint16_t crc = netCrc16(frame + 8, n - 8);
    FUZZ_CHECK(frame[6] == uint8_t(crc >> 8) && frame[7] == uint8_t(crc));
    // Answers go where requests came from, commands to the reader.
    FUZZ_CHECK(sameAddr(to, FUZZ_READER) || sameAddr(to, FUZZ_OTHER));
}

// Every datagram's event: a known verdict, its bytes, a name without control
// bytes. FUZZ_TRACE=1 prints the link's trace, to see what an input reaches.
class DiagCheck final : public NetDiagObserver {
  public:
    void frame(const NetDiagFrame& f) override {
        FUZZ_CHECK(int(f.verdict) < NET_VERDICT_COUNT);
        FUZZ_CHECK(f.len <= NET_RX_BUF_LEN && (f.len == 0 || f.bytes));
        FUZZ_CHECK(f.name != nullptr);
        for (const char* c = f.name; *c; ++c) FUZZ_CHECK(uint8_t(*c) >= 0x20 && *c != 0x7F);
        FUZZ_CHECK(f.name[0] == 0 || f.verdict == NetVerdict::NameRefused);
    }
    void trace(const char* text) override { std::fputs(text, stderr); }
};
DiagCheck diagCheck;

NetLocalTime fixedTime() { return NetLocalTime{2024, 5, 6, 7, 8, 9}; }
int64_t fixedClock() { return 1714979289000000; }
TagTime fixedTagTime() { return TagTime{2024, 5, 6, 7, 8, 9, 480}; }
// The port the link's socket would have: with none, every send would ask the
// socket layer for it.
constexpr uint16_t kLocalPort = 4098;

// The answer to the fixed challenge, worked out once.
uint64_t openDigest[2];

void setUp() {
    NetLink& l = link();
    l.reports.add(&toRegistry);
    l.answers.add(&answerCheck);
    l.diagFrames.add(&diagCheck);
    if (std::getenv("FUZZ_TRACE")) l.diagTraces.add(&diagCheck);
    l.sendHook = checkSent;
    registry.init();
    netDiagSetClock(fixedClock);
    netRandomSetSource(fuzzChallenge);
    netClockSetSource(fixedTime);
    tagClockSetSource(fixedTagTime);
    uint8_t challenge[NET_CHALLENGE_LEN];
    fuzzChallenge(challenge, sizeof challenge);
    uint8_t password[NET_DEV_FIELD_LEN];
    netCopyField(password, sizeof password, FUZZ_DEV_PASSWORD);
    uint8_t digest[NET_DIGEST_LEN];
    netAuthDigest(challenge, password, digest);
    std::memcpy(openDigest, digest, sizeof openDigest);
}

void startLink(uint8_t flags) {
    NetLink& s = link();
    netLinkReset(s);
    s.role = &FUZZ_ROLE;
    s.localPort = kLocalPort;
    // An empty table with ageing on is what a reset leaves: nothing to do.
    const TagRegistry::Counters c = registry.counters();
    if (c.count != 0 || !c.ageingOn) registry.reset();
    netCopyField(reinterpret_cast<uint8_t*>(s.devName), NET_DEV_FIELD_LEN, FUZZ_DEV_NAME);
    netCopyField(s.devPassword, NET_DEV_FIELD_LEN, FUZZ_DEV_PASSWORD);
    s.peerAddr = netAddrPack(FUZZ_READER);
    s.readerVersion = (flags & FUZZ_READER_V4) ? NET_VERSION_4 : NET_VERSION_2;
    s.recvRunning = 1;
    for (auto& b : s.substationState) b = 2;
    if (flags & FUZZ_LOGGED_IN) {
        s.netLoggedIn = 1;
        s.linkTimeout = 60;
        s.loginStep = 2;
    } else {
        s.loginStep = 1;
        s.loginTimer = 3;
    }
    if (flags & FUZZ_CHALLENGE_OPEN) {
        s.authDigest[0] = openDigest[0];
        s.authDigest[1] = openDigest[1];
        s.authDigestLife = 10;
    }
}

void fixFrame(uint8_t* d, size_t n) {
    if (n < NET_HEADER_LEN) return;
    const size_t len = n - NET_HEADER_LEN;
    d[8] = uint8_t(len >> 8);
    d[9] = uint8_t(len);
    const uint16_t crc = netCrc16(d + 8, n - 8);
    d[6] = uint8_t(crc >> 8);
    d[7] = uint8_t(crc);
}

void checkState() {
    NetLink& s = link();
    const int32_t in = s.netLoggedIn.load();
    FUZZ_CHECK(in == 0 || in == 1);
    FUZZ_CHECK(s.linkTimeout.load() >= 0 && s.linkTimeout.load() <= 60);
    if (!toRegistry.changed) return;
    toRegistry.changed = false;
    const TagRegistry::Counters c = registry.counters();
    FUZZ_CHECK(c.count >= 0 && c.count <= TAG_REGISTRY_SIZE);
    FUZZ_CHECK(c.offlineCount >= 0 && c.offlineCount <= c.count);
}

void checkRegistry() {
    // Kept, so that the snapshot's room is taken once, not for every input.
    static std::vector<TagRow> rows;
    registry.snapshot(rows);
    for (size_t i = 0; i < rows.size(); ++i) {
        FUZZ_CHECK(rows[i].substation >= 0 && rows[i].substation <= NET_MAX_SUBSTATION);
        FUZZ_CHECK(rows[i].state != NET_TAG_STATE_DROP);
        if (i) FUZZ_CHECK(rows[i - 1].tagId <= rows[i].tagId);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool once = (setUp(), true);
    (void)once;

    FuzzReader in(data, size);
    const uint8_t flags = in.byte();
    startLink(flags);
    while (in.left() > 0) {
        const uint16_t head = in.big16();
        const NetAddr from = (head & FUZZ_FROM_OTHER) ? FUZZ_OTHER : FUZZ_READER;
        size_t n = head & ~FUZZ_FROM_OTHER;
        const uint8_t* at = in.take(&n);
        // The socket layer never hands over a datagram longer than the buffer.
        if (n > NET_RX_BUF_LEN) continue;
        uint8_t* d = slot.hold(at, n);
        if (flags & FUZZ_FIX_FRAMES) fixFrame(d, n);
        netRecvHandle(link(), d, n, from);
        if (flags & FUZZ_TICK_EACH) {
            if (registry.age()) toRegistry.changed = true;
            netTick(link());
        }
        checkState();
    }
    // The page the tick draws, once an input rather than every tick: the
    // registry check below reads every row of the table anyway.
    pager.show(netLoggedIn(link()));
    checkRegistry();
    return 0;
}
