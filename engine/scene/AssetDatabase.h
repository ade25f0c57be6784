#pragma once
// Assets by id: JSON files under the assets folder ("settings/AlphaWolf" is assets/settings/AlphaWolf.json),
// loaded once and shared read-only; templates are object trees instantiated at run time.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/scene/Binding.h"

namespace engine {

class Engine;

struct TemplateAsset {
    std::string id;
    std::string file;
    Json root;  // one object entry
};

class AssetDatabase {
public:
    AssetDatabase(Engine& engine, std::filesystem::path folder);

    const std::filesystem::path& folder() const { return folder_; }
    Engine& engine() const { return *engine_; }

    // Throws LoadError naming the file and place on any problem.
    template <class T>
    std::shared_ptr<const T> Load(const std::string& id);
    TemplateRef LoadTemplate(const std::string& id);
    // Levels of objects an instance of the template builds: its own nesting, with the templates it instantiates
    // expanded. Throws LoadError when it instantiates itself (directly or through others) or nests deeper than
    // `limit` levels.
    std::size_t InstanceLevels(const TemplateRef& asset, std::size_t limit);
    // Parses a JSON file below the assets folder; any error (syntax, a number out of range, nesting deeper than
    // MaxJsonDepth) is a LoadError naming the file, line and column.
    Json ReadJson(const std::string& relativePath) const;
    // An id is a relative path of letters, digits, '_', '-', '.', ' ' and '/', with no empty or ".." parts.
    static bool ValidId(std::string_view id);
    std::string FileOf(const std::string& id) const;

private:
    Engine* engine_;
    std::filesystem::path folder_;
    std::map<std::pair<std::type_index, std::string>, std::shared_ptr<const void>> cache_;
    std::map<std::string, std::size_t> instanceLevels_;  // by template id, once known
    std::vector<std::string> expanding_;                  // templates whose levels are being counted
};

template <class T>
std::shared_ptr<const T> AssetDatabase::Load(const std::string& id) {
    auto key = std::make_pair(std::type_index(typeid(T)), id);
    if (auto it = cache_.find(key); it != cache_.end()) return std::static_pointer_cast<const T>(it->second);
    if (!ValidId(id)) throw LoadError("asset id \"" + id + "\" is not a valid asset id");
    Json j = ReadJson(id + ".json");
    auto asset = std::make_shared<T>();
    cache_[key] = asset;  // before binding, so assets that refer to each other resolve
    BindContext c;
    c.file = FileOf(id);
    c.assets = this;
    try {
        Codec<T>::Read(j, *asset, c);
    } catch (...) {
        cache_.erase(key);
        throw;
    }
    return asset;
}

template <class T>
void Codec<std::shared_ptr<const T>, std::enable_if_t<!std::is_same_v<T, TemplateAsset>>>::Read(
    const Json& j, std::shared_ptr<const T>& v, BindContext& c) {
    if (j.is_null()) {
        v.reset();
        return;
    }
    std::string id = detail::AssetId(j, "asset", c);
    try {
        v = c.assets->Load<T>(id);
    } catch (const LoadError& e) {
        c.Fail(std::string("asset \"") + id + "\" failed to load: " + e.what());
    }
}

}  // namespace engine
