/*
 * Tests how a JSON payload becomes a call, stop or sms command for a reader, or a refusal with a
 * reason. Parsing is checked first by itself, with tables and random payloads. The later tests
 * drive the queues built on it: received() either answers a refusal at once through the publisher
 * or holds the command until take() hands it over, and answer() then publishes the outcome.
 * queued() empties the publisher, so each call shows only what was added since the one before, and
 * the order of these calls matters.
 */
#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

#include <string>
#include <vector>

#include "feedCommand.h"
#include "feedCommands.h"
#include "feedSiteCommands.h"
#include "textCode.h"

using nlohmann::json;

namespace {

// Passes the length along, so a payload may be empty or hold any byte, NUL included.
FeedCommandDecision parse(const std::string& s) { return feedCommandParse(s.data(), s.size()); }

// 你 in UTF-8: two bytes in the reader's code page.
const std::string NI = "\xE4\xBD\xA0";

std::string times(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

}  // namespace

// Holds the upper limits that are still accepted: substation 33, tag 4294967295, mode 5, number
// 40000. The order of the fields does not matter, fields a verb does not use stay zero or empty,
// and an absent id comes back as null.
TEST(FeedCommand, ReadsTheCommandLinesCallStopAndSms) {
    struct {
        std::string payload;
        FeedCommandVerb verb;
        int32_t substation;
        uint32_t tag;
        int mode;
        int32_t number;
        std::string text;
        json id;
    } cases[] = {
        {R"({"cmd":"call","substation":0,"tag":1234,"mode":1,"id":7})", FeedCommandVerb::Call, 0,
         1234, 1, 0, "", 7},
        {R"( {"id":"a-1","mode":0,"tag":1,"substation":3,"cmd":"call"} )", FeedCommandVerb::Call, 3,
         1, 0, 0, "", "a-1"},
        {R"({"cmd":"call","substation":33,"tag":4294967295,"mode":5,"id":-9})",
         FeedCommandVerb::Call, 33, 4294967295u, 5, 0, "", -9},
        {R"({"cmd":"stop"})", FeedCommandVerb::Stop, 0, 0, 0, 0, "", nullptr},
        {R"({"cmd":"sms","substation":2,"tag":513,"number":40000,"text":")" + NI + R"(好 ok"})",
         FeedCommandVerb::Sms, 2, 513, 0, 40000, NI + "好 ok", nullptr},
        {R"({"cmd":"sms","substation":0,"tag":0,"number":0,"text":"\u4f60\n"})",
         FeedCommandVerb::Sms, 0, 0, 0, 0, NI + "\n", nullptr},
        {R"({"cmd":"sms","substation":0,"tag":5,"number":1,"text":""})", FeedCommandVerb::Sms, 0, 5,
         0, 1, "", nullptr},
        // 109 bytes in GBK: the page's longest.
        {R"({"cmd":"sms","substation":0,"tag":5,"number":1,"text":")" + times(NI, 54) + R"(x"})",
         FeedCommandVerb::Sms, 0, 5, 0, 1, times(NI, 54) + "x", nullptr},
    };
    for (const auto& c : cases) {
        const FeedCommandDecision d = parse(c.payload);
        // ASSERT ends the test here, because the fields of a refused command would say nothing
        // useful.
        ASSERT_TRUE(d.accepted()) << c.payload << ": " << d.reason;
        EXPECT_EQ(d.command.verb, c.verb) << c.payload;
        EXPECT_EQ(d.command.substation, c.substation) << c.payload;
        EXPECT_EQ(d.command.tagId, c.tag) << c.payload;
        EXPECT_EQ(d.command.mode, c.mode) << c.payload;
        EXPECT_EQ(d.command.number, c.number) << c.payload;
        EXPECT_EQ(d.command.text, c.text) << c.payload;
        EXPECT_EQ(d.id, c.id) << c.payload;
    }
}

// The neighbours of the accepted limits are refused: 34, 4294967296, 6 and 40001. 1e3 is refused
// too, since JSON reads it as a floating-point number. 18446744073709551615 is -1 as a signed
// 64-bit value and would become 4294967295 if cut to 32 bits, so the range has to be checked
// before narrowing. The text limit counts GBK bytes: 55 times 你 is 110, one too many.
TEST(FeedCommand, RefusesEachMalformedKindWithItsReason) {
    // Left without its closing brace so that rows can add fields; used bare, it is the payload cut
    // short.
    const std::string call = R"({"cmd":"call","substation":0,"tag":1,"mode":1)";
    // Ends where the text value goes, so each row supplies the value and the brace.
    const std::string sms = R"({"cmd":"sms","substation":0,"tag":1,"number":1,"text":)";
    struct {
        std::string payload;
        const char* reason;  // a part of it
        json id;             // echoed even so
    } cases[] = {
        {"", "not a JSON object", nullptr},
        {"call 0 1 1", "not a JSON object", nullptr},
        {call, "not a JSON object", nullptr},  // cut short
        {R"(["call",0,1,1])", "not a JSON object", nullptr},
        {R"("call")", "not a JSON object", nullptr},
        {R"({"cmd":"sms","text":"\ud800"})", "not a JSON object", nullptr},  // a lone surrogate
        {"{\"cmd\":\"call\",\"x\":\"\xFF\"}", "not UTF-8", nullptr},
        {"{\"cmd\":\"c\xC0\xAF\"}", "not UTF-8", nullptr},  // overlong
        {call + "}" + std::string(FEED_COMMAND_BYTES_MAX, ' '), "longer than 2048", nullptr},
        {R"({"substation":0,"tag":1,"mode":1,"id":3})", "cmd missing", 3},
        {R"({"cmd":1})", "cmd missing", nullptr},
        {R"({"cmd":"dial","id":"x"})", "cmd must be", "x"},
        {R"({"cmd":"CALL"})", "cmd must be", nullptr},
        {call + R"(,"light":1})", "unknown field", nullptr},
        {R"({"cmd":"stop","tag":1})", "unknown field", nullptr},
        {R"({"cmd":"call","tag":1,"mode":1})", "substation missing", nullptr},
        {R"({"cmd":"call","substation":-1,"tag":1,"mode":1})", "substation must", nullptr},
        {R"({"cmd":"call","substation":34,"tag":1,"mode":1})", "substation must", nullptr},
        {R"({"cmd":"call","substation":"0","tag":1,"mode":1})", "substation must", nullptr},
        {R"({"cmd":"call","substation":0.5,"tag":1,"mode":1})", "substation must", nullptr},
        {R"({"cmd":"call","substation":true,"tag":1,"mode":1})", "substation must", nullptr},
        {R"({"cmd":"call","substation":0,"tag":-1,"mode":1})", "tag must", nullptr},
        {R"({"cmd":"call","substation":0,"tag":4294967296,"mode":1})", "tag must", nullptr},
        {R"({"cmd":"call","substation":0,"tag":18446744073709551615,"mode":1})", "tag must",
         nullptr},
        {R"({"cmd":"call","substation":0,"tag":1e3,"mode":1})", "tag must", nullptr},
        {R"({"cmd":"call","substation":0,"tag":1})", "mode missing", nullptr},
        {R"({"cmd":"call","substation":0,"tag":1,"mode":6,"id":1})", "mode must", 1},
        {R"({"cmd":"sms","substation":0,"tag":1,"number":40001,"text":""})", "number must",
         nullptr},
        {R"({"cmd":"sms","substation":0,"tag":1,"number":-1,"text":""})", "number must", nullptr},
        {R"({"cmd":"sms","substation":0,"tag":1,"number":1})", "text missing", nullptr},
        {sms + "12}", "text missing", nullptr},
        {sms + R"("a\u0000b"})", "NUL", nullptr},
        {sms + "\"\xF0\x9F\x98\x80\"}", "U+1F600", nullptr},  // an emoji: no GBK
        {sms + R"("\u0e01"})", "U+0E01", nullptr},            // Thai: no GBK
        {sms + "\"" + times(NI, 55) + "\"}", "longer than 109", nullptr},
        {R"({"cmd":"stop","id":{"a":1}})", "id must", nullptr},
        {R"({"cmd":"stop","id":1.5})", "id must", nullptr},
        {R"({"cmd":"stop","id":")" + std::string(FEED_COMMAND_ID_MAX + 1, 'i') + R"("})", "id must",
         nullptr},
    };
    for (const auto& c : cases) {
        const FeedCommandDecision d = parse(c.payload);
        // An accepted payload has an empty reason, in which no expected part is found, so wrong
        // acceptance fails here as well.
        EXPECT_NE(d.reason.find(c.reason), std::string::npos)
            << c.payload << " -> " << (d.reason.empty() ? "accepted" : d.reason);
        // The id comes back whenever the JSON could be read and the id is a string or whole
        // number, so the sender can match the refusal to its command; otherwise it is null.
        EXPECT_EQ(d.id, c.id) << c.payload;
    }
}

// An empty reason is what makes ok true. The results are compared as text, which fixes the order
// of the keys, the escaping of quotes and the type of the id: 7 stays a number and null is written
// out.
TEST(FeedCommand, ResultEchoesTheIdAndSaysWhetherItWasCarriedOut) {
    EXPECT_EQ(feedCommandResult(7, ""), R"({"id":7,"ok":true,"reason":""})");
    EXPECT_EQ(feedCommandResult("a\"b", "mode must be a whole number 0..5"),
              R"({"id":"a\"b","ok":false,"reason":"mode must be a whole number 0..5"})");
    EXPECT_EQ(feedCommandResult(nullptr, "reader not logged in"),
              R"({"id":null,"ok":false,"reason":"reader not logged in"})");
}

namespace {

// The rules an accepted command must meet, written apart from the parser so that the property does
// not test it against itself.
bool inRange(const FeedCommand& c) {
    if (c.verb == FeedCommandVerb::Stop) return true;
    if (c.substation < 0 || c.substation > FEED_COMMAND_SUBSTATION_MAX) return false;
    if (c.verb == FeedCommandVerb::Call) return c.mode >= 0 && c.mode <= FEED_COMMAND_MODE_MAX;
    // What is left here is an sms. A character outside the code page is ruled out before the
    // length is measured, because conversion would turn it into question marks and hide it.
    return c.number >= 0 && c.number <= FEED_COMMAND_NUMBER_MAX && textOutsideWire(c.text) == 0 &&
           textToWire(c.text).size() <= FEED_COMMAND_TEXT_MAX &&
           c.text.find('\0') == std::string::npos;
}

// Holds for a reason only while it does not quote raw payload bytes; a character at fault is
// therefore named by its number, as in U+1F600.
bool printableAscii(const std::string& s) {
    for (unsigned char ch : s)
        if (ch < 0x20 || ch > 0x7E) return false;
    return true;
}

// Bytes near a command: a valid one with a few bytes changed.
std::string nearCommand(const std::string& base, const std::vector<std::pair<size_t, char>>& at) {
    std::string s = base;
    // The remainder folds a random position into the text: position 10 in a text of 4 changes
    // index 2. The length never changes, a later change to the same place wins, and the base must
    // not be empty, or this divides by zero.
    for (const auto& e : at) s[e.first % s.size()] = e.second;
    return s;
}

}  // namespace

// Whatever arrives, the decision must be usable: a command within the limits, or a reason that can
// be printed, and in both cases a result that is valid JSON.
RC_GTEST_PROP(FeedCommand, AnyBytesAreACommandInRangeOrARefusalWithAnAsciiReason,
              (std::string bytes, std::vector<std::pair<size_t, char>> changes)) {
    // Wholly random bytes seldom get past the JSON check, so a valid sms with a few bytes changed
    // is tried as well, to reach the checks on single fields.
    const std::string near = nearCommand(
        R"({"cmd":"sms","substation":0,"tag":1,"number":1,"text":"\u4f60 x","id":1})", changes);
    for (const std::string& s : {bytes, near}) {
        const FeedCommandDecision d = parse(s);
        if (d.accepted()) {
            RC_ASSERT(inRange(d.command));
        } else {
            RC_ASSERT(printableAscii(d.reason));
        }
        // is_number_integer also holds for unsigned numbers, so large positive ids pass.
        RC_ASSERT(d.id.is_null() || d.id.is_string() || d.id.is_number_integer());
        // The false makes a parse error return a discarded value rather than throw; that is tested
        // before r is indexed, because indexing a discarded value throws.
        const json r = json::parse(feedCommandResult(d.id, d.reason), nullptr, false);
        RC_ASSERT(!r.is_discarded());
        RC_ASSERT(r["ok"] == d.accepted());
        RC_ASSERT(r["id"] == d.id);
    }
}

// Builds the JSON and the expected command side by side from the same random values, then compares
// every field.
RC_GTEST_PROP(FeedCommand, ACommandWrittenAsJsonIsReadBackWhole, ()) {
    const auto verb =
        *rc::gen::element(FeedCommandVerb::Call, FeedCommandVerb::Stop, FeedCommandVerb::Sms);
    json j = {{"cmd", verb == FeedCommandVerb::Call   ? "call"
                      : verb == FeedCommandVerb::Stop ? "stop"
                                                      : "sms"}};
    // Fields the chosen verb does not set keep their defaults and are still compared below, so a
    // parser that filled in the mode of an sms would be caught.
    FeedCommand want;
    want.verb = verb;
    if (verb != FeedCommandVerb::Stop) {
        // The end of inRange is exclusive; the + 1 lets the limit itself occur.
        want.substation = *rc::gen::inRange(0, FEED_COMMAND_SUBSTATION_MAX + 1);
        want.tagId = *rc::gen::arbitrary<uint32_t>();
        j["substation"] = want.substation;
        j["tag"] = want.tagId;
    }
    if (verb == FeedCommandVerb::Call) {
        want.mode = *rc::gen::inRange(0, FEED_COMMAND_MODE_MAX + 1);
        j["mode"] = want.mode;
    }
    if (verb == FeedCommandVerb::Sms) {
        want.number = *rc::gen::inRange(0, FEED_COMMAND_NUMBER_MAX + 1);
        // ASCII and 你, as long as the page takes.
        const auto pieces = *rc::gen::container<std::vector<int>>(rc::gen::inRange(0, 3));
        // 0 stands for 你, 1 for a and 2 for a space.
        for (int p : pieces) {
            const std::string piece = p == 0 ? NI : p == 1 ? "a" : " ";
            // 36 times 你 is 108 bytes in UTF-8 and a 37th would make 111, so the text stops there,
            // at only 72 bytes in GBK. The exact limit of 109 is covered by the table above.
            if (want.text.size() + piece.size() > 109) break;  // UTF-8 at least as long as GBK
            want.text += piece;
        }
        j["number"] = want.number;
        j["text"] = want.text;
    }
    // About half the runs send no id, which must come back as null. String ids are left to the
    // tables.
    json id = nullptr;
    if (*rc::gen::arbitrary<bool>()) {
        id = *rc::gen::arbitrary<int64_t>();
        j["id"] = id;
    }
    const FeedCommandDecision d = parse(j.dump());
    RC_ASSERT(d.accepted());
    RC_ASSERT(d.command.verb == want.verb);
    RC_ASSERT(d.command.substation == want.substation);
    RC_ASSERT(d.command.tagId == want.tagId);
    RC_ASSERT(d.command.mode == want.mode);
    RC_ASSERT(d.command.number == want.number);
    RC_ASSERT(d.command.text == want.text);
    RC_ASSERT(d.id == id);
}

namespace {

// Every message the publisher holds for the broker, retained states aside.
std::vector<FeedMessage> queued(FeedPublisher& p) {
    std::vector<FeedMessage> out;
    FeedMessage m;
    // Retained messages are taken off the queue too and dropped, so the counts in the tests cover
    // only command results.
    while (p.take(&m, FeedClock::now()))
        if (!m.retain) out.push_back(m);
    return out;
}

}  // namespace

// Follows commands for one reader through a queue with room for two.
TEST(FeedCommands, RefusalsAreAnsweredAtOnceAndAcceptedOnesWaitForTheLoopUpToTheBound) {
    FeedPublisher p("lab", 0);
    FeedReader& r = p.reader("dev 1/a", "");
    // The slash in the name is escaped so that it does not start a new topic level; the space may
    // stay.
    EXPECT_EQ(r.commandTopic(), "harlowen/lab/dev 1%2Fa/cmd");
    FeedCommands commands(r, 2);
    const std::string call = R"({"cmd":"call","substation":0,"tag":1,"mode":1,"id":)";
    // Ids 1 and 2 fill the queue, so 3 is the one turned away as busy.
    for (int id = 1; id <= 3; ++id) {
        const std::string s = call + std::to_string(id) + "}";
        commands.received(s.data(), s.size(), false);
    }
    const std::string stale = call + "4}", bad = R"({"cmd":"dial","id":5})";
    // The last argument marks the message as retained. The queue is still full here, yet the
    // reason given is the retained one, so that check comes before the bound.
    commands.received(stale.data(), stale.size(), true);
    commands.received(bad.data(), bad.size(), false);
    // A null pointer with length 0 is an empty payload, and it gets a refusal like other bad
    // input.
    commands.received(nullptr, 0, false);

    std::vector<FeedMessage> results = queued(p);
    // Ids 3, 4 and 5 and the empty payload. Nothing is published for 1 and 2, which still wait for
    // take().
    ASSERT_EQ(results.size(), 4u);
    for (const FeedMessage& m : results) {
        EXPECT_EQ(m.topic, "harlowen/lab/dev 1%2Fa/cmd/result");
        EXPECT_EQ(m.qos, 1);
    }
    EXPECT_EQ(results[0].payload,
              R"({"id":3,"ok":false,"reason":"busy: too many commands waiting"})");
    EXPECT_EQ(results[1].payload,
              R"({"id":4,"ok":false,"reason":"retained commands are not carried out"})");
    EXPECT_EQ(json::parse(results[2].payload)["id"], 5);
    EXPECT_EQ(json::parse(results[3].payload)["ok"], false);

    std::vector<FeedCommandDecision> taken;
    commands.take(taken);
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].id, 1);
    EXPECT_EQ(taken[1].id, 2);
    commands.answer(taken[0].id, "");
    results = queued(p);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].payload, R"({"id":1,"ok":true,"reason":""})");
    // taken still held two commands before this call, so take() must replace the vector's contents
    // rather than add to them.
    commands.take(taken);
    EXPECT_TRUE(taken.empty());
}

namespace {

// One message and its expected fate. With a result topic, an empty reason means it is taken and a
// filled one that it is refused; with both empty it is neither taken nor answered.
struct SiteCommandRow {
    const char* what;
    std::string topic, payload;
    bool retained;
    std::string resultTopic, reason;  // reason empty: taken by the loop
};

}  // namespace

// Topics carry reader names in escaped form: gate+1 travels as gate%2B1, because + is a wildcard
// in MQTT. The level tool is kept apart, so a reader of that name is reached as %74ool, 74 being
// the hex code of t. A huge payload to an unknown reader is refused for the name, which shows that
// the name is checked before the size.
TEST(FeedSiteCommands, EachMessageGoesToTheReaderItsTopicNamesOrIsAnsweredWhereItCame) {
    FeedPublisher p("北楼/2", 0);
    FeedSiteCommands commands(p, {"dev001", "gate+1", "tool"}, "");
    // The slash in the site name becomes %2F and keeps the site to one level; the + then matches
    // one level, the reader's.
    EXPECT_EQ(commands.filter(), "harlowen/北楼%2F2/+/cmd");
    const std::string site = "harlowen/北楼%2F2/";
    const std::string call = R"({"cmd":"call","substation":0,"tag":1,"mode":1,"id":)";
    const std::vector<SiteCommandRow> rows = {
        {"a call to a reader", site + "dev001/cmd", call + "1}", false, site + "dev001/cmd/result",
         ""},
        {"the escaped name", site + "gate%2B1/cmd", R"({"cmd":"stop","id":2})", false,
         site + "gate%2B1/cmd/result", ""},
        {"no reader of that name", site + "dev009/cmd", call + "3}", false,
         site + "dev009/cmd/result", "no reader of that name in the site"},
        {"the tool's own level", site + "tool/cmd", call + "4}", false, site + "tool/cmd/result",
         "no reader of that name in the site"},
        {"a reader named tool", site + "%74ool/cmd", call + "5}", false, site + "%74ool/cmd/result",
         ""},
        {"the unescaped name", site + "gate+1/cmd", call + "6}", false, site + "gate+1/cmd/result",
         "no reader of that name in the site"},
        {"retained", site + "dev001/cmd", call + "7}", true, site + "dev001/cmd/result",
         "retained commands are not carried out"},
        {"not JSON", site + "dev001/cmd", "call 0 1 1", false, site + "dev001/cmd/result",
         "payload is not a JSON object"},
        {"not UTF-8", site + "dev001/cmd", "{\"cmd\":\"\xC0\xAF\"}", false,
         site + "dev001/cmd/result", "payload is not UTF-8"},
        {"huge", site + "dev001/cmd", call + "8,\"x\":\"" + std::string(1 << 20, 'x') + "\"}",
         false, site + "dev001/cmd/result", "payload longer than 2048 bytes"},
        {"huge to no reader", site + "dev009/cmd", std::string(1 << 20, '{'), false,
         site + "dev009/cmd/result", "no reader of that name in the site"},
        {"no reader and a topic too long to answer on", site + std::string(65520, 'r') + "/cmd",
         call + "9}", false, "", ""},
    };
    for (const SiteCommandRow& row : rows) {
        commands.received(row.topic, row.payload.data(), row.payload.size(), row.retained);
        std::vector<FeedSiteCommand> taken;
        commands.take(taken);
        const std::vector<FeedMessage> results = queued(p);
        // The overlong topic ends up here: 20 bytes of prefix, 65520 of name and 4 of /cmd make
        // 65544, past the 65535 an MQTT string can hold, and the answer's topic would be 7 bytes
        // longer.
        if (row.resultTopic.empty()) {
            EXPECT_TRUE(taken.empty() && results.empty()) << row.what;
            continue;
        }
        if (row.reason.empty()) {
            ASSERT_EQ(taken.size(), 1u) << row.what;
            // A command that was taken has no result yet; only answer() publishes one.
            EXPECT_TRUE(results.empty()) << row.what;
            // Takes the reader's plain name and has to escape it again: gate+1 must be answered
            // under gate%2B1.
            commands.answer(taken[0].reader, taken[0].decision.id, "");
            const std::vector<FeedMessage> answered = queued(p);
            ASSERT_EQ(answered.size(), 1u) << row.what;
            EXPECT_EQ(answered[0].topic, row.resultTopic) << row.what;
            EXPECT_EQ(json::parse(answered[0].payload)["ok"], true) << row.what;
            continue;
        }
        EXPECT_TRUE(taken.empty()) << row.what;
        ASSERT_EQ(results.size(), 1u) << row.what;
        EXPECT_EQ(results[0].topic, row.resultTopic) << row.what;
        EXPECT_EQ(results[0].qos, 1) << row.what;
        EXPECT_EQ(json::parse(results[0].payload)["reason"], row.reason) << row.what;
    }
    // The reader each one names, as the site names it.
    const std::string stop = R"({"cmd":"stop"})";
    // Both commands wait together, so this also checks that they are handed over in the order they
    // came, with plain names.
    commands.received(site + "gate%2B1/cmd", stop.data(), stop.size(), false);
    commands.received(site + "dev001/cmd", stop.data(), stop.size(), false);
    std::vector<FeedSiteCommand> taken;
    commands.take(taken);
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].reader, "gate+1");
    EXPECT_EQ(taken[1].reader, "dev001");
}

// The level is random and also registered as a reader's name, so it may hold slashes or wildcards,
// or be empty.
RC_GTEST_PROP(FeedSiteCommands, AnyMessageIsTakenForItsReaderOrAnsweredOnceNeverBoth,
              (std::string level, std::string payload, bool retained)) {
    FeedPublisher p("s", 0);
    FeedSiteCommands commands(p, {"dev001", level}, "", 1);
    const std::string topic = "harlowen/s/" + level + "/cmd";
    commands.received(topic, payload.data(), payload.size(), retained);
    std::vector<FeedSiteCommand> taken;
    commands.take(taken);
    const std::vector<FeedMessage> results = queued(p);
    // A sum of one rules out both a message that vanishes and one that is carried out as well as
    // refused.
    RC_ASSERT(taken.size() + results.size() == 1u);
    // If the raw level was accepted as a name, it must lead to the reader of exactly that name.
    if (!taken.empty()) RC_ASSERT(taken[0].reader == level);
    // A level as sent, not as the tool escapes it, names a reader only when it is the same.
    if (!results.empty()) RC_ASSERT(results[0].topic == topic + "/result");
}
