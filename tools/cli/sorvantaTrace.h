// sorvanta-cli --trace: the serial link's events as lines on stderr, text for
// people and JSON lines for scripts.
#pragma once

#include <string>

#include "cfgDiag.h"

// One event as a text line without its newline:
//   "12:00:01.234 out COM3 CFG_GET_INFO(0x01) 10 sent  51 4B 4E 52 00 01 B0 01 00 00"
//   "12:00:01.300 port COM3 opened"
// Dropped bytes carry "-" for the type, a type without a name its code alone.
std::string sorvantaTraceText(const CfgDiagEvent& e);

// One event as a JSON line without its newline: event "frame" with time (local,
// ISO 8601 with milliseconds and offset), dir, port, type, code, length,
// result and bytes (type and code null for dropped bytes); event "port" with
// time, port and result ("opened", "open failed", "closed").
std::string sorvantaTraceJson(const CfgDiagEvent& e);

// Installs the link's sink that writes each event as one line on stderr,
// with a single write per line.
void sorvantaTraceStart(bool json);
