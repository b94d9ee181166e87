// What the tests against a real broker share: Debian's mosquitto on a free
// loopback port with a configuration of the test's own, a libmosquitto
// subscriber, harlowen-cli with its lines to wait for.
#pragma once

#include <gtest/gtest.h>
#include <mosquitto.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "spawnedProgram_posix.h"

namespace mqtttest {

using namespace std::chrono_literals;
using nlohmann::json;
namespace fs = std::filesystem;

// A folder of the test's own, removed at the end.
struct ScratchDir {
    fs::path path;
    explicit ScratchDir(const std::string& name)
        : path(fs::temp_directory_path() / (name + "-" + std::to_string(getpid()))) {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~ScratchDir() { fs::remove_all(path); }
};

inline void writeFile(const fs::path& p, const std::string& text, fs::perms perms) {
    std::ofstream(p, std::ios::binary) << text;
    fs::permissions(p, perms);
}

// mosquitto with its own configuration (no system service); config holds
// the listeners.
class Broker {
  public:
    // persistent: it keeps its subscribers' sessions, and what they missed,
    // from one run to the next.
    Broker(const fs::path& dir, const std::string& listeners, bool persistent = false)
        : conf_(dir / "mosquitto.conf") {
        // Started as root it would become the mosquitto user, who may not
        // read the test's files.
        const passwd* me = getpwuid(getuid());
        const std::string persistence = persistent
                                            ? "persistence true\npersistence_location " +
                                                  dir.string() + "/\nqueue_qos0_messages true\n"
                                            : "persistence false\n";
        writeFile(conf_,
                  persistence + "log_dest none\nuser " + std::string(me ? me->pw_name : "root") +
                      "\n" + listeners,
                  fs::perms::owner_read | fs::perms::owner_write);
        start();
    }
    void start() {
        proc_ = std::make_unique<SpawnedProgram>(
            std::vector<std::string>{"mosquitto", "-c", conf_.string()});
    }
    void kill() { proc_->killNow(); }
    void stop() { proc_->stop(); }

  private:
    fs::path conf_;
    std::unique_ptr<SpawnedProgram> proc_;
};

inline std::string anonymousListener(int port) {
    return "listener " + std::to_string(port) + " 127.0.0.1\nallow_anonymous true\n";
}

struct Message {
    std::string topic, payload;
    bool retain;
};

// Subscribed to harlowen/# (or filter) at QoS 1 once constructed (the broker
// may still be starting: connecting is tried again within the bound).
class Subscriber {
  public:
    // A session of that id outlives the connection (and a persistent
    // broker's restart); without one it ends with it.
    explicit Subscriber(int port, const char* sessionId = nullptr,
                        const char* filter = "harlowen/#")
        : filter_(filter) {
        mosquitto_lib_init();
        m_ = mosquitto_new(sessionId, sessionId == nullptr, this);
        mosquitto_subscribe_callback_set(m_, [](mosquitto*, void* self, int, int, const int*) {
            auto* s = static_cast<Subscriber*>(self);
            std::lock_guard<std::mutex> g(s->lock_);
            s->subscribed_ = true;
            s->changed_.notify_all();
        });
        mosquitto_connect_callback_set(m_, [](mosquitto* m, void* self, int rc) {
            if (rc == 0)
                mosquitto_subscribe(m, nullptr, static_cast<Subscriber*>(self)->filter_.c_str(), 1);
        });
        mosquitto_message_callback_set(
            m_, [](mosquitto*, void* self, const mosquitto_message* msg) {
                auto* s = static_cast<Subscriber*>(self);
                std::lock_guard<std::mutex> g(s->lock_);
                s->messages_.push_back(
                    {msg->topic,
                     std::string(static_cast<const char*>(msg->payload), size_t(msg->payloadlen)),
                     msg->retain});
                s->changed_.notify_all();
            });
        const auto until = std::chrono::steady_clock::now() + 10s;
        while (mosquitto_connect(m_, "127.0.0.1", port, 30) != MOSQ_ERR_SUCCESS &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(50ms);
        mosquitto_loop_start(m_);
        std::unique_lock<std::mutex> g(lock_);
        changed_.wait_for(g, 10s, [this] { return subscribed_; });
    }
    ~Subscriber() {
        mosquitto_disconnect(m_);
        mosquitto_loop_stop(m_, true);
        mosquitto_destroy(m_);
    }
    bool ready() {
        std::lock_guard<std::mutex> g(lock_);
        return subscribed_;
    }
    // The first message (from the start) that meets want, waiting at most bound.
    bool waitFor(const std::function<bool(const Message&)>& want, std::chrono::milliseconds bound,
                 Message* found = nullptr) {
        std::unique_lock<std::mutex> g(lock_);
        return changed_.wait_for(g, bound, [&] {
            for (const Message& m : messages_)
                if (want(m)) {
                    if (found) *found = m;
                    return true;
                }
            return false;
        });
    }
    bool waitFor(const std::string& topic, const std::function<bool(const Message&)>& want,
                 std::chrono::milliseconds bound, Message* found = nullptr) {
        return waitFor([&](const Message& m) { return m.topic == topic && want(m); }, bound, found);
    }
    // At least n messages on topic, waiting at most bound.
    bool waitCount(const std::string& topic, size_t n, std::chrono::milliseconds bound) {
        std::unique_lock<std::mutex> g(lock_);
        return changed_.wait_for(g, bound, [&] {
            size_t have = 0;
            for (const Message& m : messages_) have += m.topic == topic;
            return have >= n;
        });
    }
    std::vector<Message> messages() {
        std::lock_guard<std::mutex> g(lock_);
        return messages_;
    }
    // At QoS 1, as a site's platform would send a command.
    bool publish(const std::string& topic, const std::string& payload, bool retain = false) {
        return mosquitto_publish(m_, nullptr, topic.c_str(), int(payload.size()), payload.data(), 1,
                                 retain) == MOSQ_ERR_SUCCESS;
    }

  private:
    const std::string filter_;
    mosquitto* m_;
    std::mutex lock_;
    std::condition_variable changed_;
    bool subscribed_ = false;
    std::vector<Message> messages_;
};

inline bool payloadIs(const Message& m, const char* text) { return m.payload == text; }

inline json payloadJson(const Message& m) { return json::parse(m.payload, nullptr, false); }

// The next JSON line of the tool with the given event.
inline json nextEvent(SpawnedProgram& p, const std::string& event,
                      std::chrono::milliseconds within) {
    const auto until = std::chrono::steady_clock::now() + within;
    std::string line;
    while (std::chrono::steady_clock::now() < until) {
        if (!p.nextLine(&line, 500ms)) continue;
        json j = json::parse(line, nullptr, false);
        if (!j.is_discarded() && j.value("event", "") == event) return j;
    }
    return json();
}

// harlowen-cli with stderr on its stdout, so its notices are lines to wait for.
inline std::unique_ptr<SpawnedProgram> cli(const std::vector<std::string>& args,
                                           const std::vector<std::string>& env = {}) {
    std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1", HARLOWEN_CLI};
    argv.insert(argv.end(), args.begin(), args.end());
    return std::make_unique<SpawnedProgram>(argv, env, true);
}

inline std::string mqttUrl(int port) { return "mqtt://127.0.0.1:" + std::to_string(port); }

// The result that echoes id, waiting at most bound.
inline json resultFor(Subscriber& sub, const std::string& topic, const json& id,
                      std::chrono::milliseconds bound) {
    Message m;
    if (!sub.waitFor(
            topic, [&](const Message& msg) { return payloadJson(msg).value("id", json()) == id; },
            bound, &m))
        return json();
    return payloadJson(m);
}

inline bool anyLineHas(const SpawnedProgram& p, const std::string& part) {
    for (const std::string& line : p.lines())
        if (line.find(part) != std::string::npos) return true;
    return false;
}

}  // namespace mqtttest
