/*
 * Gathers what callers report in memory and hands it to the record in periodic batches from one
 * background thread. Tag reports add up in a fold per reader under that fold's own lock, while
 * drops, sessions and events go to pending_ under lock_. Each pass of loop() takes both, releases
 * lock_ and only then lets writeOut() build and write the batch. Once a write fails, failed_ makes
 * the reporting calls return early and nothing more is written.
 */
#include "siteRecordWriter.h"

#include <algorithm>
#include <chrono>

namespace {

// Rounds down to the minute's start in Unix seconds, also before 1970: 61500 ms gives 60, and -1
// ms gives second -1 and so minute -60, where plain division would give 0.
int64_t minuteOf(int64_t timeMs) {
    const int64_t s = timeMs >= 0 ? timeMs / 1000 : (timeMs - 999) / 1000;
    return s >= 0 ? s - s % 60 : s - ((s % 60) + 60) % 60;
}

}  // namespace

size_t SiteRecordWriter::Tags::KeyHash::operator()(const Key& k) const {
    // Substation fills the upper 32 bits and tag the lower, so 2 and 5 give 0x200000005 before
    // mixing. The cast to uint32_t keeps a negative substation from spilling over the tag's bits.
    uint64_t h = (uint64_t(uint32_t(k.substation)) << 32 | k.tag) * 0x9E3779B97F4A7C15ull;
    return size_t((h ^ uint64_t(k.minute)) * 0x100000001B3ull);
}

SiteRecordWriter::SiteRecordWriter(SiteRecord& record, Failed failed, int periodMs)
    : record_(record), onFailed_(std::move(failed)), periodMs_(periodMs) {
    // Started last, in the body, because loop() uses the other members at once.
    thread_ = std::thread([this] { loop(); });
}

SiteRecordWriter::~SiteRecordWriter() {
    {
        std::lock_guard<std::mutex> g(lock_);
        stop_ = true;
    }
    wake_.notify_all();
    // loop() makes one more pass after seeing stop_, so what was queued before is still taken; the
    // join keeps the members alive until it ends.
    thread_.join();
}

SiteRecordWriter::Tags& SiteRecordWriter::tags(const std::string& reader) {
    std::lock_guard<std::mutex> g(lock_);
    // The map holds pointers and its entries are not erased, so a returned reference stays valid
    // while other readers are added.
    std::unique_ptr<Tags>& t = tags_[reader];
    if (!t) t.reset(new Tags(reader));
    return *t;
}

void SiteRecordWriter::tagReport(Tags& to, int substation, uint32_t tag, int rssi, bool lowBattery,
                                 int64_t timeMs) {
    if (failed_.load()) return;
    const int64_t minute = minuteOf(timeMs);
    std::lock_guard<std::mutex> g(to.lock_);
    Tags::Sum& t = to.fold_[Tags::Key{substation, tag, minute}];
    // The first report since the last take sets both bounds; without this the initial 0, or the
    // bounds of an earlier period, would stay in the minimum and maximum.
    if (t.reports == 0) t.rssiMin = t.rssiMax = rssi;
    ++t.reports;
    t.rssiMin = std::min(t.rssiMin, rssi);
    t.rssiMax = std::max(t.rssiMax, rssi);
    t.rssiSum += rssi;
    t.lowBattery = t.lowBattery || lowBattery;
}

// Takes only what came in since the last call, so one minute usually yields several rows of the
// same key in successive batches, and the record has to merge them.
std::vector<SiteTagMinute> SiteRecordWriter::take(Tags& t) {
    std::vector<SiteTagMinute> rows;
    std::lock_guard<std::mutex> g(t.lock_);
    rows.reserve(t.fold_.size());
    // A key heard this period is kept, emptied, for the next one (most are
    // heard again, and a report then allocates nothing); one not heard goes.
    for (auto it = t.fold_.begin(); it != t.fold_.end();) {
        const Tags::Key& k = it->first;
        Tags::Sum& m = it->second;
        if (m.reports == 0) {
            it = t.fold_.erase(it);
            continue;
        }
        SiteTagMinute row;
        row.substation = k.substation;
        row.tag = k.tag;
        row.minute = k.minute;
        row.reports = m.reports;
        row.rssiMin = m.rssiMin;
        row.rssiMax = m.rssiMax;
        row.rssiSum = m.rssiSum;
        row.lowBattery = m.lowBattery;
        rows.push_back(std::move(row));
        // Zero reports marks the entry as taken. rssiMin and rssiMax can stay, since the next
        // report overwrites them.
        m.reports = 0;
        m.rssiSum = 0;
        m.lowBattery = false;
        ++it;
    }
    return rows;
}

void SiteRecordWriter::dropped(const std::string& reader, const std::string& address,
                               const std::string& reason, int64_t timeMs) {
    if (failed_.load()) return;
    std::lock_guard<std::mutex> g(lock_);
    ++pending_.drops[DropKey{reader, address, reason, minuteOf(timeMs)}];
}

void SiteRecordWriter::readerIn(const std::string& reader, const std::string& address,
                                int64_t timeMs) {
    if (failed_.load()) return;
    std::lock_guard<std::mutex> g(lock_);
    // Logins and logouts share one vector filled under lock_, which keeps the order that pairing a
    // logout with its login depends on.
    pending_.rest.sessions.push_back(SiteSession{reader, address, timeMs, -1, ""});
}

void SiteRecordWriter::readerOut(const std::string& reader, const std::string& reason,
                                 int64_t timeMs) {
    if (failed_.load()) return;
    std::lock_guard<std::mutex> g(lock_);
    pending_.rest.sessions.push_back(SiteSession{reader, "", -1, timeMs, reason});
}

void SiteRecordWriter::event(const SiteRecordEvent& e) {
    if (failed_.load()) return;
    std::lock_guard<std::mutex> g(lock_);
    pending_.rest.events.push_back(e);
}

void SiteRecordWriter::kernelDropped(int64_t count, int64_t timeMs) {
    if (failed_.load() || count <= 0) return;
    std::lock_guard<std::mutex> g(lock_);
    pending_.kernelDrops[minuteOf(timeMs)] += count;
}

void SiteRecordWriter::flush() {
    std::unique_lock<std::mutex> g(lock_);
    // The ticket is drawn under the lock that guards the queue, so a pass that reaches it has also
    // taken everything queued before this call. The wait also ends when that write failed.
    const uint64_t ticket = ++flushAsked_;
    wake_.notify_all();
    done_.wait(g, [&] { return flushDone_ >= ticket || stop_; });
}

void SiteRecordWriter::loop() {
    std::unique_lock<std::mutex> g(lock_);
    for (;;) {
        // The predicate lets a flush or a stop cut the period short, and a flush asked for during
        // the last write is served without waiting.
        wake_.wait_for(g, std::chrono::milliseconds(periodMs_),
                       [&] { return stop_ || flushAsked_ > flushDone_; });
        // Read together with the queue: a flush that arrives during the write gets a higher number
        // and waits for the next pass.
        const uint64_t asked = flushAsked_;
        const bool stopping = stop_;
        Pending p = std::move(pending_);
        pending_ = Pending{};
        // take() locks each fold while lock_ is held. Code that needs both locks must take them in
        // this order, or the two sides could deadlock.
        for (auto& [name, t] : tags_) p.tags.emplace_back(t.get(), take(*t));
        // Released for the write, so callers can go on queueing while the disk is busy.
        g.unlock();
        writeOut(p);
        g.lock();
        flushDone_ = asked;
        done_.notify_all();
        if (stopping) return;
    }
}

void SiteRecordWriter::writeOut(Pending& p) {
    if (failed_.load()) return;
    SiteRecordBatch b = std::move(p.rest);
    size_t rows = 0;
    for (const auto& f : p.tags) rows += f.second.size();
    b.tagMinutes.reserve(rows);
    // In the table's key order, as the rows lie in it: the folds come by
    // reader name (tags_ is ordered), each one's rows sorted in place.
    for (auto& [from, fold] : p.tags) {
        const size_t first = b.tagMinutes.size();
        for (SiteTagMinute& t : fold) {
            b.tagMinutes.push_back(std::move(t));
            b.tagMinutes.back().reader = from->reader_;
        }
        std::sort(b.tagMinutes.begin() + ptrdiff_t(first), b.tagMinutes.end(),
                  [](const SiteTagMinute& a, const SiteTagMinute& c) {
                      return std::tie(a.substation, a.tag, a.minute) <
                             std::tie(c.substation, c.tag, c.minute);
                  });
    }
    for (auto& [key, n] : p.drops)
        b.drops.push_back(SiteDropMinute{std::get<0>(key), std::get<1>(key), std::get<2>(key),
                                         std::get<3>(key), n});
    for (auto& [minute, n] : p.kernelDrops)
        b.kernelDrops.push_back(SiteKernelDropMinute{minute, n});
    // A quiet period costs no transaction.
    if (b.empty()) return;
    std::string why;
    if (record_.write(b, &why)) return;
    // Set before the callback, so recording() is already false inside it; the check at the top
    // then keeps the callback from running twice.
    failed_.store(true);
    if (onFailed_) onFailed_(why);
}
