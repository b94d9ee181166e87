// Commands typed or piped to harlowen-cli, checked with the control page's
// rules and messages.
#pragma once

#include <cstdint>
#include <string>

#include "feedCommand.h"
#include "pageRules.h"

enum class CliVerb { None, NextPage, PrevPage, Call, Stop, Sms, Find, Export, Help, Quit, Unknown };

struct CliCommand {
    CliVerb verb = CliVerb::None;
    CallRequest call;
    SmsRequest sms;
    std::string text;  // short message text as typed; export: the file name
    uint32_t findTag = 0;
    int32_t findSubstation = -1;  // -1: any substation
    PageMessage refusal;          // set when the page's rules refuse it
};

// One line: "n" / "next", "p" / "prev", "call SUB TAG MODE" (MODE 0..5),
// "stop", "sms SUB TAG NO TEXT...", "find TAG" / "find SUB TAG" (decimal),
// "export FILE" (the rest of the line), "help" / "h" / "?", "quit" / "q".
CliCommand cliParseCommand(const std::string& line);

// A command from the broker, accepted by its parser, as the line that says
// the same would be read: through the page's rules again, its text (UTF-8)
// in the program's code page.
CliCommand cliCommandFromFeed(const FeedCommand& f);
