// The reader's answers to the operator's calls and short messages, told to a
// link's answer observers (harlowen-cli's events, the tool menu, tests).
#pragma once

#include "netTypes.h"

enum class NetAnswerKind { None, Call, Sms };

struct NetAnswer {
    NetAnswerKind kind = NetAnswerKind::None;
    bool accepted = false;
    NetAddr from;
};

class NetAnswerObserver {
  public:
    virtual ~NetAnswerObserver() = default;
    // Receive thread, no lock held; only answers from the accepted reader.
    virtual void answered(const NetAnswer& a) = 0;
};
