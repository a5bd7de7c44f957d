#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "firmware/loader_images.h"
#include "firmware/loader_upload.h"
#include "firmware/update_status.h"
#include "link/baud_rates.h"
#include "link/clock.h"
#include "link/line_sinks.h"
#include "link/link_controller.h"
#include "link/port_map.h"
#include "sim/sim_receiver.h"
#include "support/recording_user_interface.h"

namespace orbilux::test {

// Counts the NMEA lines the reader hands over, to see the link live again after an update.
class CountingNmeaSink : public INmeaSink {
public:
    bool Parse(const uint8_t* line, int count) override {
        if (count > 0 && line[0] == '$') {
            ++lines;
        }
        return true;
    }
    void CopyWorkingToSnapshot() override {}
    void CopySnapshotToDisplay() override {}
    void UpdateTtff() override {}
    void ShowStatusTexts(IUserInterface&) override {}
    void ClearStatus() override {}
    void ResetTtff() override {}
    void ClearHistory() override {}

    std::atomic<int> lines{0};
};

// A link controller connected to the simulated receiver, with the link clock running kSpeedUp
// times faster so the 10 s limits take half a second, and a folder for image files.
class FirmwareFixture : public ::testing::Test {
protected:
    static constexpr double kSpeedUp = 20.0;
    static constexpr int kSlot = 78;

    void SetUp() override {
        SetClock(&m_clock);
        static int folders = 0;
        m_dir =
            std::filesystem::temp_directory_path() /
            ("orbilux-firmware-" + std::to_string(::getpid()) + "-" + std::to_string(++folders));
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override {
        link.reset();
        sim.Stop();
        GlobalPortMap().ResetToDefaults();
        SetClock(nullptr);
        std::filesystem::remove_all(m_dir);
    }

    // A fresh receiver at `rate` (NMEA once a second) and the link connected to it at that rate,
    // reporting to `recorder` (a plain one when none is given).
    void StartAt(int rate, sim::SimOptions options = {},
                 std::unique_ptr<RecordingUserInterface> recorder = nullptr) {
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
        link->SetNmeaSink(&nmea);
        ASSERT_TRUE(link->Connect(kSlot, BaudIndexOf(rate)));
    }

    // The receiver at 115200 bit/s running the built-in loader, the link stopped for a command.
    void StartWithLoaderRunning() {
        StartAt(115200);
        ASSERT_TRUE(link->BeginCommand());
        // Its texts go elsewhere, so the test sees only those of the step it checks.
        RecordingUserInterface loaderTexts;
        UpdateStatus status(loaderTexts, ProgressSink::View);
        ASSERT_TRUE(UploadEmbeddedLoader(*link, EmbeddedLoaderImage(kUpdateLoaderId), status));
        ASSERT_TRUE(sim.LastLoader().started);
    }

    std::filesystem::path WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
        const auto path = m_dir / name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
        return path;
    }
    std::filesystem::path WriteText(const std::string& name, std::string_view text) {
        return WriteFile(name, std::vector<uint8_t>(text.begin(), text.end()));
    }

    // Bytes that differ from block to block, so a block sent twice or out of order shows.
    static std::vector<uint8_t> Pattern(size_t size) {
        std::vector<uint8_t> bytes(size);
        for (size_t i = 0; i < size; ++i) {
            bytes[i] = static_cast<uint8_t>((i * 131 + i / 8192 * 7 + 17) & 0xFF);
        }
        return bytes;
    }

    // Polls `condition` for up to `limit` of real time.
    static bool Eventually(const std::function<bool()>& condition,
                           std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > until) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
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

    ScaledClock m_clock{kSpeedUp};
    std::filesystem::path m_dir;
    sim::SimReceiver sim;
    RecordingUserInterface& Ui() { return *m_ui; }

    std::unique_ptr<RecordingUserInterface> m_ui = std::make_unique<RecordingUserInterface>();
    MemorySettingsStore settings;
    CountingNmeaSink nmea;
    std::unique_ptr<LinkController> link;
    size_t m_framesBefore = 0;
};

}  // namespace orbilux::test
