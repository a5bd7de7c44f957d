#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "link/baud_rates.h"
#include "link/clock.h"
#include "link/line_sinks.h"
#include "link/link_controller.h"
#include "link/port_map.h"
#include "sim/sim_receiver.h"
#include "support/eventually.h"
#include "support/paced_clock.h"
#include "support/recording_user_interface.h"

namespace orbilux::test {

// Counts the NMEA lines the reader hands over, to see the link live again after a command.
class CountingNmeaSink : public NullNmeaSink {
public:
    bool Parse(const uint8_t* line, int count) override {
        if (count > 0 && line[0] == '$') {
            ++lines;
        }
        return true;
    }

    std::atomic<int> lines{0};
};

// A link controller connected to the simulated receiver, with the link clock running kSpeedUp
// times faster while the receiver is idle (PacedClock), so the 10 s limits take a second.
class SimLinkFixture : public ::testing::Test {
protected:
    static constexpr double kSpeedUp = 10.0;
    static constexpr int kSlot = 78;

    void SetUp() override { SetClock(&m_clock); }
    void TearDown() override {
        link.reset();
        sim.Stop();
        GlobalPortMap().ResetToDefaults();
        SetClock(nullptr);
    }

    // A fresh receiver at `rate` (NMEA once a second unless `options` say otherwise) and the link
    // connected to it at that rate, reporting to `recorder` (a plain one when none is given) and
    // handing NMEA to `sink` (the line counter when none is given).
    void StartAt(int rate, sim::SimOptions options = {},
                 std::unique_ptr<RecordingUserInterface> recorder = nullptr,
                 INmeaSink* sink = nullptr) {
        link.reset();
        sim.Stop();
        options.lineRate = rate;
        options.noFixSeconds = 0;
        ASSERT_TRUE(sim.Start(options));
        m_framesBefore = sim.ReceivedFrames().size();
        GlobalPortMap().Assign(kSlot, sim.DevicePath());
        // Each start records afresh.
        m_ui = recorder ? std::move(recorder) : std::make_unique<RecordingUserInterface>();
        link = std::make_unique<LinkController>(*m_ui, settings);
        link->SetNmeaSink(sink ? sink : &nmea);
        ASSERT_TRUE(link->Connect(kSlot, BaudIndexOf(rate)));
    }

    // Payloads of the frames the receiver heard since the last StartAt, all or with id `id`.
    std::vector<std::vector<uint8_t>> Frames() const {
        const auto all = sim.ReceivedFrames();
        return {all.begin() + static_cast<long>(m_framesBefore), all.end()};
    }
    std::vector<std::vector<uint8_t>> FramesWithId(uint8_t id) const {
        std::vector<std::vector<uint8_t>> frames;
        for (auto& frame : Frames()) {
            if (frame[0] == id) {
                frames.push_back(frame);
            }
        }
        return frames;
    }

    RecordingUserInterface& Ui() { return *m_ui; }

    sim::SimReceiver sim;
    PacedClock m_clock{kSpeedUp, [this] { return sim.Settled(); }};
    std::unique_ptr<RecordingUserInterface> m_ui = std::make_unique<RecordingUserInterface>();
    MemorySettingsStore settings;
    CountingNmeaSink nmea;
    std::unique_ptr<LinkController> link;
    size_t m_framesBefore = 0;
};

}  // namespace orbilux::test
