/*
 * Checks a site of several simulated readers by calling it directly, without a socket: onTick()
 * and onDatagram() get a reader's index and a time in milliseconds, and what the reader would send
 * comes back in a list. Readers are made by simSiteReaders(), changed by simSiteApply() from
 * option texts, and then handed to SimSite. answer() and digestOf() build the same challenge, so a
 * login answer can be compared with the digest a given password must yield.
 */
#include "simSite.h"

#include <gtest/gtest.h>

#include "netFrame.h"
#include "netMessages.h"

namespace {

const NetAddr kPlatform{0x7F000001, 8800};

std::vector<uint8_t> payloadOf(const SimOut& o) {
    const uint8_t* p = netFramePayload(o.frame.data());
    return std::vector<uint8_t>(p, p + netFramePayloadLen(o.frame.data()));
}

// Reader i's answer to a challenge, or empty when it sent none.
std::vector<uint8_t> answer(SimSite& site, size_t i, int64_t t) {
    std::vector<uint8_t> ack(NET_LOGIN_ACK_LEN);
    // Byte 0 stays 0 and does not go into the digest; digestOf() must fill the rest by the same
    // formula, or no digests would match.
    for (size_t k = 1; k < ack.size(); ++k) ack[k] = uint8_t(k * 7);
    std::vector<uint8_t> f(ack.size() + NET_HEADER_LEN);
    netFrameBuild(f.data(), 4, CP_LOGIN_ACK, ack.data(), ack.size());
    std::vector<SimOut> out;
    site.onDatagram(i, f.data(), f.size(), kPlatform, t, out);
    return out.size() == 1 ? payloadOf(out[0]) : std::vector<uint8_t>();
}

std::vector<uint8_t> digestOf(const char* password) {
    std::vector<uint8_t> ack(NET_LOGIN_ACK_LEN);
    for (size_t k = 1; k < ack.size(); ++k) ack[k] = uint8_t(k * 7);
    uint8_t field[32], digest[16];
    netCopyField(field, sizeof field, password);
    netAuthDigest(ack.data() + 1, field, digest);
    return std::vector<uint8_t>(digest, digest + 16);
}

TEST(SimSite, EachReaderLogsInWithItsOwnNameAndPassword) {
    // Names and passwords are given out in order until they run out: the third reader gets the
    // made-up name dev003, the second the common password.
    std::vector<SimSiteReader> readers = simSiteReaders(3, {"北门", "dev:2"}, {"pw1"}, "602417");
    ASSERT_EQ(readers.size(), 3u);
    EXPECT_EQ(readers[2].name, "dev003");
    EXPECT_EQ(readers[1].password, "602417");
    std::string error;
    // The name dev:2 holds a colon itself, so dev:2:5:10 comes out right only when the two numbers
    // are taken from the end.
    ASSERT_TRUE(simSiteApply(readers, {"dev003"}, {"dev:2:5:10"}, {"北门:30"}, &error)) << error;
    EXPECT_EQ(readers[1].silentAtS, 5);
    EXPECT_EQ(readers[1].silentForS, 10);
    EXPECT_EQ(readers[0].newPortAtS, 30);

    SimSite site(readers, SimConfig{}, kPlatform, nullptr);
    for (size_t i = 0; i < 3; ++i) {
        std::vector<SimOut> out;
        site.onTick(i, 0, out);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(netFrameType(out[0].frame.data()), CP_LOGIN_REQ);
        const std::vector<uint8_t> p = payloadOf(out[0]);
        EXPECT_EQ(std::string(p.begin(), p.end() - 1), readers[i].name);
    }
    EXPECT_EQ(answer(site, 0, 100), digestOf("pw1"));
    EXPECT_EQ(answer(site, 1, 100), digestOf("602417"));
    // The reader with the wrong password still answers; the size check below rules out that the
    // digests differ only because the answer was empty.
    EXPECT_NE(answer(site, 2, 100), digestOf("602417"));
    EXPECT_EQ(answer(site, 2, 100).size(), 16u);
}

TEST(SimSite, ASilentReaderSaysNothingAndANewPortIsAskedOnce) {
    std::vector<SimSiteReader> readers = simSiteReaders(1, {}, {}, "602417");
    std::string error;
    ASSERT_TRUE(simSiteApply(readers, {}, {"dev001:1:2"}, {"dev001:5"}, &error));
    SimSite site(readers, SimConfig{}, kPlatform, nullptr);
    std::vector<SimOut> out;
    EXPECT_FALSE(site.takeNewPort(0, 0));
    site.onTick(0, 0, out);
    EXPECT_EQ(out.size(), 1u);
    out.clear();
    // Silent from second 1 for 2 seconds: the ticks from 1000 to 2900 must yield nothing, and the
    // one at exactly 3000 sends the login again.
    for (int64_t t = 1000; t < 3000; t += 100) site.onTick(0, t, out);
    EXPECT_TRUE(answer(site, 0, 2000).empty());
    EXPECT_TRUE(out.empty());  // its login is due again, but it is silent
    site.onTick(0, 3000, out);
    EXPECT_EQ(out.size(), 1u);
    EXPECT_FALSE(site.takeNewPort(0, 4999));
    EXPECT_TRUE(site.takeNewPort(0, 5000));
    EXPECT_FALSE(site.takeNewPort(0, 6000));
}

TEST(SimSite, OptionsNamingNoReaderAreRefused) {
    const std::vector<std::string> none;
    struct Case {
        std::vector<std::string> wrong, silent, newPort;
        const char* error;
    } cases[] = {
        {{"dev009"}, none, none, "--wrong-password: dev009 is not one of the readers"},
        {none, {"dev001:5"}, none, "--silent: dev001:5 is not READER:AT:FOR of a reader"},
        {none, {"dev001:x:5"}, none, "--silent: dev001:x:5 is not"},
        {none, {"dev001:-1:5"}, none, "--silent: dev001:-1:5 is not"},
        {none, none, {"dev002:nan"}, "--new-port: dev002:nan is not READER:AT of a reader"},
        {none, none, {"dev009:3"}, "--new-port: dev009:3 is not"},
    };
    for (const Case& c : cases) {
        std::vector<SimSiteReader> readers = simSiteReaders(2, {}, {}, "p");
        std::string error;
        EXPECT_FALSE(simSiteApply(readers, c.wrong, c.silent, c.newPort, &error)) << c.error;
        // Only the start is compared, as some of the expected texts are cut short.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
}

}  // namespace
