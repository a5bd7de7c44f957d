// What the console's traffic hook costs the link per line: with no observer (the Console page's
// store not attached: a load and a branch), with the store attached (the row built and moved into
// a full ring), and the formatting of a row that the page's Save and `monitor --frames` do.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "link/frame.h"
#include "link/link_controller.h"
#include "tools/console_rows.h"

namespace {

using namespace orbilux;

const std::string kLine =
    "$GPGGA,123519.000,2446.8291,N,12100.2314,E,1,08,0.9,545.4,M,46.9,M,,0000*5B\r\n";

const uint8_t* LineBytes() {
    return reinterpret_cast<const uint8_t*>(kLine.data());
}

void BM_HookWithoutObserver(benchmark::State& state) {
    NullUserInterface ui;
    MemorySettingsStore settings;
    LinkController link(ui, settings);
    for (auto _ : state) {
        link.ReportTraffic(TrafficDirection::FromReceiver, LineBytes(),
                           static_cast<int>(kLine.size()));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HookWithoutObserver);

// One line or frame hooked into a full ring: every push also drops the oldest row, as in a long
// session.
void BM_HookIntoFullStore(benchmark::State& state, const std::vector<uint8_t>& bytes) {
    NullUserInterface ui;
    MemorySettingsStore settings;
    LinkController link(ui, settings);
    ConsoleStore store;
    link.SetTrafficObserver(&store);
    const int count = static_cast<int>(bytes.size());
    for (size_t i = 0; i < store.Capacity(); ++i) {
        link.ReportTraffic(TrafficDirection::FromReceiver, bytes.data(), count);
    }
    for (auto _ : state) {
        link.ReportTraffic(TrafficDirection::FromReceiver, bytes.data(), count);
    }
    link.SetTrafficObserver(nullptr);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_HookIntoFullStore, nmea_line,
                  std::vector<uint8_t>(LineBytes(), LineBytes() + kLine.size()));
BENCHMARK_CAPTURE(BM_HookIntoFullStore, frame,
                  BuildFrame({0xA9, 0x02, 0x00, 0x07, 0xC4, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}));

void BM_FormatRow(benchmark::State& state) {
    const ConsoleRow row = MakeConsoleRow(123456, TrafficDirection::FromReceiver, LineBytes(),
                                          static_cast<int>(kLine.size()));
    for (auto _ : state) {
        benchmark::DoNotOptimize(FormatConsoleRow(row));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatRow);

}  // namespace

BENCHMARK_MAIN();
