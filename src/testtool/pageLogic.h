// The control page's behaviour over its controls: the stopped and running
// states, Start/Stop, the call and the short message, and the one-second
// tick. The window layer and the tests give it the controls.
#pragma once

#include <cstdint>
#include <string>

#include "pageRules.h"
#include "testSession.h"

// The page's state is the session it runs.
using PageState = TestSession;

class PageControls {
  public:
    virtual ~PageControls() = default;
    // At most maxBytes bytes of the control's text.
    virtual std::string text(int id, size_t maxBytes) = 0;
    virtual void setText(int id, const char* text) = 0;
    // The edit box takes at most maxBytes bytes of text, cut on whole
    // characters, so what is sent is what the operator sees.
    virtual void limitText(int id, size_t maxBytes) = 0;
    virtual void enable(int id, bool on) = 0;
    virtual bool checked(int id) = 0;
    virtual void setChecked(int id, bool on) = 0;
    // A modal box with an OK button.
    virtual void message(const PageMessage& m) = 0;
    virtual void startTimer() = 0;
    virtual void stopTimer() = 0;
};

// What differs between the two tools.
struct PageRole {
    const int* linkInputs;
    int linkInputCount;
    void (*fillDefaults)(PageControls&);
    // Checks the link inputs and opens the link; false when the page stays
    // stopped (the operator has been told why).
    bool (*open)(PageControls&);
    bool listening;  // the role of the link, for the line that says what it does
};
extern const PageRole pageRoleListen;
extern const PageRole pageRoleDial;

// Defaults and the stopped state, once the registry, Winsock and the cells
// are set up; from then on the link's reports go to the registry.
void pageInitControls(PageState& s, PageControls& c, const PageRole& role);
// Button 1016.
void pageStartStop(PageState& s, PageControls& c, const PageRole& role);
// Button 1179.
void pageCallButton(PageState& s, PageControls& c);
// Button 1197.
void pageSmsButton(PageControls& c);
// Timer 1: the session's tick.
void pageTick(const PageState& s);
// The line beside the status box: what the link is doing (after each tick).
void pageShowLinkStatus(const PageState& s, PageControls& c, const PageRole& role);
