#pragma once
// Base of components of which a scene holds one, found by type on first request and cached until destroyed.

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <typeinfo>

#include "engine/core/Engine.h"
#include "engine/services/Log.h"

namespace OstrelPackages::Tech {

inline constexpr const char* kMoreThanOneManagerWarning = "There is more than one manager of this type in this scene : ";

// The unqualified name of a type, for messages.
std::string ShortTypeName(const std::type_info& type);

template <class T>
class SingletonMB : public engine::Component {
public:
    // The scene's object of type T, or empty when the loaded scenes hold none (or no engine runs).
    static engine::Ref<T> Instance() {
        std::lock_guard<std::mutex> guard(lock_);
        if (instance_) return instance_;
        engine::Engine* engine = engine::Engine::TryCurrent();
        if (!engine) return {};
        instance_ = engine::Ref<T>(engine->FindObjectOfType<T>());
        if (engine->FindObjectsOfType<T>().size() >= 2)
            engine::Log::Warning(std::string(kMoreThanOneManagerWarning) + ShortTypeName(typeid(T)));
        return instance_;
    }

    void OnApplicationQuit() override {}
    void OnDestroy() override { OnDestroySpecific(); }

protected:
    virtual void OnDestroySpecific() {}

private:
    static inline engine::Ref<T> instance_;
    static inline std::mutex lock_;
};

}  // namespace OstrelPackages::Tech
