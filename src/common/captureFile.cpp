/*
 * Puts captures on disk in two ways: a streaming file that open starts with just a header and
 * append extends, and a packet list assembled in memory and written in one replacement. The
 * streaming side shares one handle under lock_, and a negative handle means no capture is running.
 * A failed write ends the capture until the next successful open.
 */
#include "captureFile.h"

#include "captureOut.h"
#include "fileReplace.h"

CaptureFile::~CaptureFile() { close(); }

bool CaptureFile::open(const std::filesystem::path& target, uint32_t linkType, std::string* error) {
    close();
    const std::vector<uint8_t> header = pcapFileHeader(linkType);
    if (!fileReplace(target, std::string(header.begin(), header.end()), error)) return false;
    const intptr_t out = captureOutOpen(target, error);
    if (out < 0) return false;
    std::lock_guard<std::mutex> hold(lock_);
    path_ = target;
    out_ = out;
    return true;
}

CaptureWrite CaptureFile::append(int64_t timeUs, const uint8_t* data, size_t len,
                                 std::string* error) {
    // Built before the lock is taken, so other threads wait only for the write itself.
    const std::vector<uint8_t> record = pcapRecord(timeUs, data, len);
    std::lock_guard<std::mutex> hold(lock_);
    if (out_ < 0) return CaptureWrite::Off;
    std::string why;
    if (captureOutWrite(out_, record.data(), record.size(), &why)) return CaptureWrite::Written;
    // Closing at the first failure keeps later records from landing behind a partly written one;
    // further calls return Off.
    captureOutClose(out_);
    out_ = -1;
    if (error) *error = "cannot write " + path_.u8string() + ": " + why + "; the capture stops";
    return CaptureWrite::Stopped;
}

void CaptureFile::close() {
    std::lock_guard<std::mutex> hold(lock_);
    if (out_ >= 0) captureOutClose(out_);
    out_ = -1;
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
