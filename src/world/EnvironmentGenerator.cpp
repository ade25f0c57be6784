#include "world/EnvironmentGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "animals/PredatorAnimal.h"
#include "engine/core/Engine.h"
#include "engine/scene/SceneBuilder.h"
#include "engine/services/Log.h"
#include "world/GameplayManager2.h"

using engine::Vector3;

namespace {
bool MoreThanOneCellApart(const EnvironmentGenerator::Cell& a, const EnvironmentGenerator::Cell& b) {
    return std::abs(static_cast<long>(a.first) - b.first) > 1 || std::abs(static_cast<long>(a.second) - b.second) > 1;
}
}  // namespace

void EnvironmentGenerator::Start() {
    if (!environmentSectionPrefab) {
        engine::Log::Warning("EnvironmentGenerator on \"" + gameObject().name() + "\" has no section template");
        failed_ = true;
        return;
    }
    if (engine::Transform* followed = CurrentTarget()) Begin(*followed);
}

engine::Transform* EnvironmentGenerator::CurrentTarget() const {
    if (setupOnInvoke) return target.get();
    auto orchestrator = GameplayManager2::Instance();
    if (!orchestrator || !orchestrator->curPredator) return nullptr;
    return &orchestrator->curPredator->body();
}

void EnvironmentGenerator::Begin(const engine::Transform& followed) {
    startOffset = followed.position();
    currentIndexTuple = {0, 0};
    // The centre section is made first: the cell size is its size.
    environmentSectionPrefabSize = 0.f;
    CreateSection(currentIndexTuple);
    const auto& centre = environmentSectionsDictionary[currentIndexTuple];
    const float size = centre ? centre->GetSize() : 0.f;
    if (!(size > 0.f) || !std::isfinite(size)) {
        engine::Log::Warning("EnvironmentGenerator: the section template has no grass with a size");
        failed_ = true;
        return;
    }
    environmentSectionPrefabSize = size;
    const double perSide = std::floor(std::max(0.0, static_cast<double>(drawDistance)) / size) + 1.0;
    environmentSectionsAmountPerSide = static_cast<int>(std::min(perSide, static_cast<double>(maxSectionsPerSide)));
    if (perSide > maxSectionsPerSide)
        engine::Log::Warning("EnvironmentGenerator: drawDistance reaches beyond " + std::to_string(maxSectionsPerSide) +
                             " sections; the square ends there");
    Rebuild(currentIndexTuple);
    started_ = true;
}

EnvironmentGenerator::Cell EnvironmentGenerator::CellAt(const Vector3& position) const {
    const float size = environmentSectionPrefabSize;
    const double row = std::floor((static_cast<double>(position.z) - startOffset.z + size * 0.5) / size);
    const double column = std::floor((static_cast<double>(position.x) - startOffset.x + size * 0.5) / size);
    auto toInt = [](double v) { return static_cast<int>(std::clamp(v, -1e9, 1e9)); };
    return {toInt(row), toInt(column)};
}

void EnvironmentGenerator::Update() {
    if (failed_) return;
    engine::Transform* followed = CurrentTarget();
    if (!followed) return;
    if (!started_) {
        Begin(*followed);
        return;
    }
    const Cell cell = CellAt(followed->position());
    if (cell == currentIndexTuple) return;
    MoveTo(cell);
}

void EnvironmentGenerator::MoveTo(Cell cell) {
    const bool jumped = MoreThanOneCellApart(cell, currentIndexTuple);
    currentIndexTuple = cell;
    if (jumped) {
        Rebuild(cell);
        return;
    }
    const int n = environmentSectionsAmountPerSide;
    Ring(cell, n + 1, false);
    Ring(cell, n, true);
    DestroySpareSections();
}

void EnvironmentGenerator::Ring(Cell centre, int distance, bool create) {
    const auto [c1, c2] = centre;
    for (int i = c1 - distance; i <= c1 + distance; ++i) {
        const bool edgeRow = i == c1 - distance || i == c1 + distance;
        for (int j = c2 - distance; j <= c2 + distance; j += edgeRow || distance == 0 ? 1 : 2 * distance) {
            if (create)
                CreateSection({i, j});
            else
                RemoveSection({i, j});
        }
    }
}

void EnvironmentGenerator::Rebuild(Cell centre) {
    const int n = environmentSectionsAmountPerSide;
    for (auto it = environmentSectionsDictionary.begin(); it != environmentSectionsDictionary.end();) {
        const auto [i, j] = it->first;
        const bool inside = std::abs(i - centre.first) <= n && std::abs(j - centre.second) <= n;
        if (inside) {
            ++it;
            continue;
        }
        spare_.push_back(environmentSectionsDictionary.extract(it++));
    }
    for (int i = centre.first - n; i <= centre.first + n; ++i)
        for (int j = centre.second - n; j <= centre.second + n; ++j) CreateSection({i, j});
    DestroySpareSections();
}

void EnvironmentGenerator::CreateSection(Cell cell) {
    if (environmentSectionsDictionary.contains(cell)) return;
    const float size = environmentSectionPrefabSize;
    const Vector3 at = startOffset + Vector3{static_cast<float>(cell.second) * size, 0.f,
                                             static_cast<float>(cell.first) * size};
    while (!spare_.empty()) {
        Sections::node_type node = std::move(spare_.back());
        spare_.pop_back();
        if (!node.mapped() || node.mapped()->destroyRequested()) continue;
        node.key() = cell;
        node.mapped()->transform().setPosition(at);
        environmentSectionsDictionary.insert(std::move(node));
        return;
    }
    // Under the streamer with the template's own rotation.
    engine::GameObject& made = engine::Instantiate(environmentSectionPrefab, &transform());
    made.transform().setPosition(at);
    environmentSectionsDictionary.emplace(cell, engine::Ref<EnvironmentSection>(made.GetComponent<EnvironmentSection>()));
}

void EnvironmentGenerator::RemoveSection(Cell cell) {
    const auto it = environmentSectionsDictionary.find(cell);
    if (it == environmentSectionsDictionary.end()) return;
    spare_.push_back(environmentSectionsDictionary.extract(it));
}

void EnvironmentGenerator::DestroySpareSections() {
    for (Sections::node_type& node : spare_)
        if (node.mapped()) gameObject().engine().Destroy(node.mapped()->gameObject());
    spare_.clear();
}
