// sorvanta-cli against readersim serial, both as programs, on the two ends of
// a pty pair made by socat.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cfg/link/cfgTestFrames.h"
#include "spawnedProgram_posix.h"

namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

// The tool's texts are spelled out again here, so a change of wording in the tool fails these
// tests. They carry no line end: a comparison with a whole stderr adds "\n", and OPEN_FAILED is
// followed by a full-width colon, the port and the reason.
const char* const NO_ANSWER = "不能和设备正常通信，请检查设备是否上电";
const char* const OLD_READER = "网络读卡器版本低，请用旧版本的配置工具";
const char* const OPEN_FAILED = "打开串口失败";

// One finished run of the tool: its exit code and everything it wrote to stdout and stderr, kept
// apart because the tests pin results on the one and refusals on the other.
struct CliRun {
    int code;
    std::string out, err;
};

// Each test gets its own temporary directory holding the two links of a pty pair. The reader, or
// the test itself as LineEnd, uses readerEnd_ while runs of the tool open toolEnd_. The socat
// process is the cable, so it has to run as long as either side talks.
class SorvantaCli : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to
        // a literal.
        char dir[] = "/tmp/sorvanta-cli-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
        readerEnd_ = dir_ + "/reader";
        toolEnd_ = dir_ + "/port";
        plugLine();
    }
    // A pty pair between readerEnd_ and toolEnd_ (again: as a replugged adapter).
    void plugLine() {
        // Old links go before socat starts. Otherwise the wait below could be satisfied by a
        // leftover, or the unlink could hit the links just made.
        unlink(readerEnd_.c_str());
        unlink(toolEnd_.c_str());
        // The new process is started before reset destroys the one held, so a test that replugs
        // the line drops the old socat first and calls this with socat_ empty.
        socat_.reset(new SpawnedProgram(
            {"socat", "pty,raw,echo=0,link=" + readerEnd_, "pty,raw,echo=0,link=" + toolEnd_}));
        ASSERT_TRUE(socat_->started());
        const auto end = std::chrono::steady_clock::now() + 5s;
        struct stat st;
        // stat follows the links, so the loop ends when both names exist and lead to a device. The
        // poll without descriptors is just a 10 ms sleep between tries.
        while (stat(readerEnd_.c_str(), &st) != 0 || stat(toolEnd_.c_str(), &st) != 0) {
            ASSERT_LT(std::chrono::steady_clock::now(), end) << "socat made no pty pair";
            poll(nullptr, 0, 10);
        }
    }
    void TearDown() override {
        // The reader is stopped before its line is taken away.
        reader_.reset();
        socat_.reset();
        unlink(readerEnd_.c_str());
        unlink(toolEnd_.c_str());
        unlink(profile().c_str());
        // rmdir removes only an empty directory. A test that creates files here besides the
        // profile has to unlink them itself, or the directory stays behind.
        rmdir(dir_.c_str());
    }

    void startReader(std::vector<std::string> args) {
        args.insert(args.begin(), {READERSIM_EXE, "serial", "--device", readerEnd_});
        // The former reader must be gone before the new one starts, since both would open the same
        // end of the line. A plain reset(new ...) would overlap them.
        reader_.reset();
        reader_.reset(new SpawnedProgram(args));
        ASSERT_TRUE(reader_->started());
        // Waiting for "ready" keeps a test from sending a request before the simulator listens.
        // The new process also has its own output, so lines() holds nothing of the former reader.
        ASSERT_TRUE(reader_->waitForLine("ready", 10s)) << "readersim did not get ready";
    }

    CliRun cli(std::vector<std::string> args, const std::vector<std::string>& env = {},
               const std::string& input = "") {
        // The port goes in front of the command, so args begins with the command or with another
        // global option such as --trace. Tests that need another port, or none, spawn the tool
        // directly.
        args.insert(args.begin(), {SORVANTA_CLI_EXE, "--port", toolEnd_});
        SpawnedProgram p(args, env, true);
        p.giveInput(input);
        CliRun r;
        // Blocks until the tool ends, for at most 20 s. A test that has to act while the tool runs
        // cannot use this helper and keeps its own SpawnedProgram.
        r.code = p.finish(20s, &r.out, &r.err);
        return r;
    }

    // The fields the reader decoded from the last record it took.
    std::string lastSet() {
        // The space after "set" matters: a reader started with --keep-settings prints "set, not
        // kept, ..." instead, which does not count here. When no line comes in time the result is
        // empty, and a search in it then fails the test.
        if (!reader_->waitForLine("set ", 5s)) return "";
        std::string last;
        // Goes through all lines and keeps the last match, because a reader may have taken several
        // records in one test. rfind with position 0 is a starts-with check.
        for (const auto& l : reader_->lines())
            if (l.rfind("set ", 0) == 0) last = l;
        return last;
    }

    std::string profile() const { return dir_ + "/profile.json"; }
    // apply of the written profile, with more options.
    CliRun applyProfile(const std::vector<std::string>& options) {
        std::vector<std::string> args = {"apply", "--profile", profile()};
        args.insert(args.end(), options.begin(), options.end());
        return cli(args);
    }
    // The temporary stream is closed at the end of the statement, so the text is in the file
    // before a following run of the tool reads it. An earlier profile is overwritten.
    void writeProfile(const std::string& text) { std::ofstream(profile()) << text; }
    // info --json of the reader with some fields changed.
    std::string editedInfo(const Json& changes) {
        // This is a real run of the tool, so a reader must be up, and the result starts from what
        // that reader holds now. Without --show-secrets the password comes back as the mask, not
        // as the text.
        CliRun info = cli({"info", "--json"});
        EXPECT_EQ(info.code, 0) << info.err;
        Json doc = Json::parse(info.out);
        // Both nullptr and {} arrive as a null Json, meaning no changes; update accepts only an
        // object and would throw on null. It replaces or adds top-level fields but cannot remove
        // one.
        if (!changes.is_null()) doc.update(changes);
        return doc.dump();
    }

    std::string dir_, readerEnd_, toolEnd_;
    std::unique_ptr<SpawnedProgram> socat_, reader_;
};

// For each kind: info before, a set, the record as the reader decoded it, then info again. Baud
// rates appear in the record as codes: asking 9600 gives 0, 19200 gives 1, the untouched 115200 is
// 4, and none is 255.
TEST_F(SorvantaCli, ReadsAndWritesEachKind) {
    struct Case {
        int kind;
        std::vector<std::string> set;
        std::string input;                // the prompt's answers, one a line
        std::vector<std::string> expect;  // in the reader's decoded record
        std::string shownAfter;           // a line info prints afterwards
        std::string note = "";            // before 配置成功
    } cases[] = {
        {1,
         {"deviceName=gate-1", "devicePassword", "platformPort=9000", "ipAddress=10.0.0.2",
          "rs485Baud=9600", "dualAntenna=1"},
         "",
         {"connectMode=1 deviceName=\"gate-1\" devicePassword=\"pw-env\" platformIp=192.168.1.100 "
          "platformPort=9000 ipAddress=10.0.0.2 ",
          // The reader's own ID goes back in mode 1 too.
          " rs485Baud=0 antenna0Baud=4 antenna1Baud=4 dualAntenna=1 deviceId=1001"},
         "devicePassword=pw-env"},
        {2,
         {"connectMode=0", "deviceId=-2", "antenna1Baud=19200", "gateway=10.1.0.9"},
         "",
         {"connectMode=0 deviceName=\"admin\" devicePassword=\"602417\" platformIp=0.0.0.0 "
          "platformPort=0 ",
          " gateway=10.1.0.9 antenna1Baud=1 deviceId=-2"},
         "deviceId=-2",
         "connectMode 0: the reader now waits for a platform that logs in as admin (the default "
         "password)\n"},
        {3,
         {"dhcp=1", "wifiName=plant-wifi", "wifiPassword", "antenna0Baud=none"},
         "from-stdin\n",
         {" dhcp=1 ipAddress=0.0.0.0 subnetMask=0.0.0.0 gateway=0.0.0.0 antenna0Baud=255 ",
          " deviceId=1001 wifiName=\"plant-wifi\" wifiPassword=\"from-stdin\""},
         "wifiName=plant-wifi"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind));
        // A fresh reader for each kind, so the starting values checked below, such as dev001 and
        // 8800, do not depend on the case before.
        startReader({"--kind", std::to_string(c.kind)});

        CliRun info = cli({"info", "--json"});
        ASSERT_EQ(info.code, 0) << info.err;
        const Json before = Json::parse(info.out);
        EXPECT_EQ(before["kind"], c.kind);
        EXPECT_EQ(before["version"], 2);
        EXPECT_EQ(before["deviceName"], "dev001");
        EXPECT_EQ(before["devicePassword"], "********");
        EXPECT_EQ(before["platformPort"], 8800);
        EXPECT_EQ(before["deviceId"], 1001);
        // contains is used for fields that may be absent, since operator[] on a const Json must
        // not be given a missing key. The Wi-Fi name belongs to kind 3 and the RS485 rate to kind
        // 1.
        EXPECT_EQ(before.contains("wifiName"), c.kind == 3);
        EXPECT_EQ(before.contains("rs485Baud"), c.kind == 1);

        std::vector<std::string> args = c.set;
        args.insert(args.begin(), "set");
        // A password is named without a value and its text comes from elsewhere: the environment
        // for devicePassword in kind 1, a line of stdin for wifiPassword in kind 3. The variable
        // is set for kind 2 as well, but that case does not name the field, so the default login
        // is expected there.
        CliRun set = cli(args, {"SORVANTA_DEVICE_PASSWORD=pw-env"}, c.input);
        ASSERT_EQ(set.code, 0) << set.err;
        EXPECT_EQ(set.out, c.note + "配置成功\n");
        const std::string decoded = lastSet();
        for (const auto& part : c.expect)
            EXPECT_NE(decoded.find(part), std::string::npos) << decoded;

        // The reader now reports what was written.
        CliRun after = cli({"info", "--show-secrets"});
        ASSERT_EQ(after.code, 0) << after.err;
        // The line end on both sides pins a whole line, so deviceId=-2 would not be satisfied by
        // deviceId=-20.
        EXPECT_NE(after.out.find("\n" + c.shownAfter + "\n"), std::string::npos) << after.out;
    }
}

// getline drops the line ends and gives no extra empty entry after a final one, and empty text
// gives no lines. The number of entries can therefore be compared with the number of events
// expected.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

TEST_F(SorvantaCli, TraceTellsEachFrameAndPortOnStderrWithoutThePasswords) {
    startReader({"--kind", "3"});
    const CliRun info = cli({"--trace", "info"});
    ASSERT_EQ(info.code, 0) << info.err;
    const std::string time = R"(\d\d:\d\d:\d\d\.\d{3} )";
    const std::string port = toolEnd_;
    // Each pattern has to match a whole line. The path goes in as it is, which works because it
    // holds no character special to a regex. The reply's 184 bytes are the 6 pinned ones plus 178
    // of any value.
    const std::vector<std::string> patterns = {
        time + "port " + port + " opened",
        time + "out " + port + R"( CFG_GET_INFO\(0x01\) 10 sent  51 4B 4E 52 00 01 B0 01 00 00)",
        time + "in " + port +
            R"( CFG_INFO\(0x02\) 184 received  51 4B 4E 52 02 02( [0-9A-F]{2}){178})",
        time + "port " + port + " closed",
    };
    const std::vector<std::string> text = linesOf(info.err);
    // Fatal on purpose: the loop below indexes patterns by the line number, so the sizes must
    // agree first.
    ASSERT_EQ(text.size(), patterns.size()) << info.err;
    for (size_t i = 0; i < text.size(); ++i)
        EXPECT_TRUE(std::regex_match(text[i], std::regex(patterns[i]))) << text[i];

    // With --json the lines are JSON; the password written stays out of them.
    writeProfile(editedInfo(nullptr));
    // The profile written above carries the masked password. The devicePassword argument after it
    // asks for a new one, and the check on lastSet shows that the environment's text reached the
    // reader, not the mask.
    const CliRun set = cli({"--trace", "set", "--json", profile(), "devicePassword"},
                           {"SORVANTA_DEVICE_PASSWORD=pw-env"});
    ASSERT_EQ(set.code, 0) << set.err;
    EXPECT_NE(lastSet().find("devicePassword=\"pw-env\""), std::string::npos);
    // Each JSON line is cut down to the parts that are the same on every run, so the whole
    // exchange can be compared as one list. The time and the bytes vary and are checked inside the
    // loop.
    std::vector<std::string> seen;
    for (const std::string& line : linesOf(set.err)) {
        const Json j = Json::parse(line);
        EXPECT_TRUE(
            std::regex_match(j["time"].get<std::string>(),
                             std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d)")))
            << line;
        EXPECT_EQ(j["port"], port);
        // A port event has no dir, type or bytes, so it must be dealt with before those are read.
        if (j["event"] == "port") {
            seen.push_back("port " + j["result"].get<std::string>());
            continue;
        }
        seen.push_back(j["dir"].get<std::string>() + " " + j["type"].get<std::string>() + " " +
                       std::to_string(j["code"].get<int>()) + " " +
                       std::to_string(j["length"].get<int>()) + " " +
                       j["result"].get<std::string>());
        // The bytes are two hex digits each with one space between them, so n bytes take 3n - 1
        // characters: a 10-byte frame gives 29.
        EXPECT_EQ(j["bytes"].get<std::string>().size(), j["length"].get<size_t>() * 3 - 1);
        EXPECT_EQ(j["bytes"].get<std::string>().find("70 77 2d 65 6e 76"), std::string::npos)
            << "the password's bytes: " << line;
    }
    // The lengths fit together: a header of 10 bytes and a kind 3 record of 157 make the 167 sent,
    // and the info reply adds 17 bytes before the same record, giving 184. The port is closed
    // after the write and opened again for the read-back.
    EXPECT_EQ(seen, (std::vector<std::string>{"port opened", "out CFG_GET_INFO 1 10 sent",
                                              "in CFG_INFO 2 184 received", "port closed",
                                              "port opened", "out CFG_SET 3 167 sent",
                                              "in CFG_SET_ACK 4 10 received", "port closed",
                                              // read back
                                              "port opened", "out CFG_GET_INFO 1 10 sent",
                                              "in CFG_INFO 2 184 received", "port closed"}))
        << set.err;
}

TEST_F(SorvantaCli, InfoJsonEditedAndFedBack) {
    startReader({"--kind", "1"});
    CliRun info = cli({"info", "--json"});
    ASSERT_EQ(info.code, 0) << info.err;
    Json doc = Json::parse(info.out);
    doc["connectMode"] = 0;
    doc["deviceId"] = 77;
    // null in the JSON is what none is on the command line: no rate, which the record holds as
    // 255.
    doc["antenna1Baud"] = nullptr;
    // A profile named "-" is read from stdin.
    CliRun set = cli({"set", "--json", "-"}, {}, doc.dump());
    ASSERT_EQ(set.code, 0) << set.err;
    const std::string decoded = lastSet();
    // The masked password went back as the mask and left nothing to write in mode 0 anyway.
    EXPECT_NE(decoded.find("connectMode=0 deviceName=\"admin\" devicePassword=\"602417\""),
              std::string::npos)
        << decoded;
    EXPECT_NE(decoded.find("antenna1Baud=255 dualAntenna=0 deviceId=77"), std::string::npos)
        << decoded;
}

TEST_F(SorvantaCli, RefusalsSendNothing) {
    startReader({"--kind", "1"});
    // Exit 1 is a value refused with the page's own text, and exit 2 is a command line that cannot
    // be used: no field at all, a password given in the open, a field this kind lacks, or a name
    // without its value.
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string err;
    } cases[] = {
        {{"set", "platformIp="}, 1, "平台IP格式不对\n"},
        {{"set", "connectMode=0", "deviceId="}, 1, "设备ID不能为空\n"},
        // Values the reader would hold otherwise than asked: nothing written.
        {{"set", "platformPort=70000"}, 1, "平台端口应为1到65535之间的数字\n"},
        {{"set", "platformPort=8800x"}, 1, "平台端口应为1到65535之间的数字\n"},
        {{"set", "platformIp=1.2.3"}, 1, "平台IP格式不对\n"},
        {{"set", "connectMode=0", "deviceId=99999999999"},
         1,
         "设备ID应为-2147483648到2147483647之间的整数\n"},
        {{"set", "deviceName=" + std::string(35, 'n')},
         1,
         "设备名称太长：最多29个字节，一个汉字占2个\n"},
        {{"set", "deviceName=门禁\xF0\xA0\x80\x80号"},
         1,
         "设备名称含有读卡器不能保存的字符 U+20000\n"},
        {{"set", "--json", "-"}, 1, "平台端口应为1到65535之间的数字\n"},
        {{"set"}, 2, ""},
        {{"set", "devicePassword=secret"}, 2, ""},
        {{"set", "wifiName=x"}, 2, ""},
        {{"set", "deviceName"}, 2, ""},
    };
    // Made before the loop, while the reader answers. It is passed as stdin to each case but is
    // meant for the one with --json -, where the port 70000 has to be refused as it is on the
    // command line.
    const std::string portTooBig = editedInfo({{"platformPort", 70000}});
    for (const Case& c : cases) {
        CliRun r = cli(c.args, {}, portTooBig);
        EXPECT_EQ(r.code, c.code) << c.args.back() << ": " << r.err;
        // The usage errors leave err empty in the table, so only their exit code is pinned, not
        // their wording.
        if (!c.err.empty()) {
            EXPECT_EQ(r.err, c.err);
        }
    }
    // Gives a late line from the reader time to arrive before the check that no case led to a
    // write. One look at the end covers the whole loop, as the same reader served all cases.
    reader_->drain(200ms);
    for (const auto& l : reader_->lines()) EXPECT_NE(l.rfind("set ", 0), 0u) << l;
}

TEST_F(SorvantaCli, TheTextsOfThePages) {
    // Version 0 stands for a reader too old for this tool: it does answer, and the tool ends with
    // exit 4 and not with the 5 of a reader that stays silent.
    startReader({"--kind", "2", "--version", "0"});
    CliRun old = cli({"info"});
    EXPECT_EQ(old.code, 4);
    EXPECT_EQ(old.err, std::string(OLD_READER) + "\n");

    startReader({"--kind", "2", "--silent"});
    CliRun silent = cli({"set", "deviceName=x"});
    EXPECT_EQ(silent.code, 5);
    EXPECT_EQ(silent.err, std::string(NO_ANSWER) + "\n");

    // A port that will not open: its name and why.
    SpawnedProgram p({SORVANTA_CLI_EXE, "--port", dir_ + "/none", "info"});
    std::string out, err;
    EXPECT_EQ(p.finish(20s, &out, &err), 3);
    EXPECT_EQ(err, std::string(OPEN_FAILED) + "：" + dir_ + "/none：没有这个串口\n");
    reader_.reset();
    // O_NOCTTY keeps the pty from becoming the test's controlling terminal, and O_NONBLOCK keeps
    // the open from waiting.
    const int held = open(toolEnd_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(held, 0);
    // An flock belongs to one open of the file, so the tool's own open of the same port meets a
    // lock held by another. It has to be held until the run has ended, hence the close after cli.
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    CliRun busy = cli({"info"});
    close(held);
    EXPECT_EQ(busy.code, 3);
    EXPECT_EQ(busy.err, std::string(OPEN_FAILED) + "：" + toolEnd_ + "：串口正被别的程序使用\n");
}

// A port path that names a file or a folder is refused at once, saying which.
TEST_F(SorvantaCli, APortThatIsNoDeviceIsRefusedAtOnce) {
    const std::string file = dir_ + "/record.json";
    { std::ofstream(file) << "{}"; }
    const std::pair<std::string, std::string> cases[] = {{file, "is a regular file"},
                                                         {dir_, "is a directory"}};
    for (const auto& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        // Spawned directly, since cli would put the fixture's port in front.
        SpawnedProgram p({SORVANTA_CLI_EXE, "--port", c.first, "info"});
        std::string out, err;
        EXPECT_EQ(p.finish(20s, &out, &err), 3);
        // The clock started before the program did, so the bound covers the whole run. It shows
        // that the tool did not wait for a reply or retry.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
        EXPECT_EQ(err, "sorvanta-cli: " + c.first + " " + c.second + ", not a serial port\n");
    }
    // Needed for the rmdir in TearDown to succeed.
    unlink(file.c_str());
}

// The reader's end of the line played by the test itself.
class LineEnd {
  public:
    // Opened non-blocking so that receive and send can keep to their own time bounds. A failed
    // open shows only through ok(), which is to be checked before the first use.
    explicit LineEnd(const std::string& path)
        : fd_(open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK)) {}
    ~LineEnd() {
        if (fd_ >= 0) close(fd_);
    }
    // The destructor closes the descriptor, so a copy would close it a second time.
    LineEnd(const LineEnd&) = delete;
    LineEnd& operator=(const LineEnd&) = delete;
    bool ok() const { return fd_ >= 0; }

    // Up to count bytes, waiting at most bound.
    std::vector<uint8_t> receive(size_t count, std::chrono::milliseconds bound) {
        std::vector<uint8_t> got;
        const auto end = std::chrono::steady_clock::now() + bound;
        // Returns early with what has come when the time is up, so callers compare the size with
        // what they asked for. The 20 ms poll limits how long a silent line can delay the look at
        // the clock.
        while (got.size() < count && std::chrono::steady_clock::now() < end) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            uint8_t buf[256];
            // Never reads past count: bytes of a following frame stay in the line for the next
            // receive.
            const ssize_t n = read(fd_, buf, std::min(sizeof buf, count - got.size()));
            if (n > 0) got.insert(got.end(), buf, buf + n);
        }
        return got;
    }
    // Writes everything within bound; then waits until the line has taken it.
    bool send(const std::vector<uint8_t>& bytes, std::chrono::milliseconds bound) {
        const auto end = std::chrono::steady_clock::now() + bound;
        size_t at = 0;
        // Two stages under one deadline: first write until all bytes are handed over, going on
        // from at after a partial write, then wait for the output queue to empty. False means the
        // time ran out in either stage.
        while (std::chrono::steady_clock::now() < end) {
            if (at < bytes.size()) {
                const ssize_t n = write(fd_, bytes.data() + at, bytes.size() - at);
                if (n > 0) at += size_t(n);
                pollfd p{fd_, POLLOUT, 0};
                if (n <= 0) poll(&p, 1, 20);
                continue;
            }
            int queued = 0;
            // TIOCOUTQ gives the bytes still queued. If the device cannot tell, the bytes already
            // written count as sent.
            if (ioctl(fd_, TIOCOUTQ, &queued) != 0 || queued == 0) return true;
            poll(nullptr, 0, 5);
        }
        return false;
    }

  private:
    int fd_;
};

// sorvanta-cli is one run per command: when the device vanishes in the middle
// of its reply, or floods it with garbage, that run ends with the page's
// no-answer message instead of hanging or crashing, and the next run against
// the device that is back works.
TEST_F(SorvantaCli, SurvivesAVanishingDeviceAndAGarbageFlood) {
    const std::vector<uint8_t> reply = readerFrame(2, CFG_INFO, infoPayload(1));
    {
        // The block closes this end before a simulator is started on the same line.
        LineEnd reader(readerEnd_);
        ASSERT_TRUE(reader.ok());
        SpawnedProgram p({SORVANTA_CLI_EXE, "--port", toolEnd_, "info"});
        // Receiving the 10-byte request proves that the tool has opened the port and is now
        // waiting for a reply, so what follows hits it in the middle of the exchange.
        ASSERT_EQ(reader.receive(10, 5s).size(), 10u) << "no request";
        // Only the first 60 bytes of the frame are sent: enough to begin a reply, not enough to
        // complete it.
        ASSERT_TRUE(reader.send({reply.begin(), reply.begin() + 60}, 5s));
        socat_.reset();  // the adapter is pulled: both ptys go away
        std::string out, err;
        EXPECT_EQ(p.finish(20s, &out, &err), 5);
        EXPECT_EQ(err, std::string(NO_ANSWER) + "\n");
    }

    plugLine();
    startReader({"--kind", "1"});
    CliRun back = cli({"info", "--json"});
    ASSERT_EQ(back.code, 0) << back.err;
    EXPECT_EQ(Json::parse(back.out)["kind"], 1);
    reader_.reset();

    {
        LineEnd reader(readerEnd_);
        ASSERT_TRUE(reader.ok());
        SpawnedProgram p({SORVANTA_CLI_EXE, "--port", toolEnd_, "info"});
        ASSERT_EQ(reader.receive(10, 5s).size(), 10u) << "no request";
        // A fixed seed, and mt19937's sequence is set by the C++ standard, so each run sends the
        // same garbage.
        std::mt19937 gen(11);
        std::vector<uint8_t> garbage(64 * 1024);
        for (uint8_t& b : garbage) b = uint8_t(gen());
        // A false start on the way: the magic and a length that never fits.
        const uint8_t falseStart[] = {0x51, 0x4B, 0x4E, 0x52, 0x02, 0x02, 0x00, 0x00, 0xFF, 0xF0};
        // Overwrites 10 bytes inside the 65536, leaving 35526 bytes of garbage after the false
        // header for the tool to get through.
        std::copy(std::begin(falseStart), std::end(falseStart), garbage.begin() + 30000);
        EXPECT_TRUE(reader.send(garbage, 10s));
        std::string out, err;
        EXPECT_EQ(p.finish(20s, &out, &err), 5);
        EXPECT_EQ(err, std::string(NO_ANSWER) + "\n");
    }
    // The line is not replugged here: the pty pair that carried the flood has to serve the next
    // run too.
    startReader({"--kind", "3"});
    CliRun after = cli({"info", "--json"});
    ASSERT_EQ(after.code, 0) << after.err;
    EXPECT_EQ(Json::parse(after.out)["kind"], 3);
}

}  // namespace

// A profile made by info --json, edited, written by apply: the shared fields
// arrive, the reader's own device ID and address come from the options, and
// the read-back confirms it.
TEST_F(SorvantaCli, ApplyWritesAProfileAndConfirmsIt) {
    struct Case {
        int kind;
        Json changes;
        std::vector<std::string> options;
        std::vector<std::string> expect;
        std::string note = "";
    } cases[] = {
        {1,
         {{"deviceName", "site-a"}, {"platformPort", 9900}, {"rs485Baud", 9600}, {"deviceId", 5}},
         {"--ip", "10.0.0.77"},
         {"connectMode=1 deviceName=\"site-a\" devicePassword=\"602417\" platformIp=192.168.1.100 "
          "platformPort=9900 ipAddress=10.0.0.77 ",
          " rs485Baud=0 "}},
        {2,
         {{"connectMode", 0}, {"gateway", "192.168.1.254"}, {"ipAddress", "10.9.9.9"}},
         {"--device-id", "300"},
         {"connectMode=0 deviceName=\"admin\" ",
          " ipAddress=192.168.1.195 subnetMask=255.255.255.0 gateway=192.168.1.254 ",
          " deviceId=300"},
         "connectMode 0: the reader now waits for a platform that logs in as admin (the default "
         "password)\n"},
        {3,
         {{"wifiName", "site-wifi"}, {"wifiPassword", "new-wifi"}, {"dhcp", 1}},
         {"--with-personal"},
         {" dhcp=1 ", " wifiName=\"site-wifi\" wifiPassword=\"new-wifi\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind));
        startReader({"--kind", std::to_string(c.kind)});
        writeProfile(editedInfo(c.changes));
        CliRun r = applyProfile(c.options);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, c.note + "配置成功\n");
        const std::string decoded = lastSet();
        for (const auto& part : c.expect)
            EXPECT_NE(decoded.find(part), std::string::npos) << part << " in " << decoded;
    }
}

// Every refusal comes before anything is written; each has its exit code.
TEST_F(SorvantaCli, ApplyRefusesWhatDoesNotFitAndWritesNothing) {
    startReader({"--kind", "1"});
    const std::string good = editedInfo({});
    // The number rules for --device-id need a profile in mode 0, because in mode 1 the option is
    // refused whatever its value, as the last case shows.
    const std::string waiting = editedInfo({{"connectMode", 0}});
    struct Case {
        const char* what;
        std::string profile;
        std::vector<std::string> options;
        int code;
        std::string errStart;
    } cases[] = {
        {"another kind",
         editedInfo({{"kind", 3}}),
         {},
         7,
         "sorvanta-cli: " + profile() +
             ": kind: the profile is for kind 3, the reader is of kind 1"},
        {"malformed", "{\"kind\": 1", {}, 7, "sorvanta-cli: " + profile() + ": not JSON"},
        {"value out of range",
         editedInfo({{"platformPort", 70000}}),
         {},
         7,
         "sorvanta-cli: " + profile() + ": platformPort: 平台端口应为1到65535之间的数字"},
        {"missing field",
         [&] {
             // The field is erased by hand because editedInfo can change or add fields but not
             // drop them.
             Json d = Json::parse(good);
             d.erase("gateway");
             return d.dump();
         }(),
         {},
         7,
         "sorvanta-cli: " + profile() + ": gateway: missing"},
        {"page refusal", editedInfo({{"platformIp", ""}}), {}, 1, "平台IP格式不对\n"},
        // The options follow the rules of the profile's own fields.
        {"bad --ip",
         good,
         {"--ip", "10.0.0.300"},
         7,
         "sorvanta-cli: --ip 10.0.0.300: ipAddress: IP格式不对"},
        {"--ip of three fields",
         good,
         {"--ip", "192.168.1"},
         7,
         "sorvanta-cli: --ip 192.168.1: ipAddress: IP格式不对"},
        {"--device-id with a letter",
         waiting,
         {"--device-id", "3O1"},
         7,
         "sorvanta-cli: --device-id 3O1: deviceId: 设备ID应为-2147483648到2147483647之间的整数\n"},
        {"--device-id too big",
         waiting,
         {"--device-id", "99999999999"},
         7,
         "sorvanta-cli: --device-id 99999999999: deviceId: "
         "设备ID应为-2147483648到2147483647之间的整数\n"},
        {"--device-id in mode 1",
         good,
         {"--device-id", "301"},
         7,
         "sorvanta-cli: --device-id 301: deviceId: connectMode 1 carries no device ID"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeProfile(c.profile);
        CliRun r = applyProfile(c.options);
        EXPECT_EQ(r.code, c.code) << r.err;
        // Checks just the start of the message, so text after the named field and reason is left
        // open.
        EXPECT_EQ(r.err.rfind(c.errStart, 0), 0u) << r.err;
    }
    // A profile that cannot be found is exit 2, as for a wrong command line; one that is found but
    // does not fit is exit 7.
    CliRun r = cli({"apply", "--profile", dir_ + "/absent.json"});
    EXPECT_EQ(r.code, 2) << r.err;
    reader_->drain(200ms);
    // "set" without a space here, so that a line for a record taken but not kept would fail the
    // test as well.
    for (const auto& l : reader_->lines()) EXPECT_NE(l.rfind("set", 0), 0u) << l;
}

// A reader that acknowledges the write but keeps its settings: the read-back
// shows it, with the fields that differ.
TEST_F(SorvantaCli, ApplyReportsAReaderThatKeptOtherValues) {
    startReader({"--kind", "2", "--keep-settings"});
    writeProfile(editedInfo({{"deviceName", "site-a"}, {"antenna1Baud", 9600}}));
    CliRun r = cli({"apply", "--profile", profile()});
    EXPECT_EQ(r.code, 8) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("  deviceName: asked site-a, holds dev001\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("  antenna1Baud: asked 9600, holds 115200\n"), std::string::npos) << r.err;
    // A field the reader holds as asked must not be listed, so the report names the differences
    // and not the whole record.
    EXPECT_EQ(r.err.find("platformPort"), std::string::npos) << r.err;
    // Shows that the write did reach the reader, so exit 8 comes from the read-back and not from a
    // record that was never sent.
    EXPECT_TRUE(reader_->waitForLine("set, not kept, ", 2s));
}

// set reads the reader back as apply does: a reader that acknowledges but
// keeps its settings is told, field by field, and no success is printed.
TEST_F(SorvantaCli, SetReadsBackAndTellsWhatTheReaderKept) {
    startReader({"--kind", "1", "--keep-settings"});
    CliRun r = cli({"set", "deviceName=site-a", "rs485Baud=9600"});
    EXPECT_EQ(r.code, 8) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("  deviceName: asked site-a, holds dev001\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("  rs485Baud: asked 9600, holds 115200\n"), std::string::npos) << r.err;
    // The reader dropped the first set, so this profile starts from its old values again and
    // platformPort is the one field changed: 9000 asked, 8800 held.
    writeProfile(editedInfo({{"platformPort", 9000}}));
    CliRun json = cli({"set", "--json", profile()});
    EXPECT_EQ(json.code, 8) << json.err;
    EXPECT_NE(json.err.find("  platformPort: asked 9000, holds 8800\n"), std::string::npos)
        << json.err;
}

// A reader of version 1 waiting in mode 0, whose page shows its ID as 0:
// set keeps the ID it holds.
TEST_F(SorvantaCli, SetKeepsTheIdOfAnOldWaitingReader) {
    for (const char* kind : {"1", "2"}) {
        SCOPED_TRACE(kind);
        startReader({"--kind", kind, "--version", "1"});
        // 1234 and not the simulator's starting ID of 1001, so a tool that fell back to the
        // default could not pass.
        CliRun wait = cli({"set", "connectMode=0", "deviceId=1234"});
        ASSERT_EQ(wait.code, 0) << wait.err;
        CliRun r = cli({"set", "antenna1Baud=9600"});
        ASSERT_EQ(r.code, 0) << r.err;
        const std::string decoded = lastSet();
        EXPECT_NE(decoded.find(" antenna1Baud=0 "), std::string::npos) << decoded;
        // deviceId is the last field of the line, so the text from the last space on is compared
        // whole. 12345 would fail here where a search would let it through.
        EXPECT_EQ(decoded.substr(decoded.rfind(' ')), " deviceId=1234") << decoded;
    }
}

// A reader waiting to be dialled keeps the login it reports unless the
// options give another; one that the profile moves into mode 0 gets the
// tool's login, and the output says so.
TEST_F(SorvantaCli, ApplyKeepsTheLoginOfAWaitingReader) {
    const std::string oldPassword = dir_ + "/old-password", newPassword = dir_ + "/new-password";
    // The files end with a line break but the records below hold pw-7 and pw-8 without it: the
    // tool takes the line, not its end.
    std::ofstream(oldPassword) << "pw-7\n";
    std::ofstream(newPassword) << "pw-8\n";
    struct Case {
        const char* what;
        bool waiting;  // the reader is in mode 0 with the login op-7 / pw-7
        std::vector<std::string> options;
        std::string login;  // in the record written
        std::string note;
    } cases[] = {
        {"kept", true, {}, "deviceName=\"op-7\" devicePassword=\"pw-7\"", ""},
        {"name given",
         true,
         {"--wait-login-name", "op-8"},
         "deviceName=\"op-8\" devicePassword=\"pw-7\"",
         ""},
        {"password given",
         true,
         {"--password-file", newPassword},
         "deviceName=\"op-7\" devicePassword=\"pw-8\"",
         ""},
        {"moved into mode 0",
         false,
         {"--wait-login-name", "op-8"},
         "deviceName=\"op-8\" devicePassword=\"602417\"",
         "connectMode 0: the reader now waits for a platform that logs in as op-8 (the default "
         "password)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startReader({"--kind", "2"});
        if (c.waiting) {
            CliRun set = cli({"set", "connectMode=0", "deviceId=300", "--wait-login-name", "op-7",
                              "--password-file", oldPassword});
            ASSERT_EQ(set.code, 0) << set.err;
            // Lets the line of this preparing set arrive before apply runs. lastSet further down
            // then picks the later one, written by apply.
            ASSERT_TRUE(reader_->waitForLine("set ", 5s));
        }
        // A platform port that mode 1 would take too: the login alone is at stake.
        writeProfile(
            editedInfo({{"connectMode", 0}, {"platformPort", 8800}, {"antenna1Baud", 9600}}));
        CliRun r = applyProfile(c.options);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, c.note + "配置成功\n");
        const std::string decoded = lastSet();
        EXPECT_NE(decoded.find("connectMode=0 " + c.login), std::string::npos) << decoded;
        const std::string id = c.waiting ? "300" : "1001";  // the reader's own
        EXPECT_NE(decoded.find("antenna1Baud=0 deviceId=" + id), std::string::npos) << decoded;
    }
    unlink(oldPassword.c_str());
    unlink(newPassword.c_str());
}

// The read-back compares the login too: a reader that answers with another
// login than was written is reported, whatever login the tool would write.
TEST_F(SorvantaCli, ApplyReadBackComparesTheLogin) {
    // A reader of kind 1 waiting in mode 0 with the given login, as it replies.
    const auto waiting = [](const std::string& name, const std::string& password) {
        std::vector<uint8_t> p = infoPayload(1);
        // The first 17 bytes of the payload stay as infoPayload made them; the record after them
        // is cleared. The zeros give mode 0, no platform, DHCP off, and the padding behind the
        // short login texts.
        std::fill(p.begin() + 17, p.end(), 0);
        uint8_t* rec = &p[17];
        std::copy(name.begin(), name.end(), rec + 1);
        std::copy(password.begin(), password.end(), rec + 33);
        const uint8_t addresses[] = {192, 168, 1, 195, 255, 255, 255, 0, 192, 168, 1, 1, 4, 4, 4};
        // The 15 bytes fill offsets 72 to 86: address, mask and gateway of four bytes each, then
        // the three baud codes, where 4 is 115200.
        std::copy(std::begin(addresses), std::end(addresses), rec + 72);
        // The ID takes offsets 89 to 92 with the high byte first, so a small number sits in the
        // last byte alone.
        rec[92] = 44;  // device ID 44
        return readerFrame(2, CFG_INFO, p);
    };
    // Written out by hand because no simulator is running that editedInfo could ask. The address,
    // the device ID and the password are left out, so for these the tool has only what the reader
    // reports.
    writeProfile(Json{
        {"kind", 1},
        {"connectMode", 0},
        {"deviceName", "admin"},
        {"platformIp", "0.0.0.0"},
        {"platformPort", 8800},
        {"subnetMask", "255.255.255.0"},
        {"gateway", "192.168.1.1"},
        {"rs485Baud", 115200},
        {"antenna0Baud", 115200},
        {"antenna1Baud", 115200},
        {"dualAntenna",
         0}}.dump());
    LineEnd reader(readerEnd_);
    ASSERT_TRUE(reader.ok());
    // Started without cli, which would block until the tool ends while the test still has to
    // answer it. The order below is the tool's: info request, reply, record, acknowledgement,
    // second info request, second reply.
    SpawnedProgram p({SORVANTA_CLI_EXE, "--port", toolEnd_, "apply", "--profile", profile()});
    ASSERT_EQ(reader.receive(CFG_HEADER_SIZE, 5s).size(), CFG_HEADER_SIZE) << "no request";
    ASSERT_TRUE(reader.send(waiting("admin", "602417"), 5s));
    // The kind 1 record is 93 bytes, ending with the device ID at 89 to 92.
    ASSERT_EQ(reader.receive(CFG_HEADER_SIZE + 93, 5s).size(), CFG_HEADER_SIZE + 93) << "no record";
    ASSERT_TRUE(reader.send(readerFrame(2, CFG_SET_ACK, {}), 5s));
    ASSERT_EQ(reader.receive(CFG_HEADER_SIZE, 5s).size(), CFG_HEADER_SIZE) << "no read-back";
    ASSERT_TRUE(reader.send(waiting("admin2", "602418"), 5s));
    std::string out, err;
    EXPECT_EQ(p.finish(20s, &out, &err), 8) << err;
    EXPECT_NE(err.find("  deviceName: asked admin, holds admin2\n"), std::string::npos) << err;
    // The password is reported as different without showing either text, while the name is shown
    // on both sides.
    EXPECT_NE(err.find("  devicePassword: asked ********, holds another\n"), std::string::npos)
        << err;
}

// info --json of a reader, applied to that reader: exit 0, and the reader
// holds what it held, in both modes of every kind.
TEST_F(SorvantaCli, ApplyOfItsOwnInfoChangesNothing) {
    // As readersim starts: mode 1 with the device ID 1001.
    for (int kind = 1; kind <= 3; ++kind) {
        SCOPED_TRACE("fresh kind " + std::to_string(kind));
        startReader({"--kind", std::to_string(kind)});
        writeProfile(editedInfo({}));
        CliRun r = cli({"apply", "--profile", profile()});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_NE(lastSet().find(" deviceId=1001"), std::string::npos) << lastSet();
        CliRun after = cli({"info", "--json"});
        EXPECT_EQ(Json::parse(after.out)["deviceId"], 1001) << after.out;
    }
    for (int kind = 1; kind <= 3; ++kind) {
        for (const char* mode : {"0", "1"}) {
            SCOPED_TRACE("kind " + std::to_string(kind) + " mode " + mode);
            startReader({"--kind", std::to_string(kind)});
            // As the tool leaves a reader: in mode 0 with its login and no
            // platform, in mode 1 with its device ID.
            CliRun set = cli({"set", std::string("connectMode=") + mode, "deviceId=300",
                              "--wait-login-name", "op-" + std::to_string(kind)});
            ASSERT_EQ(set.code, 0) << set.err;
            // Secrets are shown because the two outputs are compared as text: with the mask, a
            // changed password would look the same before and after.
            CliRun before = cli({"info", "--json", "--show-secrets"});
            ASSERT_EQ(before.code, 0) << before.err;
            writeProfile(editedInfo({}));
            CliRun r = cli({"apply", "--profile", profile()});
            EXPECT_EQ(r.code, 0) << r.err;
            // The output is the success line alone: a reader already in mode 0 keeps its own
            // login, so there is no note about a new one.
            EXPECT_EQ(r.out, "配置成功\n");
            CliRun after = cli({"info", "--json", "--show-secrets"});
            EXPECT_EQ(after.out, before.out);
        }
    }
}

// ports needs no --port; every line is a name the tool opens and its device.
TEST_F(SorvantaCli, PortsListsNamesAndTheirDevices) {
    // Run without cli, which would add the --port this command has to do without.
    SpawnedProgram p({SORVANTA_CLI_EXE, "ports"}, {}, true);
    CliRun r;
    r.code = p.finish(20s, &r.out, &r.err);
    EXPECT_EQ(r.code, 0) << r.err;
    std::istringstream lines(r.out);
    // A machine with no serial ports prints nothing, and the test then passes on the exit code
    // alone.
    for (std::string line; std::getline(lines, line);) {
        const size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        const std::string name = line.substr(0, tab);
        EXPECT_TRUE(name.rfind("COM", 0) == 0 || name.rfind("/dev/serial/by-id/", 0) == 0) << line;
        // rfind looks backwards from the place after the tab, and a name under /dev/serial/by-id/
        // has a "/dev/" of its own at 0. Comparing with tab + 1, and not just with npos, makes
        // sure that the device itself was found.
        EXPECT_EQ(line.rfind("/dev/", tab + 1), tab + 1) << line;
    }
}
