#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "tools/scatter.h"

namespace {

// The Scatter page's refresh: 2D RMS and CEP 50% over a million points (target: under 50 ms).
void BM_ScatterFigures(benchmark::State& state) {
    const auto count = static_cast<size_t>(state.range(0));
    std::mt19937 random(7);
    std::normal_distribution<float> metres(0.0f, 2.0f);
    std::vector<float> east(count);
    std::vector<float> north(count);
    for (size_t i = 0; i < count; ++i) {
        east[i] = metres(random) * 0.001f;
        north[i] = metres(random) * 0.001f;
    }
    std::vector<double> scratch;
    for (auto _ : state) {
        const orbilux::ScatterFigures figures =
            orbilux::ComputeScatterFigures(east.data(), north.data(), count, scratch);
        benchmark::DoNotOptimize(figures);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ScatterFigures)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// Adding a million live fixes one by one, as the reader does (each converted and placed).
void BM_ScatterAddFixes(benchmark::State& state) {
    const auto count = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        orbilux::ScatterPoints points;
        for (size_t i = 0; i < count; ++i) {
            points.AddFix({-33.9 + static_cast<double>(i % 1000) * 1e-7, 151.2, 40});
        }
        benchmark::DoNotOptimize(points.Revision());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ScatterAddFixes)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
