// The spreadsheet an engineer already has, as CSV: a header row naming the
// columns name, label and password (in any order, others ignored), then one
// reader a row. Quoted fields, a byte order mark, and files saved in GBK are
// taken; every text comes out as UTF-8.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "siteFile.h"

struct SiteCsvRow {
    std::string name;
    std::string label;
    std::string password;
    bool operator==(const SiteCsvRow& o) const {
        return name == o.name && label == o.label && password == o.password;
    }
};

// False with "<file>: line N: what is wrong".
bool siteCsvParse(const std::string& bytes, const std::string& fileName,
                  std::vector<SiteCsvRow>* rows, std::string* error);

// The site the rows make, its passwords kept in secretsFile, and the
// passwords for that file.
Site siteFromCsv(const std::vector<SiteCsvRow>& rows, const std::string& siteName,
                 const std::string& secretsFile, std::map<std::string, std::string>* passwords);
