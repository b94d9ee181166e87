/*
 * Converts the payloads of both roles between bytes and structures, keeping no state of its own.
 * Multi-byte numbers go high byte first. The decoders test the length before reading and leave the
 * output untouched on failure; the extra and text pointers they give lead into the payload, so
 * they last no longer than it does. The encoders check no buffer size: the caller provides the
 * room.
 */
#include "netMessages.h"

#include <cstring>

#include "md5.h"
#include "netTypes.h"

const uint8_t NET_AUTH_ACCEPT[6] = {0x00, 0x0F, 0x00, 0x00, 0x00, 0x01};

bool netTagReportDecode(const uint8_t* p, size_t len, size_t o, NetTagReport* r) {
    if (len < o + 6) return false;
    uint8_t state = p[o + 5];
    // The top three bits give 0 to 7 extra bytes: state 0x60 gives 3, so at offset 4 the payload
    // needs 4 + 6 + 3 + 1 = 14 bytes.
    int n = netTagExtraLen(state);
    // The RSSI is the last byte; it must stand behind the extra data.
    if (len < o + 6 + size_t(n) + 1) return false;
    r->substation = p[o];
    r->tagId = netGetU32(p + o + 1);
    r->state = state;
    r->extra = p + o + 6;
    r->extraLen = n;
    // Taken from the end of the payload, not from right behind the extra data, which matters when
    // the payload is longer than needed. A byte of 0xC4 reads as -60.
    r->rssi = int8_t(p[len - 1]);
    return true;
}

size_t netTagReportEncode(uint8_t* out, size_t o, uint32_t tagId, uint8_t substation, uint8_t state,
                          const uint8_t* extra, int8_t rssi) {
    std::memset(out, 0, o);
    out[o] = substation;
    netPutU32(out + o + 1, tagId);
    out[o + 5] = state;
    size_t n = size_t(netTagExtraLen(state));
    if (n) std::memcpy(out + o + 6, extra, n);
    out[o + 6 + n] = uint8_t(rssi);
    return o + 7 + n;
}

size_t netSubstationListDecode(const uint8_t* p, size_t len, size_t countOffset,
                               uint8_t* states34) {
    if (len <= countOffset) return 0;
    size_t k = p[countOffset];
    size_t held = len - countOffset - 1;
    // A count beyond the payload is cut, not refused: count 8 in a 10-byte payload with offset 4
    // leaves 5 held, so 5 are stored.
    if (k > held) k = held;
    if (k > size_t(NET_SUBSTATIONS)) k = NET_SUBSTATIONS;
    std::memcpy(states34, p + countOffset + 1, k);
    return k;
}

size_t netSubstationListEncode(uint8_t* out, size_t countOffset, const uint8_t* states,
                               uint8_t count) {
    std::memset(out, 0, countOffset);
    out[countOffset] = count;
    std::memcpy(out + countOffset + 1, states, count);
    return countOffset + 1 + count;
}

bool netLoginNameMatches(const uint8_t* p, size_t len, const char* devName) {
    const uint8_t* end = len ? static_cast<const uint8_t*>(std::memchr(p, 0, len)) : p;
    size_t nameLen = end ? size_t(end - p) : len;
    // Equal lengths are required, so a name that merely begins with the other does not match.
    return nameLen == std::strlen(devName) &&
           (nameLen == 0 || std::memcmp(p, devName, nameLen) == 0);
}

void netLoginAckEncode(uint8_t* out257, const uint8_t* challenge256) {
    out257[0] = NET_RESULT_OK;
    std::memcpy(out257 + 1, challenge256, NET_CHALLENGE_LEN);
}

void netAuthDigest(const uint8_t* challenge256, const uint8_t* password32, uint8_t* digest16) {
    Md5Ctx ctx;
    md5Init(&ctx);
    md5Update(&ctx, challenge256, NET_CHALLENGE_LEN);
    // The zero fill of the field is hashed too, so the reader must pad its password to 32 bytes in
    // the same way.
    md5Update(&ctx, password32, NET_DEV_FIELD_LEN);
    md5Final(&ctx, digest16);
}

void netCopyField(uint8_t* field, size_t fieldLen, const char* text) {
    std::memset(field, 0, fieldLen);
    // The last byte stays zero, so the field always ends as a string; fieldLen must be at least 1.
    // A null text leaves the field empty.
    if (text) std::memcpy(field, text, strnlen(text, fieldLen - 1));
}

void netLoginReqEncode(uint8_t* out33, const char* name, const char* password) {
    std::memset(out33, 0, NET_LOGIN_REQ_LEN);
    std::memcpy(out33, name, strnlen(name, NET_LOGIN_FIELD_LEN));
    std::memcpy(out33 + NET_LOGIN_PASSWORD_OFFSET, password,
                strnlen(password, NET_LOGIN_FIELD_LEN));
    out33[32] = 0x0A;
}

bool netLoginReqDecode(const uint8_t* p, size_t len, char* name17, char* password17) {
    if (len < NET_LOGIN_REQ_LEN) return false;
    std::memset(name17, 0, NET_LOGIN_FIELD_LEN + 1);
    std::memset(password17, 0, NET_LOGIN_FIELD_LEN + 1);
    // The limit of 16 matters because a full-length name has no zero and runs straight into the
    // password.
    std::memcpy(name17, p, strnlen(reinterpret_cast<const char*>(p), NET_LOGIN_FIELD_LEN));
    const char* pw = reinterpret_cast<const char*>(p + NET_LOGIN_PASSWORD_OFFSET);
    std::memcpy(password17, pw, strnlen(pw, NET_LOGIN_FIELD_LEN));
    return true;
}

void netCallEncode(uint8_t* out7, int substation, uint32_t tagId, int alertLength, int lightMode) {
    out7[0] = uint8_t(substation);
    netPutU32(out7 + 1, tagId);
    out7[5] = uint8_t(alertLength);
    out7[6] = uint8_t(lightMode);
}

bool netCallDecode(const uint8_t* p, size_t len, NetCall* c) {
    if (len < NET_CALL_LEN) return false;
    c->substation = p[0];
    c->tagId = netGetU32(p + 1);
    c->alertLength = p[5];
    c->lightMode = p[6];
    return true;
}

size_t netSmsEncode(uint8_t* out, int substation, uint32_t tagId, int msgNo, const NetLocalTime& t,
                    const char* text) {
    size_t n = strnlen(text, NET_SMS_TEXT_MAX);
    out[0] = uint8_t(substation);
    netPutU32(out + 1, tagId);
    out[5] = uint8_t(msgNo >> 8);
    out[6] = uint8_t(msgNo);
    // One byte holds the years 2020 to 2275; 2025 goes out as 5.
    out[7] = uint8_t(t.year - 2020);
    out[8] = uint8_t(t.month);
    out[9] = uint8_t(t.day);
    out[10] = uint8_t(t.hour);
    out[11] = uint8_t(t.minute);
    out[12] = uint8_t(t.second);
    out[13] = uint8_t(n);
    std::memcpy(out + NET_SMS_HEAD_LEN, text, n);
    return NET_SMS_HEAD_LEN + n;
}

bool netSmsDecode(const uint8_t* p, size_t len, NetSms* s) {
    // The first test must pass before p[13] may be read. With 10 there, the payload needs 14 + 10
    // = 24 bytes; a longer one is accepted.
    if (len < NET_SMS_HEAD_LEN || len < NET_SMS_HEAD_LEN + p[13]) return false;
    s->substation = p[0];
    s->tagId = netGetU32(p + 1);
    s->msgNo = uint16_t(p[5] << 8 | p[6]);
    s->time = NetLocalTime{2020 + p[7], p[8], p[9], p[10], p[11], p[12]};
    s->textLen = p[13];
    s->text = p + NET_SMS_HEAD_LEN;
    return true;
}
