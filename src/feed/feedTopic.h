// The broker's topic tree: harlowen/<site>/<reader>/state|events|tags (and
// cmd, cmd/result) and harlowen/<site>/tool/state. A site or reader name is outside text (a
// device name off the command line, an address); it becomes one topic level.
#pragma once

#include <string>

// name as one topic level: '%', '+', '#', '/', bytes that are not well-formed
// UTF-8, control characters (U+0000..U+001F, U+007F..U+009F) and Unicode
// non-characters, all of which a broker refuses or reads as structure, are
// written as %XX per byte (uppercase hex); everything else stays as it is.
std::string feedTopicLevel(const std::string& name);

// "harlowen/<site>/<reader>/<leaf>", site and reader escaped; a reader named
// "tool" is "%74ool", so it never shares the tool's topic.
std::string feedReaderTopic(const std::string& site, const std::string& reader, const char* leaf);
// "harlowen/<site>/+/cmd": the commands for every reader of a site.
std::string feedSiteCommandFilter(const std::string& site);
// "harlowen/<site>/tool/state".
std::string feedToolTopic(const std::string& site);
