// Where the POSIX backend finds COMn.
#pragma once

// By default COM1..COM16 are /dev/ttyS0..15, COM17..COM24 /dev/ttyUSB0..7 and
// COM25..COM32 /dev/ttyACM0..7. serialMapPort puts COMn (1..32) at another
// device: a path, "" for no device, nullptr for the default again.
void serialMapPort(int n, const char* devicePath);

// The device path of COMn (1..32); empty when it has none.
const char* serialPortDevice(int n);
