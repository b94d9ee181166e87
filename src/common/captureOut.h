// The file calls of a streaming capture, one file per platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

// Opens an existing file to append to; -1 with *error set when it cannot.
intptr_t captureOutOpen(const std::filesystem::path& path, std::string* error);
// All of the bytes in one write; false with *error set when not.
bool captureOutWrite(intptr_t out, const uint8_t* bytes, size_t len, std::string* error);
void captureOutClose(intptr_t out);
