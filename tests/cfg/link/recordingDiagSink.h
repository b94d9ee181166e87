// Test sink of the configuration link's diagnostics: installed for the life
// of the object, it keeps a copy of every event told.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "cfgDiag.h"

// Collects the link's diagnostic events as owned copies, so a test can read them after the call
// that told them has returned. The callback is a static function without an object, so the list
// and its mutex are static too and shared by all instances. Construction empties the list before
// installing the sink, and seen() hands out a copy taken under the lock.
struct SeenDiag {
    CfgDiagKind kind;
    std::string port;
    std::vector<uint8_t> bytes;
    uint8_t type;
};

class RecordingDiagSink {
  public:
    RecordingDiagSink() {
        clear();
        cfgDiagInstall(&sink_);
    }
    ~RecordingDiagSink() { cfgDiagInstall(nullptr); }
    RecordingDiagSink(const RecordingDiagSink&) = delete;
    RecordingDiagSink& operator=(const RecordingDiagSink&) = delete;

    std::vector<SeenDiag> seen() const {
        std::lock_guard<std::mutex> hold(lock());
        return events();
    }
    void clear() {
        std::lock_guard<std::mutex> hold(lock());
        events().clear();
    }

  private:
    static std::mutex& lock() {
        static std::mutex m;
        return m;
    }
    static std::vector<SeenDiag>& events() {
        static std::vector<SeenDiag> v;
        return v;
    }
    static void record(const CfgDiagEvent& e) {
        std::lock_guard<std::mutex> hold(lock());
        // A null port is kept as the text "<null>", which tells it apart from an empty name; null
        // bytes become an empty vector.
        events().push_back(
            {e.kind, e.port ? e.port : "<null>",
             e.bytes ? std::vector<uint8_t>(e.bytes, e.bytes + e.len) : std::vector<uint8_t>(),
             e.type});
    }
    const CfgDiagSink sink_{record};
};
