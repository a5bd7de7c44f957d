// Throughput of the host's binary output path without the port: the frame reader cutting frames
// out of a byte stream with faults (spoilt, cut and false frames, NMEA between), the classifier
// and the navigation decoder, in MB of stream per second.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "link/frame_assembler.h"
#include "protocol/message_classifier.h"
#include "protocol/navigation_messages.h"
#include "sim/binary_output.h"

namespace {

using namespace orbilux;

std::vector<uint8_t> Stream() {
    std::vector<uint8_t> stream;
    for (int64_t index = 0; index < 200; ++index) {
        const auto payloads = sim::BinaryOutputPayloads(
            sim::Scenario{}, {index, 1'700'000'000'000 + index * 1000, true}, 0x0F);
        const auto bytes = sim::BinaryOutputBytes(payloads, index, true);
        stream.insert(stream.end(), bytes.begin(), bytes.end());
    }
    return stream;
}

void BM_FrameReaderClassifierDecoder(benchmark::State& state) {
    const std::vector<uint8_t> stream = Stream();
    // As the port delivers it: a few hundred bytes per read.
    constexpr size_t kRead = 256;
    std::vector<uint8_t> frame;
    size_t decoded = 0;
    for (auto _ : state) {
        FrameAssembler reader(293);
        for (size_t at = 0; at < stream.size(); at += kRead) {
            reader.Append(stream.data() + at, std::min(kRead, stream.size() - at));
            while (reader.NextFrame(frame)) {
                const int count = static_cast<int>(frame.size()) - 1;
                const FrameCode code = ClassifyFrame(frame.data(), count);
                if (code >= FrameUserEcefPvt && code <= FrameUserMeasurementInformation) {
                    const auto message = DecodeNavigation(frame.data() + 4, frame.size() - 7);
                    decoded += message ? 1 : 0;
                    benchmark::DoNotOptimize(message);
                }
            }
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
    state.counters["messages"] = static_cast<double>(decoded) / state.iterations();
}

BENCHMARK(BM_FrameReaderClassifierDecoder)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
