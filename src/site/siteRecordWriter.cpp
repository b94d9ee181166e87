#include "siteRecordWriter.h"

#include <algorithm>
#include <chrono>

namespace {

int64_t minuteOf(int64_t timeMs) {
    const int64_t s = timeMs >= 0 ? timeMs / 1000 : (timeMs - 999) / 1000;
    return s >= 0 ? s - s % 60 : s - ((s % 60) + 60) % 60;
}

}  // namespace

size_t SiteRecordWriter::TagKeyHash::operator()(const TagKey& k) const {
    size_t h = std::hash<std::string>()(std::get<0>(k));
    for (const uint64_t v :
         {uint64_t(uint32_t(std::get<1>(k))), uint64_t(std::get<2>(k)), uint64_t(std::get<3>(k))})
        h = (h ^ std::hash<uint64_t>()(v)) * 0x100000001B3ull;
    return h;
}

SiteRecordWriter::SiteRecordWriter(SiteRecord& record, Failed failed, int periodMs)
    : record_(record), onFailed_(std::move(failed)), periodMs_(periodMs) {
    thread_ = std::thread([this] { loop(); });
}

SiteRecordWriter::~SiteRecordWriter() {
    {
        std::lock_guard<std::mutex> g(lock_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void SiteRecordWriter::tagReport(const std::string& reader, int substation, uint32_t tag, int rssi,
                                 bool lowBattery, int64_t timeMs) {
    if (failed_.load()) return;
    const int64_t minute = minuteOf(timeMs);
    std::lock_guard<std::mutex> g(lock_);
    auto [it, fresh] =
        pending_.tags.try_emplace(TagKey{reader, substation, tag, minute}, SiteTagMinute{});
    SiteTagMinute& t = it->second;
    if (fresh) {
        t.reader = reader;
        t.substation = substation;
        t.tag = tag;
        t.minute = minute;
        t.rssiMin = t.rssiMax = rssi;
    }
    ++t.reports;
    t.rssiMin = std::min(t.rssiMin, rssi);
    t.rssiMax = std::max(t.rssiMax, rssi);
    t.rssiSum += rssi;
    t.lowBattery = t.lowBattery || lowBattery;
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
    const uint64_t ticket = ++flushAsked_;
    wake_.notify_all();
    done_.wait(g, [&] { return flushDone_ >= ticket || stop_; });
}

void SiteRecordWriter::loop() {
    std::unique_lock<std::mutex> g(lock_);
    for (;;) {
        wake_.wait_for(g, std::chrono::milliseconds(periodMs_),
                       [&] { return stop_ || flushAsked_ > flushDone_; });
        const uint64_t asked = flushAsked_;
        const bool stopping = stop_;
        Pending p = std::move(pending_);
        pending_ = Pending{};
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
    b.tagMinutes.reserve(p.tags.size());
    for (auto& [key, t] : p.tags) b.tagMinutes.push_back(std::move(t));
    // In the table's key order, as the rows lie in it.
    std::sort(b.tagMinutes.begin(), b.tagMinutes.end(),
              [](const SiteTagMinute& a, const SiteTagMinute& c) {
                  return std::tie(a.reader, a.substation, a.tag, a.minute) <
                         std::tie(c.reader, c.substation, c.tag, c.minute);
              });
    for (auto& [key, n] : p.drops)
        b.drops.push_back(SiteDropMinute{std::get<0>(key), std::get<1>(key), std::get<2>(key),
                                         std::get<3>(key), n});
    for (auto& [minute, n] : p.kernelDrops)
        b.kernelDrops.push_back(SiteKernelDropMinute{minute, n});
    if (b.empty()) return;
    std::string why;
    if (record_.write(b, &why)) return;
    failed_.store(true);
    if (onFailed_) onFailed_(why);
}
