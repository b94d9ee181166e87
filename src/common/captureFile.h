// Capture files on disk. A streaming capture: FILE is made whole (its header)
// under a temporary name and renamed at once, so a FILE that exists is always
// a valid capture; each record then goes out in one write, with nothing held
// back in the program, so a program killed at any time leaves FILE valid up
// to its last complete record. A pipe (live capture) or a device is written
// into in place. And a capture saved whole at once.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "pcapFormat.h"

enum class CaptureWrite : uint8_t {
    Written,
    Stopped,  // this write failed: the capture stops here
    Off,      // not open, or stopped before
};

class CaptureFile {
  public:
    CaptureFile() = default;
    ~CaptureFile();
    CaptureFile(const CaptureFile&) = delete;
    CaptureFile& operator=(const CaptureFile&) = delete;

    // Records appended from now until open are kept (the first
    // CAPTURE_HELD_MAX) and written after the header when it opens, so the
    // file is made only once the link is open, without losing what the
    // opening sent. close() drops them.
    void holdUntilOpen();
    // Replaces target (keeping its permissions) with a capture holding the
    // records held so far; a pipe or a device gets them in place. *error
    // says why not, in UTF-8.
    bool open(const std::filesystem::path& target, uint32_t linkType, std::string* error);
    // One record. Any thread; *error is set when it returns Stopped. A record
    // held until open counts as Written.
    CaptureWrite append(int64_t timeUs, const uint8_t* data, size_t len, std::string* error);
    void close();

  private:
    std::mutex lock_;
    std::filesystem::path path_;
    intptr_t out_ = -1;  // the platform's handle, under lock_
    bool holding_ = false;
    std::vector<std::vector<uint8_t>> held_;
};

constexpr size_t CAPTURE_HELD_MAX = 1024;

// The packets as one capture, written whole or not at all.
bool captureSave(const std::filesystem::path& target, uint32_t linkType,
                 const std::vector<PcapPacket>& packets, std::string* error);
