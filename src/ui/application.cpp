/*
 * Turns the command line into options and runs the main window from set-up to exit status.
 * ParseArguments either returns a complete set of options or explains its refusal, and Run acts on
 * that set. Run prepares settings and any recording first, then the window, signals and timers,
 * and blocks in the window's event loop until it closes. Termination signals reach that loop
 * through a global pipe, so they end the program by the same path as an ordinary close.
 */
#include "ui/application.h"

#include <unistd.h>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <csignal>
#include <cstdio>

#include "link/settings_store.h"
#include "ui/demo_mode.h"
#include "ui/first_paint.h"
#include "ui/main_window.h"

namespace orbilux::ui {

namespace {

// Global because a signal handler receives no context of its own; -1 means the pipe isn't open
// yet.
int g_signalPipe[2] = {-1, -1};

void OnTerminationSignal(int) {
    const char byte = 1;
    // Only write() is safe here; the window closes (and disconnects) on the GUI thread.
    [[maybe_unused]] const auto written = ::write(g_signalPipe[1], &byte, 1);
}

// Ctrl-C and SIGTERM close the window the ordinary way, so the port is closed first.
void CloseOnTerminationSignals(QDialog& window) {
    // The pipe is created once and reused by later calls. If that fails, no handler is installed
    // and the signals keep their existing action.
    if (g_signalPipe[0] < 0 && ::pipe(g_signalPipe) != 0) {
        return;
    }
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
        char byte = 0;
        // Takes the byte out of the pipe; left there, it would keep the notifier firing.
        [[maybe_unused]] const auto read = ::read(g_signalPipe[0], &byte, 1);
        window.close();
    });
    // The handlers go in last, when the pipe they write to already exists.
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    // System calls interrupted by these signals are resumed where the system allows it, instead of
    // failing with EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// Makes the tab captioned `caption` current; false when there is none.
bool ShowPage(QTabWidget& sheet, const QString& caption) {
    for (int tab = 0; tab < sheet.count(); ++tab) {
        // Case is ignored, so "view" finds the tab "View"; with equal captions the first wins.
        if (sheet.tabText(tab).compare(caption, Qt::CaseInsensitive) == 0) {
            sheet.setCurrentIndex(tab);
            return true;
        }
    }
    return false;
}

}  // namespace

QString CGPSApp::HelpText() {
    return QStringLiteral(
        "Usage: orbilux [--demo] [--page NAME] [--screenshot FILE] [--quit-after SECONDS]\n"
        "               [--talkers GP|all]\n"
        "  --demo                 start the simulated receiver and connect to it\n"
        "  --replay FILE          with --demo: the simulated receiver plays the NMEA recording\n"
        "                         FILE at its own pace instead of its built-in drive\n"
        "  --page NAME            open on the tab NAME (View, Binary, Download, Scatter, ...)\n"
        "  --tab NAME             the same as --page NAME\n"
        "  --screenshot FILE      save the window as a PNG before it closes\n"
        "  --quit-after SECONDS   close the window after SECONDS (8 with --screenshot)\n"
        "  --talkers GP|all       GP: only the GPS talker; all: also GN, GL, GA, GB, BD and GQ,\n"
        "                         every system on the sky plot (default: the \"talkers\"\n"
        "                         setting, else GP); with --demo, all makes the simulated\n"
        "                         receiver send GPS and GLONASS\n"
        "  --print-first-paint    print the time of the window's first paint (for benchmarks)\n"
        "  --version              print the version and quit\n"
        "  --help                 print this help and quit\n"
        "Exit status: 0 closed normally, 1 bad arguments or the screenshot could not be saved.\n");
}

QString CGPSApp::VersionText() {
    return QStringLiteral("orbilux " ORBILUX_VERSION "\n");
}

// Reads the arguments in one pass, then checks the combinations, so options may come in any order.
// Help and version only set flags here, and a bad option after them is still refused.
std::optional<AppOptions> CGPSApp::ParseArguments(const QStringList& arguments, QString& error) {
    AppOptions options;
    bool quitAfterGiven = false;
    // Starts at 1 because the first entry is the program's name.
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // An option that needs a value but comes last fails its branch and ends in the final else
        // as incomplete. A value isn't checked for dashes: "--page --demo" asks for a page named
        // "--demo".
        const bool hasValue = i + 1 < arguments.size();
        if (argument == QLatin1String("--demo")) {
            options.demo = true;
        } else if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            options.help = true;
        } else if (argument == QLatin1String("--version")) {
            options.version = true;
        } else if (argument == QLatin1String("--print-first-paint")) {
            options.printFirstPaint = true;
        } else if ((argument == QLatin1String("--page") || argument == QLatin1String("--tab")) &&
                   hasValue) {
            options.page = arguments[++i];
        } else if (argument == QLatin1String("--replay") && hasValue) {
            options.replay = arguments[++i];
        } else if (argument == QLatin1String("--talkers") && hasValue) {
            options.talkers = ParseTalkers(arguments[++i].toStdString());
            if (!options.talkers) {
                error = QStringLiteral("--talkers must be GP or all");
                return std::nullopt;
            }
        } else if (argument == QLatin1String("--screenshot") && hasValue) {
            options.screenshot = arguments[++i];
        } else if (argument == QLatin1String("--quit-after") && hasValue) {
            bool number = false;
            options.quitAfterSeconds = arguments[++i].toInt(&number);
            // Refuses text, 0 and negative numbers alike, since Run takes a value above 0 to mean
            // that a timer is wanted.
            if (!number || options.quitAfterSeconds <= 0) {
                error = QStringLiteral("--quit-after needs a positive number of seconds");
                return std::nullopt;
            }
            quitAfterGiven = true;
        } else {
            error = QStringLiteral("unknown or incomplete option: %1").arg(argument);
            return std::nullopt;
        }
    }
    if (!options.replay.isEmpty() && !options.demo) {
        error = QStringLiteral(
            "--replay plays a recording through the simulated receiver: "
            "give --demo too");
        return std::nullopt;
    }
    // The default applies only when no time was given, so "--screenshot a.png --quit-after 3"
    // closes after 3 seconds in either order.
    if (!options.screenshot.isEmpty() && !quitAfterGiven) {
        options.quitAfterSeconds = kDefaultScreenshotSeconds;
    }
    return options;
}

int CGPSApp::Run(const AppOptions& options) {
    // A demo keeps its settings apart, so it never replaces the port the user saved.
    std::optional<QTemporaryDir> demoSettings;
    // The temporary directory lives until Run returns and is then deleted with its contents. It is
    // declared before the settings store, so it outlasts it.
    if (options.demo) {
        demoSettings.emplace();
    }
    const std::string path = demoSettings
                                 ? demoSettings->filePath(QStringLiteral("GPS.conf")).toStdString()
                                 : IniSettingsStore::DefaultPath();
    IniSettingsStore settings(path);
    settings.Load();

    // Declared before the window, so the receiver stops only after the window closed the port.
    DemoMode demo;
    if (options.demo && !options.replay.isEmpty()) {
        // A recording that cannot be played is refused before any window opens.
        std::string error;
        auto recording =
            sim::LoadReplayRecording(options.replay.toLocal8Bit().toStdString(), error);
        if (!recording) {
            std::fprintf(stderr, "orbilux: %s\n", error.c_str());
            return 1;
        }
        demo.SetReplay(std::move(recording));
    }
    CGPSDlg window(settings);
    // Only an explicit option overrides the talkers; without one the window keeps its own choice.
    if (options.talkers) {
        window.SetTalkers(*options.talkers);
    }
    CloseOnTerminationSignals(window);
    // An unknown page ends the run before the window is shown or the demo started.
    if (!options.page.isEmpty() && !ShowPage(window.Sheet(), options.page)) {
        std::fprintf(stderr, "orbilux: there is no page %s\n", qPrintable(options.page));
        return 1;
    }
    bool screenshotFailed = false;
    if (options.quitAfterSeconds > 0) {
        // The delay is in milliseconds. The lambda refers to locals of Run, which stay alive
        // because exec below doesn't return until the window closes; with the window as context,
        // the timer can't fire after it is destroyed.
        QTimer::singleShot(options.quitAfterSeconds * 1000, &window, [&] {
            if (!options.screenshot.isEmpty()) {
                // Saved before the close, while the window is still on screen. A failure is
                // remembered for the exit status and the window closes anyway.
                screenshotFailed = !SaveScreenshot(window, options.screenshot);
                if (screenshotFailed) {
                    std::fprintf(stderr, "orbilux: cannot write %s\n",
                                 qPrintable(options.screenshot));
                } else {
                    std::printf("Saved the window to %s\n",
                                qPrintable(QFileInfo(options.screenshot).absoluteFilePath()));
                    std::fflush(stdout);
                }
            }
            window.close();
        });
    }
    if (options.printFirstPaint) {
        // Set up before show, so the first paint can't be missed.
        ReportFirstPaint(window);
    }
    window.show();
    if (options.demo) {
        std::string error;
        // A demo that fails to start is reported on stderr, but the window stays open and the exit
        // status doesn't change.
        if (!demo.Start(window, error)) {
            std::fprintf(stderr, "orbilux: %s\n", error.c_str());
        }
    }
    window.exec();
    // Once the window has been shown, a failed screenshot is the only thing that gives status 1.
    return screenshotFailed ? 1 : 0;
}

}  // namespace orbilux::ui
