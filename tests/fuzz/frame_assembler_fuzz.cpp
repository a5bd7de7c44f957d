// FrameAssembler over any byte stream. The frames it cuts do not depend on how the stream was
// split into reads; with pauses and time-outs (GiveUpCutFrame, Expire) between reads, every frame
// it hands out is still a good frame of the stream, in stream order.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_check.h"
#include "link/frame_assembler.h"
#include "link/link_controller.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Run {
    std::vector<Bytes> frames;
    int brokenFrames = 0;
    bool lineStartSeen = false;
};

// Read sizes from a small generator seeded by the input, 1-64 bytes each.
class ReadSizes {
public:
    explicit ReadSizes(uint32_t seed) : m_state(seed * 2654435761u + 1) {}
    size_t Next() {
        m_state = m_state * 1103515245u + 12345u;
        return 1 + (m_state >> 16) % 64;
    }

private:
    uint32_t m_state;
};

void Drain(orbilux::FrameAssembler& assembler, Run& run) {
    Bytes frame;
    while (assembler.NextFrame(frame)) {
        run.frames.push_back(frame);
    }
}

// A0 A1, a length within the maximum, the payload, its XOR, CR LF.
void CheckGood(const Bytes& frame, size_t maxPayload) {
    FUZZ_CHECK(frame.size() >= orbilux::FrameAssembler::kFrameOverhead + 1);
    FUZZ_CHECK(frame[0] == 0xA0 && frame[1] == 0xA1);
    const size_t length = (size_t{frame[2]} << 8) | frame[3];
    FUZZ_CHECK(length >= 1 && length <= maxPayload);
    FUZZ_CHECK(frame.size() == length + orbilux::FrameAssembler::kFrameOverhead);
    uint8_t checksum = 0;
    for (size_t i = 0; i < length; ++i) {
        checksum ^= frame[4 + i];
    }
    FUZZ_CHECK(checksum == frame[4 + length]);
    FUZZ_CHECK(frame[length + 5] == 0x0D && frame[length + 6] == 0x0A);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using orbilux::FrameAssembler;
    // The link's own limit; the reads are cut by a generator seeded with the input's size.
    const size_t maxPayload = orbilux::kMaxFramePayload;
    const auto seed = static_cast<uint32_t>(size);
    const uint8_t* stream = data;
    const size_t length = size;

    Run whole;
    {
        FrameAssembler assembler(maxPayload);
        assembler.WatchLineStart("$GP");
        assembler.Append(stream, length);
        Drain(assembler, whole);
        whole.brokenFrames = assembler.BrokenFrames();
        whole.lineStartSeen = assembler.LineStartSeen();
    }
    Run pieces;
    {
        FrameAssembler assembler(maxPayload);
        assembler.WatchLineStart("$GP");
        ReadSizes sizes(seed);
        for (size_t at = 0; at < length;) {
            const size_t n = std::min(sizes.Next(), length - at);
            assembler.Append(stream + at, n);
            at += n;
            Drain(assembler, pieces);
        }
        pieces.brokenFrames = assembler.BrokenFrames();
        pieces.lineStartSeen = assembler.LineStartSeen();
    }
    FUZZ_CHECK(pieces.frames == whole.frames);
    FUZZ_CHECK(pieces.brokenFrames == whole.brokenFrames);
    FUZZ_CHECK(pieces.lineStartSeen == whole.lineStartSeen);

    // Pauses after every read and a time-out at the end: frames may be given up, none made up.
    FrameAssembler assembler(maxPayload);
    ReadSizes sizes(seed ^ 0x5A);
    std::vector<Bytes> payloads;
    Run paused;
    for (size_t at = 0; at < length;) {
        const size_t n = std::min(sizes.Next(), length - at);
        if (n % 2 == 0) {
            assembler.Feed(stream + at, n, payloads);
        } else {
            assembler.Append(stream + at, n);
            Drain(assembler, paused);
        }
        at += n;
        assembler.GiveUpCutFrame();
        Drain(assembler, paused);
    }
    assembler.Expire(payloads);
    FUZZ_CHECK(!assembler.HasPartial());
    size_t from = 0;
    for (const Bytes& frame : paused.frames) {
        CheckGood(frame, maxPayload);
        const uint8_t* found =
            std::search(stream + from, stream + length, frame.begin(), frame.end());
        FUZZ_CHECK(found != stream + length);
        from = static_cast<size_t>(found - stream) + frame.size();
    }
    for (const Bytes& payload : payloads) {
        FUZZ_CHECK(!payload.empty() && payload.size() <= maxPayload);
        FUZZ_CHECK(std::search(stream, stream + length, payload.begin(), payload.end()) !=
                   stream + length);
    }
    for (const Bytes& frame : whole.frames) {
        CheckGood(frame, maxPayload);
    }
    return 0;
}
