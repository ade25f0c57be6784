#pragma once
// Renderers: the components that draw a mesh with a list of material slots.
//
// sharedMaterials are the slots as the data gives them: table materials shared with every other renderer that
// names them (a change to one shows everywhere). materials() gives per-instance copies: on first access every
// slot that still holds a shared material is replaced by a copy of it (named "<name> (Instance)"), so changes
// through it touch this renderer alone; later accesses return the same copies, and so does sharedMaterials from
// then on. Assigning shared materials again puts shared materials back in the slots.
//
// Data: {"type": "MeshRenderer", "sharedMaterials": ["WolfBody", "WolfGlow"], "updateWhenOffscreen": false}.

#include <cstddef>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Material.h"
#include "engine/scene/Binding.h"

namespace engine {

enum class RendererKind { Mesh, SkinnedMesh };

class Renderer : public Component {
public:
    bool updateWhenOffscreen = false;  // keep animating and skinning while off screen

    static void DescribeFields(FieldBinder<Renderer>& b) {
        b("sharedMaterials", &Renderer::slots_)("updateWhenOffscreen", &Renderer::updateWhenOffscreen);
    }

    virtual RendererKind kind() const = 0;

    std::size_t materialCount() const { return slots_.size(); }
    const std::vector<MaterialRef>& sharedMaterials() const { return slots_; }
    void setSharedMaterials(std::vector<MaterialRef> materials);
    // Slot 0, or null when there are no slots; setting it makes slot 0 (adding it when there are none).
    MaterialRef sharedMaterial() const { return slots_.empty() ? nullptr : slots_[0]; }
    void setSharedMaterial(MaterialRef material);

    // Per-instance copies of every slot (empty slots stay empty).
    const std::vector<MaterialRef>& materials();
    // Slot 0 as a per-instance copy; null when there are no slots or slot 0 is empty.
    MaterialRef material();
    // Whether a slot (index below materialCount) holds this renderer's own copy.
    bool isInstance(std::size_t slot) const { return slot < owned_.size() && owned_[slot]; }

protected:
    Renderer() = default;

private:
    void instantiate();
    std::vector<MaterialRef> slots_;
    std::vector<bool> owned_;  // per slot: the material is this renderer's copy
};

class MeshRenderer final : public Renderer {
public:
    RendererKind kind() const override { return RendererKind::Mesh; }
};

class SkinnedMeshRenderer final : public Renderer {
public:
    RendererKind kind() const override { return RendererKind::SkinnedMesh; }
};

}  // namespace engine
