#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "nmea/talkers.h"

namespace orbilux::ui {

struct AppOptions {
    bool demo = false;
    QString screenshot;
    // The caption of the tab to open on ("Binary"); empty: View.
    QString page;
    int quitAfterSeconds = 0;
    // With demo: an NMEA recording the simulated receiver plays instead of its drive.
    QString replay;
    // --talkers: for this run instead of the "talkers" setting.
    std::optional<Talkers> talkers;
    bool help = false;
    bool version = false;
    // --print-first-paint: say when the window first paints (bench/startup_memory.sh).
    bool printFirstPaint = false;
};

// The application: reads the command line, opens the settings, runs the window until it
// closes, and with --demo first starts and connects the simulated receiver.
class CGPSApp {
public:
    static constexpr int kDefaultScreenshotSeconds = 8;

    // `arguments` includes the program name. nullopt with `error` set for a bad command line.
    static std::optional<AppOptions> ParseArguments(const QStringList& arguments, QString& error);
    static QString HelpText();
    // "orbilux 1.2.3" and a line end.
    static QString VersionText();

    // Needs a QApplication. Returns the process exit status.
    int Run(const AppOptions& options);
};

}  // namespace orbilux::ui
