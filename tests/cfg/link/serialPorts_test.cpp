// The POSIX port list over a fake root: the COM names whose device exists,
// then the stable names under /dev/serial/by-id with the device they name.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "serialPorts_posix.h"
#include "serial_posix.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> shown(const std::vector<SerialPortEntry>& ports) {
    std::vector<std::string> out;
    for (const SerialPortEntry& p : ports) out.push_back(p.name + " " + p.device);
    return out;
}

// Each test gets its own directory as the root, so the machine's real devices do not show up in
// the list.
class SerialPorts : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/serialports-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        fs::create_directories(root_ + "/dev/serial/by-id");
    }
    void TearDown() override {
        // The port mapping outlives the fixture, so COM5 is put back to its default device here.
        serialMapPort(5, nullptr);
        fs::remove_all(root_);
    }
    void device(const std::string& path) { std::ofstream(root_ + path).put('\n'); }

    std::string root_;
};

}  // namespace

TEST_F(SerialPorts, ComNamesByNumberThenStableNames) {
    EXPECT_TRUE(serialListPortsUnder(root_).empty());

    device("/dev/ttyS0");
    device("/dev/ttyUSB1");
    device("/dev/ttyACM0");
    device("/dev/ttyXR0");
    fs::create_directory(root_ + "/dev/ttyS3");  // a folder is no device
    // The target is relative to by-id, so ../../ leads to the dev folder inside the fake root.
    fs::create_symlink("../../ttyUSB1", root_ + "/dev/serial/by-id/usb-FTDI_FT232R_A1-if00-port0");
    fs::create_symlink("../../ttyACM0", root_ + "/dev/serial/by-id/usb-Arduino_0042-if00");
    // No default COM name covers ttyXR0, so it is listed only through this mapping.
    serialMapPort(5, "/dev/ttyXR0");

    // The defaults count ttyS from COM1, ttyUSB from COM17 and ttyACM from COM25, so ttyUSB1 is
    // COM18. Devices are shown without the fake root, and the stable names come sorted, not in the
    // order they were created.
    EXPECT_EQ(shown(serialListPortsUnder(root_)),
              (std::vector<std::string>{
                  "COM1 /dev/ttyS0",
                  "COM5 /dev/ttyXR0",
                  "COM18 /dev/ttyUSB1",
                  "COM25 /dev/ttyACM0",
                  "/dev/serial/by-id/usb-Arduino_0042-if00 /dev/ttyACM0",
                  "/dev/serial/by-id/usb-FTDI_FT232R_A1-if00-port0 /dev/ttyUSB1",
              }));
}
