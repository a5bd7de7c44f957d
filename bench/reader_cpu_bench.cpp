// CPU time the link's reader thread spends per second of receiver output: with NMEA arriving at
// the full 115200 bit/s, with binary output (and its faults: spoilt, cut and false frames, NMEA
// between) at the same rate, and in idle mode (bytes arriving but left queued). The reader runs
// for as long as the tool is connected, so this is the number that tells whether the tool is kind
// to laptops. cpu_ms_per_s is the reader thread's own clock; process_cpu_ms_per_s adds the feeder
// thread that plays the receiver, for comparison.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <string>
#include <thread>

#include "link/link_controller.h"
#include "link/port_map.h"
#include "protocol/binary_output_decoder.h"
#include "sim/binary_output.h"
#include "sim/pseudo_terminal.h"

namespace {

using namespace orbilux;

constexpr int kSlot = 90;
constexpr int kBaud115200 = 5;

double ProcessCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

class CountingSink : public NullNmeaSink {
public:
    bool Parse(const uint8_t*, int) override {
        ++lines;
        return true;
    }
    std::atomic<long> lines{0};
};

// Epoch after epoch of binary output with faults, as the simulator sends it.
std::string BinaryEpochs() {
    std::string stream;
    for (int64_t index = 0; index < 50; ++index) {
        const auto payloads = sim::BinaryOutputPayloads(
            sim::Scenario{}, {index, 1'700'000'000'000 + index * 1000, true}, 0x0F);
        const auto bytes = sim::BinaryOutputBytes(payloads, index, true);
        stream.append(bytes.begin(), bytes.end());
    }
    return stream;
}

// Writes `unit` over and over into the pty at `bytesPerSecond`, in 10 ms slices, until stopped.
void Feed(sim::PseudoTerminal& pty, const std::string& unit, int bytesPerSecond,
          const std::atomic<bool>& running) {
    std::string pending;
    const int perSlice = bytesPerSecond / 100;
    auto next = std::chrono::steady_clock::now();
    while (running) {
        while (static_cast<int>(pending.size()) < perSlice) {
            pending += unit;
        }
        pty.Write(pending.substr(0, perSlice));
        pending.erase(0, perSlice);
        next += std::chrono::milliseconds(10);
        std::this_thread::sleep_until(next);
    }
}

void RunReader(benchmark::State& state, ReaderMode mode) {
    sim::PseudoTerminal pty;
    if (!pty.Open()) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    GlobalPortMap().Assign(kSlot, pty.SlavePath());
    NullUserInterface ui;
    MemorySettingsStore settings;
    LinkController link(ui, settings);
    CountingSink sink;
    link.SetNmeaSink(&sink);
    BinaryOutputDecoder decoder(link);
    link.SetBinarySink(&decoder);
    if (!link.Connect(kSlot, kBaud115200)) {
        state.SkipWithError("cannot open the pseudo-terminal");
        return;
    }
    link.SetReaderMode(mode);
    std::atomic<bool> feeding{true};
    // 115200 bit/s with 10 bits per byte on the wire.
    const std::string unit =
        mode == ModeBinary
            ? BinaryEpochs()
            : "$GPGGA,123519.00,4807.0380,N,01131.0000,E,1,08,0.9,545.4,M,46.9,M,,*5E\r\n";
    std::thread feeder([&] { Feed(pty, unit, 11520, feeding); });
    double cpu = 0;
    double processCpu = 0;
    double wall = 0;
    for (auto _ : state) {
        const double cpuStart = link.ReaderCpuSeconds();
        const double processStart = ProcessCpuSeconds();
        const auto wallStart = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(2));
        cpu += link.ReaderCpuSeconds() - cpuStart;
        processCpu += ProcessCpuSeconds() - processStart;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        if (mode == ModeIdle) {
            // Idle leaves the bytes queued; drop them so the queue never overruns.
            link.PurgeInput();
        }
    }
    feeding = false;
    feeder.join();
    link.Disconnect();
    state.counters["cpu_ms_per_s"] = wall > 0 ? 1000.0 * cpu / wall : 0;
    state.counters["process_cpu_ms_per_s"] = wall > 0 ? 1000.0 * processCpu / wall : 0;
    const double units = mode == ModeBinary ? static_cast<double>(decoder.Decoded())
                                            : static_cast<double>(sink.lines);
    // Sentences for NMEA, decoded navigation messages for binary output.
    state.counters["lines_per_s"] = wall > 0 ? units / wall : 0;
    GlobalPortMap().ResetToDefaults();
}

void BM_ReaderNmeaAt115200(benchmark::State& state) {
    RunReader(state, ModeNmea);
}
void BM_ReaderBinaryWithFaultsAt115200(benchmark::State& state) {
    RunReader(state, ModeBinary);
}
void BM_ReaderIdle(benchmark::State& state) {
    RunReader(state, ModeIdle);
}

BENCHMARK(BM_ReaderNmeaAt115200)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReaderBinaryWithFaultsAt115200)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ReaderIdle)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
