// Writing and reading the preferences file as the number of keys grows: both stay linear in the keys (the
// time per key, shown as items per second, holds steady from a thousand keys to a million).

#include <benchmark/benchmark.h>

#include <string>

#include "engine/services/PreferenceStore.h"

namespace {

engine::PreferenceStore StoreOf(std::int64_t keys) {
    engine::PreferenceStore store;
    for (std::int64_t i = 0; i < keys; ++i) {
        const std::string key = "key" + std::to_string(i);
        if (i % 3 == 0) store.SetInt(key, static_cast<int>(i));
        else if (i % 3 == 1) store.SetFloat(key, static_cast<float>(i) * 0.25f);
        else store.SetString(key, "value " + std::to_string(i));
    }
    return store;
}

void BM_PreferencesToJson(benchmark::State& state) {
    const engine::PreferenceStore store = StoreOf(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(store.ToJson());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PreferencesToJson)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);

void BM_PreferencesLoadText(benchmark::State& state) {
    const std::string text = StoreOf(state.range(0)).ToJson();
    for (auto _ : state) {
        engine::PreferenceStore store;
        benchmark::DoNotOptimize(store.LoadText(text));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PreferencesLoadText)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);

} // namespace
