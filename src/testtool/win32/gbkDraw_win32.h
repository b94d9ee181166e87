// Text the windows draw themselves. GDI's "A" calls read bytes in the
// system's code page whatever the process asks for, so the programs' own
// texts (code page 936) are turned into wide text first.
#pragma once

#include <windows.h>

#include <string>

void gbkTextOut(HDC dc, int x, int y, const std::string& text);
