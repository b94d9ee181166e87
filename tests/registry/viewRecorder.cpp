/*
 * Stores each view call as a ViewCall, so that a test can take the list and have it read back as
 * one page. The view methods all go through record(), which checks the calling thread and locks,
 * and a mutex guards the list. One shared recorder serves the default page.
 */
#include "viewRecorder.h"

#include <gtest/gtest.h>

#include "tagRegistry.h"

// The EXPECTs do not stop the test, so a call that breaks a rule is still stored.
void ViewRecorder::record(const ViewCall& c) {
    EXPECT_FALSE(TagRegistry::anyLockHeldHere()) << "view called with a registry lock held";
    std::lock_guard<std::mutex> g(lock_);
    EXPECT_EQ(std::this_thread::get_id(), uiThread_) << "view called off the UI thread";
    calls_.push_back(c);
}

void ViewRecorder::setStatus(int loggedIn, int total, int offline) {
    ViewCall c{};
    c.kind = ViewCall::Status;
    c.loggedIn = loggedIn;
    c.total = total;
    c.offline = offline;
    record(c);
}

void ViewRecorder::setRow(int row, const TagRow& r) {
    ViewCall c{};
    c.kind = ViewCall::Row;
    c.row = row;
    c.data = r;
    record(c);
}

void ViewRecorder::clearRow(int row) {
    ViewCall c{};
    c.kind = ViewCall::Clear;
    c.row = row;
    record(c);
}

void ViewRecorder::start() {
    std::lock_guard<std::mutex> g(lock_);
    calls_.clear();
    uiThread_ = std::this_thread::get_id();
}

// Swapping leaves the list empty for the next step; the accepted thread stays as it was.
std::vector<ViewCall> ViewRecorder::take() {
    std::lock_guard<std::mutex> g(lock_);
    std::vector<ViewCall> out;
    out.swap(calls_);
    return out;
}

namespace {
ViewRecorder recorder;
}  // namespace

void viewRecorderStart() {
    recorder.start();
    tagViewInstall(&recorder);
}

std::vector<ViewCall> viewRecorderTake() { return recorder.take(); }

ViewPage viewRecorderPage(const std::vector<ViewCall>& calls) {
    ViewPage p{};
    EXPECT_EQ(calls.size(), 13u) << "a redraw is one status and twelve rows";
    // Returns a zeroed page, since the reads below need all 13 entries.
    if (calls.size() != 13) return p;
    EXPECT_EQ(calls[0].kind, ViewCall::Status);
    p.loggedIn = calls[0].loggedIn;
    p.total = calls[0].total;
    p.offline = calls[0].offline;
    for (int j = 0; j < 12; ++j) {
        const ViewCall& c = calls[j + 1];
        EXPECT_NE(c.kind, ViewCall::Status);
        // Rows must come in order from 0 to 11, each either filled or cleared; a cleared row keeps
        // zeroed data.
        EXPECT_EQ(c.row, j);
        p.shown[j] = c.kind == ViewCall::Row;
        if (p.shown[j]) p.rows[j] = c.data;
    }
    return p;
}
