#pragma once
// The ground-section streamer: keeps a square of identical ground sections, (2n + 1) × (2n + 1) cells with
// n = drawDistance / section size + 1 (whole part), around a moving target. Cell (row, column) counts sections
// along world z and x from where the target stood at the start. When the target crosses into a neighbouring
// cell, the ring of sections left behind goes and the new outer ring is made; after a longer jump (the return
// home) the whole square is laid anew. With `setupOnInvoke` off the target is the orchestrator's current pack
// member, looked up every frame (a rebuilt pack has new bodies); a frame without one changes nothing.
// A section that goes in a move is laid again at a cell the move makes (its object and its entry reused);
// only the sections left over are destroyed.

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "engine/scene/Binding.h"
#include "world/EnvironmentSection.h"
#include "framework/SingletonMB.h"

class EnvironmentGenerator : public OstrelPackages::Tech::SingletonMB<EnvironmentGenerator> {
public:
    using Cell = std::pair<int, int>;  // (row along z, column along x)
    // The square never reaches more than this many cells out from the centre (a bad draw distance would ask
    // for millions of sections).
    static constexpr int maxSectionsPerSide = 32;

    // ---- scene data ----
    bool setupOnInvoke = true;
    engine::TemplateRef environmentSectionPrefab;
    float drawDistance = 0.f;
    engine::Ref<engine::Transform> target;

    std::map<Cell, engine::Ref<EnvironmentSection>> environmentSectionsDictionary;
    Cell currentIndexTuple{0, 0};
    float environmentSectionPrefabSize = 0.f;
    int environmentSectionsAmountPerSide = 0;
    engine::Vector3 startOffset{0.f};

    static void DescribeFields(engine::FieldBinder<EnvironmentGenerator>& b) {
        b("setupOnInvoke", &EnvironmentGenerator::setupOnInvoke);
        b("environmentSectionPrefab", &EnvironmentGenerator::environmentSectionPrefab);
        b("drawDistance", &EnvironmentGenerator::drawDistance)("target", &EnvironmentGenerator::target);
    }

    void Start() override;
    void Update() override;

    // The cell that holds a world position.
    Cell CellAt(const engine::Vector3& position) const;
    bool started() const { return started_; }

private:
    // The transform followed this frame, if any.
    engine::Transform* CurrentTarget() const;
    void Begin(const engine::Transform& followed);
    void MoveTo(Cell cell);
    // Sections on the ring at `distance` cells around `centre`: made (create) or removed.
    void Ring(Cell centre, int distance, bool create);
    // Every cell of the square around `centre` made, every other section removed.
    void Rebuild(Cell centre);
    void CreateSection(Cell cell);
    void RemoveSection(Cell cell);
    // Destroys the sections that went in this move and were not laid again.
    void DestroySpareSections();

    using Sections = std::map<Cell, engine::Ref<EnvironmentSection>>;
    std::vector<Sections::node_type> spare_;
    bool started_ = false;
    bool failed_ = false;
};
