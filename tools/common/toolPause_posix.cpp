/*
 * Pauses the calling thread through the standard library's sleep_for.
 */
#include <chrono>
#include <thread>

#include "toolPause.h"

void toolPauseMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
