// A page's settings saved as a profile and loaded again, as the system menu
// does it, over generated readers: every control stays as it was.
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <set>
#include <string>

#include "cfg/record/readerGen.h"
#include "cfgPageLogic.h"
#include "pageRecorders.h"
#include "readerProfile.h"

namespace {

// Puts the state of a control into one string, used both to compare and to print it. A field added
// to FakeControl goes unnoticed by the law until it is added here.
std::string shown(const FakeControl& c) {
    std::string s = "text \"" + c.text + "\" enabled " + std::to_string(c.enabled) + " visible " +
                    std::to_string(c.visible) + " checked " + std::to_string(c.checked) +
                    " selection " + std::to_string(c.selection) + " entries " +
                    std::to_string(c.entries.size()) + " address " +
                    std::to_string(c.address.filledFields) + ":";
    for (uint8_t o : c.address.ip.octet) s += " " + std::to_string(o);
    return s + " masking " + std::to_string(int(c.passwordChar)) + " eye " +
           std::to_string(c.maskedPicture);
}

// Each control whose state differs, with both states.
std::vector<std::string> changed(const std::map<int, FakeControl>& before,
                                 const std::map<int, FakeControl>& after) {
    // IDs from both sides, so a control present on one side only is compared too. Its missing
    // partner counts as a default FakeControl, so a control merely created in its default state is
    // no difference.
    std::set<int> ids;
    for (const auto& [id, c] : before) ids.insert(id);
    for (const auto& [id, c] : after) ids.insert(id);
    const auto at = [](const std::map<int, FakeControl>& m, int id) {
        const auto it = m.find(id);
        return shown(it == m.end() ? FakeControl{} : it->second);
    };
    std::vector<std::string> out;
    for (int id : ids) {
        if (at(before, id) != at(after, id))
            out.push_back(std::to_string(id) + ": " + at(before, id) + " -> " + at(after, id));
    }
    return out;
}

}  // namespace

RC_GTEST_PROP(PageProfileLaw, SaveThenLoadLeavesEveryControlAsItWas, ()) {
    // Drawn separately, so the law also covers a file with personal values whose loading the user
    // declines.
    const bool savePersonal = *rc::gen::arbitrary<bool>();
    const bool takePersonal = *rc::gen::arbitrary<bool>();
    const DeviceInfo reply = readergen::reader(savePersonal);
    FakeControls c;
    FakeLink link;
    CfgPageState s;
    link.ports = 1u << 2;
    s.kind = int(reply.kind);
    cfgConfigPageInit(s, c, link, reply);
    const std::map<int, FakeControl> before = c.at;

    const std::string file = profileJson(cfgPageSettings(s, c, reply), savePersonal);
    // The profile is loaded over the settings the page already shows.
    ReaderSettings settings = cfgPageSettings(s, c, reply);
    ProfileProblem problem;
    int asked = 0;
    const bool loaded = profileLoad(
        settings, file,
        [&] {
            ++asked;
            return takePersonal;
        },
        &problem);
    RC_ASSERT(profileProblemText(problem) == std::string());
    RC_ASSERT(loaded);
    // The question comes once when the file was saved with personal values and not at all
    // otherwise, whatever the answer would be.
    RC_ASSERT(asked == (savePersonal ? 1 : 0));
    cfgPageShow(s, c, settings.page);

    RC_ASSERT(changed(before, c.at) == std::vector<std::string>());
    // Showing a loaded profile must not reach the reader; sending is left to Apply.
    RC_ASSERT(link.frames.empty());
    RC_ASSERT(c.messages.empty());
}
