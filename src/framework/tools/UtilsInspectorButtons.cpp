#include "framework/tools/UtilsInspectorButtons.h"

#include "framework/Utils.h"

namespace {
bool HoldsPrefix(std::string_view name) {
    return name.find(UtilsInspectorButtons::mixamorigPrefix) != std::string_view::npos;
}
}  // namespace

std::string UtilsInspectorButtons::RemovedPrefixName(std::string_view name) {
    if (!HoldsPrefix(name)) return std::string(name);
    std::size_t colon = name.find(prefixSeparator);
    if (colon == std::string_view::npos) return std::string(name);
    std::size_t next = name.find(prefixSeparator, colon + 1);
    std::size_t length = next == std::string_view::npos ? std::string_view::npos : next - colon - 1;
    return std::string(name.substr(colon + 1, length));
}

std::string UtilsInspectorButtons::AddedPrefixName(std::string_view name) {
    std::string bare = RemovedPrefixName(name);
    if (HoldsPrefix(bare)) return bare;
    return std::string(mixamorigPrefix) + prefixSeparator + bare;
}

std::string UtilsInspectorButtons::FixedPrefixName(std::string_view name) {
    return HoldsPrefix(name) ? AddedPrefixName(name) : std::string(name);
}

template <class Rule>
void UtilsInspectorButtons::RenameDescendants(Rule rule) {
    for (engine::GameObject* child : Utils::GetAllChildren(gameObject(), true)) child->setName(rule(child->name()));
}

void UtilsInspectorButtons::AddMixamorigPrefixOnChildrenNames() { RenameDescendants(AddedPrefixName); }
void UtilsInspectorButtons::RemoveMixamorigPrefixOnChildrenNames() { RenameDescendants(RemovedPrefixName); }
void UtilsInspectorButtons::FixMixamorigPrefixOnChildrenNames() { RenameDescendants(FixedPrefixName); }
