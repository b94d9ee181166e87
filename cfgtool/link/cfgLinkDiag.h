// How the link tells its events (cfgDiag.h): stamped, named by their port,
// and with the passwords of a configuration record replaced by '*', so a
// trace or a capture can be passed on. Each call does nothing while no sink
// is installed; callers that would copy for it check cfgDiagOn() first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cfgDiag.h"

// Replaces the passwords of each CFG_SET and CFG_INFO record among bytes (a
// frame, or dropped bytes that hold frames or parts of them) with '*'. A
// whole frame whose CRC held gets the CRC of what it holds now.
void cfgHideSecrets(uint8_t* bytes, size_t len);

// Hides the passwords in bytes received, the stream's bytes from offset at
// (cfgRx.received) on, minding what was told before them: the rest of a
// record cut off at the end of an earlier piece is hidden whole, and a header
// cut in two is read whole. Receive lock held; every piece received that is
// told or thrown goes through it, in the order of the stream.
void cfgHideReceived(uint8_t* bytes, size_t len, uint64_t at);

// Tells bytes of the port as kind (a frame, or bytes thrown away), with the
// passwords hidden in a copy, or shown as hidden when it is given.
void cfgLinkTellBytes(CfgDiagKind kind, const std::string& port, const uint8_t* bytes, size_t len,
                      const uint8_t* hidden = nullptr);

// A frame the link writes to the open port.
void cfgLinkTellSent(const uint8_t* frame, size_t len);

// serialOpen's outcome for path ("\\.\COM3", "COM3" or a device path).
void cfgLinkTellOpen(const char* path, bool opened);

// The open port was closed.
void cfgLinkTellClosed();

// Bytes thrown away out of the receive buffer: kept under the receive lock,
// told as Dropped once it is let go (nothing is kept while no sink listens).
struct CfgThrownBytes {
    std::vector<uint8_t> bytes;
    std::string port;
    // The buffer's bytes from `from` to its fill; receive lock held.
    void take(size_t from);
    void tell() const;
};
