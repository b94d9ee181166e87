// Reading the diagnostics window back in the GUI tests: its texts, its list's
// rows as shown, a selection, and the clipboard after a copy.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// The open window's control text (counters, advice, hex, buttons).
std::string diagShown(int id);
int diagRowCount();
// Row's six column texts as the list shows them.
std::vector<std::string> diagRow(int row);
// Selects exactly these rows, as the mouse with Ctrl does.
void diagSelect(const std::vector<int>& rows);
// The rows selected now.
std::vector<int> diagSelected();
void diagClick(int id);
// The clipboard as CF_TEXT (ANSI code page) and as CF_UNICODETEXT.
std::string clipboardText();
std::wstring clipboardUnicode();
// GBK text as UTF-16.
std::wstring gbkWide(const std::string& gbk);
// The system menu item's text of command id on window w.
std::string systemMenuText(HWND w, UINT id);
