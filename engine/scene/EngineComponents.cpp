#include "engine/animation/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/packages/AimConstraint.h"
#include "engine/packages/CameraShake.h"
#include "engine/packages/GrassExtrusion.h"
#include "engine/packages/RagdollPuppet.h"
#include "engine/packages/TouchJoystick.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/physics/Terrain.h"
#include "engine/physics/TerrainCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/ui/UiComponents.h"

namespace engine {
void RegisterEngineComponents(ComponentRegistry& registry) {
    registry.Register<Animator>("Animator");
    registry.Register<AudioSource>("AudioSource");
    registry.Register<Camera>("Camera");
    registry.Register<MeshRenderer>("MeshRenderer");
    registry.Register<SkinnedMeshRenderer>("SkinnedMeshRenderer");
    registry.Register<ParticleSystem>("ParticleSystem");
    registry.Register<TouchJoystick>("TouchJoystick");
    registry.Register<CameraShaker>("CameraShaker");
    registry.Register<GrassExtrusion>("GrassExtrusion");
    registry.Register<BoxCollider>("BoxCollider");
    registry.Register<SphereCollider>("SphereCollider");
    registry.Register<CapsuleCollider>("CapsuleCollider");
    registry.Register<TerrainCollider>("TerrainCollider");
    registry.Register<CharacterController>("CharacterController");
    registry.Register<Rigidbody>("Rigidbody");
    registry.Register<FixedJoint>("FixedJoint");
    registry.Register<Terrain>("Terrain");
    registry.Register<RagdollPuppet>("RagdollPuppet");
    registry.Register<AimConstraint>("AimConstraint");
    registry.Register<RigBuilder>("RigBuilder");
    RegisterUiComponents(registry);
}
}  // namespace engine
