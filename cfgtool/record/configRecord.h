// The reader's settings as the fixed-layout record of the configuration link,
// and the conversions between the record and what the configuration pages show
// and hold. Plain functions over values: the pages bind them to controls, the
// command-line tool to its arguments.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cfgRecordLayout.h"
#include "deviceInfo.h"

// Reader kinds, byte 16 of the device-info payload; a kind selects its page.
enum ReaderKind : int {
    KIND_PORT_PAGE = 0,
    KIND_RS485 = 1,
    KIND_SINGLE_ANTENNA = 2,
    KIND_WIFI = 3,
};

// 93 or 157 for the three configuration pages, 0 for any other kind.
size_t cfgRecordSize(int pageKind);

// An IPv4 address as its four fields, the first field of the dotted form first.
struct CfgIp {
    uint8_t octet[4] = {};
};

// What a page shows, read from a stored device-info payload.
struct RecordFields {
    std::string versionText;  // up to its NUL, at most 16 bytes
    uint8_t kind = 0;
    uint8_t connectMode = 0;
    std::string deviceName, devicePassword;  // up to the NUL, at most 32 bytes
    CfgIp platformIp;
    uint16_t platformPort = 0;
    uint8_t dhcp = 0;
    CfgIp ipAddress, subnetMask, gateway;
    uint8_t rs485Baud = 0, antenna0Baud = 0, antenna1Baud = 0;
    uint8_t dualAntenna = 0;
    int32_t deviceId = 0;
    std::string wifiName, wifiPassword;  // WIFI page only
};

// Reads the fields at their fixed offsets with the layout of pageKind (which
// decides where deviceId lies and whether the WIFI texts exist), whatever
// kind the payload names. Bytes beyond size read as 0.
RecordFields cfgReadRecord(const uint8_t* payload, size_t size, int pageKind);

// List index that shows a baud code; -1 (no selection) for codes above 4.
int cfgBaudSelection(uint8_t code);

// Whether a page shows the reported deviceId in mode 0 when it is initialised:
// the RS485 and single-antenna pages only from reader version 2 on.
bool cfgShowsDeviceIdAtInit(int pageKind, uint32_t version);

// An IP-address control: its four fields (a blank field reads 0) and how many
// fields hold something; 0 means the control is blank.
struct CfgIpEntry {
    CfgIp ip;
    int filledFields = 0;
};

// What a configuration page holds when Apply is pressed.
struct PageValues {
    int pageKind = KIND_RS485;
    int modeSelection = -1;      // mode list 1016: 0 wait for the platform, 1 connect, -1 none
    std::string deviceName;      // edit 1019 in mode 1
    std::string devicePassword;  // edit 1020
    CfgIpEntry platformIp;       // 1022
    std::string platformPort;    // edit 1023
    bool dhcp = false;           // check box 1012, WIFI page
    CfgIpEntry ipAddress, subnetMask, gateway;  // 1009, 1008, 1007
    // Rate list selections, -1 for none. The single-antenna page's only list
    // (1013) fills antenna1Baud.
    int rs485Baud = -1, antenna0Baud = -1, antenna1Baud = -1;
    bool dualAntenna = false;            // check box 1015
    std::string deviceId;                // edit 1019 in mode 0
    std::string wifiName, wifiPassword;  // edits 1010, 1011
};

// The login a dialing platform presents to a reader in mode 0; the record
// carries it in deviceName and devicePassword whatever the page shows.
struct WaitLogin {
    std::string waitLoginName = "admin";
    std::string waitLoginPassword = "602417";
};

// Builds the record of v.pageKind into out (CFG_RECORD_AREA bytes, zeroed
// first) with every conversion of the pages: texts cut as the page's read
// buffers cut them, port and device ID through cfgAtoi, the port's low 16
// bits, 255 for a rate list without selection. Returns the bytes to send (93
// or 157); 0 and nothing written for a kind without a page. No checks: see
// cfgCheckPage.
size_t cfgWriteRecord(const PageValues& v, const WaitLogin& login, uint8_t* out);

// As cfgWriteRecord, but the device ID is written in every mode: a record
// written over a reader carries the ID it holds where the mode does not use
// it. The record has no "keep" value for the field (0 is an ID like any
// other), so a reader takes what the record carries and a 0 would wipe it.
size_t cfgWriteHeldRecord(const PageValues& v, const WaitLogin& login, uint8_t* out);

// A field of a written record: its name as the settings name it, where it
// lies and how wide it is.
struct CarriedField {
    const char* name;
    size_t at;
    size_t width;
};

// The fields a record of pageKind written by cfgWriteHeldRecord carries, in
// record order: those its kind uses, and the device ID in either mode. Left
// out: the bytes the kind writes 0 in, the platform in mode 0, and with DHCP
// on the three addresses, which are the reader's to report. record holds at least
// cfgRecordSize(pageKind) bytes; nothing for a kind without a page.
std::vector<CarriedField> cfgCarriedFields(int pageKind, const uint8_t* record);
