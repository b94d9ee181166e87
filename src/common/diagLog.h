// The diagnostics window's model, the same for both links: the latest events
// in a ring, counters by event code, pause, clear, the tag-report switch, the
// advice line, and the texts the list shows and copies. The link threads add
// (through the adapter's sink), the window reads on its timer; both under the
// log's own lock, held only to copy in or out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

constexpr int DIAG_LOG_CAPACITY = 2000;
constexpr int DIAG_MAX_CODES = 32;
constexpr int DIAG_COLUMNS = 6;  // 时间, 方向, 地址, 类型, 长度, 结果

enum class DiagDir : uint8_t { In, Out, None };

// One event as the link told it; the raw fields stay so a capture can be
// written from the ring later.
struct DiagEvent {
    int64_t timeUs = 0;  // microseconds since 1970-01-01 UTC
    DiagDir dir = DiagDir::None;
    int code = 0;  // the adapter's: the UDP link's verdict, the serial link's kind
    uint8_t type = 0;
    bool bulk = false;  // a tag report: counted always, listed only when asked
    // UDP link
    bool listening = false;
    uint32_t peerIp = 0;  // host order
    uint16_t peerPort = 0;
    uint16_t localPort = 0;
    // serial link: the port's name; UDP link: the device name a refused reader sent
    std::string text;
    std::vector<uint8_t> bytes;
};

// How an adapter names what the generic list cannot know.
struct DiagTexts {
    std::string (*address)(const DiagEvent& e);
    std::string (*type)(const DiagEvent& e);
    std::string (*result)(const DiagEvent& e);
};

// Which events the list holds: each listed event gets a sequence number,
// counting up over the log's life (a clear included), so a selection can
// stay on its events while the ring moves on under it.
struct DiagSpan {
    uint64_t firstSeq = 0;  // the oldest row's
    int size = 0;
};

// The rows the events seqs are on now, in the order given; those that left
// the ring (or were cleared) are left out.
std::vector<int> diagRowsOf(const std::vector<uint64_t>& seqs, const DiagSpan& span);
// The sequence numbers of rows of span; rows outside it are left out.
std::vector<uint64_t> diagSeqsOf(const std::vector<int>& rows, const DiagSpan& span);

// What an event does to the advice line.
enum class DiagAdvice : uint8_t { Keep, Set, Clear };

class DiagLog {
  public:
    explicit DiagLog(const DiagTexts& texts) : texts_(texts) {}

    // Link side, any thread. Counts the event always; lists it (with a copy
    // of the bytes; e.bytes is not read) unless paused or a bulk event while
    // bulk events are not listed; sets or clears the advice.
    void add(const DiagEvent& e, const uint8_t* bytes, size_t len,
             DiagAdvice advice = DiagAdvice::Keep, const std::string& adviceText = std::string());

    // Window side.
    void clear();  // list, counters and advice
    void setPaused(bool paused);
    bool paused() const;
    void setListBulk(bool on);
    bool listBulk() const;

    // Changes with every add and clear: the window redraws only then.
    uint64_t version() const;
    // Changes only when the list does (an event listed, a clear): the list
    // is redrawn only then.
    uint64_t listVersion() const;
    int size() const;
    // The rows listed now and the first one's sequence number, read together.
    DiagSpan span() const;
    // Copy of the event at row i (0 the oldest); false when there is none.
    bool event(int row, DiagEvent* out) const;
    // Copy of the event of that sequence number; false once it left the ring.
    bool eventOf(uint64_t seq, DiagEvent* out) const;
    // Copies of every event listed, the oldest first.
    std::vector<DiagEvent> events() const;
    uint64_t count(int code) const;
    std::string advice() const;

    // The row's column texts, as the list shows them.
    std::vector<std::string> columns(int row) const;
    std::vector<std::string> columns(const DiagEvent& e) const;
    // The rows' lines: the columns and the bytes in hex, tab-separated, each
    // line ended by CRLF; rows that do not exist are skipped.
    std::string copyText(const std::vector<int>& rows) const;
    // The same of the events of those sequence numbers still listed.
    std::string copyTextOf(const std::vector<uint64_t>& seqs) const;

  private:
    const DiagTexts texts_;
    // The diagnostics log lock: the ring, the counters, the switches and the
    // advice. Taken after the link's own lock (the sink is told under it),
    // never held across a call out.
    mutable std::mutex lock_;
    std::vector<DiagEvent> ring_;  // grows to DIAG_LOG_CAPACITY, then reused
    int first_ = 0;                // the oldest row's slot once full
    uint64_t listed_ = 0;          // events ever listed: the next one's sequence number
    uint64_t counts_[DIAG_MAX_CODES] = {};
    uint64_t version_ = 0;
    uint64_t listVersion_ = 0;
    bool paused_ = false;
    bool listBulk_ = false;
    std::string advice_;
};

// "HH:MM:SS.mmm", local time.
std::string diagTimeText(int64_t timeUs);
// Bytes as "51 4B 52 46 ...".
std::string diagHexText(const std::vector<uint8_t>& bytes);
// The same of n bytes at p; lower: lower-case digits (the console's JSON).
std::string diagHexText(const uint8_t* p, size_t n, bool lower = false);
// "192.168.1.195:8800"
std::string diagAddressText(uint32_t ip, uint16_t port);

// One link's log as the window uses it: attach installs the link's sink
// (while the window is open), detach removes it; the counter and advice lines
// as shown.
struct DiagSource {
    DiagLog* log;
    void (*attach)();
    void (*detach)();
    std::string (*counters)(const DiagLog& log);
    std::string (*advice)(const DiagLog& log);
    // A capture of the log: its link type, and an event's record data
    // (false: the event has none, e.g. a port opened).
    uint32_t captureLinkType;
    bool (*captureData)(const DiagEvent& e, std::vector<uint8_t>* data);
};
