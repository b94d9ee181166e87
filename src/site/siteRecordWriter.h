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
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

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

    // One reader's tag reports, folded where they come in under a lock of
    // their own and taken by the writer once a period: a report costs no
    // look-up by name and never waits on the writer's lock.
    class Tags {
      public:
        Tags(const Tags&) = delete;
        Tags& operator=(const Tags&) = delete;

      private:
        friend class SiteRecordWriter;
        explicit Tags(std::string reader) : reader_(std::move(reader)) {}
        struct Key {
            int substation;
            uint32_t tag;
            int64_t minute;
            bool operator==(const Key& o) const {
                return substation == o.substation && tag == o.tag && minute == o.minute;
            }
        };
        struct KeyHash {
            size_t operator()(const Key& k) const;
        };
        // What a key's reports add up to; emptied (reports 0) when taken.
        struct Sum {
            int64_t reports = 0;
            int64_t rssiSum = 0;
            int rssiMin = 0, rssiMax = 0;
            bool lowBattery = false;
        };
        using Fold = std::unordered_map<Key, Sum, KeyHash>;
        const std::string reader_;
        std::mutex lock_;  // fold_
        Fold fold_;
    };
    // The reader's fold, made on first use; it lives as long as the writer.
    Tags& tags(const std::string& reader);
    void tagReport(Tags& to, int substation, uint32_t tag, int rssi, bool lowBattery,
                   int64_t timeMs);
    void tagReport(const std::string& reader, int substation, uint32_t tag, int rssi,
                   bool lowBattery, int64_t timeMs) {
        tagReport(tags(reader), substation, tag, rssi, lowBattery, timeMs);
    }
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
    using DropKey = std::tuple<std::string, std::string, std::string, int64_t>;
    struct Pending {
        std::vector<std::pair<const Tags*, std::vector<SiteTagMinute>>> tags;  // from tags_
        std::map<DropKey, int64_t> drops;
        std::map<int64_t, int64_t> kernelDrops;  // minute to count
        SiteRecordBatch rest;                    // sessions and events, in order
    };
    void loop();
    // The rows t folded since the last take (reader left empty).
    static std::vector<SiteTagMinute> take(Tags& t);
    void writeOut(Pending& p);

    SiteRecord& record_;
    Failed onFailed_;
    const int periodMs_;
    std::mutex lock_;  // pending_, tags_, stop_, flushAsked_, flushDone_; then a Tags' lock
    std::condition_variable wake_, done_;
    Pending pending_;
    std::map<std::string, std::unique_ptr<Tags>> tags_;
    bool stop_ = false;
    uint64_t flushAsked_ = 0, flushDone_ = 0;
    std::atomic<bool> failed_{false};
    std::thread thread_;
};
