// The mode-0 login settings dialog, opened from the main window's system menu.
#pragma once

#include <windows.h>

constexpr const char* CFG_TEXT_WAIT_LOGIN_ITEM = "模式0登录设置...";

void cfgWaitLoginDialog(HWND owner);
