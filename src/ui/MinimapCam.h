#pragma once
// The minimap's top-down camera: while its object is active it hovers at a fixed height above the pack
// leader's model, its rotation left as the scene set it. Its picture is the minimap's render target.

#include "engine/core/Component.h"
#include "engine/routine/Routine.h"
#include "engine/scene/Binding.h"

class MinimapCam : public engine::Component {
public:
    float yOffset = 0.f;

    static void DescribeFields(engine::FieldBinder<MinimapCam>& b) { b("yOffset", &MinimapCam::yOffset); }

    // Each activation starts the following routine; deactivating the object ends it.
    void OnEnable() override;

private:
    engine::Routine FollowLeader();
    void PlaceAboveLeader();
};
