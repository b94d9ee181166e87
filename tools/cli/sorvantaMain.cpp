// sorvanta-cli: reads and writes a reader's configuration over the serial
// configuration link, for commissioning readers by script.
#include <CLI/CLI.hpp>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "fieldRules.h"
#include "portPathCheck.h"
#include "secretPrompt.h"
#include "secretSource.h"
#include "sorvantaFields.h"
#include "sorvantaSession.h"
#include "textCode.h"
#include "toolArgs.h"

namespace {

using Json = nlohmann::ordered_json;

enum Exit {
    EXIT_OK = 0,
    EXIT_PAGE_CHECK = 1,  // a value the page refuses, with the page's message
    EXIT_USAGE = 2,
    EXIT_OPEN_FAILED = 3,
    EXIT_OLD_READER = 4,
    EXIT_NO_ANSWER = 5,
    EXIT_NO_PAGE = 6,  // the reader's kind has no configuration page
};

const char* const EXIT_HELP =
    "Exit codes: 0 done; 1 the page refuses a value (its message is printed); 2 usage; "
    "3 the port cannot be opened; 4 the reader is too old for this tool; 5 the reader does "
    "not answer within 3 s; 6 the reader's kind has no configuration page.\n"
    "Passwords are never taken from the command line: name the field without a value "
    "(set devicePassword) and it is read from SORVANTA_DEVICE_PASSWORD or "
    "SORVANTA_WIFI_PASSWORD, else from a prompt (or the next line of stdin).";

int linkFailure(LinkResult r) {
    std::fprintf(stderr, "%s\n", linkResultText(r));
    switch (r) {
        case LinkResult::OpenFailed:
            return EXIT_OPEN_FAILED;
        case LinkResult::OldReader:
            return EXIT_OLD_READER;
        default:
            return EXIT_NO_ANSWER;
    }
}

// A field's value in the terminal's text.
std::string shownValue(const CliReader& r, const FieldDef& f, bool showSecrets) {
    const std::string v = cliFieldValue(r, f.name);
    if (f.type == FieldType::Secret && !showSecrets) return SECRET_MASK;
    const bool text = f.type == FieldType::Text || f.type == FieldType::Secret ||
                      std::string(f.name) == "versionText";
    return text ? textFromWire(v) : v;
}

bool isInteger(const std::string& s) {
    if (s.empty() || s.size() > 11) return false;
    for (size_t i = 0; i < s.size(); ++i)
        if (!(std::isdigit(static_cast<unsigned char>(s[i])) || (i == 0 && s[i] == '-')))
            return false;
    return s != "-";
}

Json jsonValue(const FieldDef& f, const std::string& shown) {
    switch (f.type) {
        case FieldType::Mode:
        case FieldType::Baud:
            if (shown == "none") return nullptr;
            return std::stoll(shown);
        case FieldType::Flag:
            return std::stoll(shown);
        case FieldType::Number:
        case FieldType::ReadOnly:
            if (isInteger(shown)) return std::stoll(shown);
            return textToUtf8(shown);
        default:
            return textToUtf8(shown);
    }
}

void printInfo(const CliReader& r, bool json, bool showSecrets) {
    Json out = Json::object();
    for (const FieldDef& f : cliFields(r.kind)) {
        const std::string v = shownValue(r, f, showSecrets);
        if (json)
            out[f.name] = jsonValue(f, v);
        else
            std::printf("%s=%s\n", f.name, v.c_str());
    }
    if (json) std::printf("%s\n", out.dump(2, ' ', false, Json::error_handler_t::replace).c_str());
}

// Applies one value typed in the terminal's text. A text equal to what info
// shows keeps the reader's bytes as they are.
bool applyValue(CliReader& r, const std::string& name, const std::string& value,
                std::string* error) {
    const FieldDef* def = cliFindField(r.kind, name);
    if (def == nullptr) return cliSetField(r, name, value, error);
    const bool text =
        def->type == FieldType::Text || def->type == FieldType::Secret || name == "versionText";
    if (!text) return cliSetField(r, name, value, error);
    const std::string current = cliFieldValue(r, name);
    if (value == textFromWire(current)) return true;
    if (def->type == FieldType::Secret && value == SECRET_MASK) return true;
    return cliSetField(r, name, textToWire(value), error);
}

bool applyJson(CliReader& r, const std::string& file, std::string* error) {
    Json doc;
    try {
        if (file == "-") {
            doc = Json::parse(std::cin);
        } else {
            std::ifstream in(file);
            if (!in) {
                *error = "cannot read " + file;
                return false;
            }
            doc = Json::parse(in);
        }
    } catch (const Json::exception& e) {
        *error = file + ": " + e.what();
        return false;
    }
    if (!doc.is_object()) {
        *error = file + ": not a JSON object";
        return false;
    }
    for (const auto& item : doc.items()) {
        const Json& v = item.value();
        std::string text;
        if (v.is_string())
            text = textFromUtf8(v.get<std::string>());
        else if (v.is_number_integer())
            text = v.dump();
        else if (v.is_null())
            text = "none";
        else if (v.is_boolean())
            text = v.get<bool>() ? "1" : "0";
        else {
            *error = item.key() + ": a string, an integer, true/false or null";
            return false;
        }
        if (!applyValue(r, item.key(), text, error)) return false;
    }
    return true;
}

const char* secretEnvOf(const std::string& name) {
    return name == "wifiPassword" ? "SORVANTA_WIFI_PASSWORD" : "SORVANTA_DEVICE_PASSWORD";
}

// FIELD=VALUE, or a bare password field read from the environment or a prompt.
bool applyArgument(CliReader& r, const std::string& arg, std::string* error) {
    const size_t eq = arg.find('=');
    if (eq != std::string::npos) return applyValue(r, arg.substr(0, eq), arg.substr(eq + 1), error);
    const FieldDef* def = cliFindField(r.kind, arg);
    if (def == nullptr || def->type != FieldType::Secret) {
        *error = arg + ": FIELD=VALUE expected (only a password field is named alone)";
        return false;
    }
    std::string secret;
    if (const char* env = std::getenv(secretEnvOf(arg))) {
        secret = env;
    } else if (!promptSecret(arg, &secret)) {
        *error = arg + ": no password given";
        return false;
    }
    return cliSetSecret(r, arg, textToWire(secret), error);
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Reads and writes the configuration of a reader on a serial port."};
    app.footer(EXIT_HELP);
    app.require_subcommand(1);
    toolAddVersion(app, "sorvanta-cli");
    std::string port;
    app.add_option("--port", port, "serial port: COM3, or a device path such as /dev/ttyUSB0")
        ->required();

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
    set->add_option("--wait-login-name", login.waitLoginName,
                    "login name written for connectMode 0 (default admin)");
    set->add_option("--password-file", passwordFile,
                    "file holding the login password written for connectMode 0 "
                    "(else $HARLOWEN_PASSWORD, else 602417)");
    set->add_option("fields", assignments, "FIELD=VALUE as info prints them, or a password field");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return toolParseExit(app, e, "sorvanta-cli");
    }

    std::string error;
    if (*set && !secretRead(passwordFile, &login.waitLoginPassword, &error)) {
        std::fprintf(stderr, "sorvanta-cli: %s\n", error.c_str());
        return EXIT_USAGE;
    }
    login.waitLoginName = textToWire(login.waitLoginName);
    login.waitLoginPassword = textToWire(login.waitLoginPassword);

    const std::string path = cliPortPath(port);
    const std::string problem = portPathProblem(path);
    if (!problem.empty()) {
        std::fprintf(stderr, "sorvanta-cli: %s %s, not a serial port\n", port.c_str(),
                     problem.c_str());
        return EXIT_OPEN_FAILED;
    }
    LinkSession session;
    DeviceInfo device;
    const LinkResult got = session.readInfo(path, &device);
    if (got != LinkResult::Ok) return linkFailure(got);
    CliReader reader = cliReaderFromInfo(device);

    if (*info) {
        printInfo(reader, json, showSecrets);
        return EXIT_OK;
    }

    if (cfgRecordSize(int(reader.kind)) == 0) {
        std::fprintf(stderr,
                     "sorvanta-cli: the reader reports kind %u, which has no configuration page\n",
                     reader.kind);
        return EXIT_NO_PAGE;
    }
    if (!jsonFile.empty() && !applyJson(reader, jsonFile, &error)) {
        std::fprintf(stderr, "sorvanta-cli: %s\n", error.c_str());
        return EXIT_USAGE;
    }
    for (const std::string& a : assignments) {
        if (!applyArgument(reader, a, &error)) {
            std::fprintf(stderr, "sorvanta-cli: %s\n", error.c_str());
            return EXIT_USAGE;
        }
    }
    if (const char* refused = cfgCheckPage(reader.page)) {
        std::fprintf(stderr, "%s\n", refused);
        return EXIT_PAGE_CHECK;
    }
    uint8_t record[CFG_RECORD_AREA];
    const size_t size = cfgWriteRecord(reader.page, login, record);
    const LinkResult wrote = session.writeRecord(path, record, size);
    if (wrote != LinkResult::Ok) return linkFailure(wrote);
    std::printf("%s\n", CFG_TEXT_SET_OK);
    return EXIT_OK;
}
