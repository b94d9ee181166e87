// "保存抓包..." of the diagnostics window: the events a log holds, saved as a
// capture of its link, whole or not at all.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "diagLog.h"

// *error says why not, in UTF-8.
bool diagCaptureSave(const DiagSource& source, const std::filesystem::path& target,
                     std::string* error);
// The name the save dialog offers: "抓包-YYYYMMDD-HHMMSS.pcap" at the local
// time of timeUs, in the program's code page.
std::string diagCaptureName(int64_t timeUs);
