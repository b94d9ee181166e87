/*
 * Reads CPU time from two sources: the POSIX clocks for the process and the calling thread, and
 * the stat files under /proc/self/task for the other threads, which are only as fine as the
 * system's clock tick.
 */
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "cpuTime.h"

namespace {
double seconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}
}  // namespace

double cpuProcessSeconds() { return seconds(CLOCK_PROCESS_CPUTIME_ID); }
double cpuThreadSeconds() { return seconds(CLOCK_THREAD_CPUTIME_ID); }

std::map<long, double> cpuOtherThreadsSeconds() {
    std::map<long, double> out;
    const long self = long(gettid());
    const double tick = 1.0 / double(sysconf(_SC_CLK_TCK));
    std::error_code ec;
    // With ec passed, a directory that cannot be opened gives an empty map instead of an
    // exception.
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        const long tid = std::stol(e.path().filename().string());
        if (tid == self) continue;
        std::ifstream f(e.path() / "stat");
        std::string line;
        std::getline(f, line);
        // Fields after the name, which may hold spaces: state is the third.
        const size_t close = line.rfind(')');
        // A thread that ended after it was listed leaves no line to parse and is left out.
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        std::string field;
        double utime = 0, stime = 0;
        for (int i = 3; i <= 15 && rest >> field; ++i) {
            if (i == 14) utime = std::stod(field);
            if (i == 15) stime = std::stod(field);
        }
        // Ticks become seconds here: 25 ticks of 0.01 s are 0.25 s.
        out[tid] = (utime + stime) * tick;
    }
    return out;
}
