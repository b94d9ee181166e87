// The rows of harlowen-cli's table as JSON: one row as an object (find), and
// the tick line that carries every row once a second, written as text
// straight away: byte for byte what nlohmann::json dumps for the same objects
// (keys in order, no spaces), without building them. With 1000 tags building
// the objects was the dearest thing the tool did while reports flood in.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tagRecord.h"

nlohmann::json cliRowJson(const TagRow& r);

struct CliTick {
    bool loggedIn;
    int32_t total;
    int32_t offline;
    TagTime time;
    int64_t kernelDrops;  // datagrams the system dropped on the socket; -1: cannot tell (null)
};

// Replaces out with the tick line of rows, without a newline; out keeps its
// capacity from one tick to the next.
void cliTickLine(std::string& out, const CliTick& tick, const std::vector<TagRow>& rows);
