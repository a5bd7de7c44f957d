/*
 * Times the conversion of a generated log of at least 16 MiB into a text table and a KML track,
 * file reads and writes included. The log comes from a function-local static: the first call
 * builds and writes it before the timed loop starts, and later calls only return its path. The
 * benchmark removes its two outputs, and main removes the log once the run is over.
 */
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "datalog/log_decompress.h"
#include "datalog/log_encoder.h"

namespace {

namespace fs = std::filesystem;

// A 16 MiB log of a drive at one fix a second: a full record per 60 difference records, as the
// logger writes it in 4096-byte sectors. Written once per run.
const fs::path& GeneratedLog() {
    static const fs::path path = [] {
        const fs::path log =
            fs::temp_directory_path() / ("orbilux-bench-" + std::to_string(::getpid()) + ".log");
        orbilux::LogEncoder encoder({.fullRecordEvery = 60});
        orbilux::LoggedFix fix{1500, 0, -3022163, 4931721, 2679096, 0};
        // The encoded size ends the loop, not a count of fixes. The index also serves as the clock
        // in seconds, so index 604800 becomes second 0 of week 1501.
        for (int64_t i = 0; encoder.Bytes().size() < (16u << 20); ++i) {
            fix.timeOfWeek = static_cast<uint32_t>(i % 604800);
            fix.gpsWeek = 1500 + static_cast<int>(i / 604800);
            fix.x += static_cast<int32_t>(std::lround(20 * std::sin(i * 0.001)));
            fix.y += static_cast<int32_t>(std::lround(20 * std::cos(i * 0.0013)));
            fix.z += static_cast<int32_t>(std::lround(5 * std::sin(i * 0.0007)));
            fix.speed = static_cast<int>(72 + 30 * std::sin(i * 0.01));
            encoder.Add(fix);
        }
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before anyone gets the path.
        std::ofstream(log, std::ios::binary)
            .write(reinterpret_cast<const char*>(encoder.Bytes().data()),
                   static_cast<std::streamsize>(encoder.Bytes().size()));
        return log;
    }();
    return path;
}

// The whole command: read the log, write the text table and the track to disk.
void BM_DecompressSixteenMegabyteLog(benchmark::State& state) {
    const fs::path& log = GeneratedLog();
    const std::string text = log.string() + "g";
    const std::string kml = log.string() + "g.kml";
    int64_t fixes = 0;
    for (auto _ : state) {
        const orbilux::LogDecompressResult result = orbilux::DecompressLog(log, text, kml);
        if (!result.ok) {
            state.SkipWithError(result.error.c_str());
            return;
        }
        fixes = result.fixes;
    }
    // The sizes come from the files of the last iteration, so they must be read before the
    // removals below.
    state.counters["fixes"] = static_cast<double>(fixes);
    state.counters["text_MB"] = static_cast<double>(fs::file_size(text)) / 1e6;
    state.counters["kml_MB"] = static_cast<double>(fs::file_size(kml)) / 1e6;
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(log)));
    fs::remove(text);
    fs::remove(kml);
}
BENCHMARK(BM_DecompressSixteenMegabyteLog)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove(GeneratedLog());
    return 0;
}
