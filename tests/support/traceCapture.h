// Collects the link's trace texts while an instance lives (it installs the
// diagnostics sink, taking trace texts only).
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "netDefaultLink.h"
#include "netDiag.h"

// The sink is a plain function without a context pointer, so the text, mutex and condition
// variable are static and shared by all instances. Keep one instance alive at a time: a new one
// clears the text, and destroying one removes the sink.
class TraceCapture {
  public:
    TraceCapture() {
        clear();
        netDiagInstall(diagSink());
    }
    // Leaves no sink installed; one that was there before the capture is not put back.
    ~TraceCapture() { netDiagInstall(nullptr); }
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
    size_t count(const std::string& needle) const {
        std::lock_guard<std::mutex> g(lock());
        return countIn(buffer(), needle);
    }
    // Waits until needle occurs at least n times; false after the bound.
    bool waitForCount(const std::string& needle, size_t n,
                      std::chrono::milliseconds bound = std::chrono::milliseconds(3000)) const {
        std::unique_lock<std::mutex> g(lock());
        // The condition is checked before the first sleep, so text that arrived earlier counts
        // too. The mutex is held whenever the buffer is searched.
        return changed().wait_for(g, bound, [&] { return countIn(buffer(), needle) >= n; });
    }

  private:
    static const NetDiagSink* diagSink() {
        static const NetDiagSink s = {nullptr, &TraceCapture::sink};
        return &s;
    }
    static size_t countIn(const std::string& text, const std::string& needle) {
        // Matches do not overlap, because the search resumes after the whole needle: "aa" in
        // "aaaa" counts 2.
        size_t n = 0;
        for (size_t at = text.find(needle); at != std::string::npos;
             at = text.find(needle, at + needle.size()))
            ++n;
        return n;
    }
    static std::mutex& lock() {
        static std::mutex m;
        return m;
    }
    static std::condition_variable& changed() {
        static std::condition_variable cv;
        return cv;
    }
    static std::string& buffer() {
        static std::string b;
        return b;
    }
    static void sink(const char* text) {
        {
            std::lock_guard<std::mutex> g(lock());
            buffer() += text;
        }
        // Notifies after the inner block has released the mutex, so a woken waiter can take it
        // straight away.
        changed().notify_all();
    }
};
