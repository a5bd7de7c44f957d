#pragma once

#include <QEvent>
#include <QListWidget>
#include <QSignalSpy>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "firmware/loader_images.h"
#include "link/clock.h"
#include "support/paced_clock.h"
#include "ui/firmware_commands.h"
#include "ui_fixture.h"

namespace orbilux::ui::test {

// Every value a widget showed while the core posted its calls to the window: `read` is sampled
// before each posted call and on Values(), so no value set in between is missed (a value repeated
// in a row counts once).
class ShownValues : public QObject {
public:
    ShownValues(QObject& ui, std::function<QString()> read) : m_read(std::move(read)) {
        Sample();
        ui.installEventFilter(this);
    }
    std::vector<QString> Values() {
        Sample();
        return m_values;
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MetaCall) {
            Sample();
        }
        return false;
    }

private:
    void Sample() {
        const QString value = m_read();
        if (m_values.empty() || m_values.back() != value) {
            m_values.push_back(value);
        }
    }

    std::function<QString()> m_read;
    std::vector<QString> m_values;
};

inline std::vector<QString> Rows(const QListWidget& list) {
    std::vector<QString> rows;
    for (int i = 0; i < list.count(); ++i) {
        rows.push_back(list.item(i)->text());
    }
    return rows;
}

// A window and a simulated receiver at 9600 bit/s, with the link clock running kSpeedUp times
// faster while the receiver is idle, so the update's pauses and 10 s limits take a fraction of a
// second and a receiver that has not had the processor yet is not timed out.
class FirmwareWindowTest : public WindowTest {
protected:
    static constexpr double kSpeedUp = 20.0;
    static constexpr int kEndLimitMs = 30000;

    void SetUp() override { SetClock(&m_clock); }
    void TearDown() override {
        WindowTest::TearDown();
        SetClock(nullptr);
    }

    void OpenConnected() {
        StartSimulator();
        OpenWindow();
        ConnectToSimulator();
    }

    // `bytes` as the file `name` in `folder` (under the test's directory); its path.
    std::string Write(const std::string& folder, const std::string& name,
                      const std::vector<uint8_t>& bytes) {
        const std::filesystem::path directory =
            dir.filePath(QString::fromStdString(folder)).toStdString();
        std::filesystem::create_directories(directory);
        const auto path = directory / name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
        return path.string();
    }

    // flash.srec (the built-in loader) and prom.bin (`imageSize` bytes) in a folder that the
    // window takes as its download directory; the image.
    std::vector<uint8_t> PutDownloadFiles(size_t imageSize);

    // Bytes that differ from block to block, so a block sent twice or out of order shows.
    static std::vector<uint8_t> Pattern(size_t size) {
        std::vector<uint8_t> bytes(size);
        for (size_t i = 0; i < size; ++i) {
            bytes[i] = static_cast<uint8_t>((i * 131 + i / 8192 * 7 + 17) & 0xFF);
        }
        return bytes;
    }

    // The result of the next firmware command to end; nullopt when none ends in time.
    static std::optional<bool> WaitForEnd(QSignalSpy& ended) {
        if (!QTest::qWaitFor([&ended] { return !ended.isEmpty(); }, kEndLimitMs)) {
            return std::nullopt;
        }
        return ended.takeFirst().at(0).toBool();
    }

    ::orbilux::test::PacedClock m_clock{kSpeedUp, [this] { return receiver.Settled(); }};
};

inline std::vector<uint8_t> FirmwareWindowTest::PutDownloadFiles(size_t imageSize) {
    const std::string_view loader = EmbeddedLoaderImage(kUpdateLoaderId);
    Write("startup", "flash.srec", {loader.begin(), loader.end()});
    auto image = Pattern(imageSize);
    const std::string path = Write("startup", "prom.bin", image);
    window->Firmware().SetDownloadDirectory(std::filesystem::path(path).parent_path());
    return image;
}

}  // namespace orbilux::ui::test
