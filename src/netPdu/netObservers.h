// A list of observers of one link: any number, each added and removed on its
// own. A tell walks a snapshot, so an observer added or removed meanwhile
// never disturbs a tell under way; remove returns once no tell that may still
// reach the removed observer is under way, so it may go as soon as remove
// returns. With the list empty a tell costs one atomic load.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

template <typename T>
class NetObserverList {
  public:
    NetObserverList() : now_(std::make_shared<Snapshot>()) {}
    NetObserverList(const NetObserverList&) = delete;
    NetObserverList& operator=(const NetObserverList&) = delete;

    void add(T* o) {
        if (!o) return;
        std::lock_guard<std::mutex> g(lock_);
        auto next = std::make_shared<Snapshot>();
        next->list = now_->list;
        next->list.push_back(o);
        replace(std::move(next));
    }
    // Never from inside a tell of this list: it waits for the tells under way.
    void remove(T* o) {
        std::unique_lock<std::mutex> g(lock_);
        auto next = std::make_shared<Snapshot>();
        next->list = now_->list;
        auto at = std::find(next->list.begin(), next->list.end(), o);
        if (at == next->list.end()) return;
        next->list.erase(at);
        replace(std::move(next));
        idle_.wait(g, [&] {
            for (const auto& s : retired_)
                if (s->busy && std::find(s->list.begin(), s->list.end(), o) != s->list.end())
                    return false;
            return true;
        });
    }
    bool empty() const { return size_.load(std::memory_order_relaxed) == 0; }

    template <typename F>
    void tell(F&& f) {
        if (empty()) return;
        std::shared_ptr<Snapshot> s;
        {
            std::lock_guard<std::mutex> g(lock_);
            s = now_;
            ++s->busy;
        }
        for (T* o : s->list) f(*o);
        std::lock_guard<std::mutex> g(lock_);
        if (--s->busy == 0 && s != now_) idle_.notify_all();
    }

  private:
    struct Snapshot {
        std::vector<T*> list;
        int busy = 0;  // tells walking it; under lock_
    };
    // lock_ held.
    void replace(std::shared_ptr<Snapshot> next) {
        retired_.erase(std::remove_if(retired_.begin(), retired_.end(),
                                      [](const std::shared_ptr<Snapshot>& s) { return !s->busy; }),
                       retired_.end());
        if (now_->busy) retired_.push_back(now_);
        now_ = std::move(next);
        size_ = now_->list.size();
    }

    std::mutex lock_;  // innermost: nothing is called while it is held
    std::condition_variable idle_;
    std::shared_ptr<Snapshot> now_;
    std::vector<std::shared_ptr<Snapshot>> retired_;  // replaced while tells walked them
    std::atomic<size_t> size_{0};
};
