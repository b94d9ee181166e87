/*
 * Reads a site file into a Site and writes a Site back as text. Parsing goes from the outside in:
 * size, JSON syntax, top-level fields, each reader, then the acceptance criteria, which need the
 * complete set of reader names. The helpers share one Fault, which writes the error line and
 * returns false, so the first fault ends the parse. The result is built in a local Site and moved
 * to the caller only when everything has passed.
 */
#include "siteFile.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <set>

#include "netTypes.h"
#include "textCode.h"

namespace {

using nlohmann::json;

// A site file of a few thousand readers is far below this; more is not one.
constexpr size_t SITE_FILE_MAX_BYTES = 4u << 20;

// Builds the one error line: file, the reader at fault if any, the field.
struct Fault {
    // Held by reference, so a Fault must not outlive the file name it was made with.
    const std::string& file;
    std::string* error;
    // Always returns false, so a check can report and fail in one return statement.
    bool at(const std::string& reader, const std::string& field, const std::string& what) const {
        *error = file + ": ";
        if (!reader.empty()) *error += "reader " + reader + ": ";
        *error += field + ": " + what;
        return false;
    }
};

// Refusing unknown keys makes a misspelt optional field an error instead of a silently used
// default.
bool onlyKeys(const json& o, std::initializer_list<const char*> keys, const Fault& f,
              const std::string& reader, const std::string& where) {
    for (auto it = o.begin(); it != o.end(); ++it) {
        bool known = false;
        for (const char* k : keys) known = known || it.key() == k;
        if (!known) return f.at(reader, where + it.key(), "not a field of a site file");
    }
    return true;
}

// An absent optional field succeeds and leaves *out as it was. Callers that must tell an absent
// field from an empty one therefore ask contains() as well.
bool text(const json& o, const char* key, bool required, std::string* out, const Fault& f,
          const std::string& reader, const std::string& where) {
    if (!o.contains(key)) return !required || f.at(reader, where + key, "missing");
    if (!o[key].is_string()) return f.at(reader, where + key, "must be a text");
    *out = o[key].get<std::string>();
    return true;
}

// An absent key leaves *out at its default. Both bounds are allowed; the message prints them as
// JSON numbers, such as 0.0..100.0.
bool number(const json& o, const char* key, double lo, double hi, double* out, const Fault& f,
            const std::string& where) {
    if (!o.contains(key)) return true;
    if (!o[key].is_number()) return f.at("", where + key, "must be a number");
    const double v = o[key].get<double>();
    if (!std::isfinite(v) || v < lo || v > hi)
        return f.at("", where + key, "must be within " + json(lo).dump() + ".." + json(hi).dump());
    *out = v;
    return true;
}

// A whole number within lo..hi.
bool whole(const json& v, int64_t lo, int64_t hi, int64_t* out) {
    // Tested before is_number_integer, which is true for unsigned values as well: a number above
    // the int64_t range would otherwise turn negative. The comparison needs hi to be zero or more.
    if (v.is_number_unsigned()) {
        const uint64_t u = v.get<uint64_t>();
        if (u > uint64_t(hi)) return false;
        *out = int64_t(u);
    } else if (v.is_number_integer()) {
        *out = v.get<int64_t>();
    } else {
        // A number written with a fraction is refused even when it is whole, such as 5.0.
        return false;
    }
    // On false *out may already hold the value out of range, so callers must not use it.
    return *out >= lo && *out <= hi;
}

// The name is checked before the other fields so that later faults can name the reader; until then
// the position stands in, as in "readers[2].name".
bool reader(const json& r, size_t index, const Fault& f, SiteReader* out) {
    const std::string at = "readers[" + std::to_string(index) + "].";
    // Drops the trailing dot, so the fault is on "readers[2]" itself.
    if (!r.is_object()) return f.at("", at.substr(0, at.size() - 1), "must be an object");
    if (!text(r, "name", true, &out->name, f, "", at)) return false;
    if (out->name.empty()) return f.at("", at + "name", "must not be empty");
    const std::string& who = out->name;
    // The wire field ends at the first NUL: a name holding one cannot be sent.
    if (out->name.find('\0') != std::string::npos)
        return f.at("", at + "name", "must not hold a NUL character");
    if (textToWire(out->name).size() > SITE_NAME_MAX_BYTES)
        return f.at(who, "name", "longer than 16 bytes in the reader's code page");
    // Comes after the name checks so that an unknown field is reported with the reader's name.
    if (!onlyKeys(r, {"name", "label", "substations", "passwordFile"}, f, who, "")) return false;
    if (!text(r, "label", false, &out->label, f, who, "")) return false;
    if (!text(r, "passwordFile", false, &out->passwordFile, f, who, "")) return false;
    // An empty passwordFile in SiteReader means that the secrets file is used, so an empty text in
    // the file is refused rather than taken for that.
    if (r.contains("passwordFile") && out->passwordFile.empty())
        return f.at(who, "passwordFile", "must not be empty");
    if (r.contains("substations")) {
        const json& s = r["substations"];
        if (!s.is_array()) return f.at(who, "substations", "must be a list of numbers");
        std::set<int64_t> seen;
        for (const json& v : s) {
            int64_t n = 0;
            if (!whole(v, 0, NET_SUBSTATIONS - 1, &n))
                return f.at(
                    who, "substations",
                    "each must be a whole number 0.." + std::to_string(NET_SUBSTATIONS - 1));
            if (!seen.insert(n).second)
                return f.at(who, "substations", std::to_string(n) + " is named twice");
            out->substations.push_back(int(n));
        }
    }
    return true;
}

// Fields that are absent keep the SiteCriteria defaults: 100 percent uptime, no drops and no
// expected tags.
bool criteria(const json& a, const std::set<std::string>& names, const Fault& f,
              SiteCriteria* out) {
    if (!a.is_object()) return f.at("", "acceptance", "must be an object");
    if (!onlyKeys(a, {"minUptimePercent", "maxDropsPerMinute", "expectedTags"}, f, "",
                  "acceptance."))
        return false;
    if (!number(a, "minUptimePercent", 0, 100, &out->minUptimePercent, f, "acceptance.") ||
        !number(a, "maxDropsPerMinute", 0, 1e9, &out->maxDropsPerMinute, f, "acceptance."))
        return false;
    if (!a.contains("expectedTags")) return true;
    const json& tags = a["expectedTags"];
    if (!tags.is_array()) return f.at("", "acceptance.expectedTags", "must be a list");
    for (size_t i = 0; i < tags.size(); ++i) {
        const json& t = tags[i];
        const std::string at = "acceptance.expectedTags[" + std::to_string(i) + "].";
        if (!t.is_object()) return f.at("", at.substr(0, at.size() - 1), "must be an object");
        if (!onlyKeys(t, {"tag", "reader", "minRssi"}, f, "", at)) return false;
        SiteExpectedTag e;
        int64_t n = 0;
        // The value passes through int64_t, which holds all of 0..4294967295, so the cast to
        // uint32_t below loses nothing.
        if (!t.contains("tag") || !whole(t["tag"], 0, UINT32_MAX, &n))
            return f.at("", at + "tag", "must be a whole number 0..4294967295");
        e.tag = uint32_t(n);
        if (!text(t, "reader", true, &e.reader, f, "", at)) return false;
        // names holds every reader of the file by now, so an expected tag cannot refer to a reader
        // that the site does not list.
        if (!names.count(e.reader))
            return f.at(e.reader, at + "reader", "not a reader of the site");
        if (t.contains("minRssi")) {
            if (!whole(t["minRssi"], -128, 127, &n))
                return f.at(e.reader, at + "minRssi", "must be a whole number -128..127");
            e.minRssi = int(n);
        }
        out->expectedTags.push_back(e);
    }
    return true;
}

}  // namespace

// On false *site is untouched and *error holds one line.
bool siteFileParse(const std::string& bytes, const std::string& fileName, Site* site,
                   std::string* error) {
    const Fault f{fileName, error};
    // Checked before parsing, so an oversized file costs no parse.
    if (bytes.size() > SITE_FILE_MAX_BYTES) return f.at("", "file", "larger than 4 MiB");
    json doc;
    try {
        // The parser reports bad syntax by throwing; it is caught here so that callers see only
        // false and the error line.
        doc = json::parse(bytes);
    } catch (const json::exception& e) {
        return f.at("", "file", std::string("not JSON: ") + e.what());
    }
    if (!doc.is_object()) return f.at("", "file", "must hold one JSON object");
    if (!onlyKeys(doc, {"site", "secretsFile", "readers", "acceptance"}, f, "", "")) return false;
    Site s;
    if (!text(doc, "site", true, &s.name, f, "", "")) return false;
    if (s.name.empty()) return f.at("", "site", "must not be empty");
    if (!text(doc, "secretsFile", false, &s.secretsFile, f, "", "")) return false;
    // Present but empty is refused, because an empty secretsFile in Site means that there is none.
    if (doc.contains("secretsFile") && s.secretsFile.empty())
        return f.at("", "secretsFile", "must not be empty");
    if (!doc.contains("readers") || !doc["readers"].is_array() || doc["readers"].empty())
        return f.at("", "readers", "must be a list of at least one reader");
    std::set<std::string> names;
    for (size_t i = 0; i < doc["readers"].size(); ++i) {
        SiteReader r;
        if (!reader(doc["readers"][i], i, f, &r)) return false;
        // Names are compared exactly, byte for byte, so two that differ in case are two readers.
        if (!names.insert(r.name).second) return f.at(r.name, "name", "named twice");
        // Each reader needs a place for its password: its own file or the site's shared one.
        if (r.passwordFile.empty() && s.secretsFile.empty())
            return f.at(r.name, "passwordFile", "missing, and the site names no secretsFile");
        s.readers.push_back(r);
    }
    // Must follow the reader loop, since criteria() checks against the names collected there.
    if (doc.contains("acceptance") && !criteria(doc["acceptance"], names, f, &s.criteria))
        return false;
    *site = std::move(s);
    return true;
}

std::string siteFileText(const Site& s) {
    // In the order an engineer reads it, not sorted by key.
    using json = nlohmann::ordered_json;
    json doc = json::object();
    doc["site"] = s.name;
    // Left out when empty, because siteFileParse refuses an empty secretsFile; passwordFile below
    // is treated alike for the same reason.
    if (!s.secretsFile.empty()) doc["secretsFile"] = s.secretsFile;
    json readers = json::array();
    for (const SiteReader& r : s.readers) {
        json o = {{"name", r.name}, {"label", r.label}};
        if (!r.substations.empty()) o["substations"] = r.substations;
        if (!r.passwordFile.empty()) o["passwordFile"] = r.passwordFile;
        readers.push_back(o);
    }
    doc["readers"] = readers;
    // Starts as an explicit array so that a site without expected tags is written as [] and not as
    // null, which criteria() would refuse.
    json tags = json::array();
    for (const SiteExpectedTag& t : s.criteria.expectedTags)
        tags.push_back({{"tag", t.tag}, {"reader", t.reader}, {"minRssi", t.minRssi}});
    doc["acceptance"] = {{"minUptimePercent", s.criteria.minUptimePercent},
                         {"maxDropsPerMinute", s.criteria.maxDropsPerMinute},
                         {"expectedTags", tags}};
    // Text that is not UTF-8 is written with escapes rather than refused.
    return doc.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}
