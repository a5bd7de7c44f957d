#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "firmware/image_transfer.h"
#include "firmware/loader_images.h"
#include "firmware/loader_upload.h"
#include "firmware/update_status.h"
#include "support/sim_link_fixture.h"

namespace orbilux::test {

// The link on the simulated receiver, and a folder for image files.
class FirmwareFixture : public SimLinkFixture {
protected:
    void SetUp() override {
        SimLinkFixture::SetUp();
        static int folders = 0;
        m_dir =
            std::filesystem::temp_directory_path() /
            ("orbilux-firmware-" + std::to_string(::getpid()) + "-" + std::to_string(++folders));
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override {
        SimLinkFixture::TearDown();
        std::filesystem::remove_all(m_dir);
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

    std::filesystem::path m_dir;
};

}  // namespace orbilux::test
