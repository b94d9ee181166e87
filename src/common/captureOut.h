// The file calls of a streaming capture and of a file written in place (a
// pipe, a device), one file per platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

// Opens an existing file, pipe or device to append to; -1 with *error set
// when it cannot. A pipe that no program reads is refused rather than waited
// on.
intptr_t captureOutOpen(const std::filesystem::path& path, std::string* error);
// All of the bytes; false with *error set when not (a pipe whose reader has
// gone says so and ends nothing else).
bool captureOutWrite(intptr_t out, const uint8_t* bytes, size_t len, std::string* error);
void captureOutClose(intptr_t out);
