// One conversation of sorvanta-cli with a reader over the configuration link:
// the link's read and frame threads run for the session's life, and the
// link's events go to a recorder the calls below wait on.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "deviceInfo.h"

enum class LinkResult {
    Ok,
    OpenFailed,  // "打开串口失败"
    OldReader,   // "网络读卡器版本低，请用旧版本的配置工具"
    NoAnswer,    // "不能和设备正常通信，请检查设备是否上电"
};

// The page's text for a result (nullptr for Ok).
const char* linkResultText(LinkResult r);

// How long the pages wait for an answer: the link's three ticks of their
// 1000 ms timer. A session ticks the link's reply wait as often, spread over
// the bound it is given.
constexpr std::chrono::milliseconds LINK_REPLY_BOUND{3000};

// The link code keeps process-wide state: one session at a time.
class LinkSession {
  public:
    LinkSession();
    ~LinkSession();
    LinkSession(const LinkSession&) = delete;
    LinkSession& operator=(const LinkSession&) = delete;

    // Opens the port, asks for the device information and waits for it.
    // The port is closed again in every case.
    LinkResult readInfo(const std::string& portPath, DeviceInfo* info,
                        std::chrono::milliseconds bound = LINK_REPLY_BOUND);

    // Opens the port, sends the record as CFG_SET and waits for CFG_SET_ACK.
    // The port is closed again in every case.
    LinkResult writeRecord(const std::string& portPath, const uint8_t* record, size_t size,
                           std::chrono::milliseconds bound = LINK_REPLY_BOUND);

  private:
    class Events;
    std::unique_ptr<Events> events_;
    std::atomic<bool> stop_{false};
    std::thread readThread_, frameThread_;
};
