// Where the fields of a configuration record lie: the payload of CFG_SET,
// and of CFG_INFO behind its version text and kind. The link needs the
// places of the passwords to keep them out of what it tells.
#pragma once

#include <cstddef>

constexpr size_t CFG_RECORD_SHORT = 93;  // RS485 and single-antenna pages
constexpr size_t CFG_RECORD_WIFI = 157;  // WIFI page
constexpr size_t CFG_RECORD_AREA = 160;  // a record is built in this many zero bytes
constexpr size_t CFG_TEXT_FIELD = 32;

// Record offsets.
enum RecordOffset : size_t {
    REC_CONNECT_MODE = 0,
    REC_DEVICE_NAME = 1,
    REC_DEVICE_PASSWORD = 33,
    REC_PLATFORM_IP = 65,
    REC_PLATFORM_PORT = 69,
    REC_DHCP = 71,
    REC_IP_ADDRESS = 72,
    REC_SUBNET_MASK = 76,
    REC_GATEWAY = 80,
    REC_RS485_BAUD = 84,
    REC_ANTENNA0_BAUD = 85,
    REC_ANTENNA1_BAUD = 86,
    REC_RESERVED = 87,
    REC_DUAL_ANTENNA = 88,
    REC_DEVICE_ID = 89,        // RS485 and single-antenna pages
    REC_WIFI_NAME = 89,        // WIFI page
    REC_WIFI_PASSWORD = 121,   // WIFI page
    REC_WIFI_DEVICE_ID = 153,  // WIFI page
};
