#include <gtest/gtest.h>
#include <mosquitto.h>
#include <rapidcheck/gtest.h>

#include <string>

#include "feedTopic.h"

namespace {

// %XX back to the byte; everything else as it stands.
std::string unescaped(const std::string& level) {
    std::string out;
    for (size_t i = 0; i < level.size(); ++i) {
        if (level[i] == '%' && i + 2 < level.size()) {
            out += char(std::stoi(level.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += level[i];
        }
    }
    return out;
}

bool brokerTakes(const std::string& topic) {
    return mosquitto_validate_utf8(topic.c_str(), int(topic.size())) == MOSQ_ERR_SUCCESS &&
           mosquitto_pub_topic_check2(topic.c_str(), topic.size()) == MOSQ_ERR_SUCCESS;
}

TEST(FeedTopic, EscapesWhatABrokerRefusesOrReadsAsStructure) {
    struct {
        std::string name, level;
    } cases[] = {
        {"dev001", "dev001"},
        {"gate 1.east", "gate 1.east"},
        {"a+b#c/d", "a%2Bb%23c%2Fd"},
        {"100%", "100%25"},
        {"\xE9\x97\xA8\xE5\x8F\xA3", "\xE9\x97\xA8\xE5\x8F\xA3"},  // 门口 stays
        {"\xC4\xE3\xBA\xC3", "%C4%E3%BA%C3"},                      // 你好 in GBK
        {std::string("a\0b", 3), "a%00b"},
        {"tab\there\x7F", "tab%09here%7F"},
        {"\xC2\x85", "%C2%85"},         // U+0085, a C1 control
        {"\xEF\xBF\xBF", "%EF%BF%BF"},  // U+FFFF, a non-character
        {"\xEF\xB7\x90", "%EF%B7%90"},  // U+FDD0, a non-character
        {"\xED\xA0\x80", "%ED%A0%80"},  // a surrogate
        {"\xE4\xBD", "%E4%BD"},         // cut short
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(feedTopicLevel(c.name), c.level) << c.name;
        EXPECT_TRUE(brokerTakes(feedReaderTopic(c.name, c.name, "state"))) << c.name;
    }
}

TEST(FeedTopic, TreeOfASiteAndItsReaders) {
    EXPECT_EQ(feedReaderTopic("plant 2", "dev001", "tags"), "harlowen/plant 2/dev001/tags");
    EXPECT_EQ(feedReaderTopic("a/b", "127.0.0.1", "events"), "harlowen/a%2Fb/127.0.0.1/events");
    EXPECT_EQ(feedToolTopic("x#"), "harlowen/x%23/tool/state");
    // A reader named like the tool's own level never shares its topic.
    EXPECT_EQ(feedReaderTopic("s", "tool", "state"), "harlowen/s/%74ool/state");
    EXPECT_NE(feedReaderTopic("s", "tool", "state"), feedToolTopic("s"));
}

RC_GTEST_PROP(FeedTopic, AnyNameIsOneLevelTheBrokerTakesAndComesBackWhole, (std::string name)) {
    const std::string level = feedTopicLevel(name);
    RC_ASSERT(level.find_first_of("/+#") == std::string::npos);
    RC_ASSERT(brokerTakes("harlowen/" + level + "/state"));
    RC_ASSERT(unescaped(level) == name);
}

RC_GTEST_PROP(FeedTopic, TwoNamesNeverShareATopic, (std::string a, std::string b)) {
    RC_PRE(a != b);
    RC_ASSERT(feedReaderTopic("s", a, "state") != feedReaderTopic("s", b, "state"));
    RC_ASSERT(feedReaderTopic("s", a, "state") != feedToolTopic("s"));
}

}  // namespace
