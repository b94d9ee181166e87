// Type codes and payload layouts of the link messages of both roles.
#pragma once

#include <cstddef>
#include <cstdint>

// Listening role: the reader logs in to the tool.
constexpr uint8_t CP_LOGIN_REQ = 0x20;
constexpr uint8_t CP_LOGIN_ACK = 0x21;
constexpr uint8_t CP_AUTH_REQ = 0x22;
constexpr uint8_t CP_AUTH_ACK = 0x23;
constexpr uint8_t CP_TAG_REPORT = 0x24;
constexpr uint8_t CP_HEART_BEAT_REQ = 0x25;
constexpr uint8_t CP_HEART_BEAT_ACK = 0x26;
constexpr uint8_t CP_LABEL_ALARM = 0x27;
constexpr uint8_t CP_LABEL_ALARM_ACK = 0x28;
constexpr uint8_t CP_LABEL_ALARM_REJ = 0x29;
constexpr uint8_t CP_SMS = 0x2A;
constexpr uint8_t CP_SMS_ACK = 0x2B;
constexpr uint8_t CP_SMS_REJ = 0x2C;

// Dialing role: the tool logs in to the reader.
constexpr uint8_t LOGIN_REQ = 0x01;
constexpr uint8_t LOGIN_ACK = 0x02;
constexpr uint8_t TAG_REPORT = 0x03;
constexpr uint8_t HEART_BEAT_REQ = 0x04;
constexpr uint8_t HEART_BEAT_ACK = 0x05;
constexpr uint8_t LABEL_ALARM = 0x06;
constexpr uint8_t LABEL_ALARM_ACK = 0x07;
constexpr uint8_t LABEL_ALARM_REJ = 0x08;
constexpr uint8_t SMS = 0x09;
constexpr uint8_t SMS_ACK = 0x0A;
constexpr uint8_t SMS_REJ = 0x0B;
constexpr uint8_t LINK_REQ = 0x0F;
constexpr uint8_t LINK_ACK = 0x10;

constexpr int NET_MAX_SUBSTATION = 33;
constexpr uint8_t NET_TAG_STATE_DROP = 0x0E;

// Offset of the fields behind the four unexamined bytes of the newer layout.
constexpr size_t NET_LAYOUT_V4 = 4;
constexpr size_t NET_LAYOUT_V2 = 0;

// ---- tag report ----------------------------------------------------------
struct NetTagReport {
    uint32_t tagId;
    int substation;
    uint8_t state;
    int8_t rssi;
    const uint8_t* extra;  // points into the decoded payload
    int extraLen;          // state >> 5
};

inline int netTagExtraLen(uint8_t state) { return state >> 5; }

// Reads a report laid out from offset o (NET_LAYOUT_V4 / _V2). False when the
// payload is too short for its fields, extra data and the RSSI byte.
bool netTagReportDecode(const uint8_t* p, size_t len, size_t o, NetTagReport* r);

// Reports the registry takes: substation 0..33 and not the state byte 0x0E.
inline bool netTagReportWanted(const NetTagReport& r) {
    return r.substation <= NET_MAX_SUBSTATION && r.state != NET_TAG_STATE_DROP;
}

// Writes a report (extra length from the state byte); returns its length.
// out needs room for o + 6 + 7 + 1 bytes.
size_t netTagReportEncode(uint8_t* out, size_t o, uint32_t tagId, uint8_t substation, uint8_t state,
                          const uint8_t* extra, int8_t rssi);

// ---- substation list -------------------------------------------------------
// Stores at most 34 states from the list whose count byte is at countOffset
// (4 in the newer layout, 0 in the older), never more than the payload holds.
// Returns how many were stored.
size_t netSubstationListDecode(const uint8_t* p, size_t len, size_t countOffset, uint8_t* states34);
size_t netSubstationListEncode(uint8_t* out, size_t countOffset, const uint8_t* states,
                               uint8_t count);

// ---- listening-role login ----------------------------------------------
constexpr size_t NET_CHALLENGE_LEN = 256;
constexpr size_t NET_LOGIN_ACK_LEN = 1 + NET_CHALLENGE_LEN;
constexpr size_t NET_DEV_FIELD_LEN = 32;
constexpr size_t NET_DIGEST_LEN = 16;
constexpr uint8_t NET_RESULT_OK = 0;
constexpr uint8_t NET_RESULT_UNKNOWN_DEVICE = 2;
constexpr uint8_t NET_RESULT_AUTH_FAILED = 4;
extern const uint8_t NET_AUTH_ACCEPT[6];

// The device name runs to the first zero byte or the end of the payload.
bool netLoginNameMatches(const uint8_t* p, size_t len, const char* devName);
void netLoginAckEncode(uint8_t* out257, const uint8_t* challenge256);
// MD5 over the challenge followed by the 32-byte password field.
void netAuthDigest(const uint8_t* challenge256, const uint8_t* password32, uint8_t* digest16);
// Copies a text into a fixed field: at most fieldLen - 1 bytes, zero-filled.
void netCopyField(uint8_t* field, size_t fieldLen, const char* text);

// ---- dialing-role login ------------------------------------------------
constexpr size_t NET_LOGIN_REQ_LEN = 33;
constexpr size_t NET_LOGIN_FIELD_LEN = 16;
constexpr size_t NET_LOGIN_PASSWORD_OFFSET = 16;
// Fields hold at most 16 bytes; a 16-byte value fills its field with no zero.
void netLoginReqEncode(uint8_t* out33, const char* name, const char* password);
// False unless the payload is a whole login request; name17/password17 get
// NUL-terminated copies of the fields.
bool netLoginReqDecode(const uint8_t* p, size_t len, char* name17, char* password17);

// ---- call --------------------------------------------------------------
constexpr size_t NET_CALL_LEN = 7;
constexpr int NET_ALERT_LENGTH = 5;
constexpr int NET_ALERT_STOP_LENGTH = 1;
constexpr int NET_LIGHT_STOP = 255;
struct NetCall {
    uint8_t substation;
    uint32_t tagId;
    uint8_t alertLength;
    uint8_t lightMode;
};
void netCallEncode(uint8_t* out7, int substation, uint32_t tagId, int alertLength, int lightMode);
bool netCallDecode(const uint8_t* p, size_t len, NetCall* c);

// ---- short message -----------------------------------------------------
constexpr size_t NET_SMS_HEAD_LEN = 14;
constexpr size_t NET_SMS_TEXT_MAX = 110;
constexpr size_t NET_SMS_MAX_LEN = NET_SMS_HEAD_LEN + NET_SMS_TEXT_MAX;
struct NetLocalTime {
    int year, month, day, hour, minute, second;
};
struct NetSms {
    uint8_t substation;
    uint32_t tagId;
    uint16_t msgNo;
    NetLocalTime time;
    const uint8_t* text;  // points into the decoded payload, no terminator
    size_t textLen;
};
// Text cut to 110 bytes; returns the payload length (14 + n).
size_t netSmsEncode(uint8_t* out, int substation, uint32_t tagId, int msgNo, const NetLocalTime& t,
                    const char* text);
bool netSmsDecode(const uint8_t* p, size_t len, NetSms* s);

// Big-endian helpers for payload fields.
inline uint32_t netGetU32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
inline void netPutU32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}
