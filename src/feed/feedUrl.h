// The broker's address as the tools take it: mqtt://HOST[:PORT] (1883) or
// mqtts://HOST[:PORT] (8883, TLS); HOST a name, an IPv4 address or an IPv6
// address in brackets. A user or password inside the URL is refused: the
// command line is readable by every user of the machine.
#pragma once

#include <string>

struct FeedBrokerUrl {
    bool tls = false;
    std::string host;
    int port = 1883;
};

// False, with what is wrong, when url is not such an address.
bool feedUrlParse(const std::string& url, FeedBrokerUrl* out, std::string* error);
// "mqtt://host:port", for messages.
std::string feedUrlText(const FeedBrokerUrl& url);
