// A run killed at any moment leaves a record that opens and holds every
// second written before the kill.
#include <gtest/gtest.h>

#include <filesystem>

#include "siteRecord.h"
#include "spawnedProgram_posix.h"

namespace {

TEST(SiteRecordKill, ARecordKilledMidRunOpensWithEveryCommittedSecond) {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("siteRecordKill-" + std::to_string(::getpid()) + ".sqlite"))
                                 .string();
    for (int round = 0; round < 3; ++round) {
        for (const char* end : {"", "-wal", "-shm"}) std::filesystem::remove(path + end);
        SpawnedProgram peer({RECORD_KILL_PEER, path});
        ASSERT_TRUE(peer.started());
        // Killed after a different number of seconds each round.
        long committed = 0;
        std::string line;
        for (int seen = 0; seen < 5 + round * 7;) {
            ASSERT_TRUE(peer.nextLine(&line, std::chrono::seconds(20))) << "no progress";
            if (line.rfind("committed ", 0) == 0) {
                committed = std::stol(line.substr(10));
                ++seen;
            }
        }
        peer.killNow();

        std::vector<SiteTagMinute> rows;
        std::string error;
        ASSERT_TRUE(siteRecordTagMinutes(path, 1, &rows, &error)) << error;
        long held = 0;
        for (const SiteTagMinute& r : rows) held += long(r.reports);
        EXPECT_GE(held, committed) << "round " << round;
        // It opens to be written again: a second run appended.
        SiteRecord again;
        Site site;
        site.name = "kill";
        site.secretsFile = "s";
        site.readers = {{"dev001", "", {}, {}}};
        ASSERT_TRUE(again.open(path, site, 2, &error)) << error;
        EXPECT_EQ(again.run(), 2);
        again.close(3);
    }
    for (const char* end : {"", "-wal", "-shm"}) std::filesystem::remove(path + end);
}

}  // namespace
