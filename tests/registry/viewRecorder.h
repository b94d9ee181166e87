// The tests' tag view: records every call and
// fails the running test when one arrives under a registry lock or off the
// user-interface thread.
#pragma once

#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "tagRecord.h"
#include "tagView.h"

struct ViewCall {
    enum Kind { Status, Row, Clear };
    Kind kind;
    int row;                       // Row, Clear
    TagRow data;                   // Row
    int loggedIn, total, offline;  // Status
};

// A recorder to give a pager; the thread that makes it (or last takes from it)
// is the only one it accepts.
class ViewRecorder final : public TagView {
  public:
    ViewRecorder() : uiThread_(std::this_thread::get_id()) {}
    void setStatus(int loggedIn, int total, int offline) override;
    void setRow(int row, const TagRow& r) override;
    void clearRow(int row) override;
    // Forgets earlier calls; the calling thread becomes the accepted one.
    void start();
    // Calls since the last start or take.
    std::vector<ViewCall> take();

  private:
    void record(const ViewCall& c);
    std::mutex lock_;
    std::vector<ViewCall> calls_;
    std::thread::id uiThread_;
};

// Installs the default page's recorder and forgets earlier calls; the calling
// thread is the only one the view accepts.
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
