#include "tagView.h"

#include <atomic>

namespace {

class NoView final : public TagView {
  public:
    void setStatus(int, int, int) override {}
    void setRow(int, const TagRow&) override {}
    void clearRow(int) override {}
};

NoView noView;
// Installed at start, read by every redraw; atomic so that a test installing
// its recorder never races a redraw of an earlier one.
std::atomic<TagView*> installed{&noView};

}  // namespace

void tagViewInstall(TagView* view) { installed = view ? view : &noView; }

void tagViewSetStatus(int loggedIn, int total, int offline) {
    installed.load()->setStatus(loggedIn, total, offline);
}
void tagViewSetRow(int row, const TagRow& r) { installed.load()->setRow(row, r); }
void tagViewClearRow(int row) { installed.load()->clearRow(row); }
