/*
 * Turns an untrusted payload into a command or a reason for refusing it, in stages: size, UTF-8,
 * JSON object, id, cmd, then the fields of that cmd. The first stage that fails sets the reason
 * and ends the work, and an empty reason is what marks acceptance. The id is read before the
 * command so that later refusals can still be matched to their request. The result text is built
 * here too, from an id and a reason.
 */
#include "feedCommand.h"

#include <cstdio>
#include <initializer_list>

#include "textCode.h"

namespace {

using nlohmann::json;

bool wellFormedUtf8(const unsigned char* p, size_t left) {
    while (left > 0) {
        const size_t n = textUtf8SequenceAt(p, left);
        if (n == 0) return false;
        p += n;
        left -= n;
    }
    return true;
}

// A whole JSON number in lo..hi; reason set otherwise.
bool wholeNumber(const json& o, const char* key, int64_t lo, int64_t hi, int64_t* out,
                 std::string* reason) {
    const auto it = o.find(key);
    const std::string range = std::to_string(lo) + ".." + std::to_string(hi);
    if (it == o.end()) {
        *reason = std::string(key) + " missing (a whole number " + range + ")";
        return false;
    }
    bool inRange = false;
    // The parser stores non-negative integers as unsigned and negative ones as signed. Comparing
    // before the cast keeps a value above INT64_MAX from turning negative and passing. Only hi is
    // tested in this branch, which is enough because the callers pass 0 as lo. A number such as
    // 1.0 is a float, takes neither branch and is refused.
    if (it->is_number_unsigned()) {
        const uint64_t v = it->get<uint64_t>();
        inRange = v <= uint64_t(hi);
        *out = int64_t(v);
    } else if (it->is_number_integer()) {
        const int64_t v = it->get<int64_t>();
        inRange = v >= lo && v <= hi;
        *out = v;
    }
    if (!inRange) *reason = std::string(key) + " must be a whole number " + range;
    return inRange;
}

// Only the fields the command takes, so a misspelt one is not silently left out.
bool onlyFields(const json& o, std::initializer_list<const char*> known, std::string* reason) {
    for (auto it = o.begin(); it != o.end(); ++it) {
        bool ok = false;
        for (const char* k : known) ok = ok || it.key() == k;
        if (!ok) {
            *reason = "unknown field for this cmd";
            return false;
        }
    }
    return true;
}

bool readText(const json& o, std::string* text, std::string* reason) {
    const auto it = o.find("text");
    if (it == o.end() || !it->is_string()) {
        *reason = "text missing (a string)";
        return false;
    }
    *text = it->get<std::string>();
    if (text->find('\0') != std::string::npos) {
        *reason = "text holds a NUL";
        return false;
    }
    // This must come before the length check: conversion would replace a character GBK lacks, and
    // the length would then be that of a different text.
    if (const char32_t c = textOutsideWire(*text)) {
        char b[96];
        std::snprintf(b, sizeof b, "text holds U+%04X, which the reader's code page (GBK) lacks",
                      unsigned(c));
        *reason = b;
        return false;
    }
    // The limit counts bytes on the wire, not characters: 54 Chinese characters of two bytes make
    // 108 and pass, 55 make 110 and are refused. The inner call comes first because textToWire
    // expects the terminal's encoding.
    if (textToWire(textFromUtf8(*text)).size() > FEED_COMMAND_TEXT_MAX) {
        *reason = "text longer than " + std::to_string(FEED_COMMAND_TEXT_MAX) +
                  " bytes in the reader's code page";
        return false;
    }
    return true;
}

// The fields of a call or sms: its target, then its own.
bool readCommand(const json& o, const std::string& cmd, FeedCommand* c, std::string* reason) {
    // A stop has no target, so even a substation or tag is refused as an unknown field.
    if (cmd == "stop") {
        c->verb = FeedCommandVerb::Stop;
        return onlyFields(o, {"cmd", "id"}, reason);
    }
    const bool call = cmd == "call";
    if (!call && cmd != "sms") {
        *reason = "cmd must be \"call\", \"stop\" or \"sms\"";
        return false;
    }
    c->verb = call ? FeedCommandVerb::Call : FeedCommandVerb::Sms;
    if (call ? !onlyFields(o, {"cmd", "id", "substation", "tag", "mode"}, reason)
             : !onlyFields(o, {"cmd", "id", "substation", "tag", "number", "text"}, reason))
        return false;
    // 64 bits wide, so the whole range of a uint32_t tag is checked before it is narrowed.
    int64_t v = 0;
    if (!wholeNumber(o, "substation", 0, FEED_COMMAND_SUBSTATION_MAX, &v, reason)) return false;
    c->substation = int32_t(v);
    if (!wholeNumber(o, "tag", 0, UINT32_MAX, &v, reason)) return false;
    c->tagId = uint32_t(v);
    if (call) {
        if (!wholeNumber(o, "mode", 0, FEED_COMMAND_MODE_MAX, &v, reason)) return false;
        c->mode = int(v);
        return true;
    }
    if (!wholeNumber(o, "number", 0, FEED_COMMAND_NUMBER_MAX, &v, reason)) return false;
    c->number = int32_t(v);
    return readText(o, &c->text, reason);
}

}  // namespace

FeedCommandDecision feedCommandParse(const void* payload, size_t size) {
    FeedCommandDecision d;
    const auto* p = static_cast<const unsigned char*>(payload);
    if (size > FEED_COMMAND_BYTES_MAX) {
        d.reason = "payload longer than " + std::to_string(FEED_COMMAND_BYTES_MAX) + " bytes";
        return d;
    }
    // An empty payload skips this check and becomes a JSON null below, which is refused as no
    // object.
    if (size > 0 && !wellFormedUtf8(p, size)) {
        d.reason = "payload is not UTF-8";
        return d;
    }
    // The last argument turns exceptions off; a syntax error gives a discarded value instead.
    const json o = size == 0 ? json() : json::parse(p, p + size, nullptr, false);
    if (o.is_discarded() || !o.is_object()) {
        d.reason = "payload is not a JSON object";
        return d;
    }
    if (const auto id = o.find("id"); id != o.end()) {
        // An id of another type or too long is not kept, so that refusal carries a null id.
        if ((id->is_string() && id->get_ref<const std::string&>().size() <= FEED_COMMAND_ID_MAX) ||
            id->is_number_integer()) {
            d.id = *id;
        } else {
            d.reason = "id must be an integer or a string of at most " +
                       std::to_string(FEED_COMMAND_ID_MAX) + " bytes";
            return d;
        }
    }
    const auto cmd = o.find("cmd");
    if (cmd == o.end() || !cmd->is_string()) {
        d.reason = "cmd missing (\"call\", \"stop\" or \"sms\")";
        return d;
    }
    // A late failure may leave some fields filled, so the command is reset. The default verb is
    // Stop, which means a caller must check accepted() before it looks at the command.
    if (!readCommand(o, cmd->get<std::string>(), &d.command, &d.reason)) d.command = FeedCommand();
    return d;
}

std::string feedCommandResult(const nlohmann::json& id, const std::string& reason) {
    const json r = {{"id", id}, {"ok", reason.empty()}, {"reason", reason}};
    // Bytes that are no UTF-8 are replaced here, where dump would otherwise throw.
    return r.dump(-1, ' ', false, json::error_handler_t::replace);
}
