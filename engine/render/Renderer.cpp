#include "engine/render/Renderer.h"

#include <cmath>
#include <utility>

#include "engine/scene/AssetDatabase.h"

namespace engine {

// ---- material table ----

const Material* MaterialTable::Find(std::string_view name) const {
    for (auto& m : materials)
        if (m.name() == name) return &m;
    return nullptr;
}

namespace {

// The members of one property object ({"name": value}), each read by `read` under its own pointer part.
template <class F>
void ReadProperties(const Json& j, BindContext& c, F&& read) {
    if (!j.is_object()) c.Fail("expected an object of property names to values");
    for (auto it = j.begin(); it != j.end(); ++it) {
        BindContext::Scope s(c, it.key());
        if (it.key().empty()) c.Fail("a property needs a name");
        read(it.key(), it.value());
    }
}

Material ReadMaterial(const Json& j, BindContext& c) {
    if (!j.is_object()) c.Fail("expected a material object");
    Material m;
    bool named = false;
    for (auto it = j.begin(); it != j.end(); ++it) {
        BindContext::Scope s(c, it.key());
        const std::string& key = it.key();
        if (key == "name") {
            std::string name;
            Codec<std::string>::Read(it.value(), name, c);
            if (name.empty()) c.Fail("a material needs a name");
            m.setName(std::move(name));
            named = true;
        } else if (key == "colors") {
            ReadProperties(it.value(), c, [&](const std::string& p, const Json& v) {
                Vector4 rgba;
                Codec<Vector4>::Read(v, rgba, c);
                m.SetColor(p, rgba);
            });
        } else if (key == "floats") {
            ReadProperties(it.value(), c, [&](const std::string& p, const Json& v) {
                float f = 0;
                Codec<float>::Read(v, f, c);
                m.SetFloat(p, f);
            });
        } else if (key == "vectors") {
            ReadProperties(it.value(), c, [&](const std::string& p, const Json& v) {
                Vector4 x;
                Codec<Vector4>::Read(v, x, c);
                m.SetVector(p, x);
            });
        } else {
            c.Fail("unknown field \"" + key + "\"");
        }
    }
    if (!named) c.Fail("a material needs a name");
    return m;
}

}  // namespace

void Codec<MaterialTable>::Read(const Json& j, MaterialTable& v, BindContext& c) {
    if (!j.is_object()) c.Fail("expected an object {\"materials\": [...]}");
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "materials") {
            BindContext::Scope s(c, it.key());
            c.Fail("unknown field \"" + it.key() + "\"");
        }
    if (!j.contains("materials")) c.Fail("missing \"materials\"");
    const Json& list = j["materials"];
    BindContext::Scope sl(c, "materials");
    if (!list.is_array()) c.Fail("expected a list");
    std::vector<Material> materials;
    materials.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        BindContext::Scope si(c, std::to_string(i));
        Material m = ReadMaterial(list[i], c);
        for (std::size_t k = 0; k < materials.size(); ++k)
            if (materials[k].name() == m.name()) {
                BindContext::Scope sn(c, "name");
                c.Fail("material \"" + m.name() + "\" is already listed at /materials/" + std::to_string(k));
            }
        materials.push_back(std::move(m));
    }
    v.materials = std::move(materials);
}

void Codec<MaterialRef>::Read(const Json& j, MaterialRef& v, BindContext& c) {
    if (j.is_null()) {
        v.reset();
        return;
    }
    if (!j.is_string()) c.Fail("expected a material name or null");
    std::string name = j.get<std::string>();
    if (!c.assets) c.Fail("no material table to look up material \"" + name + "\" in");
    Asset<MaterialTable> table;
    try {
        table = c.assets->Load<MaterialTable>(MaterialTable::kAssetId);
    } catch (const LoadError& e) {
        c.Fail(std::string("the material table failed to load: ") + e.what());
    }
    if (!table->Find(name))
        c.Fail("unknown material \"" + name + "\" (not in " + c.assets->FileOf(MaterialTable::kAssetId) + ")");
    if (c.checkOnly) return;
    v = c.assets->engine().system<MaterialLibrary>().Shared(name);
}

MaterialRef MaterialLibrary::Shared(std::string_view name) {
    if (auto it = shared_.find(name); it != shared_.end()) return it->second;
    auto table = engine_->assets().Load<MaterialTable>(MaterialTable::kAssetId);
    auto record = table->Find(name);
    if (!record) return nullptr;
    auto material = std::make_shared<Material>(*record);
    shared_.emplace(std::string(name), material);
    return material;
}

MaterialRef FindSharedMaterial(std::string_view name) {
    return Engine::Current().system<MaterialLibrary>().Shared(name);
}

// ---- renderer ----

void Renderer::setSharedMaterials(std::vector<MaterialRef> materials) {
    slots_ = std::move(materials);
    owned_.assign(slots_.size(), false);
}

void Renderer::setSharedMaterial(MaterialRef material) {
    if (slots_.empty()) {
        slots_.push_back(std::move(material));
    } else {
        slots_[0] = std::move(material);
    }
    owned_.resize(slots_.size(), false);
    owned_[0] = false;
}

void Renderer::instantiate() {
    owned_.resize(slots_.size(), false);
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        if (owned_[i] || !slots_[i]) continue;
        auto copy = std::make_shared<Material>(*slots_[i]);
        copy->setName(slots_[i]->name() + " (Instance)");
        slots_[i] = std::move(copy);
        owned_[i] = true;
    }
}

const std::vector<MaterialRef>& Renderer::materials() {
    instantiate();
    return slots_;
}

MaterialRef Renderer::material() {
    instantiate();
    return slots_.empty() ? nullptr : slots_[0];
}

}  // namespace engine
