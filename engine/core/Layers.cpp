#include "engine/core/Layers.h"

#include "engine/core/Engine.h"
#include "engine/core/Errors.h"

namespace engine {

LayerTable::LayerTable() {
    names_[0] = "Default";
    names_[1] = "TransparentFX";
    names_[2] = "Ignore Raycast";
    names_[5] = "UI";
}

void LayerTable::Define(int layer, std::string_view name) {
    if (layer < 0 || layer >= kCount || name.empty())
        throw FatalError("layer " + std::to_string(layer) + " \"" + std::string(name) + "\" cannot be named");
    auto& slot = names_[static_cast<std::size_t>(layer)];
    if (slot == name) return;
    if (!slot.empty())
        throw FatalError("layer " + std::to_string(layer) + " is already \"" + slot + "\", not \"" + std::string(name) +
                         "\"");
    if (auto other = Find(name))
        throw FatalError("layer name \"" + std::string(name) + "\" already names layer " + std::to_string(*other));
    slot = name;
}

std::optional<int> LayerTable::Find(std::string_view name) const {
    if (name.empty()) return std::nullopt;
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (names_[i] == name) return static_cast<int>(i);
    return std::nullopt;
}

std::string_view LayerTable::Name(int layer) const {
    return (layer >= 0 && layer < kCount) ? std::string_view(names_[static_cast<std::size_t>(layer)]) : std::string_view{};
}

namespace {
const LayerTable& CurrentLayers() {
    static const LayerTable builtIn;
    const Engine* e = Engine::TryCurrent();
    return e ? e->layers() : builtIn;
}
}  // namespace

std::optional<int> NameToLayer(std::string_view name) { return CurrentLayers().Find(name); }
std::string_view LayerToName(int layer) { return CurrentLayers().Name(layer); }

}  // namespace engine
