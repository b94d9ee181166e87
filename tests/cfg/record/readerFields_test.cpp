// Looking a reader's fields up by name.
#include <gtest/gtest.h>

#include <vector>

#include "readerFields.h"

namespace {

// What a lookup gives stays valid and unchanged while others follow: a
// header-only kind first, then kinds with more fields, which would move a
// table rebuilt per lookup from under the earlier results.
TEST(ReaderFindField, EarlierResultsStayValidAcrossLookups) {
    struct Case {
        uint32_t kind;
        const char* name;
        FieldType type;
    };
    const Case cases[] = {
        {99, "version", FieldType::ReadOnly},
        {KIND_RS485, "rs485Baud", FieldType::Baud},
        {KIND_SINGLE_ANTENNA, "deviceId", FieldType::Number},
        {KIND_WIFI, "wifiPassword", FieldType::Secret},
        {KIND_WIFI, "dhcp", FieldType::Flag},
    };
    std::vector<const FieldDef*> found;
    for (const Case& c : cases) {
        found.push_back(readerFindField(c.kind, c.name));
        ASSERT_NE(found.back(), nullptr) << c.name;
    }
    EXPECT_EQ(readerFindField(KIND_RS485, "wifiName"), nullptr);
    EXPECT_EQ(readerFindField(KIND_SINGLE_ANTENNA, "antenna0Baud"), nullptr);
    EXPECT_EQ(readerFindField(KIND_WIFI, "rs485Baud"), nullptr);
    for (size_t i = 0; i < found.size(); ++i) {
        EXPECT_STREQ(found[i]->name, cases[i].name);
        EXPECT_EQ(found[i]->type, cases[i].type) << cases[i].name;
        EXPECT_EQ(readerFindField(cases[i].kind, cases[i].name), found[i]) << cases[i].name;
    }
}

}  // namespace
