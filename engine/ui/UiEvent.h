#pragma once
// The listener list of a widget event (a button's click, a toggle's or slider's change).
//
//     button.onClick.AddListener([] { ... });

#include <functional>
#include <utility>

#include "engine/core/Event.h"

namespace engine {

template <class... Args>
class UiEvent : public Event<Args...> {
public:
    SubscriptionId AddListener(typename Event<Args...>::Callback callback) { return this->Add(std::move(callback)); }
    void RemoveListener(SubscriptionId id) { this->Remove(id); }
    void RemoveAllListeners() { this->Clear(); }
};

}  // namespace engine
