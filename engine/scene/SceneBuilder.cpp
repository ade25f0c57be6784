#include "engine/scene/SceneBuilder.h"

#include <memory>

#include "engine/core/Layers.h"
#include "engine/scene/AssetDatabase.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/SceneManager.h"

namespace engine {

namespace {
const char* const kEntryKeys[] = {"name", "tag", "layer", "active", "position", "rotation", "scale",
                                  "components", "children", "template"};

bool KnownEntryKey(const std::string& key) {
    for (auto k : kEntryKeys)
        if (key == k) return true;
    return false;
}

std::vector<std::string> Split(std::string_view path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        auto end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        auto part = path.substr(start, end - start);
        if (!part.empty() && part != ".") parts.emplace_back(part);
        start = end + 1;
    }
    return parts;
}
}  // namespace

// Where references of one document resolve: from its root list (a scene) or from its root (a template).
struct SceneBuilder::Document {
    std::string file;
    bool isTemplate = false;
    const Json* jsonRoots = nullptr;    // check mode: the "objects" array, or the template's root entry
    std::vector<GameObject*> roots;     // build mode
};

struct SceneBuilder::PendingBind {
    Component* component;
    const Json* fields;
    std::string typeName;
    std::shared_ptr<Document> doc;
    std::vector<std::string> pointer;
};

SceneBuilder::SceneBuilder(Engine& engine, std::string file) : engine_(engine), file_(std::move(file)) {}

namespace {
// The entry to walk into for children: a template instance continues in the template's root.
const Json* Expand(const Json& entry, AssetDatabase& assets, BindContext& c, TemplateRef& keep) {
    if (entry.is_object() && entry.contains("template")) {
        keep = assets.LoadTemplate(detail::AssetId(entry["template"], "template", c));
        return &keep->root;
    }
    return &entry;
}
// While a reference path is walked, an instance whose template does not load is passed over; the entry's own
// check reports it at its place.
const Json* ExpandOrSkip(const Json& entry, AssetDatabase& assets, BindContext& c, TemplateRef& keep) {
    try {
        return Expand(entry, assets, c, keep);
    } catch (const LoadError&) {
        return nullptr;
    }
}
std::string EntryName(const Json& entry, const Json& expanded) {
    if (entry.is_object() && entry.contains("name") && entry["name"].is_string()) return entry["name"].get<std::string>();
    if (expanded.is_object() && expanded.contains("name") && expanded["name"].is_string())
        return expanded["name"].get<std::string>();
    return "GameObject";
}
}  // namespace

void SceneBuilder::checkEntry(const Json& entry, BindContext& c, const Document& doc, std::size_t depth) {
    if (!entry.is_object()) c.Fail("expected an object entry");
    if (depth >= MaxObjectDepth) c.Fail("objects nested deeper than " + std::to_string(MaxObjectDepth) + " levels");
    for (auto it = entry.begin(); it != entry.end(); ++it)
        if (!KnownEntryKey(it.key())) {
            BindContext::Scope s(c, it.key());
            c.Fail("unknown member \"" + it.key() + "\"");
        }
    auto field = [&](const char* key, auto check) {
        if (!entry.contains(key)) return;
        BindContext::Scope s(c, key);
        check(entry[key]);
    };
    field("name", [&](const Json& j) { std::string v; Codec<std::string>::Read(j, v, c); });
    field("tag", [&](const Json& j) { std::string v; Codec<std::string>::Read(j, v, c); });
    field("active", [&](const Json& j) { bool v; Codec<bool>::Read(j, v, c); });
    field("position", [&](const Json& j) { Vector3 v; Codec<Vector3>::Read(j, v, c); });
    field("rotation", [&](const Json& j) { Quaternion v; Codec<Quaternion>::Read(j, v, c); });
    field("scale", [&](const Json& j) { Vector3 v; Codec<Vector3>::Read(j, v, c); });
    field("layer", [&](const Json& j) {
        if (j.is_string()) {
            if (!NameToLayer(j.get<std::string>())) c.Fail("unknown layer \"" + j.get<std::string>() + "\"");
        } else {
            int v;
            Codec<int>::Read(j, v, c);
            if (v < 0 || v > 31) c.Fail("a layer is 0 to 31");
        }
    });
    if (entry.contains("template")) {
        BindContext::Scope s(c, "template");
        TemplateRef t;
        Codec<TemplateRef>::Read(entry["template"], t, c);
        if (entry.contains("components") || entry.contains("children"))
            c.Fail("a template instance takes no components or children of its own");
        if (t) {
            try {
                c.assets->InstanceLevels(t, MaxObjectDepth - depth);
            } catch (const LoadError& e) {
                c.Fail(std::string("the template \"") + t->id + "\" cannot be instantiated here: " + e.what());
            }
        }
        return;
    }
    if (entry.contains("components")) {
        BindContext::Scope s(c, "components");
        const Json& comps = entry["components"];
        if (!comps.is_array()) c.Fail("expected a list");
        for (std::size_t i = 0; i < comps.size(); ++i) {
            BindContext::Scope si(c, std::to_string(i));
            const Json& comp = comps[i];
            if (!comp.is_object() || !comp.contains("type") || !comp["type"].is_string())
                c.Fail("a component needs a \"type\"");
            std::string type = comp["type"].get<std::string>();
            if (!engine_.registry().Has(type)) {
                BindContext::Scope st(c, "type");
                c.Fail("unknown component type \"" + type + "\"");
            }
            if (comp.contains("enabled")) {
                BindContext::Scope se(c, "enabled");
                bool v;
                Codec<bool>::Read(comp["enabled"], v, c);
            }
            engine_.registry().Bind(type, comp, nullptr, c);
        }
    }
    if (entry.contains("children")) {
        BindContext::Scope s(c, "children");
        const Json& children = entry["children"];
        if (!children.is_array()) c.Fail("expected a list");
        for (std::size_t i = 0; i < children.size(); ++i) {
            BindContext::Scope si(c, std::to_string(i));
            checkEntry(children[i], c, doc, depth + 1);
        }
    }
}

namespace {
BindContext CheckContext(Engine& engine, const std::string& file, const Json& roots, bool isTemplate) {
    BindContext c;
    c.file = file;
    c.checkOnly = true;
    c.assets = &engine.assets();
    c.registry = &engine.registry();
    AssetDatabase* assets = c.assets;
    const Json* rootsPtr = &roots;
    c.resolveEntry = [assets, rootsPtr, isTemplate, file](std::string_view path) -> const Json* {
        BindContext local;
        local.file = file;
        local.assets = assets;
        auto parts = Split(path);
        TemplateRef keep;
        const Json* at = nullptr;
        std::size_t i = 0;
        if (isTemplate) {
            at = rootsPtr;
        } else {
            if (parts.empty()) return nullptr;
            for (auto& e : *rootsPtr) {
                TemplateRef k;
                const Json* x = ExpandOrSkip(e, *assets, local, k);
                if (x && EntryName(e, *x) == parts[0]) {
                    at = &e;
                    break;
                }
            }
            i = 1;
        }
        for (; at && i < parts.size(); ++i) {
            const Json* expanded = ExpandOrSkip(*at, *assets, local, keep);
            const Json* next = nullptr;
            if (expanded && expanded->contains("children"))
                for (auto& child : (*expanded)["children"]) {
                    TemplateRef k;
                    const Json* x = ExpandOrSkip(child, *assets, local, k);
                    if (x && EntryName(child, *x) == parts[i]) {
                        next = &child;
                        break;
                    }
                }
            at = next;
        }
        return at;
    };
    return c;
}
}  // namespace

void SceneBuilder::CheckScene(const Json& document) {
    BindContext root;
    root.file = file_;
    if (!document.is_object() || !document.contains("objects")) root.Fail("a scene is {\"objects\": [...]}");
    for (auto it = document.begin(); it != document.end(); ++it)
        if (it.key() != "objects") {
            BindContext::Scope s(root, it.key());
            root.Fail("unknown member \"" + it.key() + "\"");
        }
    const Json& objects = document["objects"];
    BindContext c = CheckContext(engine_, file_, objects, false);
    BindContext::Scope s(c, "objects");
    if (!objects.is_array()) c.Fail("expected a list");
    Document doc;
    doc.file = file_;
    doc.jsonRoots = &objects;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        BindContext::Scope si(c, std::to_string(i));
        checkEntry(objects[i], c, doc, 0);
    }
}

void SceneBuilder::CheckTemplate(const Json& root) {
    BindContext c = CheckContext(engine_, file_, root, true);
    Document doc;
    doc.file = file_;
    doc.isTemplate = true;
    doc.jsonRoots = &root;
    checkEntry(root, c, doc, 0);
}

GameObject& SceneBuilder::createEntry(const Json& entry, Transform* parent, SceneId scene, const Document& doc,
                                      std::vector<GameObject*>& built, std::vector<PendingBind>& binds,
                                      const std::vector<std::string>& pointer) {
    GameObject* object = nullptr;
    if (entry.contains("template")) {
        BindContext c;
        c.file = doc.file;
        TemplateRef t = engine_.assets().LoadTemplate(detail::AssetId(entry["template"], "template", c));
        object = &SceneBuilder(engine_, t->file).BuildTemplate(*t, scene, parent, built);
        // The rest of the instance's binds were run by BuildTemplate.
    } else {
        std::string name = entry.value("name", std::string("GameObject"));
        object = &engine_.CreateGameObjectInScene(name, scene, parent);
        built.push_back(object);
    }
    if (entry.contains("name")) object->setName(entry["name"].get<std::string>());
    if (entry.contains("tag")) object->setTag(entry["tag"].get<std::string>());
    if (entry.contains("layer"))
        object->setLayer(entry["layer"].is_string() ? NameToLayer(entry["layer"].get<std::string>()).value_or(0)
                                                    : entry["layer"].get<int>());
    BindContext c;
    c.file = doc.file;
    Transform& t = object->transform();
    if (entry.contains("position")) {
        Vector3 v;
        Codec<Vector3>::Read(entry["position"], v, c);
        t.setLocalPosition(v);
    }
    if (entry.contains("rotation")) {
        Quaternion q;
        Codec<Quaternion>::Read(entry["rotation"], q, c);
        t.setLocalRotation(q);
    }
    if (entry.contains("scale")) {
        Vector3 v;
        Codec<Vector3>::Read(entry["scale"], v, c);
        t.setLocalScale(v);
    }
    if (entry.contains("active")) object->SetActive(entry["active"].get<bool>());
    if (entry.contains("template")) return *object;

    if (entry.contains("components")) {
        const Json& comps = entry["components"];
        for (std::size_t i = 0; i < comps.size(); ++i) {
            const Json& comp = comps[i];
            std::string type = comp["type"].get<std::string>();
            auto component = engine_.registry().Create(type);
            if (!component) {
                BindContext e;
                e.file = doc.file;
                e.pointer = pointer;
                e.Fail("unknown component type \"" + type + "\"");
            }
            if (comp.contains("enabled") && !comp["enabled"].get<bool>()) component->setEnabled(false);
            Component& added = object->AddComponent(std::move(component));
            auto p = pointer;
            p.push_back("components");
            p.push_back(std::to_string(i));
            binds.push_back(PendingBind{&added, &comp, type, nullptr, std::move(p)});
        }
    }
    if (entry.contains("children")) {
        const Json& children = entry["children"];
        for (std::size_t i = 0; i < children.size(); ++i) {
            auto p = pointer;
            p.push_back("children");
            p.push_back(std::to_string(i));
            createEntry(children[i], &object->transform(), scene, doc, built, binds, p);
        }
    }
    return *object;
}

void SceneBuilder::bindAll(std::vector<PendingBind>& binds) {
    for (auto& b : binds) {
        BindContext c;
        c.file = b.doc->file;
        c.pointer = b.pointer;
        c.assets = &engine_.assets();
        c.registry = &engine_.registry();
        auto doc = b.doc;
        c.resolve = [doc](std::string_view path) -> GameObject* {
            auto parts = Split(path);
            if (doc->isTemplate) {
                if (doc->roots.empty()) return nullptr;
                std::string rest;
                for (auto& p : parts) rest += (rest.empty() ? "" : "/") + p;
                auto t = doc->roots[0]->transform().Find(rest);
                return t ? &t->gameObject() : nullptr;
            }
            if (parts.empty()) return nullptr;
            for (GameObject* r : doc->roots) {
                if (r->name() != parts[0]) continue;
                std::string rest;
                for (std::size_t i = 1; i < parts.size(); ++i) rest += (rest.empty() ? "" : "/") + parts[i];
                auto t = r->transform().Find(rest);
                return t ? &t->gameObject() : nullptr;
            }
            return nullptr;
        };
        engine_.registry().Bind(b.typeName, *b.fields, b.component, c);
    }
}

std::vector<GameObject*> SceneBuilder::BuildScene(const Json& document, SceneId scene) {
    std::vector<GameObject*> built;
    std::vector<PendingBind> binds;
    auto doc = std::make_shared<Document>();
    doc->file = file_;
    const Json& objects = document["objects"];
    for (std::size_t i = 0; i < objects.size(); ++i) {
        std::size_t first = binds.size();
        GameObject& root = createEntry(objects[i], nullptr, scene, *doc, built, binds,
                                       {"objects", std::to_string(i)});
        doc->roots.push_back(&root);
        for (std::size_t k = first; k < binds.size(); ++k) binds[k].doc = doc;
    }
    bindAll(binds);
    return built;
}

GameObject& SceneBuilder::BuildTemplate(const TemplateAsset& asset, SceneId scene, Transform* parent,
                                        std::vector<GameObject*>& built) {
    std::vector<PendingBind> binds;
    auto doc = std::make_shared<Document>();
    doc->file = asset.file;
    doc->isTemplate = true;
    GameObject& root = createEntry(asset.root, parent, scene, *doc, built, binds, {});
    doc->roots.push_back(&root);
    for (auto& b : binds) b.doc = doc;
    bindAll(binds);
    return root;
}

namespace {
GameObject& InstantiateImpl(const TemplateRef& asset, Transform* parent, const Vector3* position,
                            const Quaternion* rotation) {
    if (!asset) throw std::invalid_argument("Instantiate: no template");
    Engine& engine = Engine::Current();
    SceneId scene = parent ? parent->gameObject().scene() : engine.scenes().activeScene();
    std::vector<GameObject*> built;
    engine.BeginConstruction();
    GameObject* root = nullptr;
    try {
        root = &SceneBuilder(engine, asset->file).BuildTemplate(*asset, scene, parent, built);
        if (position) root->transform().setPosition(*position);
        if (rotation) root->transform().setRotation(*rotation);
    } catch (...) {
        engine.FinishConstruction({});
        engine.DiscardUnstarted(built);
        throw;
    }
    engine.FinishConstruction(built);
    return *root;
}
}  // namespace

GameObject& Instantiate(const TemplateRef& asset, const Vector3& position, const Quaternion& rotation,
                        Transform* parent) {
    return InstantiateImpl(asset, parent, &position, &rotation);
}
GameObject& Instantiate(const TemplateRef& asset, Transform* parent) {
    return InstantiateImpl(asset, parent, nullptr, nullptr);
}

}  // namespace engine
