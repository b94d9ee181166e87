// The COM port of the configuration link: one process-wide port, 115200 baud
// 8N1. serial_win32.cpp and serial_posix.cpp implement it.
#pragma once

#include <atomic>
#include <cstdint>

// Bit n set: COM port n+1 (COM1..COM32) exists and is free.
uint32_t serialProbePorts();

// Opens the port at path ("\\.\COM3"; the POSIX backend also takes "COM3" or
// a device path) and sets it up; any open port is closed first. False when
// the port cannot be opened; a null path returns false and leaves an open
// port open.
bool serialOpen(const char* path);

// Closes the open port; nothing when none is open. Safe from any thread.
void serialClose();

// True while a port is open.
bool serialIsOpen();

// Writes one frame; waits at most 1000 ms. Failures are not reported; with
// no port open nothing is sent. Writes come from one thread at a time.
void serialWrite(const uint8_t* bytes, int count);

// Thread body: moves every received byte into the receive buffer
// (cfgRxAppend) until stop is set. On Windows a read thread waiting on an
// open port ends only after serialClose.
void serialReadThreadRun(const std::atomic<bool>& stop);
// Thread body of the program: runs for ever.
void serialReadThread();
