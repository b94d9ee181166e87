/*
 * Lists COM1 to COM32 by number where the mapped device is present, then the by-id links sorted by
 * name. No port is opened, so one already in use is listed too.
 */
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "serialPorts_posix.h"
#include "serial_posix.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* BY_ID = "/dev/serial/by-id";

// Present, whatever it is: a fake root's devices are plain files.
bool present(const std::string& path) {
    struct stat st;
    // stat follows links, so a link whose target is gone counts as absent.
    return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

}  // namespace

std::vector<SerialPortEntry> serialListPortsUnder(const std::string& root) {
    std::vector<SerialPortEntry> ports;
    for (int n = 1; n <= 32; ++n) {
        const std::string device = serialPortDevice(n);
        if (!device.empty() && present(root + device))
            ports.push_back({"COM" + std::to_string(n), device});
    }
    std::vector<SerialPortEntry> byId;
    std::error_code ec;
    // With ec given, a missing by-id folder yields an empty range instead of an exception.
    for (const fs::directory_entry& e : fs::directory_iterator(root + BY_ID, ec)) {
        const std::string name = std::string(BY_ID) + "/" + e.path().filename().string();
        std::error_code linkError;
        // An entry that is no link fails here and is listed as its own device; a target of
        // "../../ttyUSB0" becomes "/dev/ttyUSB0".
        const fs::path target = fs::read_symlink(e.path(), linkError);
        // The links are relative to their folder ("../../ttyUSB0").
        const std::string device =
            linkError ? name : (fs::path(BY_ID) / target).lexically_normal().string();
        byId.push_back({name, device});
    }
    // A directory is read in no fixed order; sorting keeps the list the same from call to call.
    std::sort(byId.begin(), byId.end(),
              [](const SerialPortEntry& a, const SerialPortEntry& b) { return a.name < b.name; });
    ports.insert(ports.end(), byId.begin(), byId.end());
    return ports;
}

std::vector<SerialPortEntry> serialListPorts() { return serialListPortsUnder(""); }
