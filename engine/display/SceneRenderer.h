#pragma once
// Draws the engine's 3D scene through the main camera: the terrain as a lit mesh coloured by height and slope
// (tinted by a hook the game may set, for its regions), the terrain's painted trees, water volumes as
// translucent surfaces, and every solid collider as a simple lit shape (box, sphere, capsule) in the colour of
// the nearest renderer's material. Renderers without a collider show as a box of their transform's scale, and
// playing particle systems as a small bright ball.
//
// Only what may show is drawn: the terrain's chunks and the shapes whose boxes meet the camera's frustum, cut
// short where the fog has hidden everything (beyond it a surface is the sky's own colour), and each chunk's
// ground at the coarsest level whose error spans at most kMaxPixelError pixels. The terrain's mesh is built
// once and again only when the terrain, its heights, its trees or the tint change.

#include <cstdint>
#include <functional>
#include <memory>

#include <optional>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Object.h"
#include "engine/display/Frustum.h"
#include "engine/display/GlMesh.h"
#include "engine/display/WorldMesh.h"

namespace engine {
class Collider;
class Terrain;
}  // namespace engine

namespace engine::display {

class SceneRenderer {
public:
    using GroundTint = display::GroundTint;

    SceneRenderer();
    ~SceneRenderer();
    void setGroundTint(GroundTint tint);
    // Draws into the current framebuffer's viewport of `width` × `height` pixels.
    void Draw(Engine& engine, int width, int height);

    static constexpr Vector3 kSkyColor{0.55f, 0.74f, 0.92f};
    // Fog thickens from kFogStart metres from the eye to the sky's colour at kFogEnd.
    static constexpr float kFogStart = 120.f, kFogEnd = 380.f;
    // The largest screen error, in pixels, that a chunk's coarser ground may make.
    static constexpr float kMaxPixelError = 2.f;

private:
    void rebuildStaticMesh(Terrain& terrain);
    void drawCollider(const Collider& collider, Vector3 color);
    void drawShape(const GlMesh& mesh, const Matrix4& model, Vector4 color);

    GlProgram program_;
    GlMesh cube_, sphere_, cylinder_, square_;
    GlMesh world_;  // terrain and trees
    std::vector<WorldChunk> chunks_;
    std::optional<Frustum> frustum_;  // of the frame being drawn
    Ref<Terrain> builtFor_;
    std::uint64_t builtRevision_ = 0;
    std::size_t builtTrees_ = 0;
    GroundTint tint_;
    GLint uViewProj_ = -1, uModel_ = -1, uNormal_ = -1, uColor_ = -1, uLight_ = -1, uEye_ = -1, uFog_ = -1,
          uFogRange_ = -1;
};

}  // namespace engine::display
