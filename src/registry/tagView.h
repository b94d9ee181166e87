// What the registry draws with. Each program (and each test) links its own
// implementation: window cells, a console table, a recorder. Called only on
// the user-interface thread and never with the registry lock held.
#pragma once

#include "tagRecord.h"

void tagViewSetStatus(int loggedIn, int total, int offline);
void tagViewSetRow(int row, const TagRow& r);
void tagViewClearRow(int row);
