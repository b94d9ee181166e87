// The check of the console tools' floating-point options, one for all.
#pragma once

#include <CLI/CLI.hpp>
#include <cmath>
#include <string>

// The longest --duration any tool takes: a year, in seconds.
constexpr double TOOL_DURATION_MAX_S = 366.0 * 24 * 3600;

// The check of every floating-point option: a finite number in [low, high].
// A range check alone lets nan through (it compares false both ways), and
// inf or 1e30 overflow whatever time they are turned into.
inline CLI::Validator toolFiniteRange(double low, double high) {
    const std::string range =
        "[" + CLI::detail::to_string(low) + " - " + CLI::detail::to_string(high) + "]";
    return CLI::Validator(
        [low, high, range](std::string& text) {
            double value = 0;
            if (!CLI::detail::lexical_cast(text, value) || !std::isfinite(value) || value < low ||
                value > high)
                return "value " + text + " is not a number in " + range;
            return std::string();
        },
        "FLOAT in " + range);
}
