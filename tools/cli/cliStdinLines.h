// Lines typed on standard input, handed from a reading thread to the tool's
// loop. Standard input may never end, so the reader is left to the process's
// exit; it shares the queue, which outlives the loop that took lines from it.
#pragma once

#include <deque>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class CliStdinLines {
  public:
    static std::shared_ptr<CliStdinLines> start() {
        auto q = std::make_shared<CliStdinLines>();
        std::thread([q] {
            std::string line;
            while (std::getline(std::cin, line)) {
                std::lock_guard<std::mutex> g(q->lock_);
                q->lines_.push_back(line);
            }
        }).detach();
        return q;
    }

    // The lines read since the last call, in order.
    std::deque<std::string> take() {
        std::deque<std::string> out;
        std::lock_guard<std::mutex> g(lock_);
        out.swap(lines_);
        return out;
    }

  private:
    std::mutex lock_;
    std::deque<std::string> lines_;
};
