// The frame thread: cuts configuration frames out of the receive buffer and
// tells the replies as link events (cfgLinkEvents.h).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

// Idle count of the frame thread, kept between steps.
struct CfgFrameScanState {
    int idleCount = 0;
};

// A fragment of one to nine bytes is discarded after this many polls.
constexpr int CFG_IDLE_POLLS = 50;

// What one step did.
enum class CfgStep {
    Empty,       // nothing buffered (after the pause)
    Fragment,    // one to nine bytes buffered, one idle poll counted
    Discarded,   // buffer emptied: idle fragment, wrong magic or impossible length
    Partial,     // a started frame is short of its size; look again at once
    Dispatched,  // one frame handled and removed
};

// One pass of the frame thread's loop. pause is called where the thread
// pauses 1 ms (nullptr: no pause), so tests and fuzzing can drive the loop
// without threads or sleeps.
CfgStep cfgFrameStep(CfgFrameScanState& state, void (*pause)());

// Thread body: steps until stop is set.
void cfgFrameThreadRun(const std::atomic<bool>& stop);
// Thread body of the program: steps for ever.
void cfgFrameThread();

// Handles one complete frame (CRC, then the type). frame points to a copy
// taken out of the receive buffer; port names the port it came from. hidden,
// when given, is the frame as it is told (cfgHideReceived); else the
// passwords are hidden from the frame alone.
void cfgDispatchFrame(const uint8_t* frame, size_t frameSize, const std::string& port,
                      const uint8_t* hidden = nullptr);

// A CFG_INFO reply from the port named.
void cfgOnDeviceInfo(const std::string& port, uint8_t version, const uint8_t* payload,
                     size_t length);

// Back to the state at program start: empty receive buffer of no port, no
// reply awaited, no stored reply, no events installed (tests only; the frame
// thread must not run).
void cfgLinkReset();
