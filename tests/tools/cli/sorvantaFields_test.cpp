// sorvanta-cli's fields: what info prints and how set changes the record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fieldRules.h"
#include "simSerialReader.h"
#include "sorvantaFields.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The payload holds the version text from byte 0, the kind at byte 16 and the settings record from
// byte 17; payloadLength counts all three. Because sizeof text includes the terminating zero, five
// bytes are copied for "V2.1". Records of different kinds differ in size, so the length is taken
// from the record.
DeviceInfo infoOf(int kind, uint32_t version, const Bytes& record) {
    DeviceInfo info;
    info.kind = uint32_t(kind);
    info.version = version;
    const char text[] = "V2.1";
    std::memcpy(info.payload, text, sizeof text);
    info.payload[16] = uint8_t(kind);
    std::memcpy(info.payload + 17, record.data(), record.size());
    info.payloadLength = uint32_t(17 + record.size());
    return info;
}

// Only the n bytes that cfgWriteRecord reports are kept, so comparing two results compares their
// lengths as well as their contents.
Bytes written(const ReaderSettings& r) {
    uint8_t out[CFG_RECORD_AREA];
    const size_t n = cfgWriteRecord(r.page, WaitLogin{}, out);
    return Bytes(out, out + n);
}

// Everything info prints, given back to set unchanged, writes the record the
// reader reported: for every kind, in both connection modes.
TEST(SorvantaFields, PrintedValuesGivenBackWriteTheReportedRecord) {
    for (int kind = 1; kind <= 3; ++kind) {
        for (uint8_t mode : {uint8_t(1), uint8_t(0)}) {
            SCOPED_TRACE("kind " + std::to_string(kind) + " mode " + std::to_string(mode));
            Bytes rec = simInitialRecord(kind);
            rec[REC_CONNECT_MODE] = mode;
            if (mode == 0) {
                // What the tool writes in mode 0: the wait login, no platform.
                std::memset(&rec[REC_DEVICE_NAME], 0, 64);
                // Neither copy brings a terminator. The zeros that end "admin" come from the
                // memset just before, which therefore has to run first.
                std::memcpy(&rec[REC_DEVICE_NAME], "admin", 5);
                std::memcpy(&rec[REC_DEVICE_PASSWORD], "602417", 6);
                std::memset(&rec[REC_PLATFORM_IP], 0, 6);
            } else {
                // In mode 1 the tool writes a zero device ID, so the expected record must hold one
                // too. Kind 3 keeps its ID at another offset than kinds 1 and 2.
                std::memset(&rec[kind == 3 ? REC_WIFI_DEVICE_ID : REC_DEVICE_ID], 0, 4);
            }
            const ReaderSettings shown = readerSettingsFromInfo(infoOf(kind, 2, rec));
            // Starting from an all-zero record means that a value which is not listed, or not
            // taken over by its setter, shows up as a difference in the final comparison.
            ReaderSettings edited = readerSettingsFromInfo(infoOf(kind, 2, Bytes(rec.size(), 0)));
            edited.kind = shown.kind;
            for (const FieldDef& f : readerFields(shown.kind)) {
                std::string error;
                const std::string v = readerFieldValue(shown, f.name);
                // Secrets go through readerSetSecret because readerSetField refuses a new value
                // for them. Read-only fields are passed over: the version text, kind and version
                // lie outside the record, so nothing is lost from the comparison.
                const bool ok =
                    f.type == FieldType::Secret     ? readerSetSecret(edited, f.name, v, &error)
                    : f.type == FieldType::ReadOnly ? true
                                                    : readerSetField(edited, f.name, v, &error);
                EXPECT_TRUE(ok) << f.name << ": " << error;
            }
            EXPECT_EQ(cfgCheckPage(edited.page), nullptr);
            EXPECT_EQ(written(edited), rec);
        }
    }
}

// The names are joined in list order, so a reordered field fails as surely as a missing one. Kind
// 2 has neither rs485Baud, antenna0Baud nor dualAntenna. Kinds outside 1 to 3 get the three header
// fields and nothing else.
TEST(SorvantaFields, EachKindNamesTheFieldsOfItsPage) {
    auto names = [](uint32_t kind) {
        std::string s;
        for (const FieldDef& f : readerFields(kind)) s += std::string(f.name) + " ";
        return s;
    };
    const std::string header = "versionText kind version ";
    const std::string link = "connectMode deviceName devicePassword platformIp platformPort ";
    EXPECT_EQ(names(1), header + link +
                            "ipAddress subnetMask gateway rs485Baud antenna0Baud antenna1Baud "
                            "dualAntenna deviceId ");
    EXPECT_EQ(names(2), header + link + "ipAddress subnetMask gateway antenna1Baud deviceId ");
    EXPECT_EQ(names(3), header + link +
                            "dhcp ipAddress subnetMask gateway antenna0Baud antenna1Baud "
                            "dualAntenna wifiName wifiPassword deviceId ");
    EXPECT_EQ(names(0), header);
    EXPECT_EQ(names(4), header);
}

TEST(SorvantaFields, ValuesAsThePageConvertsThem) {
    Bytes rec = simInitialRecord(1);
    // Mode 0 is needed for the device ID check on the written record, since in mode 1 the ID goes
    // out as zero.
    rec[REC_CONNECT_MODE] = 0;
    rec[REC_RS485_BAUD] = 7;  // no selection on the page
    ReaderSettings r = readerSettingsFromInfo(infoOf(1, 2, rec));
    EXPECT_EQ(readerFieldValue(r, "rs485Baud"), "none");
    EXPECT_EQ(readerFieldValue(r, "antenna0Baud"), "115200");
    EXPECT_EQ(readerFieldValue(r, "deviceId"), "1001");
    // A reader before version 2 has its device ID shown as 0 on the RS485 page.
    EXPECT_EQ(readerFieldValue(readerSettingsFromInfo(infoOf(1, 1, rec)), "deviceId"), "0");

    std::string error;
    ASSERT_TRUE(readerSetField(r, "deviceId", "3000000000", &error));
    ASSERT_TRUE(readerSetField(r, "ipAddress", "10.1", &error));
    ASSERT_TRUE(readerSetField(r, "antenna1Baud", "none", &error));
    ASSERT_TRUE(readerSetField(r, "dualAntenna", "1", &error));
    const Bytes out = written(r);
    EXPECT_EQ(out[REC_RS485_BAUD], 255);  // no selection is sent as 255
    EXPECT_EQ(out[REC_ANTENNA1_BAUD], 255);
    EXPECT_EQ(out[REC_DUAL_ANTENNA], 1);
    EXPECT_EQ(Bytes(out.begin() + REC_IP_ADDRESS, out.begin() + REC_IP_ADDRESS + 4),
              (Bytes{10, 1, 0, 0}));
    EXPECT_EQ(Bytes(out.begin() + REC_DEVICE_ID, out.begin() + REC_DEVICE_ID + 4),
              (Bytes{0x7F, 0xFF, 0xFF, 0xFF}));

    // A blank address is the page's own message.
    ASSERT_TRUE(readerSetField(r, "gateway", "", &error));
    EXPECT_STREQ(cfgCheckPage(r.page), CFG_TEXT_IP_BAD);
}

TEST(SorvantaFields, RefusesValuesTheFieldCannotHold) {
    // The rows cover an address with five parts, a part above 255 or not a plain number, a baud
    // rate outside the list, and switches other than 0 or 1. "4" fails for rs485Baud because the
    // field takes a rate, not a list position. Other rows change a read-only or secret field, or
    // name a field this kind does not have, such as rs485Baud on kind 2.
    struct Case {
        uint32_t kind;
        const char* name;
        const char* value;
    } cases[] = {
        {1, "ipAddress", "1.2.3.4.5"},
        {1, "ipAddress", "256.0.0.1"},
        {1, "gateway", "a.b.c.d"},
        {1, "subnetMask", "-1.0.0.0"},
        {1, "rs485Baud", "1200"},
        {1, "rs485Baud", "4"},
        {1, "dualAntenna", "2"},
        {3, "dhcp", "yes"},
        {1, "connectMode", "2"},
        {1, "kind", "3"},
        {1, "version", "9"},
        {1, "devicePassword", "x"},
        {3, "wifiPassword", "x"},
        {2, "rs485Baud", "9600"},
        {2, "dualAntenna", "0"},
        {1, "wifiName", "n"},
        {1, "nosuch", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        ReaderSettings r =
            readerSettingsFromInfo(infoOf(int(c.kind), 2, simInitialRecord(int(c.kind))));
        // The record is taken before the attempt so that a refused value can be shown to leave
        // nothing half changed, for example the first parts of a bad address.
        const Bytes before = written(r);
        std::string error;
        EXPECT_FALSE(readerSetField(r, c.name, c.value, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(written(r), before);
    }
}

// Giving back what is displayed must succeed even where a change would be refused. The mask counts
// as "keep the secret", so the stored password survives it. readerSetSecret in turn refuses a
// field that is not secret, such as wifiName.
TEST(SorvantaFields, ReadOnlyAndSecretFieldsTakeTheirShownValue) {
    ReaderSettings r = readerSettingsFromInfo(infoOf(3, 2, simInitialRecord(3)));
    std::string error;
    EXPECT_TRUE(readerSetField(r, "kind", "3", &error));
    EXPECT_TRUE(readerSetField(r, "versionText", "V2.1", &error));
    EXPECT_TRUE(readerSetField(r, "wifiPassword", SECRET_MASK, &error));
    EXPECT_EQ(readerFieldValue(r, "wifiPassword"), "wifi-602417");
    EXPECT_FALSE(readerSetSecret(r, "wifiName", "x", &error));
    EXPECT_TRUE(readerSetSecret(r, "wifiPassword", "new", &error));
    EXPECT_EQ(readerFieldValue(r, "wifiPassword"), "new");
}

TEST(SorvantaFields, PortNamesBecomeThePagesDevicePath) {
    EXPECT_EQ(cliPortPath("COM3"), "\\\\.\\COM3");
    EXPECT_EQ(cliPortPath("com12"), "\\\\.\\com12");
    EXPECT_EQ(cliPortPath("\\\\.\\COM4"), "\\\\.\\COM4");
    EXPECT_EQ(cliPortPath("/dev/pts/3"), "/dev/pts/3");
}

}  // namespace
