// The wall clock the registry stamps first and last seen with: a seam so tests
// fix the time; the default reads the computer's clock through the standard
// library only, so the registry stays portable.
#pragma once

#include <cstdint>
#include <string>

#include "tagRecord.h"

using TagClockSource = TagTime (*)();

// Null restores the computer's clock.
void tagClockSetSource(TagClockSource source);
TagTime tagClockNow();
// The computer's local time and its offset from UTC.
TagTime tagClockSystem();

// ISO 8601 with offset, "2026-12-16T20:01:02+08:00"; empty for a time never set.
std::string tagTimeText(const TagTime& t);
