// Encoding and decoding the save file of a full collection: 18 cards, a pack of four and the leader's pose;
// BM_SaveLoad does both, as a save and the next start-up's load do, and counts their heap allocations.

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "BenchWorld.h"
#include "framework/PersistentDataRecords.h"

namespace {

// Builds the same save on each call, so runs compare like with like. Levels cycle through 0 to 4,
// and cards whose index leaves 2 when divided by 3 stay locked.
PersistentData FullSave() {
    PersistentData data;
    data.soundOn = true;
    data.hapticsOn = true;
    for (int i = 0; i < AnimalTypeCount; ++i) {
        auto card = std::make_shared<AnimalCardData>();
        card->animalType = static_cast<AnimalType>(i);
        card->level = i % 5;
        card->unlocked = i % 3 != 2;
        card->cardsAmount = 3 * i;
        data.animalCardDatasList.push_back(card);
    }
    // The pack shares its card objects with the collection instead of copying them. The fixed
    // indexes need at least four animal types.
    for (int i : {0, 1, 2, 3}) data.currentPackAnimalCardDatasList.push_back(data.animalCardDatasList[i]);
    data.lastPredatorLeaderPosition = Vector3Serializable(120.5f, 3.25f, -48.75f);
    // 0.38268343 and 0.92387953 are the sine and cosine of 22.5 degrees, so the quaternion has
    // unit length.
    data.lastPredatorLeaderRotation = QuaternionSerializable(0.f, 0.38268343f, 0.f, 0.92387953f);
    data.alreadySavedOneLastPredatorLeaderPosition = true;
    return data;
}

void BM_EncodePersistentData(benchmark::State& state) {
    const PersistentData data = FullSave();
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string encoded = EncodePersistentData(data);
        bytes = encoded.size();
        benchmark::DoNotOptimize(encoded);
    }
    // The data does not change between passes, so the size of the last encoding stands for all of
    // them.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_EncodePersistentData);

void BM_DecodePersistentData(benchmark::State& state) {
    const std::string encoded = EncodePersistentData(FullSave());
    {
        // Runs once before timing, so a save that fails to decode or loses its pack stops the
        // benchmark instead of giving a fast but meaningless figure.
        DecodeResult check = DecodePersistentData(encoded);
        if (!check.data || check.data->currentPackAnimalCardDatasList.size() != 4)
            throw std::runtime_error("the benchmark's save file does not decode: " + check.error);
    }
    for (auto _ : state) {
        DecodeResult result = DecodePersistentData(encoded);
        benchmark::DoNotOptimize(result);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * encoded.size()));
}
BENCHMARK(BM_DecodePersistentData);

void BM_SaveLoad(benchmark::State& state) {
    const PersistentData data = FullSave();
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        // The two readings enclose just the encode and the decode, which keeps the benchmark's own
        // work out of the count.
        const std::uint64_t before = bench::HeapAllocations();
        std::string encoded = EncodePersistentData(data);
        DecodeResult result = DecodePersistentData(encoded);
        allocations += bench::HeapAllocations() - before;
        if (!result.data) {
            // Returning here leaves the counter unset, so a failed run reports no allocation
            // figure.
            state.SkipWithError(result.error.c_str());
            return;
        }
        benchmark::DoNotOptimize(result);
    }
    state.counters["allocs"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SaveLoad)->Iterations(20000)->Unit(benchmark::kMicrosecond);

}  // namespace
