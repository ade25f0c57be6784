#pragma once
// Draws the engine's 3D scene through the main camera: the terrain as a lit mesh coloured by height and slope
// (tinted by a hook the game may set, for its regions), the terrain's painted trees, water volumes as
// translucent surfaces, and every solid collider as a simple lit shape (box, sphere, capsule) in the colour of
// the nearest renderer's material. Renderers without a collider show as a box of their transform's scale, and
// playing particle systems as a small bright ball.

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/Object.h"
#include "engine/display/GlMesh.h"

namespace engine {
class Collider;
class Terrain;
}  // namespace engine

namespace engine::display {

class SceneRenderer {
public:
    // Multiplies the ground colour of a terrain at a world point; empty: no tint.
    using GroundTint = std::function<Vector3(const Terrain& terrain, Vector3 world)>;

    SceneRenderer();
    ~SceneRenderer();
    void setGroundTint(GroundTint tint);
    // Draws into the current framebuffer's viewport of `width` × `height` pixels.
    void Draw(Engine& engine, int width, int height);

    static constexpr Vector3 kSkyColor{0.55f, 0.74f, 0.92f};

private:
    void rebuildStaticMesh(Terrain& terrain);
    void drawCollider(const Collider& collider, Vector3 color);
    void drawShape(const GlMesh& mesh, const Matrix4& model, Vector4 color);

    GlProgram program_;
    GlMesh cube_, sphere_, cylinder_, square_;
    GlMesh world_;  // terrain and trees
    Ref<Terrain> builtFor_;
    std::uint64_t builtRevision_ = 0;
    std::size_t builtTrees_ = 0;
    GroundTint tint_;
    GLint uViewProj_ = -1, uModel_ = -1, uNormal_ = -1, uColor_ = -1, uLight_ = -1, uEye_ = -1, uFog_ = -1;
};

}  // namespace engine::display
