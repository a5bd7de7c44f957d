/*
 * Implements the modal watchdog, the process helpers and the fixture that the window tests share.
 * Settings have to be written before OpenWindow, which loads them once. ConnectToSimulator needs
 * both an open window and a started receiver, as it selects the slot that StartSimulator mapped.
 * TearDown closes the window, stops the receiver and resets the global port map, so no mapping
 * reaches the next test.
 */
#include "ui_fixture.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcessEnvironment>
#include <QPushButton>
#include <filesystem>

#include "link/port_map.h"

namespace orbilux::ui::test {

namespace {

constexpr int kModalLimitMs = 15000;

}  // namespace

void InstallModalWatchdog() {
    struct Watch {
        // Becomes null when the dialog is destroyed, so a new dialog at the same address is not
        // taken for the old one.
        QPointer<QWidget> modal;
        QDeadlineTimer openSince{QDeadlineTimer::Forever};
    };
    auto* watchdog = new QTimer(qApp);
    QObject::connect(watchdog, &QTimer::timeout, [watch = std::make_shared<Watch>()] {
        QWidget* modal = QApplication::activeModalWidget();
        // A change of modal restarts the 15 s, also when a nested dialog closes and the outer one
        // is active again.
        if (modal != watch->modal) {
            watch->modal = modal;
            watch->openSince = QDeadlineTimer(kModalLimitMs);
            return;
        }
        if (modal && watch->openSince.hasExpired()) {
            // Not fatal, so the code goes on to close the dialog and the test can end.
            ADD_FAILURE() << "a modal " << modal->metaObject()->className()
                          << " stayed open; closed by the watchdog";
            if (auto* dialog = qobject_cast<QDialog*>(modal)) {
                dialog->reject();
            } else {
                modal->close();
            }
        }
    });
    watchdog->start(100);
}

void StartWindowProgram(QProcess& program, const QString& configHome,
                        const QStringList& arguments) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(ORBILUX_BINARY_DIR "/src/ui/orbilux"), arguments);
}

int DescriptorsOpenOn(const std::string& path) {
    std::error_code error;
    const auto target = std::filesystem::canonical(path, error);
    if (error) {
        // The path does not exist or cannot be resolved, unlike 0 for an existing path with no
        // descriptor on it.
        return -1;
    }
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        std::error_code linkError;
        // A descriptor closed in the meantime gives an empty path, which does not match.
        if (std::filesystem::read_symlink(entry.path(), linkError) == target) {
            ++count;
        }
    }
    return count;
}

void WindowTest::TearDown() {
    // The window goes first, while the receiver's device and the settings it was given still
    // exist.
    window.reset();
    receiver.Stop();
    GlobalPortMap().ResetToDefaults();
}

std::string WindowTest::SettingsPath() const {
    return dir.filePath(QStringLiteral("Norvane/GPS.conf")).toStdString();
}

void WindowTest::WriteSettings(const std::string& text) {
    QDir().mkpath(dir.filePath(QStringLiteral("Norvane")));
    QFile file(QString::fromStdString(SettingsPath()));
    // A failed ASSERT leaves only this function; the calling test runs on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.data(), static_cast<qint64>(text.size()));
}

CGPSDlg& WindowTest::OpenWindow() {
    settings = std::make_unique<IniSettingsStore>(SettingsPath());
    settings->Load();
    window = std::make_unique<CGPSDlg>(*settings);
    window->Ui().SetMessagePresenter([this](const QString& text) { messages.push_back(text); });
    window->show();
    return *window;
}

sim::SimOptions WindowTest::FastReceiver() {
    sim::SimOptions options;
    options.lineRate = 9600;
    options.nmeaPeriodMs = 200;
    options.noFixSeconds = 0;
    return options;
}

void WindowTest::StartSimulator(sim::SimOptions options) {
    ASSERT_TRUE(receiver.Start(options));
    GlobalPortMap().Assign(kSimSlot, receiver.DevicePath());
}

void WindowTest::ConnectToSimulator() {
    CGPSView& view = window->View();
    view.SelectPort(kSimSlot);
    view.SelectBaud(kSimBaudIndex);
    Find<QPushButton>("connect")->click();
    ASSERT_TRUE(window->Link().IsConnected()) << (messages.empty() ? "" : qPrintable(messages[0]));
}

bool WindowTest::TickUntil(const std::function<bool()>& done, int timeoutMs) {
    return QTest::qWaitFor(
        [&] {
            // Ticks before each check, so the condition sees the state after the latest tick.
            window->OnTimer();
            return done();
        },
        timeoutMs);
}

}  // namespace orbilux::ui::test
