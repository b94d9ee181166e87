// What the configuration link tells of the reader's replies. The front ends
// decide what each event looks like: sorvanta-cfg's windows show boxes and
// change pages, sorvanta-cli ends with an exit code, tests record.
#pragma once

#include "deviceInfo.h"

class CfgLinkEvents {
  public:
    virtual ~CfgLinkEvents() = default;
    // A device-information reply from the port named in info.portName. The
    // link has closed its port and ended its reply wait. info is a copy made
    // for this one hand-over, valid during the call: a front end keeps its
    // own copy, so that a later reply cannot change what it is reading.
    virtual void deviceInfo(const DeviceInfo& info) = 0;
    // The reader took a configuration (CFG_SET_ACK), whether a write waited
    // for it or not. The reply wait is over; the port stays open.
    virtual void setAcknowledged() = 0;
    // The reader answered with version 0: this tool does not serve it. Port
    // and reply wait stay as they are; closing the port is the front end's.
    virtual void readerTooOld() = 0;
    // The awaited reply did not come: told by the tick that runs the reply
    // wait out (cfgReplyTick), on the thread that ticks.
    virtual void noAnswer() = 0;
};

// Installs the receiver of the events (nullptr: they go nowhere). Set it
// before the frame thread starts. The reply events come from the frame
// thread, which takes no further frame until the call returns.
void cfgSetLinkEvents(CfgLinkEvents* events);

// The installed receiver, or nullptr.
CfgLinkEvents* cfgLinkEvents();
