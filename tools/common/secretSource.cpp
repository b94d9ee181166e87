/*
 * Takes a password from the first line of a file if one is named, else from the environment or the
 * default.
 */
#include "secretSource.h"

#include <cstdlib>
#include <fstream>

bool secretRead(const std::string& file, std::string* secret, std::string* error) {
    if (!file.empty()) {
        std::ifstream in(file, std::ios::binary);
        std::string line;
        // An empty file fails as well, because getline finds no line in it.
        if (!in || !std::getline(in, line)) {
            *error = "cannot read the password file " + file;
            return false;
        }
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        *secret = line;
        return true;
    }
    // Only an unset variable falls back to the default.
    const char* env = std::getenv(SECRET_ENV);
    *secret = env ? env : SECRET_DEFAULT;
    return true;
}
