// The checks a configuration page makes before it sends a record, in the
// page's order, with the texts of its message boxes (no caption).
#pragma once

#include "configRecord.h"

constexpr const char* CFG_TEXT_PLATFORM_IP_BAD = "平台IP格式不对";
constexpr const char* CFG_TEXT_PLATFORM_PORT_EMPTY = "平台端口不能为空";
constexpr const char* CFG_TEXT_DEVICE_NAME_EMPTY = "设备名称不能为空";
constexpr const char* CFG_TEXT_DEVICE_PASSWORD_EMPTY = "设备密码不能为空";
constexpr const char* CFG_TEXT_IP_BAD = "IP格式不对";
constexpr const char* CFG_TEXT_WIFI_NAME_EMPTY = "WIFI名称不能为空";
constexpr const char* CFG_TEXT_WIFI_PASSWORD_EMPTY = "WIFI密码不能为空";
constexpr const char* CFG_TEXT_DEVICE_ID_EMPTY = "设备ID不能为空";

// nullptr when the page may send; otherwise the text of the first failed
// check. Only emptiness is checked: a port or device ID that is no number
// goes out as what cfgAtoi makes of it, and an IP control with any field
// filled passes.
const char* cfgCheckPage(const PageValues& v);
