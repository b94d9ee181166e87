// sorvanta-cli apply without the link: what a profile makes of a reader's
// settings and which record goes out, and whether the reader's answer
// afterwards holds that record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "configRecord.h"
#include "deviceInfo.h"
#include "readerFields.h"

// The exit codes of both console tools (toolExits.h says them in --help).
enum SorvantaExit {
    EXIT_OK = 0,
    EXIT_PAGE_CHECK = 1,  // a value the reader cannot hold or the page refuses, its message
    EXIT_USAGE = 2,
    EXIT_OPEN_FAILED = 3,  // the port will not open: its name and the system's reason
    EXIT_OLD_READER = 4,
    EXIT_NO_ANSWER = 5,
    EXIT_NO_PAGE = 6,    // the reader's kind has no configuration page
    EXIT_PROFILE = 7,    // the profile does not fit the reader: field and reason printed
    EXIT_READ_BACK = 8,  // the reader holds other values than were written
    EXIT_FILE = 9,       // a file the tool writes (--capture) cannot be created
};

struct ApplyRequest {
    std::string profileName;  // as the command line names the file
    std::string profileText;
    std::string deviceId, ip;  // --device-id, --ip; empty when not given
    bool withPersonal = false;
    // The tool's wait login (--wait-login-name, --password-file or its
    // fallbacks), in the reader's code page, and which parts were given.
    WaitLogin login;
    bool loginNameGiven = false, loginPasswordGiven = false;
    std::string loginPasswordFrom = "the default password";  // for the note
};

struct ApplyPlan {
    int exit = EXIT_OK;              // anything else: refused, nothing is written
    std::string error;               // the refusal as stderr shows it
    std::vector<std::string> notes;  // lines for stdout once the write is taken
    std::vector<uint8_t> record;     // what to write
};

// The record that writes settings r over the reader: a reader in
// connectMode 0 that stays there keeps the wait login it reports unless the
// request gives one, one moved into mode 0 gets the tool's (with a note), and
// the device ID the settings hold goes out in mode 1 too. r has passed the
// page's checks.
ApplyPlan writePlan(const DeviceInfo& reader, const ReaderSettings& r, const ApplyRequest& request);

// The reader's settings with the profile and the options merged. A reader
// in connectMode 0 keeps the wait login it reports unless the options give
// one; a reader the profile moves into mode 0 gets the tool's, with a note.
ApplyPlan applyPlan(const DeviceInfo& reader, const ApplyRequest& request);

// Every field the written record carries whose bytes the reader's answer
// holds otherwise, as "  field: asked X, holds Y" (passwords: "another").
// Empty when the reader holds what was written.
std::vector<std::string> applyReadBack(int kind, const std::vector<uint8_t>& written,
                                       const DeviceInfo& back);
