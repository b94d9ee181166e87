// Finding a tag by what the operator typed: the check of the tag id and the
// optional substation, and what is said when there is no such tag. The find
// dialog of the test tools and harlowen-cli's find command share it.
#pragma once

#include <cstdint>
#include <string>

#include "pageRules.h"

struct TagFindRequest {
    uint32_t tagId = 0;
    int32_t substation = -1;  // -1: any substation
};

// Plain decimal digits only (no sign, no blanks inside), at most max: a find
// must never match a tag the operator did not type.
bool tagFindReadDecimal(const std::string& text, uint64_t max, uint64_t* out);

// The tag id and the substation as typed (surrounding blanks ignored; an empty
// substation means any). Refused with the reason when either is not a number
// in range; *out is set only when accepted.
PageMessage tagFindCheck(const std::string& tag, const std::string& substation,
                         TagFindRequest* out);

// "没有找到标签 1001" (with "（分站 3）" when a substation was given).
std::string tagFindNotFoundText(const TagFindRequest& r);
