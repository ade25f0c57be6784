#include "ui/WorldToScreenUIHandler.h"

void WorldToScreenUIHandler::Start() { camera = engine::Ref<engine::Camera>(engine::Camera::main()); }

engine::Vector3 WorldToScreenUIHandler::FollowedPoint(const engine::Transform& followed, const engine::Vector3& offset) {
    return followed.position() + followed.right() * offset.x + followed.up() * offset.y + followed.forward() * offset.z;
}

void WorldToScreenUIHandler::LateUpdate() {
    if (!objectToFollow || !camera) return;
    const engine::Vector3 s = camera->WorldToScreenPoint(FollowedPoint(objectToFollow->transform(), objectToFollowOffset));
    const engine::Vector3 at{s.x, s.y, 0.f};
    if (transform().position() != at) transform().setPosition(at);
}
