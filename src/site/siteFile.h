// The site file: the site's name, its readers and what the run must show to
// be accepted. JSON in UTF-8; no password is ever in it, only where each
// reader's password is kept.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SiteReader {
    std::string name;              // device name the reader logs in with
    std::string label;             // where it hangs
    std::vector<int> substations;  // expected substations, none when empty
    std::string passwordFile;      // empty: the site's secrets file holds it
    bool operator==(const SiteReader& o) const {
        return name == o.name && label == o.label && substations == o.substations &&
               passwordFile == o.passwordFile;
    }
};

struct SiteExpectedTag {
    uint32_t tag = 0;
    std::string reader;  // the reader that must hear it
    int minRssi = -128;  // heard at or above this
    bool operator==(const SiteExpectedTag& o) const {
        return tag == o.tag && reader == o.reader && minRssi == o.minRssi;
    }
};

struct SiteCriteria {
    double minUptimePercent = 100.0;
    double maxDropsPerMinute = 0.0;
    std::vector<SiteExpectedTag> expectedTags;
    bool operator==(const SiteCriteria& o) const {
        return minUptimePercent == o.minUptimePercent && maxDropsPerMinute == o.maxDropsPerMinute &&
               expectedTags == o.expectedTags;
    }
};

struct Site {
    std::string name;
    std::string secretsFile;  // relative paths are taken from the site file's folder
    std::vector<SiteReader> readers;
    SiteCriteria criteria;
    bool operator==(const Site& o) const {
        return name == o.name && secretsFile == o.secretsFile && readers == o.readers &&
               criteria == o.criteria;
    }
};

// Bytes the wire allows for a device name (in the reader's code page).
constexpr size_t SITE_NAME_MAX_BYTES = 16;

// The site held in text; false with "<file>: reader <name>: <field>: what is
// wrong" (the reader part only where one is at fault). fileName only names
// the file in the error.
bool siteFileParse(const std::string& text, const std::string& fileName, Site* site,
                   std::string* error);
// The site as the text siteFileParse reads back.
std::string siteFileText(const Site& site);
