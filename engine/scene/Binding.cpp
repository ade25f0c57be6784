#include "engine/scene/Binding.h"

#include "engine/scene/AssetDatabase.h"
#include "engine/scene/ComponentRegistry.h"

namespace engine {

std::string BindContext::Where() const {
    std::string p;
    for (auto& part : pointer) {
        p += '/';
        for (char ch : part) {
            if (ch == '~')
                p += "~0";
            else if (ch == '/')
                p += "~1";
            else
                p += ch;
        }
    }
    return file + ": " + (p.empty() ? "/" : p);
}

void BindContext::Fail(const std::string& message) const { throw LoadError(Where() + ": " + message); }

namespace detail {
void ReadFloats(const Json& j, float* out, std::size_t count, BindContext& c) {
    if (!j.is_array() || j.size() != count) c.Fail("expected a list of " + std::to_string(count) + " numbers");
    for (std::size_t i = 0; i < count; ++i) {
        BindContext::Scope scope(c, std::to_string(i));
        Codec<float>::Read(j[i], out[i], c);
    }
}

GameObject* ResolveRef(const Json& j, BindContext& c, const Json** entryOut) {
    if (j.is_null()) return nullptr;
    if (!j.is_object() || !j.contains("ref") || !j["ref"].is_string() || j.size() != 1)
        c.Fail("expected null or {\"ref\": \"path\"}");
    std::string path = j["ref"].get<std::string>();
    if (c.checkOnly) {
        const Json* entry = c.resolveEntry ? c.resolveEntry(path) : nullptr;
        if (!entry) c.Fail("dangling reference \"" + path + "\"");
        if (entryOut) *entryOut = entry;
        return nullptr;
    }
    GameObject* object = c.resolve ? c.resolve(path) : nullptr;
    if (!object) c.Fail("dangling reference \"" + path + "\"");
    return object;
}

bool EntryHasComponent(const Json& entry, BindContext& c, const std::function<bool(const Component&)>& isT) {
    const Json* e = &entry;
    TemplateRef t;
    if (e->contains("template") && c.assets) {
        t = c.assets->LoadTemplate(AssetId((*e)["template"], "template", c));
        e = &t->root;
    }
    if (!c.registry || !e->contains("components")) return false;
    for (auto& comp : (*e)["components"]) {
        if (!comp.is_object() || !comp.contains("type") || !comp["type"].is_string()) continue;
        auto scratch = c.registry->Create(comp["type"].get<std::string>());
        if (scratch && isT(*scratch)) return true;
    }
    return false;
}

std::string AssetId(const Json& j, const char* key, BindContext& c) {
    const Json* idJson = &j;
    if (j.is_object()) {
        if (!j.contains(key) || j.size() != 1) c.Fail(std::string("expected {\"") + key + "\": \"id\"}");
        idJson = &j[key];
    }
    if (!idJson->is_string()) c.Fail(std::string("expected {\"") + key + "\": \"id\"}");
    std::string id = idJson->get<std::string>();
    if (!AssetDatabase::ValidId(id)) c.Fail("\"" + id + "\" is not a valid asset id");
    return id;
}
}  // namespace detail

void Codec<Quaternion>::Read(const Json& j, Quaternion& q, BindContext& c) {
    if (j.is_array() && j.size() == 3) {
        Vector3 e;
        Codec<Vector3>::Read(j, e, c);
        q = math::Euler(e);
        return;
    }
    float f[4] = {};
    if (!j.is_array() || j.size() != 4) c.Fail("expected Euler angles [x, y, z] or a quaternion [x, y, z, w]");
    detail::ReadFloats(j, f, 4, c);
    Quaternion raw(f[3], f[0], f[1], f[2]);
    float len = glm::length(raw);
    if (!(len > 1e-6f)) c.Fail("a quaternion of zero length");
    q = raw / len;
}

void Codec<TemplateRef>::Read(const Json& j, TemplateRef& v, BindContext& c) {
    if (j.is_null()) {
        v.reset();
        return;
    }
    std::string id = detail::AssetId(j, "template", c);
    try {
        v = c.assets->LoadTemplate(id);
    } catch (const LoadError& e) {
        c.Fail(std::string("template \"") + id + "\" failed to load: " + e.what());
    }
}

}  // namespace engine
