/*
 * Streams packet records to an output under one mutex, and saves a finished list of packets in a
 * single replacement. Records appended before the output is ready can wait in held_. open() gets
 * the header out, then those records, and only then publishes the handle that append() writes to.
 * A failed record write closes the handle, and streaming resumes only through another open().
 */
#include "captureFile.h"

#include "captureOut.h"
#include "fileReplace.h"

CaptureFile::~CaptureFile() { close(); }

void CaptureFile::holdUntilOpen() {
    std::lock_guard<std::mutex> hold(lock_);
    holding_ = true;
}

bool CaptureFile::open(const std::filesystem::path& target, uint32_t linkType, std::string* error) {
    {
        // The old handle is closed first and the lock let go, so append() does not wait while the
        // new target is prepared.
        std::lock_guard<std::mutex> hold(lock_);
        if (out_ >= 0) captureOutClose(out_);
        out_ = -1;
    }
    const std::vector<uint8_t> header = pcapFileHeader(linkType);
    FileWay way;
    if (!fileWayFor(target, &way, error)) return false;
    if (way == FileWay::Replace &&
        !fileReplace(target, std::string(header.begin(), header.end()), error))
        return false;
    const intptr_t out = captureOutOpen(target, error);
    if (out < 0) return false;
    // Kept until out_ is set, so no new record can land ahead of the held ones. The returns above
    // leave held_ alone, so a later open() can still write it.
    std::lock_guard<std::mutex> hold(lock_);
    std::string why;
    // For Replace the header is already in the file; writing it again would put it among the
    // records.
    bool wrote =
        way == FileWay::Replace || captureOutWrite(out, header.data(), header.size(), &why);
    for (size_t i = 0; wrote && i < held_.size(); ++i)
        wrote = captureOutWrite(out, held_[i].data(), held_[i].size(), &why);
    holding_ = false;
    held_.clear();
    if (!wrote) {
        captureOutClose(out);
        *error = "cannot write " + target.u8string() + ": " + why;
        return false;
    }
    path_ = target;
    out_ = out;
    return true;
}

CaptureWrite CaptureFile::append(int64_t timeUs, const uint8_t* data, size_t len,
                                 std::string* error) {
    const std::vector<uint8_t> record = pcapRecord(timeUs, data, len);
    std::lock_guard<std::mutex> hold(lock_);
    if (out_ < 0 && holding_) {
        if (held_.size() < CAPTURE_HELD_MAX) held_.push_back(record);
        return CaptureWrite::Written;
    }
    if (out_ < 0) return CaptureWrite::Off;
    std::string why;
    if (captureOutWrite(out_, record.data(), record.size(), &why)) return CaptureWrite::Written;
    captureOutClose(out_);
    // Later appends no longer reach the write, so one failure is reported as Stopped once.
    out_ = -1;
    if (error) *error = "cannot write " + path_.u8string() + ": " + why + "; the capture stops";
    return CaptureWrite::Stopped;
}

void CaptureFile::close() {
    std::lock_guard<std::mutex> hold(lock_);
    if (out_ >= 0) captureOutClose(out_);
    out_ = -1;
    holding_ = false;
    held_.clear();
}

bool captureSave(const std::filesystem::path& target, uint32_t linkType,
                 const std::vector<PcapPacket>& packets, std::string* error) {
    std::vector<uint8_t> bytes = pcapFileHeader(linkType);
    for (const PcapPacket& p : packets) {
        const std::vector<uint8_t> r = pcapRecord(p.timeUs, p.data.data(), p.data.size());
        bytes.insert(bytes.end(), r.begin(), r.end());
    }
    return fileReplace(target, std::string(bytes.begin(), bytes.end()), error);
}
