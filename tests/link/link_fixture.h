#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "link/clock.h"
#include "link/link_controller.h"
#include "link/port_map.h"
#include "support/paced_clock.h"
#include "support/recording_user_interface.h"
#include "support/scripted_receiver.h"

namespace orbilux::test {

// The receiver's ACK of the probe (message 0x09).
inline const std::string kAck = Bytes({0xA0, 0xA1, 0x00, 0x02, 0x83, 0x09, 0x8A, 0x0D, 0x0A});

// A link controller on a pseudo-terminal whose far end follows a script, with the link clock
// running `kSpeedUp` times faster so the 2 s and 10 s limits take a fraction of a second.
class LinkFixture : public ::testing::Test {
protected:
    static constexpr double kSpeedUp = 20.0;
    static constexpr int kSlot = 77;

    void SetUp() override {
        SetClock(&m_clock);
        GlobalPortMap().Assign(kSlot, receiver.DevicePath());
    }
    void TearDown() override {
        link.reset();
        GlobalPortMap().ResetToDefaults();
        SetClock(nullptr);
    }

    // Connected at 9600 bit/s and stopped for a command: where the primitives run.
    void OpenPort() {
        ASSERT_TRUE(link->Connect(kSlot, 1));
        ASSERT_TRUE(link->BeginCommand());
    }

    // Scaled milliseconds since `start` on the link clock.
    static uint32_t Since(uint32_t start) { return GetClock().NowMs() - start; }

    ScriptedReceiver receiver;
    PacedClock m_clock{kSpeedUp, [this] { return receiver.Settled(); }};
    RecordingUserInterface ui;
    MemorySettingsStore settings;
    std::unique_ptr<LinkController> link = std::make_unique<LinkController>(ui, settings);
};

}  // namespace orbilux::test
