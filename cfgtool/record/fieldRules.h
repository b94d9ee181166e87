// The checks a configuration page makes before it sends a record, in the
// page's order, with the texts of its message boxes (no caption). The same
// rules decide what sorvanta-cli set writes and what a profile may hold.
#pragma once

#include <string>

#include "configRecord.h"

constexpr const char* CFG_TEXT_PLATFORM_IP_BAD = "平台IP格式不对";
constexpr const char* CFG_TEXT_PLATFORM_PORT_EMPTY = "平台端口不能为空";
constexpr const char* CFG_TEXT_DEVICE_NAME_EMPTY = "设备名称不能为空";
constexpr const char* CFG_TEXT_DEVICE_PASSWORD_EMPTY = "设备密码不能为空";
constexpr const char* CFG_TEXT_IP_BAD = "IP格式不对";
constexpr const char* CFG_TEXT_WIFI_NAME_EMPTY = "WIFI名称不能为空";
constexpr const char* CFG_TEXT_WIFI_PASSWORD_EMPTY = "WIFI密码不能为空";
constexpr const char* CFG_TEXT_DEVICE_ID_EMPTY = "设备ID不能为空";

// Values the reader would hold otherwise than typed.
constexpr const char* CFG_TEXT_PLATFORM_PORT_BAD = "平台端口应为1到65535之间的数字";
constexpr const char* CFG_TEXT_DEVICE_ID_BAD = "设备ID应为-2147483648到2147483647之间的整数";
constexpr const char* CFG_TEXT_DEVICE_NAME_LONG = "设备名称太长：最多29个字节，一个汉字占2个";
constexpr const char* CFG_TEXT_DEVICE_PASSWORD_LONG = "设备密码太长：最多29个字节，一个汉字占2个";
constexpr const char* CFG_TEXT_WIFI_NAME_LONG = "WIFI名称太长：最多31个字节，一个汉字占2个";
constexpr const char* CFG_TEXT_WIFI_PASSWORD_LONG = "WIFI密码太长：最多31个字节，一个汉字占2个";
// Followed by the character as U+XXXX.
constexpr const char* CFG_TEXT_CHAR_SUFFIX = "含有读卡器不能保存的字符 ";

// nullptr when the page may send; otherwise the text of the first failed
// check. Per field in the page's order: empty first (the page's own boxes),
// then what the record cannot carry as typed: a port that is no whole number
// from 1 to 65535, a device ID outside the signed 32-bit range, an address
// not of four fields, a text longer than the page's edit takes (in the
// reader's code page).
const char* cfgCheckPage(const PageValues& v);

// One field's value by the same rules, empty or not: nullptr when it fits.
// name is the field's settings name; value is the page's text (the reader's
// code page) or, for an address, its dotted form ("" blank). waits: the
// value is for connection mode 0, whose record carries the wait login (a
// text may fill its 32 bytes) and no platform (port 0 allowed).
const char* cfgCheckValue(const std::string& name, const std::string& value, bool waits);
const char* cfgCheckAddress(const std::string& name, const CfgIpEntry& e);

// How the pages name a typed text field ("设备名称"); nullptr for a field
// that is not typed text.
const char* cfgTextFieldLabel(const std::string& name);

// The box for a text holding a character the reader's code page lacks:
// "设备名称含有读卡器不能保存的字符 U+1F600".
std::string cfgTextOutsideWire(const std::string& name, char32_t c);
