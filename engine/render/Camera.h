#pragma once
// A perspective camera over the whole screen. It looks along its transform's forward (+z), with up its +y;
// screen points are in pixels from the lower left corner of the Screen, with z the depth along the view
// direction in world units. Scale on the camera's transform is ignored.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/render/Ray.h"
#include "engine/scene/Binding.h"

namespace engine {

class Camera : public Component {
public:
    float fieldOfView = 60;  // vertical, degrees; used clamped to [0.001, 179]
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;

    static void DescribeFields(FieldBinder<Camera>& b) {
        b("fieldOfView", &Camera::fieldOfView)("nearClipPlane", &Camera::nearClipPlane);
        b("farClipPlane", &Camera::farClipPlane);
    }

    // The first enabled camera (in creation order) on an active object tagged "MainCamera"; null when none.
    static Camera* main();

    void Awake() override;

    int pixelWidth() const;
    int pixelHeight() const;
    float aspect() const;  // width / height

    // World point to pixels and depth. A point behind the camera gets a negative z and x and y mirrored through
    // the screen centre, as a projection does; a point in the camera's plane lands far off screen. The result
    // is finite for every finite input.
    Vector3 WorldToScreenPoint(Vector3 world) const;
    // Pixels (x, y) and a depth z along the view to a world point; the inverse of WorldToScreenPoint.
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    // The ray from the near plane through a pixel; through the screen centre it is the camera's forward.
    Ray ScreenPointToRay(Vector2 screen) const;
    // As the screen versions, in fractions of the screen (0 to 1) instead of pixels.
    Vector3 WorldToViewportPoint(Vector3 world) const;
    Vector3 ViewportToWorldPoint(Vector3 viewport) const;
};

// Every camera awoken in this engine, in creation order, for Camera::main.
class CameraSystem : public EngineSystem {
public:
    explicit CameraSystem(Engine&) {}
    void Add(Camera& camera);
    Camera* Main();

private:
    std::vector<Ref<Camera>> cameras_;
};

}  // namespace engine
