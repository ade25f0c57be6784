#include "engine/scene/AssetDatabase.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/scene/SceneBuilder.h"
#include "engine/services/FileIO.h"
#include "engine/services/JsonText.h"

namespace engine {

AssetDatabase::AssetDatabase(Engine& engine, std::filesystem::path folder)
    : engine_(&engine), folder_(std::move(folder)) {}

bool AssetDatabase::ValidId(std::string_view id) {
    if (id.empty() || id.size() > 256 || id.front() == '/' || id.back() == '/') return false;
    std::size_t start = 0;
    while (start <= id.size()) {
        auto end = id.find('/', start);
        if (end == std::string_view::npos) end = id.size();
        std::string_view part = id.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = end + 1;
    }
    for (char ch : id) {
        bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_' ||
                  ch == '-' || ch == '.' || ch == ' ' || ch == '/';
        if (!ok) return false;
    }
    return true;
}

std::string AssetDatabase::FileOf(const std::string& id) const { return (folder_ / (id + ".json")).string(); }

Json AssetDatabase::ReadJson(const std::string& relativePath) const {
    auto path = folder_ / relativePath;
    std::string text;
    if (auto error = ReadWholeFile(path, text)) throw LoadError(path.string() + ": " + *error);
    Json document;
    if (auto error = ParseJson(text, document)) throw LoadError(path.string() + ":" + *error);
    return document;
}

TemplateRef AssetDatabase::LoadTemplate(const std::string& id) {
    auto key = std::make_pair(std::type_index(typeid(TemplateAsset)), id);
    if (auto it = cache_.find(key); it != cache_.end()) return std::static_pointer_cast<const TemplateAsset>(it->second);
    if (!ValidId(id)) throw LoadError("template id \"" + id + "\" is not a valid asset id");
    auto t = std::make_shared<TemplateAsset>();
    t->id = id;
    t->file = FileOf(id);
    t->root = ReadJson(id + ".json");
    cache_[key] = t;
    try {
        SceneBuilder(*engine_, t->file).CheckTemplate(t->root);
    } catch (...) {
        cache_.erase(key);
        throw;
    }
    return t;
}

namespace {
std::string TooDeep() {
    return "objects nested deeper than " + std::to_string(MaxObjectDepth) + " levels, with the templates expanded";
}

// Levels below and including `entry`; `depth` is how many levels stand above it.
std::size_t EntryLevels(AssetDatabase& assets, const TemplateAsset& owner, const Json& entry, std::size_t depth,
                        std::size_t limit) {
    if (depth >= limit) throw LoadError(owner.file + ": " + TooDeep());
    if (!entry.is_object()) return 1;
    if (auto t = entry.find("template"); t != entry.end()) {
        BindContext c;
        c.file = owner.file;
        return assets.InstanceLevels(assets.LoadTemplate(detail::AssetId(*t, "template", c)), limit - depth);
    }
    std::size_t below = 0;
    if (auto children = entry.find("children"); children != entry.end() && children->is_array())
        for (const Json& child : *children)
            below = std::max(below, EntryLevels(assets, owner, child, depth + 1, limit));
    return below + 1;
}
}  // namespace

std::size_t AssetDatabase::InstanceLevels(const TemplateRef& asset, std::size_t limit) {
    if (auto known = instanceLevels_.find(asset->id); known != instanceLevels_.end()) {
        if (known->second > limit) throw LoadError(asset->file + ": " + TooDeep());
        return known->second;
    }
    if (std::find(expanding_.begin(), expanding_.end(), asset->id) != expanding_.end())
        throw LoadError(asset->file + ": the template \"" + asset->id + "\" instantiates itself");
    expanding_.push_back(asset->id);
    std::size_t levels = 0;
    try {
        levels = EntryLevels(*this, *asset, asset->root, 0, limit);
    } catch (...) {
        expanding_.pop_back();
        throw;
    }
    expanding_.pop_back();
    instanceLevels_[asset->id] = levels;
    return levels;
}

}  // namespace engine
