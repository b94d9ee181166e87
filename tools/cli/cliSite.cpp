/*
 * Makes a site file and its password file from a CSV, and checks that a site file parses and that
 * its readers' passwords can be found. Both commands read and parse their whole input first; input
 * they cannot take goes through refuse(), which gives the usage exit code, while a failed write in
 * init gives 1. Passwords travel apart from the site: siteFromCsv puts them in a map of their own
 * and the site gets the secrets file's name.
 */
#include "cliSite.h"

#include <fstream>
#include <map>
#include <sstream>

#include "fileRead.h"
#include "fileReplace.h"
#include "siteCsv.h"
#include "siteFile.h"
#include "siteSecrets.h"
#include "textCode.h"
#include "toolArgs.h"

namespace {

namespace fs = std::filesystem;

int refuse(std::FILE* err, const std::string& utf8) {
    std::fprintf(err, "harlowen-cli: %s\n", textFromUtf8(utf8).c_str());
    return TOOL_EXIT_USAGE;
}

}  // namespace

int cliSiteInit(const CliSiteInitArgs& a, std::FILE* out, std::FILE* err) {
    const fs::path csvPath = textPath(a.csvFile), sitePath = textPath(a.siteFile);
    std::string bytes, error;
    if (!fileReadWhole(csvPath, &bytes)) return refuse(err, "cannot read " + csvPath.u8string());
    std::vector<SiteCsvRow> rows;
    if (!siteCsvParse(bytes, csvPath.u8string(), &rows, &error)) return refuse(err, error);
    std::error_code ec;
    // Tested before either file is written, so a refused init leaves both as they were.
    if (fs::exists(sitePath, ec))
        return refuse(err, sitePath.u8string() + " already exists; name another with --site");

    // plant/site.json gives plant/site-secrets.json. The site gets the bare name without the
    // folder, and cliSiteCheck hands sitePasswords the site file's folder, so the two files belong
    // side by side.
    const std::string secretsName = sitePath.stem().u8string() + "-secrets.json";
    const fs::path secretsPath = sitePath.parent_path() / fs::u8path(secretsName);
    const std::string name =
        a.siteName.empty() ? csvPath.stem().u8string() : textToUtf8(a.siteName);
    std::map<std::string, std::string> passwords;
    const Site site = siteFromCsv(rows, name, secretsName, &passwords);
    // The chain stops at its first failure and the site file comes last, so a site file is not
    // written when its passwords could not be.
    if (!siteSecretFilePrepare(secretsPath, &error) ||
        !fileReplace(secretsPath, siteSecretsText(passwords), &error) ||
        !fileReplace(sitePath, siteFileText(site), &error)) {
        std::fprintf(err, "harlowen-cli: %s\n", textFromUtf8(error).c_str());
        return 1;
    }
    std::fprintf(out, "%s: %zu readers; passwords in %s (mode 0600)\n",
                 textFromUtf8(sitePath.u8string()).c_str(), site.readers.size(),
                 textFromUtf8(secretsPath.u8string()).c_str());
    return 0;
}

int cliSiteCheck(const std::string& siteFile, std::FILE* out, std::FILE* err) {
    const fs::path sitePath = textPath(siteFile);
    std::string bytes, error;
    if (!fileReadWhole(sitePath, &bytes)) return refuse(err, "cannot read " + sitePath.u8string());
    Site site;
    std::map<std::string, std::string> passwords;
    if (!siteFileParse(bytes, sitePath.u8string(), &site, &error) ||
        !sitePasswords(site, sitePath.parent_path(), &passwords, &error))
        return refuse(err, error);
    std::fprintf(out, "%s: site %s, %zu readers, every password found\n",
                 textFromUtf8(sitePath.u8string()).c_str(), textFromUtf8(site.name).c_str(),
                 site.readers.size());
    return 0;
}
