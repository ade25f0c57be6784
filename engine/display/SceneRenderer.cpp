/*
 * Draws the world as the main camera sees it: the sky, the terrain with its trees, shapes for
 * colliders, renderers and playing effects, then the water. Terrain comes from one cached mesh
 * that is rebuilt when the terrain or its tint changes, while the other shapes are unit meshes
 * placed by a matrix per draw. One shader program serves everything, so each draw relies on the
 * uniforms that Draw sets for the frame. The view frustum exists just for the length of Draw and
 * lets the helpers skip what lies outside it.
 */
#include "engine/display/SceneRenderer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Layers.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Terrain.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"

namespace engine::display {

namespace {

// Lit per vertex (the software renderer pays for every pixel's work, and the meshes are fine enough that it
// does not show); the fog per pixel from the distance to the eye.
const char* const kVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec3 aColor;
uniform mat4 uViewProj;
uniform mat4 uModel;
uniform mat3 uNormal;
uniform vec3 uEye;
uniform vec4 uColor;
uniform vec3 uLight;
out vec3 vColor;
out float vDistance;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vDistance = distance(world.xyz, uEye);
    vec3 n = normalize(uNormal * aNormal);
    vColor = aColor * uColor.rgb * (0.38 + 0.62 * max(dot(n, -uLight), 0.0));
    gl_Position = uViewProj * world;
}
)";

// Fog grows linearly over the range: with a range of 100 to 300, a distance of 200 gives an even
// mix. Alpha is left alone, so fogged water stays see-through.
const char* const kFragment = R"(#version 330 core
in vec3 vColor;
in float vDistance;
uniform vec4 uColor;
uniform vec3 uFog;
uniform vec2 uFogRange;
out vec4 fragColor;
void main() {
    float fog = clamp((vDistance - uFogRange.x) / (uFogRange.y - uFogRange.x), 0.0, 1.0);
    fragColor = vec4(mix(vColor, uFog, fog), uColor.a);
}
)";

// The direction in which light travels, here downward; the vertex shader negates it. A surface
// facing the light gets 0.38 + 0.62 = 1, one turned away keeps 0.38.
constexpr Vector3 kLightDirection{-0.35f, -0.85f, 0.4f};
constexpr Vector4 kWaterColor{0.2f, 0.42f, 0.75f, 0.72f};
constexpr Vector3 kEffectColor{1.f, 0.75f, 0.25f};
constexpr float kEffectRadius = 0.3f;

// Tints by what a shape is, so that the pack, the prey and the rest read apart whatever their material.
Vector3 LayerTint(int layer) {
    const std::string_view name = LayerToName(layer);
    if (name == "Predator") return {0.62f, 0.64f, 0.7f};
    if (name == "Prey") return {0.72f, 0.5f, 0.3f};
    if (name == "Ragdoll") return {0.5f, 0.5f, 0.56f};
    if (name == "Obstacle") return {0.45f, 0.4f, 0.36f};
    return {0.85f, 0.82f, 0.78f};
}

// White is neutral when multiplied with a tint, so an object without a renderer, material or main
// colour shows its layer's tint alone. The colour's alpha is dropped.
Vector3 MaterialColor(const Renderer* renderer) {
    if (!renderer) return Vector3(1.f);
    MaterialRef m = renderer->sharedMaterial();
    if (!m) return Vector3(1.f);
    const std::optional<Vector4> c = m->FindColor(Material::kMainColor);
    return c ? Vector3(*c) : Vector3(1.f);
}

// The renderer that shows an object: on it, else the first in its children, else on a parent.
const Renderer* RendererFor(const GameObject& object) {
    if (Ref<Renderer> r = object.GetComponentInChildren<Renderer>()) return r.get();
    return object.GetComponentInParent<Renderer>().get();
}

// Climbs from the object through its parents. Draw uses it to leave out a renderer's box where a
// solid collider already gives the object a shape.
bool HasSolidCollider(const GameObject& object) {
    for (const Transform* t = &object.transform(); t; t = t->parent())
        for (auto& c : t->gameObject().components())
            if (auto* collider = dynamic_cast<const Collider*>(c.get());
                collider && collider->registered() && !collider->isTrigger)
                return true;
    return false;
}

}  // namespace

SceneRenderer::SceneRenderer() {
    // The program must be linked before its uniform locations can be asked for.
    program_.Build(kVertex, kFragment, "lit");
    uViewProj_ = program_.Uniform("uViewProj");
    uModel_ = program_.Uniform("uModel");
    uNormal_ = program_.Uniform("uNormal");
    uColor_ = program_.Uniform("uColor");
    uLight_ = program_.Uniform("uLight");
    uEye_ = program_.Uniform("uEye");
    uFog_ = program_.Uniform("uFog");
    uFogRange_ = program_.Uniform("uFogRange");
    cube_.Upload(UnitCube());
    sphere_.Upload(UnitSphere(8, 12));
    cylinder_.Upload(UnitCylinder(12));
    square_.Upload(UnitSquare());
}

SceneRenderer::~SceneRenderer() = default;

void SceneRenderer::setGroundTint(GroundTint tint) {
    tint_ = std::move(tint);
    // Forgetting the terrain makes the next Draw rebuild the mesh, which has the tint baked in.
    builtFor_ = {};
}

void SceneRenderer::rebuildStaticMesh(Terrain& terrain) {
    WorldMesh mesh = BuildWorldMesh(terrain, tint_);
    world_.Upload(mesh.vertices, mesh.indices);
    // The chunks hold index ranges into world_, so the two are replaced together.
    chunks_ = std::move(mesh.chunks);
    builtFor_ = Ref<Terrain>(terrain);
    // Draw compares these values with the terrain's current ones to decide on the next rebuild.
    builtRevision_ = terrain.terrainData.revision();
    builtTrees_ = terrain.terrainData.treeInstances.size();
}

void SceneRenderer::drawShape(const GlMesh& mesh, const Matrix4& model, Vector4 color) {
    // The mesh's own box is moved into the world before the test. A culled shape returns before
    // any uniform is touched.
    if (frustum_ && !frustum_->Sees(TransformBounds(mesh.bounds(), model))) return;
    const glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(model)));
    glUniformMatrix4fv(uModel_, 1, GL_FALSE, &model[0][0]);
    glUniformMatrix3fv(uNormal_, 1, GL_FALSE, &normal[0][0]);
    glUniform4fv(uColor_, 1, &color[0]);
    mesh.Draw();
}

void SceneRenderer::drawCollider(const Collider& collider, Vector3 color) {
    const ColliderGeometry g = collider.geometry();
    const Transform& t = collider.transform();
    // Upright shapes ignore the transform's rotation and scale and take just its position.
    // Elsewhere the scale is made positive, so mirrored objects keep positive sizes.
    const Vector3 scale = g.upright ? Vector3(1.f) : glm::abs(t.lossyScale());
    const Quaternion rotation = g.upright ? Quaternion(1, 0, 0, 0) : t.rotation();
    const Vector3 center = g.upright ? t.position() + g.center : t.TransformPoint(g.center);
    const Matrix4 pose = glm::translate(Matrix4(1.f), center) * glm::mat4_cast(rotation);
    const Vector4 rgba(color, 1.f);
    switch (g.kind) {
        case ColliderGeometry::Kind::Box:
            // The cube has side 1, so half extents are doubled: 0.5 with a scale of 3 gives a side
            // of 3.
            drawShape(cube_, pose * glm::scale(Matrix4(1.f), g.halfExtents * 2.f * scale), rgba);
            break;
        case ColliderGeometry::Kind::Sphere: {
            // A sphere stays round under uneven scale by taking the largest axis: radius 0.5 with
            // scale (1, 2, 1) becomes 1.
            const float r = g.radius * std::max({scale.x, scale.y, scale.z});
            drawShape(sphere_, pose * glm::scale(Matrix4(1.f), Vector3(r)), rgba);
            break;
        }
        case ColliderGeometry::Kind::Capsule: {
            const int axis = std::clamp(g.axis, 0, 2);
            const float r = g.radius * std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
            // The height includes both round ends: height 2 and radius 0.5 leave a cylinder of
            // length 1 with spheres at -0.5 and 0.5. A capsule no taller than its diameter gets
            // length 0, and both spheres fall on its centre.
            const float length = std::max(0.f, g.height * scale[axis] - 2.f * r);
            // The unit cylinder runs along y; turn it onto the capsule's axis.
            Matrix4 along(1.f);
            // A quarter turn about z lays y along x, and one about x lays it along z. The sign
            // does not matter because the capsule is the same at both ends.
            if (axis == 0) along = glm::rotate(Matrix4(1.f), glm::radians(90.f), Vector3(0, 0, 1));
            if (axis == 2) along = glm::rotate(Matrix4(1.f), glm::radians(90.f), Vector3(1, 0, 0));
            const Matrix4 frame = pose * along;
            if (length > 0.f) drawShape(cylinder_, frame * glm::scale(Matrix4(1.f), Vector3(r, length, r)), rgba);
            for (float end : {-0.5f, 0.5f})
                drawShape(sphere_,
                          frame * glm::translate(Matrix4(1.f), Vector3(0, end * length, 0)) *
                              glm::scale(Matrix4(1.f), Vector3(r)),
                          rgba);
            break;
        }
        // The ground is drawn from the terrain's chunks in Draw, so a heightfield adds nothing
        // here.
        case ColliderGeometry::Kind::Heightfield:
        case ColliderGeometry::Kind::None: break;
    }
}

void SceneRenderer::Draw(Engine& engine, int width, int height) {
    glViewport(0, 0, width, height);
    glClearColor(kSkyColor.r, kSkyColor.g, kSkyColor.b, 1.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Camera* camera = Camera::main();
    // Without a camera the frame is plain sky.
    if (!camera) return;

    const Transform& eye = camera->transform();
    // The view is the inverse of the camera's position and rotation; its scale is left out so that
    // it cannot distort the picture.
    const Matrix4 view = glm::inverse(glm::translate(Matrix4(1.f), eye.position()) * glm::mat4_cast(eye.rotation()));
    // These limits keep the projection finite. A near plane of 5 with a far plane of 3, for
    // example, gives a far plane of 10.
    const float fov = std::clamp(camera->fieldOfView, 0.001f, 179.f);
    const float nearPlane = std::max(0.01f, camera->nearClipPlane);
    const float farPlane = std::max(nearPlane * 2.f, camera->farClipPlane);
    const float aspect = float(width) / float(std::max(1, height));
    // Left-handed with depth from -1 to 1, the clip range that Frustum takes its planes from.
    const Matrix4 viewProj = glm::perspectiveLH_NO(glm::radians(fov), aspect, nearPlane, farPlane) * view;
    // Beyond the fog's end every surface has the sky's colour, as the cleared screen has: nothing there shows.
    const float cullFar = std::clamp(kFogEnd, nearPlane * 2.f, farPlane);
    // Fog goes by straight distance, which is never less than depth, so what lies behind this
    // nearer plane is fully fogged or past the far plane. Drawing itself keeps farPlane. The
    // clamp's limits are in order because farPlane is at least twice nearPlane.
    frustum_.emplace(glm::perspectiveLH_NO(glm::radians(fov), aspect, nearPlane, cullFar) * view);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    // Both sides of a triangle are drawn, so whether it shows does not depend on its winding.
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glUseProgram(program_.id());
    glUniformMatrix4fv(uViewProj_, 1, GL_FALSE, &viewProj[0][0]);
    const Vector3 light = glm::normalize(kLightDirection), eyePosition = eye.position();
    glUniform3fv(uLight_, 1, &light[0]);
    glUniform3fv(uEye_, 1, &eyePosition[0]);
    glUniform3fv(uFog_, 1, &kSkyColor[0]);
    glUniform2f(uFogRange_, kFogStart, kFogEnd);

    if (Terrain* terrain = Terrain::activeTerrain().get()) {
        // The tree count is compared beside the revision, so adding or removing trees rebuilds the
        // mesh as well.
        if (terrain != builtFor_.get() || terrain->terrainData.revision() != builtRevision_ ||
            terrain->terrainData.treeInstances.size() != builtTrees_)
            rebuildStaticMesh(*terrain);
        const Matrix4 identity(1.f);
        const glm::mat3 normal(1.f);
        const Vector4 white(1.f);
        // World vertices are already in world space, so the model matrix is the identity. These
        // uniforms are set once, since the chunks are drawn without drawShape.
        glUniformMatrix4fv(uModel_, 1, GL_FALSE, &identity[0][0]);
        glUniformMatrix3fv(uNormal_, 1, GL_FALSE, &normal[0][0]);
        glUniform4fv(uColor_, 1, &white[0]);
        // The height in pixels of one metre seen from one metre away: 1080 rows at 90 degrees give
        // 540. DetailLevelFor uses it to pick a ground level per chunk; trees have a single range.
        const float pixelsPerMetre = float(height) / (2.f * std::tan(glm::radians(fov) * 0.5f));
        for (const WorldChunk& chunk : chunks_) {
            if (!frustum_->Sees(chunk.bounds)) continue;
            const int level = DetailLevelFor(chunk, eyePosition, pixelsPerMetre, kMaxPixelError);
            world_.Draw(chunk.ground[std::size_t(level)]);
            world_.Draw(chunk.trees);
        }
    }

    // A layer that does not exist becomes -1, which matches no object as long as layer numbers are
    // not negative.
    const int waterLayer = NameToLayer("Water").value_or(-1);
    const int treeLayer = NameToLayer("Tree").value_or(-1);
    for (const auto& owned : engine.objects()) {
        const GameObject& object = *owned;
        // Objects on the tree layer are passed over because the chunks above already draw trees.
        if (object.isDestroyed() || !object.activeInHierarchy() || object.layer() == treeLayer) continue;
        for (const auto& c : object.components()) {
            if (c->isDestroyed() || !c->isActiveAndEnabled()) continue;
            if (auto* collider = dynamic_cast<const Collider*>(c.get())) {
                // Triggers are not solid and stay hidden here. The water pass has no such test, so
                // a trigger box on the water layer still gets its surface.
                if (!collider->registered() || collider->isTrigger) continue;
                drawCollider(*collider, MaterialColor(RendererFor(object)) * LayerTint(object.layer()));
            } else if (auto* renderer = dynamic_cast<const Renderer*>(c.get())) {
                if (HasSolidCollider(object)) continue;
                const Transform& t = object.transform();
                // A renderer without a solid shape shows as a reddish box of the object's scale.
                drawShape(cube_,
                          glm::translate(Matrix4(1.f), t.position()) * glm::mat4_cast(t.rotation()) *
                              glm::scale(Matrix4(1.f), glm::abs(t.lossyScale())),
                          Vector4(MaterialColor(renderer) * Vector3(0.85f, 0.25f, 0.22f), 1.f));
            } else if (auto* effect = dynamic_cast<const ParticleSystem*>(c.get()); effect && effect->isPlaying()) {
                // The marker has a fixed size, whatever the object's scale.
                drawShape(sphere_, glm::translate(Matrix4(1.f), object.transform().position()) *
                                       glm::scale(Matrix4(1.f), Vector3(kEffectRadius)),
                          Vector4(kEffectColor, 1.f));
            }
        }
    }

    // Water last, see-through, over what lies beneath it.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Depth is still tested, so land in front hides water, but water writes none and cannot hide
    // another water surface drawn later.
    glDepthMask(GL_FALSE);
    for (const auto& owned : engine.objects()) {
        const GameObject& object = *owned;
        if (object.isDestroyed() || !object.activeInHierarchy() || object.layer() != waterLayer) continue;
        for (const auto& c : object.components()) {
            auto* collider = dynamic_cast<const Collider*>(c.get());
            if (!collider || !collider->registered() || !collider->isActiveAndEnabled()) continue;
            const ColliderGeometry g = collider->geometry();
            if (g.kind != ColliderGeometry::Kind::Box) continue;
            const Transform& t = object.transform();
            const Vector3 scale = glm::abs(t.lossyScale());
            // TransformPoint takes the middle of the box's top face into the world: half height 2,
            // centre 0 and scale 1 at y = 10 put the surface at 12 when unrotated.
            const Vector3 top = t.TransformPoint(g.center + Vector3(0, g.halfExtents.y, 0));
            // The square is flat, so its y scale stays 1; a zero would leave drawShape with a
            // matrix that has no inverse.
            drawShape(square_,
                      glm::translate(Matrix4(1.f), top) * glm::mat4_cast(t.rotation()) *
                          glm::scale(Matrix4(1.f), Vector3(g.halfExtents.x * 2 * scale.x, 1.f,
                                                           g.halfExtents.z * 2 * scale.z)),
                      kWaterColor);
        }
    }
    // Depth writes must be on again before the next frame, as glClear leaves the depth buffer
    // unchanged while they are off.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    // Dropped so that a later drawShape cannot cull against an old view; without a frustum it
    // skips the test.
    frustum_.reset();
}

}  // namespace engine::display
