// The tag list as CSV, for the export of both test tools and harlowen-cli:
// UTF-8 with a byte-order mark (spreadsheet programs on Chinese Windows
// otherwise read it as GBK), fields quoted as RFC 4180 asks, CRLF lines.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tagRecord.h"

// One field, quoted when it holds a comma, a double quote, CR or LF.
std::string csvField(const std::string& text);

// Header line, then one line per row in the order given.
std::string tagCsvText(const std::vector<TagRow>& rows);

// Replaces the file at path with text (fileReplace): a failed write never
// leaves a half file under the chosen name, nor anything beside it, and *error
// says what went wrong. Callers make the path with textPath: a narrow name is
// not read in the ANSI code page on Windows.
bool tagCsvWriteFile(const std::filesystem::path& path, const std::string& text,
                     std::string* error);
