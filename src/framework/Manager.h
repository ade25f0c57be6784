#pragma once
// Base of the game's managers: set up once with the game manager (global) or after every scene load (local).

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/scene/Binding.h"

class Manager : public engine::Component {
public:
    enum class ManagerType : std::int32_t { Local = 0, Global = 1 };
    friend ENGINE_ENUM_NAMES(ManagerType, Local, Global)

    ManagerType managerType = ManagerType::Local;

    static void DescribeFields(engine::FieldBinder<Manager>& b) { b("managerType", &Manager::managerType); }

    // Default: ConnectManager, then SubscribeToEvents.
    virtual void Setup();
    virtual void OnSceneChangeTransitionInFinished() {}

    void OnDestroy() override { UnsubscribeFromEvents(); }

protected:
    virtual void ConnectManager() {}
    virtual void SubscribeToEvents() {}
    virtual void UnsubscribeFromEvents() {}

    // Writes this manager into a registration field that is empty or holds a destroyed manager.
    template <class T>
    void RegisterIn(engine::Ref<T>& field) {
        if (!field) field = engine::Ref<T>(static_cast<T*>(this));
    }
};
