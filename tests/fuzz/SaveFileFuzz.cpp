// libFuzzer target: the save-file reader must refuse or accept any bytes without crashing or running away, give
// what the object-graph reading gives (the same record or the same error), and whatever it accepts (after the
// load's repair) must survive a round trip exactly: the decoded re-encoding equals the record field by field,
// and encoding it again gives the same bytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "framework/GameManager.h"
#include "framework/PersistentDataRecords.h"
#include "framework/PersistentDataRepair.h"

namespace {

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool SameCard(const AnimalCardData& a, const AnimalCardData& b) {
    return a.animalType == b.animalType && a.level == b.level && a.unlocked == b.unlocked &&
           a.cardsAmount == b.cardsAmount;
}

// Where each pack entry stands in the collection (the pack holds the collection's own records).
std::vector<std::ptrdiff_t> PackIndices(const PersistentData& data) {
    std::vector<std::ptrdiff_t> indices;
    for (const auto& member : data.currentPackAnimalCardDatasList) {
        const auto& cards = data.animalCardDatasList;
        const auto found = std::find(cards.begin(), cards.end(), member);
        indices.push_back(found == cards.end() ? -1 : found - cards.begin());
    }
    return indices;
}

bool SameRecord(const PersistentData& a, const PersistentData& b) {
    if (a.soundOn != b.soundOn || a.hapticsOn != b.hapticsOn ||
        a.alreadySavedOneLastPredatorLeaderPosition != b.alreadySavedOneLastPredatorLeaderPosition)
        return false;
    if (a.animalCardDatasList.size() != b.animalCardDatasList.size()) return false;
    for (std::size_t i = 0; i < a.animalCardDatasList.size(); ++i)
        if (!SameCard(*a.animalCardDatasList[i], *b.animalCardDatasList[i])) return false;
    const auto packA = PackIndices(a);
    if (packA != PackIndices(b) || std::find(packA.begin(), packA.end(), -1) != packA.end()) return false;
    const auto &pa = a.lastPredatorLeaderPosition, &pb = b.lastPredatorLeaderPosition;
    if (pa.has_value() != pb.has_value()) return false;
    if (pa && !(SameBits(pa->x, pb->x) && SameBits(pa->y, pb->y) && SameBits(pa->z, pb->z))) return false;
    const auto &ra = a.lastPredatorLeaderRotation, &rb = b.lastPredatorLeaderRotation;
    if (ra.has_value() != rb.has_value()) return false;
    return !ra ||
           (SameBits(ra->x, rb->x) && SameBits(ra->y, rb->y) && SameBits(ra->z, rb->z) && SameBits(ra->w, rb->w));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    DecodeResult result = DecodePersistentData(bytes);
    const DecodeResult graph = DecodePersistentDataThroughGraph(bytes);
    if (result.data.has_value() != graph.data.has_value() || result.error != graph.error) __builtin_trap();
    if (!result.data) return 0;
    if (!SameRecord(*result.data, *graph.data)) __builtin_trap();
    PersistentData& record = *result.data;
    RepairLoadedData(record, GameManager::maxPackMembers);

    const std::string encoded = EncodePersistentData(record);
    DecodeResult again = DecodePersistentData(encoded);
    if (!again.data) __builtin_trap();
    if (!RepairLoadedData(*again.data, GameManager::maxPackMembers).empty()) __builtin_trap(); // repaired stays so
    if (!SameRecord(record, *again.data)) __builtin_trap();
    if (EncodePersistentData(*again.data) != encoded) __builtin_trap();
    return 0;
}
