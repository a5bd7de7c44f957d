#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "link/settings_store.h"
#include "sim/sim_receiver.h"
#include "ui/main_window.h"
#include "ui/view_page.h"

namespace orbilux::ui::test {

// What a command started without a link says.
inline constexpr const char* kNoLink = "Please connect to Norvane GPS";

// Closes any modal dialog left open for more than a few seconds and fails the running test, so a
// test that opens an unexpected dialog ends instead of hanging.
void InstallModalWatchdog();

// Runs `action` on the first modal dialog of type T that opens within `timeoutMs` (from the
// event loop that dialog runs); fails the test if none opens. The action must close it.
template <class T>
void WhenModalOpens(std::function<void(T&)> action, int timeoutMs = 5000) {
    auto* poll = new QTimer;
    auto deadline = std::make_shared<QDeadlineTimer>(timeoutMs);
    QObject::connect(poll, &QTimer::timeout, [poll, deadline, action = std::move(action)] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            action(*dialog);
        } else if (deadline->hasExpired()) {
            poll->stop();
            poll->deleteLater();
            ADD_FAILURE() << "no modal " << T::staticMetaObject.className() << " opened";
        }
    });
    poll->start(10);
}

// Open file descriptors of this process on `path` (after resolving links).
int DescriptorsOpenOn(const std::string& path);

// Starts the window program off-screen with `arguments`, its settings under `configHome` so a
// user's own are not touched.
void StartWindowProgram(QProcess& program, const QString& configHome, const QStringList& arguments);

// A window on its own settings file, with message boxes recorded instead of shown, and a
// simulated receiver on COM77.
class WindowTest : public ::testing::Test {
protected:
    static constexpr int kSimSlot = 77;
    static constexpr int kSimBaudIndex = 1;  // 9600

    void TearDown() override;

    std::string SettingsPath() const;
    void WriteSettings(const std::string& text);
    CGPSDlg& OpenWindow();
    // Fast NMEA and an immediate fix unless told otherwise.
    void StartSimulator(sim::SimOptions options = FastReceiver());
    static sim::SimOptions FastReceiver();
    void ConnectToSimulator();
    // Ticks the window's timer until `done` holds or `timeoutMs` passes.
    bool TickUntil(const std::function<bool()>& done, int timeoutMs = 10000);

    template <class W>
    W* Find(const char* name) {
        return window->findChild<W*>(QLatin1String(name));
    }

    QTemporaryDir dir;
    std::unique_ptr<IniSettingsStore> settings;
    sim::SimReceiver receiver;
    std::unique_ptr<CGPSDlg> window;
    std::vector<QString> messages;
};

}  // namespace orbilux::ui::test
