// The broker client: a thread of its own that connects with libmosquitto,
// takes the publisher's messages while the broker is there, and reconnects
// with back-off (1 s doubling to 30 s) when it is not. The tool's last will is
// its state "offline", retained. With a command filter it subscribes to it on
// every connection, before it publishes anything.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "feedPublisher.h"
#include "feedUrl.h"

struct FeedMqttOptions {
    FeedBrokerUrl url;
    std::string cafile;  // mqtts: the CA to check the broker with; empty: the system's
    std::string user;    // empty: no login
    std::string password;
    // A topic or a filter with wildcards (a site's harlowen/SITE/+/cmd),
    // subscribed at QoS 1; empty: nothing is subscribed.
    std::string commandTopic;
    // Each message that matches it, on the client's thread: must not wait on anything.
    std::function<void(const std::string& topic, const void* payload, size_t size, bool retained)>
        onCommand;
    // The broker's answer to the subscription: false when it refused it.
    std::function<void(bool granted)> onSubscribed;
};

class FeedMqttClient {
  public:
    FeedMqttClient(std::shared_ptr<FeedPublisher> publisher, FeedMqttOptions options);
    ~FeedMqttClient();
    FeedMqttClient(const FeedMqttClient&) = delete;
    FeedMqttClient& operator=(const FeedMqttClient&) = delete;

    void start();
    // Hands on what waits for at most drain (publish toolEnding first to say
    // offline), then disconnects. A thread still connecting when the bound
    // is over is left to the process's exit.
    void stop(std::chrono::milliseconds drain);

    struct Shared;

  private:
    std::shared_ptr<Shared> shared_;
};
