#pragma once
// Binding JSON data to C++ fields: scene data, templates and settings assets all go through these codecs.
// A record type (component or plain struct) describes its fields with
//     static void DescribeFields(engine::FieldBinder<T>& b) { b.Base<Parent>(); b("speed", &T::speed); ... }
// Field values: plain JSON values, [x, y, z] vectors, rotations as Euler [x, y, z] or [x, y, z, w],
// {"ref": "Root/Child"} for objects and components, {"asset": "settings/Name"} and {"template": "templates/Name"}.

#include <concepts>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/EnumNames.h"
#include "engine/core/Errors.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

using Json = nlohmann::json;

// Bad scene, template or asset data; the message names the file and the JSON pointer.
class LoadError : public FatalError {
public:
    using FatalError::FatalError;
};

class AssetDatabase;
class ComponentRegistry;
struct TemplateAsset;
using TemplateRef = std::shared_ptr<const TemplateAsset>;
template <class T>
using Asset = std::shared_ptr<const T>;

struct BindContext {
    std::string file;
    std::vector<std::string> pointer;
    bool checkOnly = false;
    AssetDatabase* assets = nullptr;
    ComponentRegistry* registry = nullptr;
    // Build mode: the object at a reference path, or null.
    std::function<GameObject*(std::string_view)> resolve;
    // Check mode: the JSON entry at a reference path (for its component types), or null.
    std::function<const Json*(std::string_view)> resolveEntry;

    std::string Where() const;
    [[noreturn]] void Fail(const std::string& message) const;

    struct Scope {
        BindContext& context;
        Scope(BindContext& c, std::string part) : context(c) { c.pointer.push_back(std::move(part)); }
        ~Scope() { context.pointer.pop_back(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };
};

template <class T, class Enable = void>
struct Codec;

template <class T>
concept Describable = requires { &T::DescribeFields; };

template <class T>
class FieldBinder {
public:
    template <class M, class Owner>
        requires std::is_base_of_v<Owner, T>
    FieldBinder& operator()(const char* name, M Owner::*member) {
        Field f;
        f.name = name;
        f.read = [member](const Json& j, T& target, BindContext& c) { Codec<M>::Read(j, target.*member, c); };
        f.check = [](const Json& j, BindContext& c) {
            M scratch{};
            Codec<M>::Read(j, scratch, c);
        };
        fields_.push_back(std::move(f));
        return *this;
    }
    // Takes over the fields a base class describes.
    template <class B>
        requires std::is_base_of_v<B, T>
    FieldBinder& Base() {
        FieldBinder<B> base;
        B::DescribeFields(base);
        for (auto& bf : base.fields_) {
            Field f;
            f.name = bf.name;
            f.read = [r = bf.read](const Json& j, T& target, BindContext& c) { r(j, static_cast<B&>(target), c); };
            f.check = bf.check;
            fields_.push_back(std::move(f));
        }
        return *this;
    }

    // Binds every member of `object` (a JSON object); `skip` names members that are not fields.
    void Read(const Json& object, T* target, BindContext& c, std::initializer_list<std::string_view> skip = {}) const {
        if (!object.is_object()) c.Fail("expected an object");
        for (auto it = object.begin(); it != object.end(); ++it) {
            bool skipped = false;
            for (auto s : skip) skipped = skipped || it.key() == s;
            if (skipped) continue;
            const Field* f = find(it.key());
            BindContext::Scope scope(c, it.key());
            if (!f) c.Fail("unknown field \"" + it.key() + "\"");
            if (target)
                f->read(it.value(), *target, c);
            else
                f->check(it.value(), c);
        }
    }
    bool empty() const { return fields_.empty(); }

private:
    template <class>
    friend class FieldBinder;
    struct Field {
        std::string name;
        std::function<void(const Json&, T&, BindContext&)> read;
        std::function<void(const Json&, BindContext&)> check;
    };
    const Field* find(const std::string& name) const {
        for (auto& f : fields_)
            if (f.name == name) return &f;
        return nullptr;
    }
    std::vector<Field> fields_;
};

namespace detail {
template <class F>
struct DescribedType;
template <class B>
struct DescribedType<void (*)(FieldBinder<B>&)> {
    using type = B;
};
}  // namespace detail

// The field table of a describable type, built once. A type without a DescribeFields of its own takes the
// fields of the base class whose DescribeFields it inherits.
template <Describable T>
const FieldBinder<T>& FieldsOf() {
    static const FieldBinder<T> binder = [] {
        FieldBinder<T> b;
        using Described = typename detail::DescribedType<decltype(&T::DescribeFields)>::type;
        if constexpr (std::is_same_v<Described, T>)
            T::DescribeFields(b);
        else
            b.template Base<Described>();
        return b;
    }();
    return binder;
}

// ---- codecs ----
template <>
struct Codec<bool> {
    static void Read(const Json& j, bool& v, BindContext& c) {
        if (!j.is_boolean()) c.Fail("expected true or false");
        v = j.get<bool>();
    }
};

template <class T>
struct Codec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static void Read(const Json& j, T& v, BindContext& c) {
        if (j.is_number_integer()) {
            if (j.is_number_unsigned()) {
                auto u = j.get<std::uint64_t>();
                if (u > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) c.Fail("number out of range");
                v = static_cast<T>(u);
                return;
            }
            auto s = j.get<std::int64_t>();
            if constexpr (std::is_unsigned_v<T>) {
                if (s < 0) c.Fail("expected a number that is not negative");
                if (static_cast<std::uint64_t>(s) > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
                    c.Fail("number out of range");
            } else {
                if (s < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
                    s > static_cast<std::int64_t>(std::numeric_limits<T>::max()))
                    c.Fail("number out of range");
            }
            v = static_cast<T>(s);
            return;
        }
        c.Fail("expected a whole number");
    }
};

template <class T>
struct Codec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static void Read(const Json& j, T& v, BindContext& c) {
        if (!j.is_number()) c.Fail("expected a number");
        double d = j.get<double>();
        if (std::is_same_v<T, float> && std::abs(d) > double(std::numeric_limits<float>::max()))
            c.Fail("number out of range");
        v = static_cast<T>(d);
    }
};

// An enumeration is written as an enumerator's name or its number; anything else fails the load.
template <class T>
struct Codec<T, std::enable_if_t<std::is_enum_v<T>>> {
    static_assert(NamedEnum<T>, "an enumeration read from data declares its names with ENGINE_ENUM_NAMES");
    static void Read(const Json& j, T& v, BindContext& c) {
        const EnumTable<T>& table = EnumNames(T{});
        if (j.is_string()) {
            const auto* entry = table.Find(j.get<std::string>());
            if (!entry) c.Fail("unknown value \"" + j.get<std::string>() + "\"; expected one of " + table.Describe());
            v = entry->value;
            return;
        }
        if (!j.is_number_integer()) c.Fail("expected a name or number, one of " + table.Describe());
        std::underlying_type_t<T> raw{};
        Codec<std::underlying_type_t<T>>::Read(j, raw, c);
        const auto* entry = table.Find(static_cast<T>(raw));
        if (!entry) c.Fail("value " + j.dump() + " is out of range; expected one of " + table.Describe());
        v = entry->value;
    }
};

template <>
struct Codec<std::string> {
    static void Read(const Json& j, std::string& v, BindContext& c) {
        if (!j.is_string()) c.Fail("expected a text");
        v = j.get<std::string>();
    }
};

namespace detail {
void ReadFloats(const Json& j, float* out, std::size_t count, BindContext& c);
}

template <glm::length_t N>
struct Codec<glm::vec<N, float, glm::defaultp>> {
    static void Read(const Json& j, glm::vec<N, float, glm::defaultp>& v, BindContext& c) {
        float f[4] = {};
        detail::ReadFloats(j, f, N, c);
        for (glm::length_t i = 0; i < N; ++i) v[i] = f[i];
    }
};

template <>
struct Codec<Quaternion> {
    static void Read(const Json& j, Quaternion& q, BindContext& c);
};

template <class T>
struct Codec<std::vector<T>> {
    static void Read(const Json& j, std::vector<T>& v, BindContext& c) {
        if (!j.is_array()) c.Fail("expected a list");
        v.clear();
        v.reserve(j.size());
        for (std::size_t i = 0; i < j.size(); ++i) {
            BindContext::Scope scope(c, std::to_string(i));
            T item{};
            Codec<T>::Read(j[i], item, c);
            v.push_back(std::move(item));
        }
    }
};

template <class T>
struct Codec<std::optional<T>> {
    static void Read(const Json& j, std::optional<T>& v, BindContext& c) {
        if (j.is_null()) {
            v.reset();
            return;
        }
        T item{};
        Codec<T>::Read(j, item, c);
        v = std::move(item);
    }
};

// Plain records bind member by member.
template <Describable T>
struct Codec<T, std::enable_if_t<!std::is_base_of_v<Object, T>>> {
    static void Read(const Json& j, T& v, BindContext& c) { FieldsOf<T>().Read(j, c.checkOnly ? nullptr : &v, c); }
};

namespace detail {
// The object a {"ref": path} names (build mode), after checking the form; null for a JSON null.
GameObject* ResolveRef(const Json& j, BindContext& c, const Json** entryOut);
// Whether a JSON entry (check mode) has a component that is a T, by building a scratch copy of each.
bool EntryHasComponent(const Json& entry, BindContext& c, const std::function<bool(const Component&)>& isT);
}  // namespace detail

template <class T>
struct Codec<Ref<T>, std::enable_if_t<std::is_base_of_v<Object, T>>> {
    static void Read(const Json& j, Ref<T>& v, BindContext& c) {
        const Json* entry = nullptr;
        GameObject* object = detail::ResolveRef(j, c, &entry);
        if (c.checkOnly) {
            if constexpr (!std::is_same_v<T, GameObject> && !std::is_same_v<T, Transform>) {
                if (entry && !detail::EntryHasComponent(*entry, c, [](const Component& comp) {
                        return dynamic_cast<const T*>(&comp) != nullptr;
                    }))
                    c.Fail("the referenced object has no component of the field's type");
            }
            return;
        }
        if (!object) {
            v.reset();
            return;
        }
        if constexpr (std::is_same_v<T, GameObject>) {
            v = Ref<T>(object);
        } else if constexpr (std::is_same_v<T, Transform>) {
            v = Ref<T>(&object->transform());
        } else {
            auto found = object->GetComponent<T>();
            if (!found) c.Fail("the referenced object has no component of the field's type");
            v = Ref<T>(found);
        }
    }
};

// Raw pointers to components bind like handles (for fields that the engine keeps alive with their object).

namespace detail {
std::string AssetId(const Json& j, const char* key, BindContext& c);
}

template <class T>
struct Codec<std::shared_ptr<const T>, std::enable_if_t<!std::is_same_v<T, TemplateAsset>>> {
    static void Read(const Json& j, std::shared_ptr<const T>& v, BindContext& c);
};

template <>
struct Codec<TemplateRef> {
    static void Read(const Json& j, TemplateRef& v, BindContext& c);
};

}  // namespace engine
