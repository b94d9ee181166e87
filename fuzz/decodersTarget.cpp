// The payload decoders of both roles on arbitrary payloads: tag reports and
// substation lists in both layouts, calls, short messages, login requests.
// Each decoded value must come from inside the payload and encode back to the
// same bytes.
#include <cstring>

#include "fuzzTarget.h"
#include "netMessages.h"
#include "netTypes.h"

namespace {

// Tag reports, calls and login requests that decode are encoded again into a local buffer and
// compared with the payload, while the other results are held against it directly. No input byte
// selects a decoder: the entry point hands the same whole payload to each helper, once per layout
// offset for those that take one. The helpers share no state, so their order does not matter.
const size_t kLayouts[] = {NET_LAYOUT_V4, NET_LAYOUT_V2};

void tagReport(const uint8_t* p, size_t len, size_t o) {
    NetTagReport r{};
    if (!netTagReportDecode(p, len, o, &r)) return;
    FUZZ_CHECK(r.extraLen == netTagExtraLen(r.state) && r.extraLen <= 7);
    FUZZ_CHECK(r.extra == p + o + 6 && r.extra + r.extraLen < p + len);  // the RSSI stands behind
    FUZZ_CHECK(r.substation == p[o] && r.rssi == int8_t(p[len - 1]));
    // Six bytes up to the extras, at most seven extras and the RSSI make the 14 after the offset.
    uint8_t again[NET_LAYOUT_V4 + 14];
    const size_t n =
        netTagReportEncode(again, o, r.tagId, uint8_t(r.substation), r.state, r.extra, r.rssi);
    // The RSSI is taken from the payload's last byte, wherever that is, so when len exceeds n it
    // does not sit right behind the extras and is compared apart.
    FUZZ_CHECK(n <= len && std::memcmp(again + o, p + o, n - o - 1) == 0);
    FUZZ_CHECK(again[n - 1] == p[len - 1]);
    (void)netTagReportWanted(r);
}

void substationList(const uint8_t* p, size_t len, size_t countOffset) {
    uint8_t states[NET_SUBSTATIONS];
    const size_t k = netSubstationListDecode(p, len, countOffset, states);
    FUZZ_CHECK(k <= size_t(NET_SUBSTATIONS));
    if (len <= countOffset) {
        FUZZ_CHECK(k == 0);
        return;
    }
    // Both the count byte and the bytes present limit k: a count of 10 with 4 bytes behind it may
    // give at most 4.
    FUZZ_CHECK(k <= p[countOffset] && k <= len - countOffset - 1);
    FUZZ_CHECK(k == 0 || std::memcmp(states, p + countOffset + 1, k) == 0);
}

void call(const uint8_t* p, size_t len) {
    NetCall c{};
    if (!netCallDecode(p, len, &c)) return;
    uint8_t again[NET_CALL_LEN];
    netCallEncode(again, c.substation, c.tagId, c.alertLength, c.lightMode);
    FUZZ_CHECK(std::memcmp(again, p, NET_CALL_LEN) == 0);
}

void sms(const uint8_t* p, size_t len) {
    NetSms s{};
    if (!netSmsDecode(p, len, &s)) return;
    FUZZ_CHECK(s.text == p + NET_SMS_HEAD_LEN && s.textLen <= len - NET_SMS_HEAD_LEN);
    FUZZ_CHECK(s.textLen <= 255);
    // Reading each byte lets the address sanitizer catch a textLen that runs past the heap copy.
    unsigned sum = 0;
    for (size_t i = 0; i < s.textLen; ++i) sum += s.text[i];
    (void)sum;
}

void loginRequest(const uint8_t* p, size_t len) {
    char name[NET_LOGIN_FIELD_LEN + 1];
    char password[NET_LOGIN_FIELD_LEN + 1];
    if (!netLoginReqDecode(p, len, name, password)) return;
    FUZZ_CHECK(name[NET_LOGIN_FIELD_LEN] == 0 && password[NET_LOGIN_FIELD_LEN] == 0);
    uint8_t again[NET_LOGIN_REQ_LEN];
    netLoginReqEncode(again, name, password);
    // The fields agree up to each one's first zero byte.
    FUZZ_CHECK(std::strncmp(reinterpret_cast<const char*>(again), reinterpret_cast<const char*>(p),
                            NET_LOGIN_FIELD_LEN) == 0);
    FUZZ_CHECK(std::strncmp(reinterpret_cast<const char*>(again + NET_LOGIN_PASSWORD_OFFSET),
                            reinterpret_cast<const char*>(p + NET_LOGIN_PASSWORD_OFFSET),
                            NET_LOGIN_FIELD_LEN) == 0);
}

void loginName(const uint8_t* p, size_t len) {
    const bool matches = netLoginNameMatches(p, len, "dev001");
    // The length is tested before any byte is read. "dev001" alone or followed by a zero byte
    // matches; "dev0012" and "dev00" do not.
    const bool expected = len >= 6 && std::memcmp(p, "dev001", 6) == 0 && (len == 6 || p[6] == 0);
    FUZZ_CHECK(matches == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzReader in(data, size);
    FuzzExact p(in.rest());
    for (size_t o : kLayouts) {
        tagReport(p.data(), p.size(), o);
        substationList(p.data(), p.size(), o);
    }
    call(p.data(), p.size());
    sms(p.data(), p.size());
    loginRequest(p.data(), p.size());
    loginName(p.data(), p.size());
    return 0;
}
