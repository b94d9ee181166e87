/*
 * Builds the map from reader name to password for a site, out of JSON and plain text files.
 * sitePasswords loads the shared secrets file when the site names one, then goes through the
 * readers: one with a password file of its own takes that file's first line, the others are looked
 * up in the shared map. Each file passes the owner-only check before it is opened. Results gather
 * in a local map, so the caller's map changes only on success.
 */
#include "siteSecrets.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "textCode.h"

namespace {

// 1048576 bytes; readPrivate compares with >, so a file of exactly this size still passes.
constexpr size_t SECRET_FILE_MAX_BYTES = 1u << 20;

// The whole file, after the check that only its owner may read it.
bool readPrivate(const std::filesystem::path& file, std::string* bytes, std::string* error) {
    if (!siteSecretFileCheck(file, error)) return false;
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    // For an empty file this sets failbit on s, not on in, so the file reads as an empty string
    // and not as an error.
    if (in) s << in.rdbuf();
    if (!in || s.str().size() > SECRET_FILE_MAX_BYTES) {
        *error = "cannot read " + file.u8string();
        return false;
    }
    *bytes = s.str();
    return true;
}

bool passwordFits(const std::string& password) {
    // The limit counts the bytes textToWire returns, not those of the text as it is stored.
    return textToWire(password).size() <= SITE_NAME_MAX_BYTES;
}

}  // namespace

bool siteSecretsParse(const std::string& text, const std::string& fileName,
                      std::map<std::string, std::string>* passwords, std::string* error) {
    nlohmann::json doc;
    try {
        doc = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception&) {
        // The parser's message may quote the file, which holds passwords.
        *error = fileName + ": not a JSON object of device names and passwords";
        return false;
    }
    if (!doc.is_object()) {
        *error = fileName + ": not a JSON object of device names and passwords";
        return false;
    }
    std::map<std::string, std::string> out;
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        // is_string comes first because get<std::string>() throws on any other JSON type, and this
        // loop stands outside the try above.
        if (!it.value().is_string() || !passwordFits(it.value().get<std::string>())) {
            *error =
                fileName + ": reader " + it.key() + ": password must be a text of at most 16 bytes";
            return false;
        }
        out[it.key()] = it.value().get<std::string>();
    }
    *passwords = std::move(out);
    return true;
}

std::string siteSecretsText(const std::map<std::string, std::string>& passwords) {
    // The replace handler writes U+FFFD for bytes that are not UTF-8, where the default handler
    // would throw.
    return nlohmann::json(passwords).dump(2, ' ', false, nlohmann::json::error_handler_t::replace) +
           "\n";
}

bool sitePasswords(const Site& site, const std::filesystem::path& siteFolder,
                   std::map<std::string, std::string>* passwords, std::string* error) {
    std::map<std::string, std::string> shared;
    if (!site.secretsFile.empty()) {
        const std::filesystem::path file = siteFolder / std::filesystem::u8path(site.secretsFile);
        std::string bytes;
        if (!readPrivate(file, &bytes, error) ||
            !siteSecretsParse(bytes, file.u8string(), &shared, error))
            return false;
    }
    std::map<std::string, std::string> out;
    for (const SiteReader& r : site.readers) {
        if (r.passwordFile.empty()) {
            // Names in the shared file that belong to no reader are ignored; a reader missing from
            // it ends the whole call.
            auto it = shared.find(r.name);
            if (it == shared.end()) {
                *error = site.secretsFile + ": reader " + r.name + ": no password";
                return false;
            }
            out[r.name] = it->second;
            continue;
        }
        const std::filesystem::path file = siteFolder / std::filesystem::u8path(r.passwordFile);
        std::string bytes;
        if (!readPrivate(file, &bytes, error)) {
            *error = "reader " + r.name + ": " + *error;
            return false;
        }
        // Without a line end find_first_of gives npos and substr takes the whole file;
        // "abc\r\nxyz" gives "abc".
        const std::string line = bytes.substr(0, bytes.find_first_of("\r\n"));
        if (!passwordFits(line)) {
            *error = file.u8string() + ": reader " + r.name + ": password longer than 16 bytes";
            return false;
        }
        out[r.name] = line;
    }
    *passwords = std::move(out);
    return true;
}
