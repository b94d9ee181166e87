// The reader's answers to the operator's calls and short messages, told to an
// observer each program installs at run time (harlowen-cli's events, tests).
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

// The observer told from now on; nullptr installs the one that does nothing.
// The observer must outlive its installation and every link open meanwhile
// (the receive thread may be telling it until netClose returns).
void netAnswerObserverInstall(NetAnswerObserver* observer);

// Receive thread: tells the installed observer of a (kind not None). Never
// with the link lock held.
void netAnswerTell(const NetAnswer& a);
