// Where a site's passwords are kept: one secrets file for the site (a JSON
// object, device name to password) or a password file per reader (its first
// line). Either is refused when anyone but its owner may read it, as a
// private key is.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "siteFile.h"

// False with the reason when the file is missing, not a plain file, or open
// to group or others.
bool siteSecretFileCheck(const std::filesystem::path& file, std::string* error);
// Makes file exist with only its owner allowed to read and write it, so the
// file writer (which keeps a file's mode) writes the secrets privately.
bool siteSecretFilePrepare(const std::filesystem::path& file, std::string* error);

bool siteSecretsParse(const std::string& text, const std::string& fileName,
                      std::map<std::string, std::string>* passwords, std::string* error);
std::string siteSecretsText(const std::map<std::string, std::string>& passwords);

// Every reader's password, from the files the site names (relative to
// siteFolder); false naming the file and the reader at fault.
bool sitePasswords(const Site& site, const std::filesystem::path& siteFolder,
                   std::map<std::string, std::string>* passwords, std::string* error);
