#pragma once
// A set of scene components that keeps insertion order, backed by a vector. Members are weak handles, so a
// destroyed member is dropped instead of being handed out. Every change bumps `revision`, so that code walking
// a snapshot can tell that the set changed under it and stop.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/core/Object.h"

template <class T>
class OrderedRefSet {
public:
    // Appends `item` unless it is already a member; true when it was added.
    bool Add(T& item) {
        if (Contains(item)) return false;
        items_.emplace_back(&item);
        ++revision_;
        return true;
    }
    // True when `item` was a member.
    bool Remove(const T& item) {
        auto it = std::find_if(items_.begin(), items_.end(), [&](const engine::Ref<T>& r) { return r.get() == &item; });
        if (it == items_.end()) return false;
        items_.erase(it);
        ++revision_;
        return true;
    }
    bool Contains(const T& item) const {
        return std::any_of(items_.begin(), items_.end(), [&](const engine::Ref<T>& r) { return r.get() == &item; });
    }
    void Clear() {
        if (items_.empty()) return;
        items_.clear();
        ++revision_;
    }
    // Live members in insertion order; destroyed members are dropped from the set first.
    std::vector<engine::Ref<T>> Snapshot() {
        DropDead();
        return items_;
    }
    // Live members in insertion order, without a copy; valid until the set next changes.
    const std::vector<engine::Ref<T>>& Live() {
        DropDead();
        return items_;
    }
    void DropDead() {
        auto dead = std::remove_if(items_.begin(), items_.end(), [](const engine::Ref<T>& r) { return !r; });
        if (dead == items_.end()) return;
        items_.erase(dead, items_.end());
        ++revision_;
    }
    // Counts members, destroyed ones included until they are dropped.
    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    std::uint64_t revision() const { return revision_; }

private:
    std::vector<engine::Ref<T>> items_;
    std::uint64_t revision_ = 0;
};
