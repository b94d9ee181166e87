/*
 * Turns a typed line or a command from the broker into a CliCommand. Both ways hand the numbers as
 * text to the control page's checks, which fill in the request or give the refusal, so the two
 * sources are held to the same rules. Nothing is carried out here; the result says what was asked
 * and whether it was refused.
 */
#include "cliCommands.h"

#include <sstream>

#include "tagFind.h"
#include "textCode.h"

namespace {

// The check boxes that give each light mode, so a typed mode goes through the
// page's own rule.
void checksOfMode(const std::string& mode, bool* green, bool* red, bool* buzzer) {
    // Compared as text, so 3 gives red and buzzer, while 03, 6 or an empty mode match nothing and
    // leave the three boxes off for pageCheckCall() to judge.
    static const char* const modes[] = {"0", "1", "2", "3", "4", "5"};
    static const bool table[6][3] = {{true, false, false}, {true, false, true},
                                     {false, true, false}, {false, true, true},
                                     {true, true, false},  {true, true, true}};
    *green = *red = *buzzer = false;
    for (int i = 0; i < 6; ++i) {
        if (mode == modes[i]) {
            *green = table[i][0];
            *red = table[i][1];
            *buzzer = table[i][2];
        }
    }
}

std::string cut(const std::string& s, size_t n) { return s.size() > n ? s.substr(0, n) : s; }

}  // namespace

CliCommand cliParseCommand(const std::string& line) {
    CliCommand c;
    std::istringstream in(line);
    std::string verb;
    in >> verb;
    // A blank line keeps CliVerb::None and has no refusal.
    if (verb.empty()) return c;
    if (verb == "n" || verb == "next") {
        c.verb = CliVerb::NextPage;
    } else if (verb == "p" || verb == "prev") {
        c.verb = CliVerb::PrevPage;
    } else if (verb == "stop") {
        c.verb = CliVerb::Stop;
    } else if (verb == "help" || verb == "h" || verb == "?") {
        c.verb = CliVerb::Help;
    } else if (verb == "q" || verb == "quit") {
        c.verb = CliVerb::Quit;
    } else if (verb == "call") {
        c.verb = CliVerb::Call;
        // Words not typed stay empty and reach the check as empty fields.
        std::string sub, tag, mode;
        in >> sub >> tag >> mode;
        bool green, red, buzzer;
        checksOfMode(mode, &green, &red, &buzzer);
        c.refusal =
            pageCheckCall(cut(tag, PAGE_NUMBER_TEXT_MAX).c_str(),
                          cut(sub, PAGE_NUMBER_TEXT_MAX).c_str(), green, red, buzzer, &c.call);
    } else if (verb == "sms") {
        c.verb = CliVerb::Sms;
        std::string sub, tag, no;
        in >> sub >> tag >> no;
        // The rest of the line after the leading blanks, with inner spaces kept.
        std::getline(in >> std::ws, c.text);
        c.refusal = pageCheckSms(cut(tag, PAGE_NUMBER_TEXT_MAX).c_str(),
                                 cut(sub, PAGE_NUMBER_TEXT_MAX).c_str(),
                                 cut(no, PAGE_NUMBER_TEXT_MAX).c_str(), &c.sms);
    } else if (verb == "find") {
        c.verb = CliVerb::Find;
        // rest only catches a third word, which is refused. With two words the order turns round:
        // find 3 1234 has a = 3 and b = 1234, so the tag is b and the substation a.
        std::string a, b, rest;
        in >> a >> b >> rest;
        TagFindRequest r;
        if (a.empty()) {
            c.refusal = pageRefusal("请输入要查找的标签ID");
        } else if (!rest.empty()) {
            c.refusal = pageRefusal("标签ID应为十进制数");
        } else {
            // "find TAG" or "find SUB TAG".
            c.refusal = b.empty() ? tagFindCheck(a, "", &r) : tagFindCheck(b, a, &r);
            c.findTag = r.tagId;
            c.findSubstation = r.substation;
        }
    } else if (verb == "export") {
        c.verb = CliVerb::Export;
        std::getline(in >> std::ws, c.text);
        // Piped lines may end in CR, which would otherwise become part of the file name.
        while (!c.text.empty() && (c.text.back() == ' ' || c.text.back() == '\r'))
            c.text.pop_back();
        if (c.text.empty()) c.refusal = pageRefusal("请输入文件名");
    } else {
        c.verb = CliVerb::Unknown;
    }
    return c;
}

// The broker's texts are cut nowhere: the parser refuses what the page would cut.
static_assert(FEED_COMMAND_TEXT_MAX == PAGE_SMS_TEXT_MAX, "the page's longest short message");

CliCommand cliCommandFromFeed(const FeedCommand& f) {
    CliCommand c;
    // Written out as decimal text because the page's checks take what would be typed; mode 3
    // becomes the text 3 and from there red and buzzer.
    const std::string sub = std::to_string(f.substation), tag = std::to_string(f.tagId);
    switch (f.verb) {
        case FeedCommandVerb::Call: {
            c.verb = CliVerb::Call;
            bool green, red, buzzer;
            checksOfMode(std::to_string(f.mode), &green, &red, &buzzer);
            c.refusal = pageCheckCall(tag.c_str(), sub.c_str(), green, red, buzzer, &c.call);
            break;
        }
        case FeedCommandVerb::Stop:
            c.verb = CliVerb::Stop;
            break;
        case FeedCommandVerb::Sms:
            c.verb = CliVerb::Sms;
            c.text = textFromUtf8(f.text);
            c.refusal =
                pageCheckSms(tag.c_str(), sub.c_str(), std::to_string(f.number).c_str(), &c.sms);
            break;
    }
    return c;
}
