/*
 * Keeps recent events in a ring and turns them into rows, column texts and clipboard lines. add()
 * updates the counters and advice first, then may store the event, overwriting the oldest once the
 * ring is full. A row is a position counted from the oldest event and shifts as the ring moves,
 * while a sequence number stays with its event; span() links the two. Readers copy an event out
 * under the lock and format the copy after releasing it.
 */
#include "diagLog.h"

#include <cstdio>

#include "eventTime.h"

void DiagLog::add(const DiagEvent& e, const uint8_t* bytes, size_t len, DiagAdvice advice,
                  const std::string& adviceText) {
    std::lock_guard<std::mutex> g(lock_);
    if (e.code >= 0 && e.code < DIAG_MAX_CODES) ++counts_[e.code];
    if (advice == DiagAdvice::Set) advice_ = adviceText;
    if (advice == DiagAdvice::Clear) advice_.clear();
    ++version_;
    // Counters, advice and version_ have already moved, so an event left out of the list still
    // reaches those displays; listVersion_ stays as it was.
    if (paused_ || (e.bulk && !listBulk_)) return;
    ++listVersion_;
    ++listed_;
    DiagEvent* slot;
    if (int(ring_.size()) < DIAG_LOG_CAPACITY) {
        slot = &ring_.emplace_back();
    } else {
        // Full: the oldest slot takes the new event, its buffers reused.
        slot = &ring_[first_];
        // The next slot now holds the oldest event; after slot 1999 this wraps to 0.
        first_ = (first_ + 1) % DIAG_LOG_CAPACITY;
    }
    // The slot's buffer is taken out before the event is assigned over it, so its allocation can
    // serve the new bytes.
    std::vector<uint8_t> keep = std::move(slot->bytes);
    *slot = e;
    // A null pointer counts as no bytes, whatever len says.
    keep.assign(bytes, bytes + (bytes ? len : 0));
    slot->bytes = std::move(keep);
}

void DiagLog::clear() {
    std::lock_guard<std::mutex> g(lock_);
    ring_.clear();
    // The ring grows from slot 0 again. listed_ is not reset, so sequence numbers from before the
    // clear cannot match later events.
    first_ = 0;
    for (uint64_t& c : counts_) c = 0;
    advice_.clear();
    ++version_;
    ++listVersion_;
}

void DiagLog::setPaused(bool paused) {
    std::lock_guard<std::mutex> g(lock_);
    paused_ = paused;
}

bool DiagLog::paused() const {
    std::lock_guard<std::mutex> g(lock_);
    return paused_;
}

void DiagLog::setListBulk(bool on) {
    std::lock_guard<std::mutex> g(lock_);
    listBulk_ = on;
}

bool DiagLog::listBulk() const {
    std::lock_guard<std::mutex> g(lock_);
    return listBulk_;
}

uint64_t DiagLog::version() const {
    std::lock_guard<std::mutex> g(lock_);
    return version_;
}

uint64_t DiagLog::listVersion() const {
    std::lock_guard<std::mutex> g(lock_);
    return listVersion_;
}

int DiagLog::size() const {
    std::lock_guard<std::mutex> g(lock_);
    return int(ring_.size());
}

DiagSpan DiagLog::span() const {
    std::lock_guard<std::mutex> g(lock_);
    // With 2500 events listed and 2000 kept, the oldest has number 500. After a clear the span is
    // empty and starts at the next number.
    return {listed_ - ring_.size(), int(ring_.size())};
}

bool DiagLog::eventOf(uint64_t seq, DiagEvent* out) const {
    std::lock_guard<std::mutex> g(lock_);
    // The span is built here because span() would take the same non-recursive lock again.
    const std::vector<int> row = diagRowsOf({seq}, {listed_ - ring_.size(), int(ring_.size())});
    // An empty ring also leaves here, before the remainder by its size is taken.
    if (row.empty()) return false;
    *out = ring_[(size_t(first_) + size_t(row[0])) % ring_.size()];
    return true;
}

bool DiagLog::event(int row, DiagEvent* out) const {
    std::lock_guard<std::mutex> g(lock_);
    if (row < 0 || row >= int(ring_.size())) return false;
    *out = ring_[(first_ + row) % ring_.size()];
    return true;
}

std::vector<DiagEvent> DiagLog::events() const {
    std::lock_guard<std::mutex> g(lock_);
    std::vector<DiagEvent> all;
    all.reserve(ring_.size());
    for (size_t i = 0; i < ring_.size(); ++i) all.push_back(ring_[(first_ + i) % ring_.size()]);
    return all;
}

uint64_t DiagLog::count(int code) const {
    std::lock_guard<std::mutex> g(lock_);
    return code >= 0 && code < DIAG_MAX_CODES ? counts_[code] : 0;
}

std::string DiagLog::advice() const {
    std::lock_guard<std::mutex> g(lock_);
    return advice_;
}

std::vector<std::string> DiagLog::columns(const DiagEvent& e) const {
    const char* dir = e.dir == DiagDir::In ? "收" : e.dir == DiagDir::Out ? "发" : "";
    return {diagTimeText(e.timeUs),
            dir,
            texts_.address(e),
            texts_.type(e),
            std::to_string(e.bytes.size()),
            texts_.result(e)};
}

std::vector<std::string> DiagLog::columns(int row) const {
    DiagEvent e;
    // A row that is gone gives empty cells, so the caller still gets DIAG_COLUMNS of them.
    if (!event(row, &e)) return std::vector<std::string>(DIAG_COLUMNS);
    return columns(e);
}

std::string DiagLog::copyText(const std::vector<int>& rows) const {
    std::string text;
    DiagEvent e;
    for (int row : rows) {
        if (!event(row, &e)) continue;
        for (const std::string& c : columns(e)) text += c + "\t";
        text += diagHexText(e.bytes) + "\r\n";
    }
    return text;
}

std::string DiagLog::copyTextOf(const std::vector<uint64_t>& seqs) const {
    std::string text;
    DiagEvent e;
    // The lock is taken anew for each event; looking up by number keeps every line on its event
    // even if add() moves the ring in between.
    for (uint64_t seq : seqs) {
        if (!eventOf(seq, &e)) continue;
        for (const std::string& c : columns(e)) text += c + "\t";
        text += diagHexText(e.bytes) + "\r\n";
    }
    return text;
}

std::vector<int> diagRowsOf(const std::vector<uint64_t>& seqs, const DiagSpan& span) {
    std::vector<int> rows;
    // The lower bound is tested first, since the unsigned subtraction would wrap below it. For a
    // span from 500 of size 2000, 620 gives row 120, while 499 and 2500 are dropped.
    for (uint64_t seq : seqs)
        if (seq >= span.firstSeq && seq - span.firstSeq < uint64_t(span.size))
            rows.push_back(int(seq - span.firstSeq));
    return rows;
}

std::vector<uint64_t> diagSeqsOf(const std::vector<int>& rows, const DiagSpan& span) {
    std::vector<uint64_t> seqs;
    for (int row : rows)
        if (row >= 0 && row < span.size) seqs.push_back(span.firstSeq + uint64_t(row));
    return seqs;
}

std::string diagTimeText(int64_t timeUs) {
    // The offset is the one for the event's own time, not for the moment of display.
    return eventTimeOfDay(timeUs, eventUtcOffsetAt(timeUs));
}

std::string diagHexText(const std::vector<uint8_t>& bytes) {
    return diagHexText(bytes.data(), bytes.size());
}

std::string diagHexText(const uint8_t* p, size_t n, bool lower) {
    const char* digits = lower ? "0123456789abcdef" : "0123456789ABCDEF";
    std::string text;
    // Two digits and a space per byte, one more than needed as no space precedes the first.
    text.reserve(n * 3);
    for (size_t i = 0; i < n; ++i) {
        if (i) text += ' ';
        text += digits[p[i] >> 4];
        text += digits[p[i] & 15];
    }
    return text;
}

std::string diagAddressText(uint32_t ip, uint16_t port) {
    char text[32];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u:%u", unsigned(ip >> 24), unsigned(ip >> 16 & 255),
                  unsigned(ip >> 8 & 255), unsigned(ip & 255), unsigned(port));
    return text;
}
