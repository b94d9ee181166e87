// The tests' tag view: records every call and
// fails the running test when one arrives under the registry lock or off the
// user-interface thread.
#pragma once

#include <cstdint>
#include <thread>
#include <vector>

#include "tagRecord.h"

struct ViewCall {
    enum Kind { Status, Row, Clear };
    Kind kind;
    int row;                       // Row, Clear
    TagRow data;                   // Row
    int loggedIn, total, offline;  // Status
};

// Installs the recorder and forgets earlier calls; the calling thread is the
// only one the view accepts.
void viewRecorderStart();
// Calls since the last start or take.
std::vector<ViewCall> viewRecorderTake();

// What one full redraw showed: status, then rows 0..11.
struct ViewPage {
    int loggedIn, total, offline;
    bool shown[12];
    TagRow rows[12];
};
// Checks that calls are exactly one full redraw and returns it.
ViewPage viewRecorderPage(const std::vector<ViewCall>& calls);
