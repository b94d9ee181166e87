// sorvanta-cli apply as laws over generated readers: a reader's own info
// --json applied to it writes what it holds, also as readersim takes it, and
// the read-back sees every byte the reader holds otherwise.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <algorithm>
#include <cstring>
#include <nlohmann/json.hpp>

#include "cfg/record/readerGen.h"
#include "cfgFrame.h"
#include "readerProfile.h"
#include "simSerialReader.h"
#include "sorvantaApply.h"
#include "sorvantaFields.h"

namespace {

// What info --json prints, and the tool's own wait login, which a reader
// already waiting in mode 0 does not take.
ApplyRequest ownInfo(const DeviceInfo& reader) {
    ApplyRequest q;
    q.profileName = "info.json";
    q.profileText = settingsJson(readerSettingsFromInfo(reader), false);
    q.login = {readergen::text(0, CFG_TEXT_FIELD), readergen::text(0, CFG_TEXT_FIELD)};
    return q;
}

DeviceInfo answering(const DeviceInfo& reader, const std::vector<uint8_t>& record) {
    DeviceInfo back = reader;
    std::memcpy(back.payload + CFG_PAYLOAD_RECORD_AT, record.data(), record.size());
    return back;
}

}  // namespace

RC_GTEST_PROP(ApplyLaw, ItsOwnInfoWritesWhatTheReaderHolds, ()) {
    const DeviceInfo reader = readergen::reader(false);
    const ApplyPlan plan = applyPlan(reader, ownInfo(reader));
    RC_ASSERT(plan.error == std::string());
    RC_ASSERT(plan.exit == int(EXIT_OK));
    RC_ASSERT(plan.notes.empty());
    // Every byte the record carries is the one the reader holds.
    RC_ASSERT(applyReadBack(int(reader.kind), plan.record, reader) == std::vector<std::string>());
}

RC_GTEST_PROP(ApplyLaw, ReadBackNamesEveryCarriedFieldHeldOtherwise, ()) {
    const DeviceInfo reader = readergen::reader(false);
    const ApplyPlan plan = applyPlan(reader, ownInfo(reader));
    RC_PRE(plan.exit == int(EXIT_OK));
    const std::vector<CarriedField> carried =
        cfgCarriedFields(int(reader.kind), plan.record.data());
    const CarriedField f = carried[readergen::any<size_t>(0, carried.size())];
    std::vector<uint8_t> held = plan.record;
    held[f.at + readergen::any<size_t>(0, f.width)] ^= readergen::any<uint8_t>(1, 255);

    const std::vector<std::string> lines =
        applyReadBack(int(reader.kind), plan.record, answering(reader, held));
    RC_ASSERT(lines.size() == 1u);
    RC_ASSERT(lines[0].rfind("  " + std::string(f.name) + ": asked ", 0) == 0u);
}

namespace {

// readersim's end of the link, driven frame by frame without a line.
class Readersim {
  public:
    Readersim(int kind, uint8_t version)
        : version_(version), sim_(kind, version, false, [](const std::string&) {}) {}
    void take(const std::vector<uint8_t>& record) {
        const std::vector<uint8_t> ack = send(CFG_SET, record);
        RC_ASSERT(ack.size() == CFG_HEADER_SIZE);
    }
    DeviceInfo info() {
        const std::vector<uint8_t> reply = send(CFG_GET_INFO, {});
        DeviceInfo d;
        RC_ASSERT(reply.size() > CFG_HEADER_SIZE);
        RC_ASSERT(cfgDecodeDeviceInfo(version_, reply.data() + CFG_HEADER_SIZE,
                                      reply.size() - CFG_HEADER_SIZE, d));
        return d;
    }

  private:
    std::vector<uint8_t> send(uint8_t type, const std::vector<uint8_t>& payload) {
        std::vector<uint8_t> frame(payload.size() + CFG_HEADER_SIZE), out;
        frame.resize(
            cfgBuildFrame(0, type, payload.data(), payload.size(), frame.data(), frame.size()));
        sim_.onBytes(frame.data(), frame.size(), out);
        return out;
    }
    uint8_t version_;
    SimSerialReader sim_;
};

// What info --json --show-secrets shows of a reader, the device ID as held;
// with DHCP on the addresses are the reader's to report, not the tool's.
nlohmann::json heldView(const DeviceInfo& d) {
    nlohmann::json j = nlohmann::json::parse(settingsJson(cliHeldSettings(d), true));
    if (j.value("dhcp", 0) == 1)
        for (const char* a : {"ipAddress", "subnetMask", "gateway"}) j.erase(a);
    return j;
}

}  // namespace

// info --json of a reader applied to that reader, against readersim's own
// handling of the record: it holds afterwards what it held, in both modes,
// the device ID of a reader in mode 1 too.
RC_GTEST_PROP(ApplyLaw, ItsOwnInfoLeavesReadersimAsItWas, ()) {
    DeviceInfo generated = readergen::reader(false);
    std::vector<uint8_t> rec = readergen::recordOf(generated);
    // In mode 0 the tools leave no platform.
    if (rec[REC_CONNECT_MODE] == 0) std::fill(&rec[REC_PLATFORM_IP], &rec[REC_DHCP], uint8_t(0));
    Readersim sim(int(generated.kind), uint8_t(generated.version));
    sim.take(rec);
    const DeviceInfo before = sim.info();

    const ApplyPlan plan = applyPlan(before, ownInfo(before));
    RC_ASSERT(plan.error == std::string());
    sim.take(plan.record);
    const DeviceInfo after = sim.info();
    RC_ASSERT(applyReadBack(int(before.kind), plan.record, after) == std::vector<std::string>());
    RC_ASSERT(heldView(after).dump() == heldView(before).dump());
}

// Every byte the record writer sets from the settings lies in a field the
// read-back compares: two readers of a kind, written, differ only there.
RC_GTEST_PROP(ApplyLaw, EveryByteTheWriterSetsIsCompared, ()) {
    const int kind = readergen::any(1, 4);
    const WaitLogin login{readergen::text(0, CFG_TEXT_FIELD), readergen::text(0, CFG_TEXT_FIELD)};
    std::vector<uint8_t> records[2];
    for (std::vector<uint8_t>& r : records) {
        uint8_t area[CFG_RECORD_AREA];
        const ReaderSettings s = cliHeldSettings(readergen::reader(false, kind));
        r.assign(area, area + cfgWriteHeldRecord(s.page, login, area));
    }
    for (size_t at = 0; at < records[0].size(); ++at) {
        if (records[0][at] == records[1][at]) continue;
        bool carried = false;
        for (const std::vector<uint8_t>& r : records)
            for (const CarriedField& f : cfgCarriedFields(kind, r.data()))
                carried = carried || (at >= f.at && at < f.at + f.width);
        RC_ASSERT(carried);
    }
}

// The read-back pinned from outside the carried-field list: a reader that
// answers with one field changed, each field once, is told by that field
// and that field alone (apply then exits 8).
TEST(ApplyReadBack, NamesEachFieldTheReaderHoldsOtherwise) {
    struct Field {
        int kind;
        const char* name;
        size_t at;  // record offset, as the record's layout places it
    } fields[] = {
        {3, "connectMode", 0},   {3, "deviceName", 1},     {3, "devicePassword", 33},
        {3, "platformIp", 65},   {3, "platformPort", 70},  {3, "dhcp", 71},
        {3, "ipAddress", 72},    {3, "subnetMask", 79},    {3, "gateway", 80},
        {3, "antenna0Baud", 85}, {3, "antenna1Baud", 86},  {3, "dualAntenna", 88},
        {3, "wifiName", 89},     {3, "wifiPassword", 152}, {3, "deviceId", 156},
        {1, "rs485Baud", 84},    {1, "deviceId", 89},      {2, "antenna1Baud", 86},
        {2, "deviceId", 92},
    };
    for (const Field& f : fields) {
        SCOPED_TRACE(std::to_string(f.kind) + " " + f.name);
        DeviceInfo reader;
        reader.kind = uint32_t(f.kind);
        reader.version = 2;
        const std::vector<uint8_t> held = simInitialRecord(f.kind);
        const std::vector<uint8_t> payload = cfgEncodeDeviceInfo("V2", uint8_t(f.kind), held);
        std::memcpy(reader.payload, payload.data(), payload.size());
        ApplyRequest q;
        q.profileName = "info.json";
        q.profileText = settingsJson(readerSettingsFromInfo(reader), false);
        const ApplyPlan plan = applyPlan(reader, q);
        ASSERT_EQ(plan.exit, int(EXIT_OK)) << plan.error;
        ASSERT_EQ(plan.record, held);  // nothing to change: the reader holds it

        std::vector<uint8_t> answer = held;
        answer[f.at] ^= 0x01;  // dhcp 0 becomes 1, connectMode 1 becomes 0
        const std::vector<std::string> lines =
            applyReadBack(f.kind, plan.record, answering(reader, answer));
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].rfind("  " + std::string(f.name) + ": asked ", 0), 0u) << lines[0];
    }
}

// set over an old reader waiting in mode 0, whose page shows its ID as 0:
// the record keeps the ID the reader holds.
TEST(ApplyWritePlan, StartsFromTheIdTheReaderHolds) {
    for (int kind : {KIND_RS485, KIND_SINGLE_ANTENNA}) {
        std::vector<uint8_t> rec = simInitialRecord(kind);
        rec[REC_CONNECT_MODE] = 0;
        DeviceInfo reader;
        reader.kind = uint32_t(kind);
        reader.version = 1;
        const std::vector<uint8_t> payload = cfgEncodeDeviceInfo("V1", uint8_t(kind), rec);
        std::memcpy(reader.payload, payload.data(), payload.size());
        ReaderSettings r = cliHeldSettings(reader);
        std::string error;
        ASSERT_TRUE(readerSetField(r, "antenna1Baud", "9600", &error)) << error;
        const ApplyPlan plan = writePlan(reader, r, ApplyRequest{});
        ASSERT_EQ(plan.exit, int(EXIT_OK)) << plan.error;
        EXPECT_EQ(std::vector<uint8_t>(plan.record.begin() + REC_DEVICE_ID,
                                       plan.record.begin() + REC_DEVICE_ID + 4),
                  (std::vector<uint8_t>{0, 0, 0x03, 0xE9}));  // 1001
    }
}
