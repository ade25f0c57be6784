#pragma once
// Renames the bone objects of a rigged model between the rig's two naming conventions: with the prefix
// ("mixamorig:Hips") and without it ("Hips"). Every descendant is renamed, inactive ones included.

#include <string>
#include <string_view>

#include "engine/core/Component.h"

class UtilsInspectorButtons : public engine::Component {
public:
    static constexpr std::string_view mixamorigPrefix = "mixamorig";
    static constexpr char prefixSeparator = ':';

    // Every descendant: the prefix removed, then added.
    void AddMixamorigPrefixOnChildrenNames();
    // Every descendant whose name holds the prefix: the prefix removed.
    void RemoveMixamorigPrefixOnChildrenNames();
    // Every descendant whose name holds the prefix: the prefix removed, then added again.
    void FixMixamorigPrefixOnChildrenNames();

    // The name rules. Removing: a name holding "mixamorig" becomes the text after its first colon, up to the
    // next colon or the end (a name without a colon stays). Adding: after removing, a name that does not hold
    // "mixamorig" becomes "mixamorig:" followed by it.
    static std::string RemovedPrefixName(std::string_view name);
    static std::string AddedPrefixName(std::string_view name);
    static std::string FixedPrefixName(std::string_view name);

private:
    template <class Rule>
    void RenameDescendants(Rule rule);
};
