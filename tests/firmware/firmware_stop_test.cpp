#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "firmware/firmware_update.h"
#include "firmware_fixture.h"

namespace orbilux::test {
namespace {

using ::testing::Contains;

// Calls `onStatus` and `onPercent` for what the update shows, on the worker, as it happens.
class HookedUserInterface : public RecordingUserInterface {
public:
    std::function<void(const std::string&)> onStatus;
    std::function<void(int)> onPercent;

    void SetStatusText(ProgressSink sink, const std::string& text) override {
        RecordingUserInterface::SetStatusText(sink, text);
        if (onStatus) {
            onStatus(text);
        }
    }
    void SetProgress(ProgressSink sink, int percent) override {
        RecordingUserInterface::SetProgress(sink, percent);
        if (onPercent) {
            onPercent(percent);
        }
    }
};

class FirmwareStopTest : public FirmwareFixture {
protected:
    void Start(int rate) {
        auto ui = std::make_unique<HookedUserInterface>();
        hooks = ui.get();
        StartAt(rate, {}, std::move(ui));
    }

    // The bytes the receiver has heard once the line went quiet: whatever was written before
    // has arrived by then.
    int64_t SettledBytes() {
        int64_t last = -1;
        for (int quiet = 0; quiet < 20;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            const int64_t now = sim.BytesReceived();
            quiet = now == last ? quiet + 1 : 0;
            last = now;
        }
        return last;
    }

    // Stops the link and notes what the receiver had heard by then.
    void StopHere() {
        if (!stopped.exchange(true)) {
            link->RequestStop();
            bytesAtStop = SettledBytes();
        }
    }

    // Runs the update of a 5-block image to its end; the hooks stop it on the way.
    void Update() {
        image = Pattern(5 * kImageBlockSize);
        ASSERT_TRUE(RunFirmwareUpdate(*link, {WriteFile("prom.bin", image).string(), {}}, {},
                                      [this](bool succeeded) { result = succeeded ? 1 : 0; }));
    }

    // The update ended, unsent, with the stop's message, and nothing reached the receiver after
    // the stop.
    void ExpectStoppedCleanly() {
        link->WaitForCommand();
        ASSERT_TRUE(stopped);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(SettledBytes(), bytesAtStop) << "bytes written after the stop";
        EXPECT_THAT(Ui().Messages(), Contains(kFirmwareStoppedMessage));
        EXPECT_FALSE(link->ReaderRunning()) << "the reader came back after a stop";
    }

    ScaledClock m_slowClock{2.0};
    HookedUserInterface* hooks = nullptr;
    std::vector<uint8_t> image;
    std::atomic<bool> stopped{false};
    std::atomic<int> result{-1};
    int64_t bytesAtStop = 0;
};

TEST_F(FirmwareStopTest, StopInThePauseAfterTheRateChangeSendsNoLoaderCommand) {
    // Slower time, so the pause after the rate change is long enough to land in.
    SetClock(&m_slowClock);
    Start(9600);
    Update();
    ASSERT_TRUE(Eventually([&] { return sim.LineRate() == 115200; }));
    StopHere();
    ExpectStoppedCleanly();
    SetClock(&m_clock);
    EXPECT_EQ(FramesWithId(0x05).size(), 1u);
    EXPECT_FALSE(sim.InLoader()) << "\"$LOADER DOWNLOAD\" went out after the stop";
}

TEST_F(FirmwareStopTest, StopDuringTheLoaderUploadEndsIt) {
    Start(115200);
    hooks->onPercent = [this](int percent) {
        if (percent > 0 && percent < 50) {
            StopHere();
        }
    };
    Update();
    ExpectStoppedCleanly();
    EXPECT_FALSE(sim.LastLoader().started);
    EXPECT_TRUE(sim.LastImageHeader().empty());
}

TEST_F(FirmwareStopTest, StopBeforeTheHeaderLeavesTheFlashUntouched) {
    Start(115200);
    hooks->onStatus = [this](const std::string& text) {
        if (text == "Firmware rom download start.") {
            StopHere();
        }
    };
    Update();
    ExpectStoppedCleanly();
    EXPECT_TRUE(sim.LastLoader().started);
    EXPECT_TRUE(sim.LastImageHeader().empty()) << "the header went out after the stop";
}

TEST_F(FirmwareStopTest, StopAfterABlockSendsNoFurtherBlock) {
    for (const int blocks : {1, 3}) {
        SCOPED_TRACE(blocks);
        stopped = false;
        result = -1;
        Start(115200);
        std::atomic<bool> transferring{false};
        hooks->onStatus = [&](const std::string& text) {
            transferring = transferring || text == "Firmware rom download start.";
        };
        hooks->onPercent = [&, blocks](int percent) {
            if (transferring && percent == blocks * 20) {
                StopHere();
            }
        };
        Update();
        ExpectStoppedCleanly();
        EXPECT_EQ(sim.LastImage().size(), blocks * kImageBlockSize);
    }
}

}  // namespace
}  // namespace orbilux::test
