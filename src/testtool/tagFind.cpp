/*
 * Reads the typed tag id and optional substation into a request, or answers with a refusal.
 * tagFindCheck trims both texts, tests the tag id before the substation and writes *out after both
 * have passed; tagFindNotFoundText words a miss for the same request.
 */
#include "tagFind.h"

namespace {

std::string trimmed(const std::string& s) {
    const size_t first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return std::string();
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

bool tagFindReadDecimal(const std::string& text, uint64_t max, uint64_t* out) {
    // Ten digits are enough for 4294967295, and even 9999999999 fits 64 bits, so v cannot wrap
    // before it is compared with max. Leading zeros count toward the ten.
    if (text.empty() || text.size() > 10) return false;
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + uint64_t(c - '0');
    }
    if (v > max) return false;
    *out = v;
    return true;
}

PageMessage tagFindCheck(const std::string& tagText, const std::string& substationText,
                         TagFindRequest* out) {
    const std::string tag = trimmed(tagText);
    const std::string substation = trimmed(substationText);
    uint64_t id = 0, sub = 0;
    if (tag.empty()) return pageRefusal("请输入要查找的标签ID");
    if (!tagFindReadDecimal(tag, 4294967295u, &id)) return pageRefusal("标签ID应为十进制数");
    if (!substation.empty() && !tagFindReadDecimal(substation, 33, &sub))
        return pageRefusal("分站号应为0到33");
    out->tagId = uint32_t(id);
    out->substation = substation.empty() ? -1 : int32_t(sub);
    return PageMessage{};
}

std::string tagFindNotFoundText(const TagFindRequest& r) {
    std::string text = "没有找到标签 " + std::to_string(r.tagId);
    if (r.substation >= 0) text += "（分站 " + std::to_string(r.substation) + "）";
    return text;
}
