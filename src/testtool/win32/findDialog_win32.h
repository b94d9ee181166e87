// The find dialog (151): a tag id and an optional substation.
#pragma once

#include <windows.h>

#include "tagFind.h"

// Modal, owned by owner; false when cancelled. A typed value that is not a
// number in range is told in a message box and the dialog stays open.
bool findDialogAsk(HWND owner, TagFindRequest* out);
