/*
 * Measures NMEA parsing over recorded captures in two ways: with the lines cut beforehand, and
 * with the cutting inside the timed loop. Both benchmarks share one set of captures, loaded on
 * first use and kept in memory, so no disk access is timed. They report the same byte and line
 * totals, which makes the gap between them the cost of cutting.
 */
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "nmea/line_splitter.h"
#include "nmea/nmea_parser.h"

namespace {

// Every capture, with the CR LF line ends the receiver sends, cut into the serial reader's lines.
struct Captures {
    std::vector<std::vector<uint8_t>> streams;
    // Runs parallel to streams: the spans in lines[i] are offsets into streams[i], so the two must
    // grow together.
    std::vector<std::vector<orbilux::LineSpan>> lines;
    // Sum of the span lengths, not of the file sizes.
    int64_t bytes = 0;
    int64_t lineCount = 0;
};

const Captures& LoadCaptures() {
    static const Captures captures = [] {
        Captures loaded;
        const std::filesystem::path folder = std::filesystem::path(ORBILUX_TEST_DATA) / "nmea";
        // The iteration order is unspecified, so the captures may reach the parser in a different
        // order on another machine.
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().extension() != ".log") {
                continue;
            }
            std::ifstream file(entry.path(), std::ios::binary);
            const std::vector<uint8_t> raw{std::istreambuf_iterator<char>(file),
                                           std::istreambuf_iterator<char>()};
            loaded.streams.push_back(orbilux::WithCrLfLineEnds(raw));
            // Split the stored, converted stream and not raw: added line-end bytes would shift the
            // offsets.
            loaded.lines.push_back(orbilux::SplitLines(loaded.streams.back()));
            for (const orbilux::LineSpan& line : loaded.lines.back()) {
                loaded.bytes += line.count;
            }
            loaded.lineCount += static_cast<int64_t>(loaded.lines.back().size());
        }
        return loaded;
    }();
    return captures;
}

// Parsing alone: the lines are cut beforehand, as the serial reader hands them over.
void BM_ParseCaptures(benchmark::State& state) {
    const Captures& captures = LoadCaptures();
    // One parser serves all iterations, so whatever state it keeps carries over from one capture
    // to the next.
    orbilux::NmeaParser parser;
    for (auto _ : state) {
        for (size_t i = 0; i < captures.streams.size(); ++i) {
            const uint8_t* stream = captures.streams[i].data();
            for (const orbilux::LineSpan& line : captures.lines[i]) {
                benchmark::DoNotOptimize(parser.Parse(stream + line.offset, line.count));
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * captures.bytes);
    state.SetItemsProcessed(state.iterations() * captures.lineCount);
    state.SetLabel("items = lines");
}
BENCHMARK(BM_ParseCaptures)->Unit(benchmark::kMillisecond);

// Cutting the streams into lines and parsing them, as an offline converter reads a file.
void BM_SplitAndParseCaptures(benchmark::State& state) {
    const Captures& captures = LoadCaptures();
    orbilux::NmeaParser parser;
    for (auto _ : state) {
        for (const std::vector<uint8_t>& stream : captures.streams) {
            // The spans are built anew for each stream in each iteration, so their allocation is
            // part of the measured time.
            for (const orbilux::LineSpan& line : orbilux::SplitLines(stream)) {
                benchmark::DoNotOptimize(parser.Parse(stream.data() + line.offset, line.count));
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * captures.bytes);
    state.SetItemsProcessed(state.iterations() * captures.lineCount);
    state.SetLabel("items = lines");
}
BENCHMARK(BM_SplitAndParseCaptures)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
