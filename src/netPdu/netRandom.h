// Random bytes for the login challenge. The default is the operating system's
// cryptographic source: a challenge drawn from a time-based generator could be
// predicted and an observed answer replayed.
#pragma once

#include <cstddef>
#include <cstdint>

// Fills out; false when the source failed.
using NetRandomSource = bool (*)(uint8_t* out, size_t n);

// Null restores the system source (tests give their own).
void netRandomSetSource(NetRandomSource source);
bool netRandomBytes(uint8_t* out, size_t n);

// The system source (random_posix.cpp / random_win32.cpp).
bool netRandomSystem(uint8_t* out, size_t n);
