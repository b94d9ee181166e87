// Collects what dbgTrace prints while an instance lives.
#pragma once

#include <mutex>
#include <string>

#include "dbgTrace.h"

class TraceCapture {
  public:
    TraceCapture() {
        clear();
        dbgTraceSetSink(&TraceCapture::sink);
    }
    ~TraceCapture() { dbgTraceSetSink(nullptr); }
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    std::string text() const {
        std::lock_guard<std::mutex> g(lock());
        return buffer();
    }
    void clear() {
        std::lock_guard<std::mutex> g(lock());
        buffer().clear();
    }

  private:
    static std::mutex& lock() {
        static std::mutex m;
        return m;
    }
    static std::string& buffer() {
        static std::string b;
        return b;
    }
    static void sink(const char* text) {
        std::lock_guard<std::mutex> g(lock());
        buffer() += text;
    }
};
