#include "engine/scene/AssetDatabase.h"

#include <sstream>

#include "engine/core/Engine.h"
#include "engine/scene/SceneBuilder.h"
#include "engine/services/FileIO.h"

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
    try {
        return Json::parse(text);
    } catch (const Json::parse_error& e) {
        // Turn the byte offset into a line and column.
        std::size_t line = 1, column = 1;
        for (std::size_t i = 0; i + 1 < e.byte && i < text.size(); ++i) {
            if (text[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        throw LoadError(path.string() + ":" + std::to_string(line) + ":" + std::to_string(column) +
                        ": JSON syntax error: " + e.what());
    }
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

}  // namespace engine
