#include "framework/PersistentDataRepair.h"

#include <algorithm>
#include <unordered_map>

namespace {

std::string Kind(AnimalType type) { return "kind " + std::to_string(static_cast<std::int32_t>(type)); }

} // namespace

std::vector<std::string> RepairLoadedData(PersistentData& data, std::size_t maxPackMembers) {
    std::vector<std::string> dropped;
    std::unordered_map<AnimalType, std::shared_ptr<AnimalCardData>> byKind;
    std::vector<std::shared_ptr<AnimalCardData>> collection;
    collection.reserve(data.animalCardDatasList.size());
    for (std::size_t i = 0; i < data.animalCardDatasList.size(); ++i) {
        auto& card = data.animalCardDatasList[i];
        if (!card) continue;
        const std::string where = "collection card " + std::to_string(i) + " (" + Kind(card->animalType) + ")";
        if (!IsKnownAnimalType(card->animalType)) {
            dropped.push_back(where + " dropped: unknown animal kind");
        } else if (!byKind.emplace(card->animalType, card).second) {
            dropped.push_back(where + " dropped: the collection already has a card of that kind");
        } else {
            collection.push_back(card);
        }
    }
    if (collection.size() != data.animalCardDatasList.size()) data.animalCardDatasList = std::move(collection);

    std::vector<std::shared_ptr<AnimalCardData>> pack;
    const auto& saved = data.currentPackAnimalCardDatasList;
    for (std::size_t i = 0; i < saved.size(); ++i) {
        if (!saved[i]) continue;
        const std::string where = "pack member " + std::to_string(i) + " (" + Kind(saved[i]->animalType) + ")";
        const auto found = byKind.find(saved[i]->animalType);
        if (found == byKind.end()) {
            dropped.push_back(where + " dropped: unknown animal kind");
        } else if (std::find(pack.begin(), pack.end(), found->second) != pack.end()) {
            dropped.push_back(where + " dropped: the pack already has a member of that kind");
        } else if (pack.size() >= maxPackMembers) {
            dropped.push_back(where + " dropped: the pack holds at most " + std::to_string(maxPackMembers) +
                              " members");
        } else {
            pack.push_back(found->second);
        }
    }
    if (pack != saved) data.currentPackAnimalCardDatasList = std::move(pack);
    return dropped;
}
