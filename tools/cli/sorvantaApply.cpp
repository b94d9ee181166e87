/*
 * Works out which record to send and, afterwards, how the reader's answer differs from it, without
 * using the link itself. applyPlan starts from the settings the reader holds, merges the profile
 * and then the options, checks the result and hands it to writePlan, which settles the wait login
 * and builds the record. A refusal at any step returns a plan with a non-zero exit, an error and
 * an empty record. applyReadBack later takes the bytes sent and a fresh reply.
 */
#include "sorvantaApply.h"

#include <algorithm>
#include <cstring>

#include "fieldRules.h"
#include "readerProfile.h"
#include "sorvantaFields.h"
#include "textCode.h"

namespace {

ApplyPlan refused(int exit, std::string error) {
    ApplyPlan p;
    p.exit = exit;
    p.error = std::move(error);
    return p;
}

// The reply with its record replaced by the one written.
DeviceInfo withRecord(const DeviceInfo& info, const std::vector<uint8_t>& record) {
    DeviceInfo d = info;
    const size_t room = sizeof d.payload - CFG_PAYLOAD_RECORD_AT;
    // Copies no more than the payload can hold after the record's offset, however long the record
    // is.
    std::memcpy(d.payload + CFG_PAYLOAD_RECORD_AT, record.data(), std::min(record.size(), room));
    return d;
}

}  // namespace

ApplyPlan writePlan(const DeviceInfo& reader, const ReaderSettings& r, const ApplyRequest& q) {
    const ReaderSettings before = cliHeldSettings(reader);
    const bool heldWaits = before.page.modeSelection == 0;
    // In mode 0 the reader reports its wait login as name and password.
    const WaitLogin held{before.page.deviceName, before.page.devicePassword};
    // Mode 1 writes the device ID too; the page checks it in mode 0 only.
    if (r.page.modeSelection != 0) {
        if (const char* bad = cfgCheckValue("deviceId", r.page.deviceId, false))
            return refused(EXIT_PAGE_CHECK, bad);
    }
    ApplyPlan plan;
    WaitLogin login = q.login;
    // Staying in mode 0 keeps each part of the login that was not given: with only a new name
    // given, the new name goes out with the password the reader holds. Moving into mode 0 takes
    // both parts from the request.
    if (r.page.modeSelection == 0 && heldWaits) {
        if (!q.loginNameGiven) login.waitLoginName = held.waitLoginName;
        if (!q.loginPasswordGiven) login.waitLoginPassword = held.waitLoginPassword;
    } else if (r.page.modeSelection == 0) {
        // The note tells where the password came from, not the password.
        plan.notes.push_back("connectMode 0: the reader now waits for a platform that logs in as " +
                             textFromWire(login.waitLoginName) + " (" + q.loginPasswordFrom + ")");
    }
    uint8_t record[CFG_RECORD_AREA];
    // cfgWriteHeldRecord's return value is the length, so only the bytes it filled go into the
    // plan.
    plan.record.assign(record, record + cfgWriteHeldRecord(r.page, login, record));
    return plan;
}

ApplyPlan applyPlan(const DeviceInfo& reader, const ApplyRequest& q) {
    ReaderSettings r = cliHeldSettings(reader);

    ProfileProblem problem;
    if (!profileMerge(r, q.profileText, q.withPersonal, &problem))
        return refused(EXIT_PROFILE,
                       "sorvanta-cli: " + q.profileName + ": " + profileProblemText(problem));
    struct Given {
        const char* option;
        const char* field;
        const std::string& value;
    };
    // Runs after the profile merge, so an option replaces the profile's value. An empty option
    // counts as not given.
    for (const Given& g :
         {Given{"--device-id", "deviceId", q.deviceId}, Given{"--ip", "ipAddress", q.ip}}) {
        if (g.value.empty() || profileSetGiven(r, g.field, g.value, &problem)) continue;
        return refused(EXIT_PROFILE, "sorvanta-cli: " + std::string(g.option) + " " + g.value +
                                         ": " + profileProblemText(problem));
    }
    // Checked once everything is merged, because the profile and the options together decide the
    // final values.
    if (!settingsCheck(r, &problem)) return refused(EXIT_PAGE_CHECK, problem.reason);
    return writePlan(reader, r, q);
}

std::vector<std::string> applyReadBack(int kind, const std::vector<uint8_t>& written,
                                       const DeviceInfo& back) {
    std::vector<std::string> lines;
    // Stops before any field is compared, since the offsets below hold only for a record of this
    // kind and size.
    if (int(back.kind) != kind || written.size() != cfgRecordSize(kind)) {
        lines.push_back("  kind: asked " + std::to_string(kind) + ", holds " +
                        std::to_string(back.kind));
        return lines;
    }
    const uint8_t* holds = back.payload + CFG_PAYLOAD_RECORD_AT;
    // The written record is laid over the new reply, so both sides are decoded by the same
    // function.
    const ReaderSettings asked = cliHeldSettings(withRecord(back, written));
    const ReaderSettings held = cliHeldSettings(back);
    for (const CarriedField& f : cfgCarriedFields(kind, written.data())) {
        // Compares the raw bytes, not the shown text.
        if (std::memcmp(written.data() + f.at, holds + f.at, f.width) == 0) continue;
        const FieldDef def = *readerFindField(back.kind, f.name);
        const bool secret = def.type == FieldType::Secret;
        // The asked secret is shown masked; "another" stands for the held one, as two masks would
        // look alike.
        lines.push_back("  " + std::string(f.name) + ": asked " + cliShownValue(asked, def, false) +
                        ", holds " + (secret ? "another" : cliShownValue(held, def, false)));
    }
    return lines;
}
