// Commands typed or piped to harlowen-cli site: listen's commands naming the
// reader they go to ("call READER SUB TAG MODE", "stop READER", "sms READER
// SUB TAG NO TEXT"), "find [SUB] TAG" across the site, "table READER" for
// one reader's rows, "help" and "quit". The reader is one word: its device
// name as the site file writes it.
#pragma once

#include <functional>
#include <string>

#include "cliCommands.h"

struct CliSiteCommand {
    CliCommand command;   // call, stop, sms, find, help, quit as listen takes them
    bool table = false;   // table READER
    std::string reader;   // call, stop, sms, table
    std::string refusal;  // set when refused: the reason, UTF-8 (may hold what was typed)
    bool refused() const { return !refusal.empty() || command.refusal.refused(); }
    std::string refusalText() const {
        return !refusal.empty() ? refusal : std::string(command.refusal.text);
    }
};

// knows tells whether a device name is a reader of the site.
CliSiteCommand cliParseSiteCommand(const std::string& line,
                                   const std::function<bool(const std::string&)>& knows);

// The commands of the site (the "help" command), and the same in English for --help.
const char* cliSiteCommandHelp();
const char* cliSiteCommandHelpEnglish();
