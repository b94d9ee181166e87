// A command from the broker as the tool reads it: either a command within the
// page's bounds, which written out again reads back the same, or a refusal
// with an ASCII reason; the result echoes the id either way.
#include <nlohmann/json.hpp>

#include "feedCommand.h"
#include "fuzzTarget.h"
#include "textCode.h"

namespace {

using nlohmann::json;

const char* verbName(FeedCommandVerb v) {
    return v == FeedCommandVerb::Call ? "call" : v == FeedCommandVerb::Stop ? "stop" : "sms";
}

// Only the keys the verb uses are written: a stop ends after cmd and id, a call leaves out number
// and text, an sms leaves out mode.
json written(const FeedCommand& c, const json& id) {
    json j = {{"cmd", verbName(c.verb)}};
    // A null id is left out rather than written as null, so the second parse has to give null for
    // an absent key.
    if (!id.is_null()) j["id"] = id;
    if (c.verb == FeedCommandVerb::Stop) return j;
    j["substation"] = c.substation;
    j["tag"] = c.tagId;
    if (c.verb == FeedCommandVerb::Call) {
        j["mode"] = c.mode;
    } else {
        j["number"] = c.number;
        j["text"] = c.text;
    }
    return j;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FeedCommandDecision d = feedCommandParse(data, size);
    FUZZ_CHECK(d.id.is_null() || d.id.is_string() || d.id.is_number_integer());
    // With exceptions off, malformed JSON comes back as a discarded value, which has to be ruled
    // out before the keys are looked up.
    const json r = json::parse(feedCommandResult(d.id, d.reason), nullptr, false);
    FUZZ_CHECK(!r.is_discarded() && r["ok"] == d.accepted() && r["id"] == d.id);
    if (!d.accepted()) {
        // Bytes 0x20 to 0x7E pass; a newline or any byte of a multi-byte UTF-8 character aborts.
        for (unsigned char c : d.reason) FUZZ_CHECK(c >= 0x20 && c < 0x7F);
        return 0;
    }
    const FeedCommand& c = d.command;
    if (c.verb != FeedCommandVerb::Stop) {
        FUZZ_CHECK(c.substation >= 0 && c.substation <= FEED_COMMAND_SUBSTATION_MAX);
        FUZZ_CHECK(c.mode >= 0 && c.mode <= FEED_COMMAND_MODE_MAX);
        FUZZ_CHECK(c.number >= 0 && c.number <= FEED_COMMAND_NUMBER_MAX);
        FUZZ_CHECK(c.text.find('\0') == std::string::npos && textOutsideWire(c.text) == 0);
        // The limit counts bytes after conversion to the wire's encoding, not those of c.text.
        FUZZ_CHECK(textToWire(c.text).size() <= FEED_COMMAND_TEXT_MAX);
    }
    // dump() throws on invalid UTF-8, so a bad text or id ends the run here.
    const std::string again = written(c, d.id).dump();
    const FeedCommandDecision back = feedCommandParse(again.data(), again.size());
    // Fields that were not written are compared too, so both parses must leave them at the same
    // value.
    FUZZ_CHECK(back.accepted() && back.id == d.id && back.command.verb == c.verb &&
               back.command.substation == c.substation && back.command.tagId == c.tagId &&
               back.command.mode == c.mode && back.command.number == c.number &&
               back.command.text == c.text);
    return 0;
}
