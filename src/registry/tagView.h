// What a pager draws with: window cells, a console table, a recorder. Called
// only on the user-interface thread and never with a registry lock held.
#pragma once

#include "tagRecord.h"

class TagView {
  public:
    virtual ~TagView() = default;
    virtual void setStatus(int loggedIn, int total, int offline) = 0;
    virtual void setRow(int row, const TagRow& r) = 0;
    virtual void clearRow(int row) = 0;
};

// The view that draws nothing.
TagView& tagViewNone();

// The default page's view (the one the tagRegistry* names draw with) from now
// on; nullptr installs the one that draws nothing. The view must outlive its
// installation.
void tagViewInstall(TagView* view);

// The installed view's operations.
void tagViewSetStatus(int loggedIn, int total, int offline);
void tagViewSetRow(int row, const TagRow& r);
void tagViewClearRow(int row);
