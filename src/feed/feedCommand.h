// A command from the broker (harlowen/<site>/<reader>/cmd) as bytes, read into
// a decision: the command line's call, stop or sms, or the reason it is
// refused. The numbers keep the control page's bounds; the text must fit the
// reader's code page whole, since the link would change what does not.
//
//   {"cmd":"call","substation":0,"tag":1234,"mode":1,"id":7}
//   {"cmd":"stop"}
//   {"cmd":"sms","substation":0,"tag":1234,"number":12,"text":"...","id":"a"}
#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

// Longer payloads are refused unread: the longest short message, every
// character written as \uXXXX, is well below it.
constexpr size_t FEED_COMMAND_BYTES_MAX = 2048;
// The control page's bounds.
constexpr int32_t FEED_COMMAND_SUBSTATION_MAX = 33;
constexpr int FEED_COMMAND_MODE_MAX = 5;
constexpr int32_t FEED_COMMAND_NUMBER_MAX = 40000;
constexpr size_t FEED_COMMAND_TEXT_MAX = 109;  // bytes in the reader's code page
constexpr size_t FEED_COMMAND_ID_MAX = 64;     // bytes of a string id

enum class FeedCommandVerb { Call, Stop, Sms };

struct FeedCommand {
    FeedCommandVerb verb = FeedCommandVerb::Stop;
    int32_t substation = 0;  // call, sms
    uint32_t tagId = 0;      // call, sms
    int mode = 0;            // call: the command line's MODE, 0..5
    int32_t number = 0;      // sms: the message number
    std::string text;        // sms: UTF-8, every character in the reader's code page
};

struct FeedCommandDecision {
    FeedCommand command;
    nlohmann::json id;   // echoed in the result: a string, an integer, or null
    std::string reason;  // why it is refused, ASCII; empty: a command to carry out
    bool accepted() const { return reason.empty(); }
};

// Any bytes: a command, or a refusal with its reason.
FeedCommandDecision feedCommandParse(const void* payload, size_t size);

// {"id":...,"ok":true|false,"reason":"..."}; ok when reason is empty.
std::string feedCommandResult(const nlohmann::json& id, const std::string& reason);
