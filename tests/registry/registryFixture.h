// Common start for registry tests: registry initialised on this thread, view
// recorder empty; redraws are told the link is logged in (kLoggedIn).
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "tagRegistry.h"
#include "viewRecorder.h"

constexpr int kLoggedIn = 1;

class RegistryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        tagRegistryInit();
        viewRecorderStart();
    }

    static void report(uint32_t tagId, int32_t substation, int8_t rssi = -30, uint8_t state = 0,
                       std::initializer_list<uint8_t> extra = {}) {
        std::vector<uint8_t> bytes(extra);
        tagRegistryUpdate(tagId, substation, state, rssi, bytes.data(),
                          static_cast<int>(bytes.size()));
    }

    static TagRecord record(int index) {
        TagRecord r{};
        EXPECT_TRUE(tagRegistryRecord(index, &r)) << "no record " << index;
        return r;
    }

    static std::vector<TagRow> rows() {
        std::vector<TagRow> out;
        tagRegistrySnapshot(out);
        return out;
    }

    // Reset as Start does and drop its redraw.
    static void start() {
        tagRegistryReset();
        viewRecorderTake();
    }
};
