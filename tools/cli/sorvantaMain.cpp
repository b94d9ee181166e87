// sorvanta-cli: reads and writes a reader's configuration over the serial
// configuration link, for commissioning readers by script.
#include <CLI/CLI.hpp>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "cfgLinkTexts.h"
#include "fieldRules.h"
#include "portPathCheck.h"
#include "readerProfile.h"
#include "secretPrompt.h"
#include "secretSource.h"
#include "serialPorts.h"
#include "sorvantaApply.h"
#include "sorvantaCapture.h"
#include "sorvantaFields.h"
#include "sorvantaSession.h"
#include "sorvantaTrace.h"
#include "textCode.h"
#include "toolArgs.h"
#include "toolExits.h"

namespace {

const std::string EXIT_HELP =
    std::string(TOOL_EXIT_TABLE) +
    "\nPasswords are never taken from the command line: name the field without a value "
    "(set devicePassword) and it is read from SORVANTA_DEVICE_PASSWORD or "
    "SORVANTA_WIFI_PASSWORD, else from a prompt (or the next line of stdin).";

// Prints the reason and returns the exit code for any result but Ok. For a failed open,
// portOpenReason tries the port once more to find the cause.
int linkFailure(LinkResult r, const std::string& path) {
    if (r == LinkResult::OpenFailed) {
        std::fprintf(stderr, "%s：%s：%s\n", linkResultText(r), path.c_str(),
                     portOpenReason(path).c_str());
        return EXIT_OPEN_FAILED;
    }
    std::fprintf(stderr, "%s\n", linkResultText(r));
    // Apart from a failed open and an old reader, every result ends as EXIT_NO_ANSWER.
    switch (r) {
        case LinkResult::OpenFailed:
            return EXIT_OPEN_FAILED;
        case LinkResult::OldReader:
            return EXIT_OLD_READER;
        default:
            return EXIT_NO_ANSWER;
    }
}

// The text form prints one name=value per line, the shape that set takes as arguments; secrets
// stay masked unless showSecrets is set.
void printInfo(const ReaderSettings& r, bool json, bool showSecrets) {
    if (json) {
        std::printf("%s\n", settingsJson(r, showSecrets).c_str());
        return;
    }
    for (const FieldDef& f : readerFields(r.kind))
        std::printf("%s=%s\n", f.name, cliShownValue(r, f, showSecrets).c_str());
}

bool readText(const std::string& file, std::string* text, std::string* error) {
    std::stringstream all;
    // Reads stdin to its end. With piped input nothing is left for a password prompt afterwards,
    // so a bare password field then needs its environment variable.
    if (file == "-") {
        all << std::cin.rdbuf();
    } else {
        // Binary mode passes the bytes on without line-end translation on Windows.
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            *error = "cannot read " + file;
            return false;
        }
        all << in.rdbuf();
    }
    *text = all.str();
    return true;
}

// A value the reader cannot hold is refused as the page refuses one; anything
// else is a usage error.
bool applyJson(ReaderSettings& r, const std::string& file, std::string* error, int* refused) {
    std::string text;
    *refused = EXIT_USAGE;
    // An unreadable file ends as a usage error, because *refused already holds that code.
    if (!readText(file, &text, error)) return false;
    ProfileProblem problem;
    if (settingsApplyJson(r, text, &problem)) return true;
    // A page refusal is shown by its reason alone. Of the other problems, one without a field
    // whose reason starts with "not " gets the file name in front: for r.json, "not X" becomes
    // "r.json: not X".
    if (problem.pageRefusal) {
        *refused = EXIT_PAGE_CHECK;
        *error = problem.reason;
        return false;
    }
    *error = problem.field.empty() && problem.reason.rfind("not ", 0) == 0
                 ? file + ": " + problem.reason
                 : profileProblemText(problem);
    return false;
}

// Every name but wifiPassword maps to the device password's variable, so the caller first makes
// sure that the field is a secret.
const char* secretEnvOf(const std::string& name) {
    return name == "wifiPassword" ? "SORVANTA_WIFI_PASSWORD" : "SORVANTA_DEVICE_PASSWORD";
}

// Only words the source for writePlan's note; the password itself is read by secretRead in main. A
// variable that is set but empty still counts as the source.
std::string loginPasswordFrom(const std::string& passwordFile) {
    if (!passwordFile.empty()) return "password from --password-file";
    if (std::getenv(SECRET_ENV) != nullptr) return std::string("password from ") + SECRET_ENV;
    return "the default password";
}

// A text the reader's code page cannot hold: the page's refusal.
bool textFits(const std::string& name, const std::string& typed, std::string* error, int* refused) {
    ProfileProblem problem;
    // textRefusedForWire returns true when it refuses, hence the negation. It is given UTF-8, so
    // the typed text is converted first.
    if (!textRefusedForWire(name, textToUtf8(typed), &problem)) return true;
    *error = problem.reason;
    *refused = EXIT_PAGE_CHECK;
    return false;
}

// FIELD=VALUE, or a bare password field read from the environment or a prompt.
bool applyArgument(ReaderSettings& r, const std::string& arg, std::string* error, int* refused) {
    *refused = EXIT_USAGE;
    // Splits at the first '=', so a value may contain more of them: "name=a=b" sets name to "a=b".
    const size_t eq = arg.find('=');
    if (eq != std::string::npos) {
        const std::string name = arg.substr(0, eq), value = arg.substr(eq + 1);
        // Text fields are tested for the code page first, since that refusal has to exit with
        // EXIT_PAGE_CHECK; whatever settingsSetTyped refuses stays a usage error.
        if (cfgTextFieldLabel(name) != nullptr && !textFits(name, value, error, refused))
            return false;
        return settingsSetTyped(r, name, value, error);
    }
    const FieldDef* def = readerFindField(r.kind, arg);
    // Refuses unknown names and ordinary fields alike, before any password is asked for.
    if (def == nullptr || def->type != FieldType::Secret) {
        *error = arg + ": FIELD=VALUE expected (only a password field is named alone)";
        return false;
    }
    std::string secret;
    // A variable that is set wins over the prompt, even when it is empty.
    if (const char* env = std::getenv(secretEnvOf(arg))) {
        secret = env;
    } else if (!promptSecret(arg, &secret)) {
        *error = arg + ": no password given";
        return false;
    }
    if (!textFits(arg, secret, error, refused)) return false;
    // Converted to the reader's code page only after textFits has accepted it.
    return readerSetSecret(r, arg, textToWire(secret), error);
}

int listPorts() {
    for (const SerialPortEntry& p : serialListPorts()) {
        // The device path is printed only when it adds something to the name, after a tab so that
        // scripts can split the line.
        if (p.device == p.name || p.device.empty())
            std::printf("%s\n", p.name.c_str());
        else
            std::printf("%s\t%s\n", p.name.c_str(), p.device.c_str());
    }
    return EXIT_OK;
}

// Writes the plan's record, reads the reader again and compares: exit 0
// only when the reader holds what was written.
int writeAndConfirm(LinkSession& session, const std::string& path, const DeviceInfo& reader,
                    const ApplyPlan& plan) {
    // A refused plan ends here, before anything is sent to the reader.
    if (plan.exit != EXIT_OK) {
        std::fprintf(stderr, "%s\n", plan.error.c_str());
        return plan.exit;
    }
    const LinkResult wrote = session.writeRecord(path, plan.record.data(), plan.record.size());
    if (wrote != LinkResult::Ok) return linkFailure(wrote, path);
    // Held back until the write has succeeded, because the notes state what the reader does now.
    for (const std::string& note : plan.notes) std::printf("%s\n", note.c_str());

    DeviceInfo back;
    // If this read fails, the link's exit code is returned although the write was already
    // accepted.
    const LinkResult got = session.readInfo(path, &back);
    if (got != LinkResult::Ok) return linkFailure(got, path);
    // Uses the kind read before the write, so a reader that now answers as another kind is
    // reported as a difference.
    const std::vector<std::string> differ = applyReadBack(int(reader.kind), plan.record, back);
    if (differ.empty()) {
        std::printf("%s\n", CFG_TEXT_SET_OK);
        return EXIT_OK;
    }
    std::fprintf(stderr, "sorvanta-cli: the reader holds other values than were written:\n");
    for (const std::string& line : differ) std::fprintf(stderr, "%s\n", line.c_str());
    return EXIT_READ_BACK;
}

// Takes the request by value, as it fills the profile text into its own copy. By now the reader
// has answered, so an unreadable profile is reported only after that.
int applyProfile(LinkSession& session, const std::string& path, const DeviceInfo& reader,
                 ApplyRequest request) {
    std::string error;
    if (!readText(request.profileName, &request.profileText, &error))
        return toolUsageError("sorvanta-cli", error);
    return writeAndConfirm(session, path, reader, applyPlan(reader, request));
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Reads and writes the configuration of a reader on a serial port."};
    app.footer(EXIT_HELP);
    // Exactly one subcommand has to be given, so the branches below never meet two at once.
    app.require_subcommand(1);
    toolAddVersion(app, "sorvanta-cli");
    std::string port;
    app.add_option("--port", port, "serial port: COM3, or a device path such as /dev/ttyUSB0");
    bool trace = false;
    app.add_flag("--trace", trace,
                 "write each frame sent, received or dropped and each port opened or closed as "
                 "a line on stderr (JSON lines when the command is given --json)");
    std::string captureFile;
    app.add_option("--capture", captureFile,
                   "write every frame to this pcap file as it passes (USER0, for Wireshark)");

    bool json = false, showSecrets = false;
    CLI::App* info = app.add_subcommand("info", "print the reader's version, kind and settings");
    info->add_flag("--json", json, "one JSON object, fit to be edited and given to set --json");
    info->add_flag("--show-secrets", showSecrets,
                   "print passwords instead of " + std::string(SECRET_MASK));

    std::string jsonFile, passwordFile;
    WaitLogin login;
    std::vector<std::string> assignments;
    CLI::App* set = app.add_subcommand("set", "change settings and write them to the reader");
    set->add_option("--json", jsonFile,
                    "JSON object of fields as info --json prints them (- for stdin)");
    set->add_option("fields", assignments, "FIELD=VALUE as info prints them, or a password field");

    ApplyRequest applyRequest;
    CLI::App* apply = app.add_subcommand(
        "apply", "write a profile to the reader, read it back and compare (exit 0: it holds it)");
    apply
        ->add_option("--profile", applyRequest.profileName,
                     "profile: JSON as info --json prints it")
        ->required();
    apply->add_option("--device-id", applyRequest.deviceId,
                      "device ID of this reader (connectMode 0 only)");
    apply->add_option("--ip", applyRequest.ip, "IP address of this reader");
    apply->add_flag("--with-personal", applyRequest.withPersonal,
                    "also take passwords, deviceId and ipAddress from the profile");
    CLI::Option* applyLoginName = nullptr;
    CLI::Option* setLoginName = nullptr;
    // Both commands write into the same login and passwordFile variables. The option pointers are
    // kept apart so that count() can be asked of the command that ran.
    for (CLI::App* writer : {set, apply}) {
        CLI::Option* loginName =
            writer->add_option("--wait-login-name", login.waitLoginName,
                               "login name written for connectMode 0 (default admin; apply "
                               "keeps the login of a reader already in connectMode 0)");
        writer->add_option("--password-file", passwordFile,
                           "file holding the login password written for connectMode 0 "
                           "(else $HARLOWEN_PASSWORD, else 602417; apply keeps the login "
                           "of a reader already in connectMode 0)");
        (writer == apply ? applyLoginName : setLoginName) = loginName;
    }
    CLI::App* ports = app.add_subcommand("ports", "list the serial ports of this computer");

    try {
        // CLI11 also reports --help by throwing a ParseError, so toolParseExit handles help as
        // well as mistakes.
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return toolParseExit(app, e, "sorvanta-cli");
    }
    // Answered before --port is demanded, since listing needs no port.
    if (*ports) return listPorts();
    if (port.empty()) return toolUsageError("sorvanta-cli", "--port is required");
    // Trace lines become JSON for info --json as well as for set --json FILE.
    if (trace) sorvantaTraceStart(json || !jsonFile.empty());

    std::string error;
    // Only the commands that write need the login password. Reading it before the port is opened
    // lets a bad password file fail without touching the reader.
    if ((*set || *apply) && !secretRead(passwordFile, &login.waitLoginPassword, &error)) {
        std::fprintf(stderr, "sorvanta-cli: %s\n", error.c_str());
        return EXIT_USAGE;
    }
    if (*set && jsonFile.empty() && assignments.empty())
        return toolUsageError("sorvanta-cli", "set: name at least one FIELD=VALUE or give --json");
    // From here on the login is in the reader's code page, as ApplyRequest expects; the default
    // name is converted too.
    login.waitLoginName = textToWire(login.waitLoginName);
    login.waitLoginPassword = textToWire(login.waitLoginPassword);

    const std::string path = cliPortPath(port);
    const std::string problem = portPathProblem(path);
    if (!problem.empty()) {
        std::fprintf(stderr, "sorvanta-cli: %s %s, not a serial port\n", port.c_str(),
                     problem.c_str());
        return EXIT_OPEN_FAILED;
    }
    // Has to precede readInfo, which opens the port and exchanges the first frames.
    if (!captureFile.empty()) sorvantaCaptureHold();
    LinkSession session;
    DeviceInfo device;
    const LinkResult got = session.readInfo(path, &device);
    // Comes before the check for other link failures, so that an exchange the reader did not
    // answer is captured too.
    if (got != LinkResult::OpenFailed && !captureFile.empty() &&
        !sorvantaCaptureCreate(captureFile))
        return EXIT_FILE;
    if (got != LinkResult::Ok) return linkFailure(got, path);

    // Placed ahead of the kind check, so a reader without a configuration page can still be
    // printed.
    if (*info) {
        printInfo(readerSettingsFromInfo(device), json, showSecrets);
        return EXIT_OK;
    }
    // set starts from what the reader holds, as apply does (the device ID too,
    // where a page of an old reader shows 0).
    ReaderSettings reader = cliHeldSettings(device);

    // A record size of 0 marks a kind for which no record can be written.
    if (cfgRecordSize(int(reader.kind)) == 0) {
        std::fprintf(stderr,
                     "sorvanta-cli: the reader reports kind %u, which has no configuration page\n",
                     reader.kind);
        return EXIT_NO_PAGE;
    }
    if (*apply) {
        applyRequest.login = login;
        // Counts uses of the option, so a typed name that equals the default still replaces the
        // login the reader holds.
        applyRequest.loginNameGiven = applyLoginName->count() > 0;
        // Only --password-file counts as given. A password from the environment or the default
        // does not replace the one held by a reader that stays in connectMode 0.
        applyRequest.loginPasswordGiven = !passwordFile.empty();
        applyRequest.loginPasswordFrom = loginPasswordFrom(passwordFile);
        return applyProfile(session, path, device, applyRequest);
    }
    int refused = EXIT_OK;
    // A refused value is told as the page tells it, a usage error with the program's name.
    const auto fail = [&] {
        // Reads error and refused by reference, so it reports whatever the failing call has just
        // stored in them.
        std::fprintf(stderr, "%s%s\n",
                     refused == EXIT_PAGE_CHECK ? "" : "sorvanta-cli: ", error.c_str());
        return refused;
    };
    // The JSON goes in first and the assignments follow in the order typed, so a later value wins
    // over an earlier one. Nothing is sent until all are accepted.
    if (!jsonFile.empty() && !applyJson(reader, jsonFile, &error, &refused)) return fail();
    for (const std::string& a : assignments)
        if (!applyArgument(reader, a, &error, &refused)) return fail();
    // Checks the page as a whole, because fields changed one by one have to fit together in the
    // end.
    if (const char* bad = cfgCheckPage(reader.page)) {
        std::fprintf(stderr, "%s\n", bad);
        return EXIT_PAGE_CHECK;
    }
    // Carries only the login: writePlan reads no profile or option fields, and set has already
    // merged its values into reader.
    ApplyRequest request;
    request.login = login;
    request.loginNameGiven = setLoginName->count() > 0;
    request.loginPasswordGiven = !passwordFile.empty();
    request.loginPasswordFrom = loginPasswordFrom(passwordFile);
    // Passes both the reader's original reply, from which the held login is taken, and the edited
    // settings. Exit codes and the read-back are then the same as for apply.
    return writeAndConfirm(session, path, device, writePlan(device, reader, request));
}
