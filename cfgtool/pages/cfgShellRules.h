// The main window's decisions: which page a reply's kind selects, how the
// window grows, and what a device-information reply does to the page shown.
#pragma once

#include <cstdint>

constexpr int CFG_MAIN_X = 550;
constexpr int CFG_MAIN_Y = 180;
constexpr int CFG_MAIN_WIDTH = 582;
constexpr int CFG_MAIN_HEIGHT = 190;

struct CfgPageEntry {
    int kind;
    int dialogTemplate;
    int addedHeight;  // outer height added when the page replaces the port page
    int movedUp;      // half of it, rounded down: the window grows about its middle
};

// The page of a reader kind 0..3; nullptr for any other kind.
const CfgPageEntry* cfgPageEntry(uint32_t kind);

// What the main window does with a device-information reply.
enum class CfgReplyAction {
    FreshPortPage,     // destroy the port page, create a new one; the size stays
    GrowToConfigPage,  // destroy the port page, grow, create the kind's page
    ReinitPage,        // re-initialise the configuration page shown: the reply is of its kind
    SwapConfigPage,    // destroy the configuration page, resize, create the kind's page
    BackToPortPage,    // destroy the configuration page, first size again, centred, port page
    ShowPortClosed,    // the reply closed the port: the configuration page shows it closed
};
// shownKind: the kind of the page shown (0 the port page). Decided by the
// page, not by the window's size: a maximised or minimised window reports a
// size that says nothing about the page in it.
CfgReplyAction cfgReplyAction(int shownKind, uint32_t kind);
// The action sizes the window anew: a maximised or minimised window is
// restored first, so that the new size is the one it keeps.
inline bool cfgReplyResizes(CfgReplyAction a) {
    return a == CfgReplyAction::GrowToConfigPage || a == CfgReplyAction::BackToPortPage ||
           a == CfgReplyAction::SwapConfigPage;
}

// Left or top edge that centres an extent on the screen.
inline int cfgCentred(int screen, int extent) { return (screen - extent) / 2; }
