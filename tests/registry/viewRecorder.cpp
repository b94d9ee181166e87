/*
 * Implements the tag view by turning each call into a stored entry, so tests can examine what the
 * registry drew. Starting it clears the list, notes the calling thread and installs the view;
 * taking the list hands it over and leaves it empty. One mutex guards the list and the noted
 * thread.
 */
#include "viewRecorder.h"

#include <gtest/gtest.h>

#include <mutex>

#include "tagRegistry.h"
#include "tagView.h"

namespace {

std::mutex recorderLock;
std::vector<ViewCall> calls;
std::thread::id uiThread;

void record(const ViewCall& c) {
    // Checked before recorderLock is taken. Both expectations only mark the test as failed, so the
    // call is still stored.
    EXPECT_FALSE(tagRegistryLockHeld()) << "view called with the registry lock held";
    std::lock_guard<std::mutex> g(recorderLock);
    EXPECT_EQ(std::this_thread::get_id(), uiThread) << "view called off the UI thread";
    calls.push_back(c);
}

class Recorder final : public TagView {
  public:
    void setStatus(int loggedIn, int total, int offline) override;
    void setRow(int row, const TagRow& r) override;
    void clearRow(int row) override;
};
Recorder recorder;

}  // namespace

void Recorder::setStatus(int loggedIn, int total, int offline) {
    ViewCall c{};
    c.kind = ViewCall::Status;
    c.loggedIn = loggedIn;
    c.total = total;
    c.offline = offline;
    record(c);
}

void Recorder::setRow(int row, const TagRow& r) {
    ViewCall c{};
    c.kind = ViewCall::Row;
    c.row = row;
    c.data = r;
    record(c);
}

void Recorder::clearRow(int row) {
    ViewCall c{};
    c.kind = ViewCall::Clear;
    c.row = row;
    record(c);
}

void viewRecorderStart() {
    std::lock_guard<std::mutex> g(recorderLock);
    calls.clear();
    uiThread = std::this_thread::get_id();
    tagViewInstall(&recorder);
}

std::vector<ViewCall> viewRecorderTake() {
    std::lock_guard<std::mutex> g(recorderLock);
    std::vector<ViewCall> out;
    out.swap(calls);
    return out;
}

ViewPage viewRecorderPage(const std::vector<ViewCall>& calls) {
    ViewPage p{};
    EXPECT_EQ(calls.size(), 13u) << "a redraw is one status and twelve rows";
    // A wrong number of calls returns the zeroed page, which keeps the loop below from indexing
    // past the end.
    if (calls.size() != 13) return p;
    EXPECT_EQ(calls[0].kind, ViewCall::Status);
    p.loggedIn = calls[0].loggedIn;
    p.total = calls[0].total;
    p.offline = calls[0].offline;
    for (int j = 0; j < 12; ++j) {
        // Entry 0 is the status, so row j is found at j + 1.
        const ViewCall& c = calls[j + 1];
        EXPECT_NE(c.kind, ViewCall::Status);
        EXPECT_EQ(c.row, j);
        p.shown[j] = c.kind == ViewCall::Row;
        if (p.shown[j]) p.rows[j] = c.data;
    }
    return p;
}
