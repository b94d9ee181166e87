/*
 * Runs one thread that makes a client, connects, publishes what the publisher hands over, and
 * starts again after a pause when the link fails. The library is driven by mosquitto_loop on that
 * same thread, so its callbacks and the publishing code share the session's data without a lock.
 * Only the request to stop crosses threads, through a mutex, a condition variable and an atomic
 * flag. Messages stay in a map until their delivery is told, and go back to the publisher when a
 * session ends.
 */
#include "feedMosquitto.h"

#include <mosquitto.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "feedThread.h"

namespace {

using namespace std::chrono_literals;

constexpr int KEEPALIVE_S = 20;
constexpr size_t IN_FLIGHT_MAX = 100;  // handed to the library, not yet delivered
constexpr auto CONNACK_WAIT = 10s;
constexpr auto BACKOFF_FIRST = 1s;
constexpr auto BACKOFF_MAX = 30s;

// errno must still be that of the failed call, so call this before anything that may change it.
std::string errorText(int rc) {
    if (rc == MOSQ_ERR_ERRNO) return std::strerror(errno);
    return mosquitto_strerror(rc);
}

}  // namespace

// Held by shared_ptr from both the client object and the running thread, so a detached thread
// still finds its state after the client is gone.
struct FeedMqttClient::Shared {
    std::shared_ptr<FeedPublisher> publisher;
    FeedMqttOptions options;
    std::thread thread;

    std::mutex lock;  // the three below
    std::condition_variable wake;
    bool stopping = false;
    // Set together with stopping and meaningful only once that is true.
    FeedClock::time_point drainUntil{};
    std::atomic<bool> finished{false};

    // The thread's own, told by the library's callbacks on this thread.
    int connack = -1;
    // Message ids reported by the publish callback; run takes them out of its map and clears the
    // set.
    std::set<int> delivered;

    bool stopRequested() {
        std::lock_guard<std::mutex> g(lock);
        return stopping;
    }
    // Waits d or until stopped; true when stopped.
    bool pause(std::chrono::milliseconds d) {
        std::unique_lock<std::mutex> g(lock);
        return wake.wait_for(g, d, [this] { return stopping; });
    }

    mosquitto* make(std::string* problem);
    bool connect(mosquitto* m, std::string* problem);
    // Publishes until the link is lost (false, problem set) or the stop's
    // drain is over (true).
    bool run(mosquitto* m, std::string* problem);
    void main();
};

// Everything here has to be set before connecting, since the login, the TLS settings and the will
// are used while the connection is made. On failure the half-made client is destroyed and null
// returned; otherwise the caller must destroy it.
mosquitto* FeedMqttClient::Shared::make(std::string* problem) {
    // A null client id is allowed only with a clean session, and the library then makes one up.
    mosquitto* m = mosquitto_new(nullptr, true, this);
    if (!m) {
        *problem = "out of memory";
        return nullptr;
    }
    mosquitto_connect_callback_set(
        m, [](mosquitto*, void* self, int rc) { static_cast<Shared*>(self)->connack = rc; });
    mosquitto_publish_callback_set(m, [](mosquitto*, void* self, int mid) {
        static_cast<Shared*>(self)->delivered.insert(mid);
    });
    if (!options.commandTopic.empty()) {
        mosquitto_message_callback_set(m, [](mosquitto*, void* self, const mosquitto_message* msg) {
            const FeedMqttOptions& o = static_cast<Shared*>(self)->options;
            bool match = false;
            if (!msg->topic || !o.onCommand ||
                mosquitto_topic_matches_sub(o.commandTopic.c_str(), msg->topic, &match) !=
                    MOSQ_ERR_SUCCESS ||
                !match)
                return;
            o.onCommand(msg->topic, msg->payload, size_t(msg->payloadlen), msg->retain);
        });
        mosquitto_subscribe_callback_set(
            m, [](mosquitto*, void* self, int, int count, const int* granted) {
                const FeedMqttOptions& o = static_cast<Shared*>(self)->options;
                // Granted values 0 to 2 are QoS levels; a refused subscription comes back as 128.
                if (o.onSubscribed) o.onSubscribed(count > 0 && granted[0] <= 2);
            });
    }
    int rc = MOSQ_ERR_SUCCESS;
    if (!options.user.empty())
        rc = mosquitto_username_pw_set(
            m, options.user.c_str(), options.password.empty() ? nullptr : options.password.c_str());
    if (rc == MOSQ_ERR_SUCCESS && options.url.tls) {
        if (options.cafile.empty())
            rc = mosquitto_int_option(m, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
        else
            rc = mosquitto_tls_set(m, options.cafile.c_str(), nullptr, nullptr, nullptr, nullptr);
    }
    const std::string will = "offline";
    if (rc == MOSQ_ERR_SUCCESS)
        rc = mosquitto_will_set(m, publisher->toolTopic().c_str(), int(will.size()), will.data(), 1,
                                true);
    if (rc != MOSQ_ERR_SUCCESS) {
        *problem = errorText(rc);
        mosquitto_destroy(m);
        return nullptr;
    }
    return m;
}

bool FeedMqttClient::Shared::connect(mosquitto* m, std::string* problem) {
    // Shared outlives each connection, so the last one's answer must be cleared or the wait below
    // would end at once.
    connack = -1;
    const int rc = mosquitto_connect(m, options.url.host.c_str(), options.url.port, KEEPALIVE_S);
    if (rc != MOSQ_ERR_SUCCESS) {
        *problem = errorText(rc);
        return false;
    }
    const auto until = FeedClock::now() + CONNACK_WAIT;
    while (connack < 0) {
        const int lrc = mosquitto_loop(m, 50, 1);
        // The loop can fail just after the callback has stored a refusal. With connack set, the
        // code goes on to report the broker's own reason instead of a general link error.
        if (lrc != MOSQ_ERR_SUCCESS && connack < 0) {
            *problem = errorText(lrc);
            return false;
        }
        if (FeedClock::now() > until) {
            *problem = "no answer to the login";
            return false;
        }
    }
    if (connack != 0) {
        *problem = mosquitto_connack_string(connack);
        return false;
    }
    // A clean session: the subscription is made again on every connection.
    if (!options.commandTopic.empty()) {
        const int src = mosquitto_subscribe(m, nullptr, options.commandTopic.c_str(), 1);
        if (src != MOSQ_ERR_SUCCESS) {
            *problem = errorText(src);
            return false;
        }
    }
    return true;
}

bool FeedMqttClient::Shared::run(mosquitto* m, std::string* problem) {
    // Copies of what the library holds, by message id, so that whatever is not delivered can be
    // published again on a later link.
    std::map<int, FeedMessage> inFlight;
    delivered.clear();
    for (;;) {
        for (int mid : delivered) inFlight.erase(mid);
        delivered.clear();
        FeedMessage msg;
        // The cap leaves further messages with the publisher: with 100 undelivered, nothing is
        // taken until a delivery is told.
        while (inFlight.size() < IN_FLIGHT_MAX && publisher->take(&msg, FeedClock::now())) {
            int mid = 0;
            const int rc = mosquitto_publish(m, &mid, msg.topic.c_str(), int(msg.payload.size()),
                                             msg.payload.data(), msg.qos, msg.retain);
            if (rc == MOSQ_ERR_SUCCESS) {
                // A QoS 0 message may be written, and told, before this returns.
                if (delivered.erase(mid) == 0) inFlight.emplace(mid, std::move(msg));
            } else if (rc == MOSQ_ERR_NO_CONN || rc == MOSQ_ERR_CONN_LOST || rc == MOSQ_ERR_ERRNO ||
                       rc == MOSQ_ERR_NOMEM) {
                // Kept with the others so that it returns to the publisher when the session ends,
                // not lost after having been taken.
                inFlight.emplace(mid, std::move(msg));
                break;
            } else {
                publisher->refused(1);  // not a message any broker takes
            }
        }
        {
            std::lock_guard<std::mutex> g(lock);
            // A stop does not end the session at once: the loop goes on until everything is
            // delivered and the publisher is idle, or the drain time is over.
            if (stopping &&
                ((inFlight.empty() && publisher->idle()) || FeedClock::now() >= drainUntil)) {
                // After an orderly disconnect the broker drops the last will, so "offline" has to
                // be published as a normal message before this.
                mosquitto_disconnect(m);
                std::vector<FeedMessage> left;
                for (auto& e : inFlight) left.push_back(std::move(e.second));
                publisher->giveBack(std::move(left));
                return true;
            }
        }
        // Reads, writes and runs the callbacks, waiting up to 20 ms, which is also about how long
        // a new message or a stop may go unnoticed on a quiet link.
        const int rc = mosquitto_loop(m, 20, 1);
        if (rc != MOSQ_ERR_SUCCESS) {
            *problem = rc == MOSQ_ERR_CONN_LOST ? "connection lost" : errorText(rc);
            // Deliveries told during the failing call are taken out first, or those messages would
            // be sent a second time.
            for (int mid : delivered) inFlight.erase(mid);
            std::vector<FeedMessage> left;
            for (auto& e : inFlight) left.push_back(std::move(e.second));
            publisher->giveBack(std::move(left));
            return false;
        }
    }
}

void FeedMqttClient::Shared::main() {
    feedThreadKeepsPipeSignal();
    auto backoff = std::chrono::milliseconds(BACKOFF_FIRST);
    while (!stopRequested()) {
        std::string problem;
        mosquitto* m = make(&problem);
        bool done = false;
        if (m && connect(m, &problem)) {
            publisher->linkUp();
            // Any completed login resets the pause, so a later loss is retried after 1 s again.
            backoff = BACKOFF_FIRST;
            done = run(m, &problem);
        }
        if (m) mosquitto_destroy(m);
        // Only a finished drain returns true; a lost link goes on to the pause and another try.
        if (done) break;
        publisher->linkDown(problem);
        // A stop wakes this at once. With no link there is nothing to drain to, so the thread just
        // ends.
        if (pause(backoff)) break;
        // Failed tries wait 1, 2, 4, 8, 16 and then 30 s.
        backoff = std::min<std::chrono::milliseconds>(backoff * 2, BACKOFF_MAX);
    }
    // Set last, as stop takes it to mean that a join will return promptly.
    finished = true;
}

FeedMqttClient::FeedMqttClient(std::shared_ptr<FeedPublisher> publisher, FeedMqttOptions options)
    : shared_(std::make_shared<Shared>()) {
    shared_->publisher = std::move(publisher);
    shared_->options = std::move(options);
}

FeedMqttClient::~FeedMqttClient() { stop(std::chrono::milliseconds(0)); }

void FeedMqttClient::start() {
    static std::once_flag init;
    // The library's initialisation is global, so several clients in one process share a single
    // call.
    std::call_once(init, [] { mosquitto_lib_init(); });
    // The thread's own reference, not this, is captured, so the client object may be destroyed
    // first.
    std::shared_ptr<Shared> s = shared_;
    s->thread = std::thread([s] { s->main(); });
}

void FeedMqttClient::stop(std::chrono::milliseconds drain) {
    // True for a client never started and for a second stop, so the destructor may follow an
    // explicit stop.
    if (!shared_->thread.joinable()) return;
    {
        // Under the lock, so the flag cannot change between pause's check and its sleep, which
        // would lose the wake-up.
        std::lock_guard<std::mutex> g(shared_->lock);
        shared_->stopping = true;
        shared_->drainUntil = FeedClock::now() + drain;
    }
    shared_->wake.notify_all();
    // Connecting to a host that never answers may take the system's whole
    // time-out; the tool does not wait for that.
    const auto until = FeedClock::now() + drain + 3s;
    while (!shared_->finished && FeedClock::now() < until) std::this_thread::sleep_for(10ms);
    // The wait is the drain plus 3 s: for a drain of 2 s, at most about 5 s before the thread is
    // detached.
    if (shared_->finished)
        shared_->thread.join();
    else
        shared_->thread.detach();
}
