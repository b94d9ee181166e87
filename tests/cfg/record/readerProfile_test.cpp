// Profiles: settings written as JSON and merged into a reader's settings,
// what is kept, what is refused and with which field.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "readerProfile.h"
#include "simSerialReader.h"

namespace {

using Json = nlohmann::ordered_json;
using Bytes = std::vector<uint8_t>;

DeviceInfo infoOf(int kind, const Bytes& record) {
    DeviceInfo info;
    info.kind = uint32_t(kind);
    info.version = 2;
    std::memcpy(info.payload, "V2.1", 5);
    info.payload[16] = uint8_t(kind);
    std::memcpy(info.payload + 17, record.data(), record.size());
    info.payloadLength = uint32_t(17 + record.size());
    return info;
}

// A reader as readersim starts: mode 1, device ID 1001, 192.168.1.195.
ReaderSettings reader(int kind) {
    return readerSettingsFromInfo(infoOf(kind, simInitialRecord(kind)));
}

// Another reader's settings: every shared field and every personal one differ.
ReaderSettings otherReader(int kind) {
    ReaderSettings r = reader(kind);
    std::string error;
    for (const auto& [name, value] :
         std::vector<std::pair<std::string, std::string>>{{"deviceName", "site-a"},
                                                          {"platformIp", "10.0.0.9"},
                                                          {"platformPort", "9900"},
                                                          {"ipAddress", "10.0.0.50"},
                                                          {"subnetMask", "255.0.0.0"},
                                                          {"gateway", "10.0.0.1"},
                                                          {"antenna1Baud", "9600"},
                                                          {"deviceId", "4242"},
                                                          {"wifiName", "site-wifi"}}) {
        if (readerFindField(r.kind, name)) {
            EXPECT_TRUE(readerSetField(r, name, value, &error)) << error;
        }
    }
    EXPECT_TRUE(readerSetSecret(r, "devicePassword", "other-pw", &error));
    if (kind == KIND_WIFI) {
        EXPECT_TRUE(readerSetSecret(r, "wifiPassword", "other-wifi", &error));
    }
    return r;
}

std::string value(const ReaderSettings& r, const char* name) { return readerFieldValue(r, name); }

Bytes record(const ReaderSettings& r) {
    uint8_t out[CFG_RECORD_AREA];
    return Bytes(out, out + cfgWriteRecord(r.page, WaitLogin{}, out));
}

// A profile of kind 1 edited by a JSON patch: null removes a key.
std::string edited(const Json& patch) {
    Json doc = Json::parse(profileJson(otherReader(KIND_RS485), true));
    for (const auto& item : patch.items()) {
        if (item.value().is_null())
            doc.erase(item.key());
        else
            doc[item.key()] = item.value();
    }
    return doc.dump();
}

}  // namespace

// Saved without the option, loaded into any reader of the kind: the shared
// fields arrive, the reader's own ID, address and passwords stay.
TEST(ReaderProfile, SharedFieldsArrivePersonalOnesStay) {
    for (int kind = KIND_RS485; kind <= KIND_WIFI; ++kind) {
        SCOPED_TRACE(kind);
        const std::string text = profileJson(otherReader(kind), false);
        for (const char* personal : {"devicePassword", "wifiPassword", "deviceId", "ipAddress"})
            EXPECT_EQ(text.find(personal), std::string::npos) << personal;

        for (bool take : {false, true}) {
            ReaderSettings r = reader(kind);
            ProfileProblem p;
            ASSERT_TRUE(profileMerge(r, text, take, &p)) << profileProblemText(p);
            EXPECT_EQ(value(r, "deviceName"), "site-a");
            EXPECT_EQ(value(r, "platformPort"), "9900");
            EXPECT_EQ(value(r, "gateway"), "10.0.0.1");
            EXPECT_EQ(value(r, "antenna1Baud"), "9600");
            EXPECT_EQ(value(r, "deviceId"), "1001");
            EXPECT_EQ(value(r, "ipAddress"), "192.168.1.195");
            EXPECT_EQ(value(r, "devicePassword"), "602417");
            EXPECT_TRUE(settingsCheck(r, &p)) << profileProblemText(p);
        }
    }
}

// Saved with the option: taken only when the loader asks for them, and then
// the whole record is the other reader's.
TEST(ReaderProfile, PersonalFieldsTakenOnlyWhenAsked) {
    for (int kind = KIND_RS485; kind <= KIND_WIFI; ++kind) {
        SCOPED_TRACE(kind);
        const std::string text = profileJson(otherReader(kind), true);
        EXPECT_TRUE(profileCarriesPersonal(text));
        EXPECT_FALSE(profileCarriesPersonal(profileJson(otherReader(kind), false)));

        ReaderSettings kept = reader(kind), taken = reader(kind);
        ProfileProblem p;
        ASSERT_TRUE(profileMerge(kept, text, false, &p));
        ASSERT_TRUE(profileMerge(taken, text, true, &p));
        EXPECT_EQ(value(kept, "deviceId"), "1001");
        EXPECT_EQ(value(taken, "deviceId"), "4242");
        EXPECT_EQ(value(taken, "ipAddress"), "10.0.0.50");
        EXPECT_EQ(value(taken, "devicePassword"), "other-pw");
        EXPECT_EQ(record(taken), record(otherReader(kind)));
    }
}

// What info --json prints is a profile too: its masked passwords keep the
// reader's, even with the option on; the personal fields it names are taken.
TEST(ReaderProfile, InfoJsonMasksKeepThePasswords) {
    const std::string text = settingsJson(otherReader(KIND_WIFI), false);
    EXPECT_NE(text.find(SECRET_MASK), std::string::npos);
    ReaderSettings r = reader(KIND_WIFI);
    ProfileProblem p;
    ASSERT_TRUE(profileMerge(r, text, true, &p)) << profileProblemText(p);
    EXPECT_EQ(value(r, "devicePassword"), "602417");
    EXPECT_EQ(value(r, "wifiPassword"), "wifi-602417");
    EXPECT_EQ(value(r, "deviceId"), "4242");
    EXPECT_EQ(value(r, "wifiName"), "site-wifi");
}

// Every refusal names its field and leaves the settings as they were.
TEST(ReaderProfile, BadFilesAreRefusedWithFieldAndReason) {
    struct Case {
        const char* what;
        std::string text;
        std::string field;
        std::string reasonStart;
    } cases[] = {
        {"malformed", "{\"kind\": 1,", "", "not JSON"},
        {"not an object", "[1, 2]", "", "not a JSON object"},
        {"empty", "", "", "not JSON"},
        {"no kind", edited({{"kind", nullptr}}), "kind", "missing"},
        {"other kind", profileJson(otherReader(KIND_WIFI), false), "kind",
         "the profile is for kind 3, the reader is of kind 1"},
        {"kind as text", edited({{"kind", "1"}}), "kind", "a reader kind"},
        {"missing field", edited({{"gateway", nullptr}}), "gateway", "missing"},
        {"field of another kind", edited({{"wifiName", "x"}}), "wifiName", "no such field"},
        {"port too big", edited({{"platformPort", 70000}}), "platformPort",
         "平台端口应为1到65535之间的数字"},
        {"port zero", edited({{"platformPort", 0}}), "platformPort", "平台端口应为"},
        {"port as words", edited({{"platformPort", "eighty"}}), "platformPort", "平台端口应为"},
        {"device ID beyond 32 bits", edited({{"deviceId", 2147483648LL}}), "deviceId",
         "设备ID应为-2147483648到2147483647之间的整数"},
        {"device ID as words", edited({{"deviceId", "abc"}}), "deviceId", "设备ID应为"},
        {"baud not offered", edited({{"antenna0Baud", 4800}}), "antenna0Baud", "9600, 19200"},
        {"flag out of range", edited({{"dualAntenna", 2}}), "dualAntenna", "0 or 1"},
        {"mode out of range", edited({{"connectMode", 5}}), "connectMode", "0 (wait"},
        {"address octet", edited({{"platformIp", "10.0.0.300"}}), "platformIp", "平台IP格式不对"},
        {"address of three fields", edited({{"gateway", "10.0.0"}}), "gateway", "IP格式不对"},
        {"address as array", edited({{"subnetMask", Json::array({255, 0})}}), "subnetMask",
         "a string"},
        {"name too long", edited({{"deviceName", std::string(30, 'n')}}), "deviceName",
         "设备名称太长：最多29个字节"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReaderSettings r = reader(KIND_RS485);
        const Bytes before = record(r);
        ProfileProblem p;
        EXPECT_FALSE(profileMerge(r, c.text, true, &p));
        EXPECT_EQ(p.field, c.field);
        EXPECT_EQ(p.reason.rfind(c.reasonStart, 0), 0u) << p.reason;
        EXPECT_FALSE(p.pageRefusal);
        EXPECT_EQ(record(r), before);
        EXPECT_EQ(value(r, "deviceName"), "dev001");
    }
}

// A reader waiting in mode 0 reports no platform and its wait login, which
// may fill all 32 bytes: its own profile fits it. In mode 1 it would not.
TEST(ReaderProfile, AWaitingReadersOwnProfileFitsIt) {
    for (int kind = KIND_RS485; kind <= KIND_WIFI; ++kind) {
        SCOPED_TRACE(kind);
        Bytes rec = simInitialRecord(kind);
        rec[REC_CONNECT_MODE] = 0;
        std::memset(&rec[REC_DEVICE_NAME], 'n', CFG_TEXT_FIELD);
        std::memset(&rec[REC_PLATFORM_IP], 0, 6);
        const ReaderSettings waiting = readerSettingsFromInfo(infoOf(kind, rec));
        Json doc = Json::parse(settingsJson(waiting, true));
        EXPECT_EQ(doc["platformPort"], 0);

        ReaderSettings r = waiting;
        ProfileProblem p;
        EXPECT_TRUE(profileMerge(r, doc.dump(), true, &p)) << profileProblemText(p);
        EXPECT_EQ(settingsJson(r, true), settingsJson(waiting, true));

        doc["connectMode"] = 1;
        EXPECT_FALSE(profileMerge(r, doc.dump(), true, &p));
        EXPECT_EQ(profileProblemText(p), "deviceName: 设备名称太长：最多29个字节，一个汉字占2个");
        doc["deviceName"] = "gate";
        EXPECT_FALSE(profileMerge(r, doc.dump(), true, &p));
        EXPECT_EQ(profileProblemText(p), "platformPort: 平台端口应为1到65535之间的数字");
    }
}

// Values given beside a profile (apply's --device-id and --ip) follow its
// rules, and are taken only where the record of the settings' mode carries
// them; a refusal changes nothing.
TEST(ReaderProfile, GivenValuesFollowTheProfileRules) {
    struct Case {
        int kind;
        const char* mode;
        bool dhcp;
        const char* field;
        const char* value;
        const char* refusal;  // the start of the reason; nullptr: taken
    } cases[] = {
        {1, "0", false, "deviceId", "301", nullptr},
        {1, "0", false, "deviceId", "3O1", "设备ID应为-2147483648到2147483647之间的整数"},
        {2, "0", false, "deviceId", "99999999999", "设备ID应为"},
        {3, "0", false, "deviceId", "-5", nullptr},
        {2, "1", false, "deviceId", "301", "connectMode 1 carries no device ID"},
        {1, "1", false, "ipAddress", "10.0.0.7", nullptr},
        {1, "1", false, "ipAddress", "192.168.1", "IP格式不对"},
        {2, "0", false, "ipAddress", "10.0.0.256", "IP格式不对"},
        {3, "1", true, "ipAddress", "10.0.0.7", "dhcp 1: the reader takes its address by DHCP"},
        {3, "0", false, "ipAddress", "10.0.0.7", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.value);
        ReaderSettings r = reader(c.kind);
        std::string error;
        ASSERT_TRUE(readerSetField(r, "connectMode", c.mode, &error)) << error;
        if (c.dhcp) {
            ASSERT_TRUE(readerSetField(r, "dhcp", "1", &error)) << error;
        }
        const std::string before = value(r, c.field);
        ProfileProblem p;
        const bool taken = profileSetGiven(r, c.field, c.value, &p);
        EXPECT_EQ(taken, c.refusal == nullptr) << profileProblemText(p);
        EXPECT_EQ(value(r, c.field), taken ? c.value : before);
        if (c.refusal != nullptr) {
            EXPECT_EQ(p.field, c.field);
            EXPECT_EQ(p.reason.rfind(c.refusal, 0), 0u) << p.reason;
        }
    }
}

// Values that parse but that the page would not send: the page's own text,
// with the field it is about.
TEST(ReaderProfile, PageRefusalsNameTheirField) {
    struct Case {
        Json patch;
        const char* field;
        const char* text;
    } cases[] = {
        {{{"platformIp", ""}}, "platformIp", "平台IP格式不对"},
        {{{"deviceName", ""}}, "deviceName", "设备名称不能为空"},
        {{{"subnetMask", ""}}, "subnetMask", "IP格式不对"},
        {{{"connectMode", 0}, {"deviceId", nullptr}}, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.patch.dump());
        ReaderSettings r = reader(KIND_RS485);
        ProfileProblem p;
        ASSERT_TRUE(profileMerge(r, edited(c.patch), false, &p)) << profileProblemText(p);
        if (c.field == nullptr) {
            // Mode 0 with the reader's own device ID kept: nothing to refuse.
            EXPECT_TRUE(settingsCheck(r, &p)) << profileProblemText(p);
            continue;
        }
        EXPECT_FALSE(settingsCheck(r, &p));
        EXPECT_EQ(p.field, c.field);
        EXPECT_EQ(p.reason, c.text);
        EXPECT_TRUE(p.pageRefusal);
    }
}

// Texts are UTF-8 in the file and the reader's code page in the record (u8:
// the Windows build makes plain literals GBK).
TEST(ReaderProfile, TextsAreUtf8InTheFile) {
    ReaderSettings r = reader(KIND_WIFI);
    ProfileProblem p;
    Json doc = Json::parse(profileJson(r, false));
    doc["deviceName"] = u8"一号门";
    doc["wifiName"] = u8"仓库";
    ASSERT_TRUE(profileMerge(r, doc.dump(), false, &p)) << profileProblemText(p);
    EXPECT_EQ(value(r, "deviceName"), "\xD2\xBB\xBA\xC5\xC3\xC5");  // GBK
    const Json back = Json::parse(profileJson(r, false));
    EXPECT_EQ(back["deviceName"], u8"一号门");
    EXPECT_EQ(back["wifiName"], u8"仓库");
    // Fifteen GBK characters are 30 bytes: more than the edit keeps.
    doc["deviceName"] = u8"一二三四五一二三四五一二三四五";
    EXPECT_FALSE(profileMerge(r, doc.dump(), false, &p));
    EXPECT_EQ(p.field, "deviceName");
    // A character the reader's code page lacks is refused by name, not sent as '?'.
    doc["deviceName"] = u8"门禁";
    doc["wifiName"] = "gate\xF0\x9F\x98\x80";
    const Bytes before = record(r);
    EXPECT_FALSE(profileMerge(r, doc.dump(), false, &p));
    EXPECT_EQ(p.field, "wifiName");
    EXPECT_EQ(p.reason, "WIFI名称含有读卡器不能保存的字符 U+1F600");
    EXPECT_EQ(profileProblemShown(p), p.reason);
    EXPECT_EQ(record(r), before);
    // set --json refuses it the same way.
    EXPECT_FALSE(settingsApplyJson(r, doc.dump(), &p));
    EXPECT_TRUE(p.pageRefusal);
    EXPECT_EQ(p.reason, "WIFI名称含有读卡器不能保存的字符 U+1F600");
    EXPECT_EQ(record(r), before);
}

// sorvanta-cfg saves only what it would load again, and says why in Chinese.
TEST(ReaderProfile, SavedOnlyAsItWouldLoad) {
    struct Case {
        const char* field;
        const char* typed;
        bool personal;
        const char* shown;  // nullptr: saved
    } cases[] = {
        {"deviceId", "abc", true, "设备ID应为-2147483648到2147483647之间的整数"},
        // Without the personal values the page's own ID is checked as loading checks it.
        {"deviceId", "abc", false, "设备ID应为-2147483648到2147483647之间的整数"},
        {"deviceId", "-7", true, nullptr},
        {"platformPort", "70000", false, "平台端口应为1到65535之间的数字"},
        {"deviceName", "", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + "=" + c.typed);
        ReaderSettings r = reader(KIND_SINGLE_ANTENNA);
        r.page.modeSelection = 0;
        *(std::string(c.field) == "deviceId"     ? &r.page.deviceId
          : std::string(c.field) == "deviceName" ? &r.page.deviceName
                                                 : &r.page.platformPort) = c.typed;
        ProfileProblem p;
        EXPECT_EQ(profileSaveCheck(r, c.personal, &p), c.shown == nullptr);
        if (c.shown != nullptr) {
            EXPECT_EQ(profileProblemShown(p), c.shown);
        }
    }
    // Every box in Chinese: a refusal of the file's form too.
    ReaderSettings r = reader(KIND_RS485);
    ProfileProblem p;
    for (const std::string& text : {std::string("{\"kind\": 1,"), edited({{"gateway", nullptr}}),
                                    edited({{"kind", 3}}), edited({{"wifiName", "x"}})}) {
        EXPECT_FALSE(profileLoad(
            r, text, [] { return false; }, &p));
        const std::string shown = profileProblemShown(p);
        EXPECT_EQ(shown.find(p.reason), std::string::npos) << shown;
        EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](char ch) { return ch & 0x80; }))
            << shown;
    }
}

// A masked password is no password: a profile whose only personal field is
// one asks nothing.
TEST(ReaderProfile, AMaskedPasswordAloneAsksNothing) {
    Json doc = Json::parse(profileJson(reader(KIND_WIFI), false));
    doc["devicePassword"] = SECRET_MASK;
    doc["wifiPassword"] = SECRET_MASK;
    EXPECT_FALSE(profileCarriesPersonal(doc.dump()));
    ReaderSettings r = reader(KIND_WIFI);
    ProfileProblem p;
    int asked = 0;
    EXPECT_TRUE(profileLoad(
        r, doc.dump(), [&] { return ++asked > 0; }, &p))
        << profileProblemText(p);
    EXPECT_EQ(asked, 0);
}
