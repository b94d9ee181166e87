/*
 * Supplies one shared view whose operations do nothing, for when no other is installed.
 */
#include "tagView.h"

namespace {

class NoView final : public TagView {
  public:
    void setStatus(int, int, int) override {}
    void setRow(int, const TagRow&) override {}
    void clearRow(int) override {}
};

}  // namespace

TagView& tagViewNone() {
    static NoView noView;
    return noView;
}
