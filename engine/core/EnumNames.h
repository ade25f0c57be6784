#pragma once
// Names of an enumeration's values, so that data can name them and a value outside them is refused. Declare them
// once beside the enumeration, listing every enumerator:
//     enum class Kind { Deer, Boar };
//     inline ENGINE_ENUM_NAMES(Kind, Deer, Boar)
// and, for an enumeration declared inside a class, inside that class: `friend ENGINE_ENUM_NAMES(Type, A, B)`.
// The function is found by argument-dependent lookup (EnumNames(Kind{})).

#include <concepts>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace engine {

template <class E>
struct EnumEntry {
    std::string name;
    E value;
};

template <class E>
class EnumTable {
public:
    // `names` is the enumerators' list as written ("A, B, C"), `values` the same enumerators.
    EnumTable(std::string_view names, std::initializer_list<E> values) {
        auto value = values.begin();
        while (!names.empty() && value != values.end()) {
            auto comma = names.find(',');
            std::string_view name = names.substr(0, comma);
            while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
            while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
            entries_.push_back({std::string(name), *value++});
            names = comma == std::string_view::npos ? std::string_view{} : names.substr(comma + 1);
        }
    }
    const std::vector<EnumEntry<E>>& entries() const { return entries_; }
    const EnumEntry<E>* Find(std::string_view name) const {
        for (const auto& e : entries_)
            if (e.name == name) return &e;
        return nullptr;
    }
    const EnumEntry<E>* Find(E value) const {
        for (const auto& e : entries_)
            if (e.value == value) return &e;
        return nullptr;
    }
    // "Deer (0), Boar (1)".
    std::string Describe() const {
        std::string out;
        for (const auto& e : entries_) {
            if (!out.empty()) out += ", ";
            out += e.name + " (" + std::to_string(static_cast<long long>(e.value)) + ")";
        }
        return out;
    }

private:
    std::vector<EnumEntry<E>> entries_;
};

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires(E e) {
    { EnumNames(e) } -> std::convertible_to<const EnumTable<E>&>;
};

}  // namespace engine

#define ENGINE_ENUM_NAMES(Enum, ...)                                          \
    const ::engine::EnumTable<Enum>& EnumNames(Enum) {                        \
        using enum Enum;                                                      \
        static const ::engine::EnumTable<Enum> table(#__VA_ARGS__, {__VA_ARGS__}); \
        return table;                                                         \
    }
