// The record written off the receive path: events come in from any thread
// and are only queued; the writer's own thread folds them into one batch a
// second and writes it as one transaction. A record that cannot be written
// (a full disk, a file someone else holds locked) is reported once and the
// run goes on without it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <unordered_map>

#include "siteRecord.h"

class SiteRecordWriter {
  public:
    // Called once, on the writer's thread, when the record stops being written.
    using Failed = std::function<void(const std::string& why)>;

    // Takes the opened record; writes every periodMs (one second in a run).
    SiteRecordWriter(SiteRecord& record, Failed failed, int periodMs = 1000);
    // Writes what is queued and stops the thread (the record stays open).
    ~SiteRecordWriter();
    SiteRecordWriter(const SiteRecordWriter&) = delete;
    SiteRecordWriter& operator=(const SiteRecordWriter&) = delete;

    void tagReport(const std::string& reader, int substation, uint32_t tag, int rssi,
                   bool lowBattery, int64_t timeMs);
    void dropped(const std::string& reader, const std::string& address, const std::string& reason,
                 int64_t timeMs);
    void readerIn(const std::string& reader, const std::string& address, int64_t timeMs);
    void readerOut(const std::string& reader, const std::string& reason, int64_t timeMs);
    void event(const SiteRecordEvent& e);
    // count more reports the system dropped (its receive buffer full), as
    // the socket told them at timeMs.
    void kernelDropped(int64_t count, int64_t timeMs);

    // Writes what is queued now, on the writer's thread, and waits for it.
    void flush();
    // False once the record has failed and is no longer written.
    bool recording() const { return !failed_.load(); }

  private:
    using TagKey = std::tuple<std::string, int, uint32_t, int64_t>;
    // Every report of the receive thread lands here: hashed, not ordered.
    struct TagKeyHash {
        size_t operator()(const TagKey& k) const;
    };
    using DropKey = std::tuple<std::string, std::string, std::string, int64_t>;
    struct Pending {
        std::unordered_map<TagKey, SiteTagMinute, TagKeyHash> tags;
        std::map<DropKey, int64_t> drops;
        std::map<int64_t, int64_t> kernelDrops;  // minute to count
        SiteRecordBatch rest;                    // sessions and events, in order
    };
    void loop();
    void writeOut(Pending& p);

    SiteRecord& record_;
    Failed onFailed_;
    const int periodMs_;
    std::mutex lock_;  // pending_, stop_, flushAsked_, flushDone_
    std::condition_variable wake_, done_;
    Pending pending_;
    bool stop_ = false;
    uint64_t flushAsked_ = 0, flushDone_ = 0;
    std::atomic<bool> failed_{false};
    std::thread thread_;
};
