#pragma once
// A list of callbacks; subscribers keep the returned id to leave again. Safe to change while it fires.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

using SubscriptionId = std::uint64_t;

template <class... Args>
class Event {
public:
    using Callback = std::function<void(Args...)>;

    SubscriptionId Add(Callback callback) {
        auto id = ++lastId_;
        entries_.push_back(std::make_shared<Entry>(Entry{id, std::move(callback), true}));
        return id;
    }
    // Removing an id that is not subscribed does nothing.
    void Remove(SubscriptionId id) {
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if ((*it)->id == id) {
                (*it)->live = false;
                entries_.erase(it);
                return;
            }
    }
    void Clear() {
        for (auto& e : entries_) e->live = false;
        entries_.clear();
    }
    // Calls every subscriber in subscription order; one removed while it fires is not called.
    void Invoke(Args... args) const {
        auto snapshot = entries_;
        for (auto& e : snapshot)
            if (e->live) e->callback(args...);
    }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

private:
    struct Entry {
        SubscriptionId id;
        Callback callback;
        bool live;
    };
    std::vector<std::shared_ptr<Entry>> entries_;
    SubscriptionId lastId_ = 0;
};

}  // namespace engine
