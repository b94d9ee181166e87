// Port names as the pages form them: "\\.\COM3" or "COM3".
#pragma once

// The port number n of "COMn" (case ignored), with or without the "\\.\"
// prefix; 0 when the name is no COM port.
int serialComNumber(const char* name);
