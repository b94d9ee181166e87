// The profile items of the main window's system menu: the shown
// configuration page's settings saved to a file, or a file loaded into the
// page without sending anything.
#pragma once

#include <windows.h>

#include <string>

#include "readerProfile.h"

constexpr const char* CFG_TEXT_SAVE_PROFILE_ITEM = "保存配置...";
constexpr const char* CFG_TEXT_LOAD_PROFILE_ITEM = "载入配置...";
constexpr const char* CFG_TEXT_SAVE_PERSONAL =
    "是否把设备密码、WIFI密码、设备ID和本机IP地址也存入配置文件？";
constexpr const char* CFG_TEXT_LOAD_PERSONAL =
    "配置文件含有密码、设备ID或本机IP地址，是否也载入？选“否”保留本页的值。";
constexpr const char* CFG_TEXT_PROFILE_NOT_LOADED = "配置文件未载入，本页没有改变：";
constexpr const char* CFG_TEXT_PROFILE_NOT_SAVED = "配置文件保存失败：";
constexpr const char* CFG_TEXT_PROFILE_CAPTION = "配置文件";

// Asks for the file to save to (save) or to load from; false when the
// operator cancels.
using CfgProfilePathPrompt = bool (*)(HWND owner, bool save, std::string* path);
// Tests answer in place of the standard file dialogs; nullptr puts them back.
void cfgProfileSetPathPrompt(CfgProfilePathPrompt prompt);

// Adds the two items to the main window's system menu.
void cfgProfileAddMenuItems(HMENU systemMenu);
// Enables each item only while it can act: save on a configuration page,
// load on one whose port is open (a closed page's controls take nothing).
void cfgProfileUpdateMenu(HMENU systemMenu);
// The items' commands; each does nothing when it cannot act.
void cfgProfileSave(HWND owner);
void cfgProfileLoad(HWND owner);
