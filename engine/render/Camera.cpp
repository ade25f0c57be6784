#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Transform.h"
#include "engine/render/Screen.h"

namespace engine {
namespace {

// The camera's pose and lens, in double.
struct Lens {
    glm::dvec3 position;
    glm::dquat rotation;
    double tanHalf;  // tan of half the vertical field of view
    double width, height;
    double aspect() const { return width / height; }
};

Lens LensOf(const Camera& camera) {
    const Transform& t = camera.transform();
    Vector3 p = t.position();
    Quaternion q = t.rotation();
    double fov = std::isfinite(camera.fieldOfView) ? std::clamp(double(camera.fieldOfView), 1e-3, 179.0) : 60.0;
    Lens lens;
    lens.position = {p.x, p.y, p.z};
    lens.rotation = glm::normalize(glm::dquat(q.w, q.x, q.y, q.z));
    lens.tanHalf = std::tan(fov * 0.5 * (3.14159265358979323846 / 180.0));
    lens.width = std::max(1, camera.pixelWidth());
    lens.height = std::max(1, camera.pixelHeight());
    return lens;
}

// NaN becomes 0 and values beyond the float range the largest float of their sign.
float Finite(double v) {
    constexpr double largest = double(std::numeric_limits<float>::max());
    if (std::isnan(v)) return 0.f;
    return static_cast<float>(std::clamp(v, -largest, largest));
}
Vector3 Finite(const glm::dvec3& v) { return {Finite(v.x), Finite(v.y), Finite(v.z)}; }

// Depths closer to the camera plane than this are projected as if at this depth (keeping their side).
constexpr double kMinDepth = 1e-6;

}  // namespace

Camera* Camera::main() {
    Engine* e = Engine::TryCurrent();
    return e ? e->system<CameraSystem>().Main() : nullptr;
}

void Camera::Awake() { gameObject().engine().system<CameraSystem>().Add(*this); }

int Camera::pixelWidth() const { return gameObject().engine().system<ScreenSystem>().width(); }
int Camera::pixelHeight() const { return gameObject().engine().system<ScreenSystem>().height(); }
float Camera::aspect() const { return float(pixelWidth()) / float(std::max(1, pixelHeight())); }

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    Lens lens = LensOf(*this);
    glm::dvec3 view = glm::inverse(lens.rotation) * (glm::dvec3(world.x, world.y, world.z) - lens.position);
    double depth = view.z;
    double divisor = std::abs(depth) < kMinDepth ? std::copysign(kMinDepth, depth) : depth;
    double ndcX = view.x / (divisor * lens.tanHalf * lens.aspect());
    double ndcY = view.y / (divisor * lens.tanHalf);
    return Finite(glm::dvec3((ndcX + 1) * 0.5 * lens.width, (ndcY + 1) * 0.5 * lens.height, depth));
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    Lens lens = LensOf(*this);
    double ndcX = 2.0 * screen.x / lens.width - 1.0;
    double ndcY = 2.0 * screen.y / lens.height - 1.0;
    double depth = screen.z;
    glm::dvec3 view(ndcX * depth * lens.tanHalf * lens.aspect(), ndcY * depth * lens.tanHalf, depth);
    return Finite(lens.position + lens.rotation * view);
}

Ray Camera::ScreenPointToRay(Vector2 screen) const {
    Lens lens = LensOf(*this);
    double ndcX = 2.0 * screen.x / lens.width - 1.0;
    double ndcY = 2.0 * screen.y / lens.height - 1.0;
    glm::dvec3 atUnitDepth(ndcX * lens.tanHalf * lens.aspect(), ndcY * lens.tanHalf, 1.0);
    double nearDepth = std::isfinite(nearClipPlane) ? std::max(0.0, double(nearClipPlane)) : 0.0;
    Ray ray;
    ray.origin = Finite(lens.position + lens.rotation * (atUnitDepth * nearDepth));
    ray.direction = Finite(lens.rotation * glm::normalize(atUnitDepth));
    return ray;
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    Vector3 s = WorldToScreenPoint(world);
    return {Finite(double(s.x) / std::max(1, pixelWidth())), Finite(double(s.y) / std::max(1, pixelHeight())), s.z};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 viewport) const {
    return ScreenToWorldPoint({Finite(double(viewport.x) * pixelWidth()), Finite(double(viewport.y) * pixelHeight()),
                               viewport.z});
}

void CameraSystem::Add(Camera& camera) {
    cameras_.erase(std::remove_if(cameras_.begin(), cameras_.end(), [](const Ref<Camera>& r) { return !r; }),
                   cameras_.end());
    auto at = std::upper_bound(cameras_.begin(), cameras_.end(), camera.creationOrder(),
                               [](std::uint64_t order, const Ref<Camera>& r) { return order < r->creationOrder(); });
    cameras_.insert(at, Ref<Camera>(&camera));
}

Camera* CameraSystem::Main() {
    for (auto& r : cameras_) {
        Camera* c = r.get();
        if (c && !c->destroyRequested() && !c->gameObject().destroyRequested() && c->isActiveAndEnabled() && c->CompareTag("MainCamera")) return c;
    }
    return nullptr;
}

}  // namespace engine
