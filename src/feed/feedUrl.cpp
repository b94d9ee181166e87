#include "feedUrl.h"

#include <cctype>

namespace {

bool startsWithNoCase(const std::string& s, const char* prefix, size_t n) {
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

bool hostChar(char c, bool bracketed) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) || c == '.' || c == '-' || c == '_') return true;
    return bracketed && c == ':';
}

}  // namespace

bool feedUrlParse(const std::string& url, FeedBrokerUrl* out, std::string* error) {
    FeedBrokerUrl u;
    size_t at;
    if (startsWithNoCase(url, "mqtts://", 8)) {
        u.tls = true;
        u.port = 8883;
        at = 8;
    } else if (startsWithNoCase(url, "mqtt://", 7)) {
        at = 7;
    } else {
        *error = "the broker's URL starts with mqtt:// or mqtts://";
        return false;
    }
    std::string rest = url.substr(at);
    if (!rest.empty() && rest.back() == '/') rest.pop_back();
    if (rest.find('@') != std::string::npos) {
        *error =
            "no user or password in the broker's URL: use --mqtt-user and "
            "--mqtt-password-file";
        return false;
    }
    size_t hostEnd;
    bool bracketed = !rest.empty() && rest[0] == '[';
    if (bracketed) {
        hostEnd = rest.find(']');
        if (hostEnd == std::string::npos) {
            *error = "the broker's IPv6 address lacks its ]";
            return false;
        }
        u.host = rest.substr(1, hostEnd - 1);
        ++hostEnd;
    } else {
        hostEnd = rest.find(':');
        if (hostEnd == std::string::npos) hostEnd = rest.size();
        u.host = rest.substr(0, hostEnd);
    }
    if (u.host.empty() || u.host.size() > 253) {
        *error = "the broker's URL names no host";
        return false;
    }
    for (char c : u.host)
        if (!hostChar(c, bracketed)) {
            *error = "the broker's host is a name or an address: letters, digits, . - _";
            return false;
        }
    if (hostEnd < rest.size()) {
        if (rest[hostEnd] != ':' || hostEnd + 1 == rest.size() || rest.size() - hostEnd > 6) {
            *error = "the broker's port is a number from 1 to 65535";
            return false;
        }
        int port = 0;
        for (size_t i = hostEnd + 1; i < rest.size(); ++i) {
            if (!std::isdigit(static_cast<unsigned char>(rest[i]))) {
                *error = "the broker's port is a number from 1 to 65535";
                return false;
            }
            port = port * 10 + (rest[i] - '0');
        }
        if (port < 1 || port > 65535) {
            *error = "the broker's port is a number from 1 to 65535";
            return false;
        }
        u.port = port;
    }
    *out = u;
    return true;
}

std::string feedUrlText(const FeedBrokerUrl& url) {
    const bool v6 = url.host.find(':') != std::string::npos;
    return std::string(url.tls ? "mqtts://" : "mqtt://") + (v6 ? "[" : "") + url.host +
           (v6 ? "]" : "") + ":" + std::to_string(url.port);
}
