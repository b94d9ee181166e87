// sorvanta-cli apply as laws over generated readers: a reader's own info
// --json applied to it writes what it holds, and the read-back sees every
// byte the reader holds otherwise.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include "cfg/readerGen.h"
#include "readerProfile.h"
#include "sorvantaApply.h"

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
