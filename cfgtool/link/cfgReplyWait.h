// The link's wait for the reader's reply. Each request and each write the
// link sends arms it, a reply that answers (device information, an
// acknowledgement) ends it, and the asker's 1000 ms timer ticks it down; the
// tick that runs it out tells noAnswer. Replies are not matched to their
// requests: the wait is the only record of one being awaited.
#pragma once

#include <cstdint>

constexpr int32_t CFG_REPLY_TICKS = 3;

// Sets the wait to CFG_REPLY_TICKS ticks. cfgSendRequest and cfgSendFrame
// arm it before they write: the reader may answer while the write still runs.
void cfgReplyArm();

// Ends the wait; the frame thread does on a reply.
void cfgReplyEnd();

// Ticks left; 0 when no reply is awaited.
int32_t cfgReplyTicksLeft();

// One tick of the asker's timer. The tick that takes the wait from 1 to 0
// tells noAnswer to the installed events, on this thread. A reply may end the
// wait at any moment; then no tick tells it.
void cfgReplyTick();
