#include <QApplication>
#include <cstdio>

#include "ui/application.h"

namespace {

using orbilux::ui::AppOptions;
using orbilux::ui::CGPSApp;

// The command line as the application object would see it, read without one.
QStringList RawArguments(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    return arguments;
}

// Qt's own options (-platform, -style, ...) have one dash; only the application object takes them.
bool HasQtOption(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-' && argv[i][1] != '-' && argv[i][1] != '\0') {
            return true;
        }
    }
    return false;
}

int UsageError(const QString& error) {
    std::fprintf(stderr, "orbilux: %s\n%s", qPrintable(error), qPrintable(CGPSApp::HelpText()));
    return 1;
}

// Prints the help or the version when asked; true when that is all there is to do.
bool PrintedInstead(const AppOptions& options) {
    if (options.help) {
        std::printf("%s", qPrintable(CGPSApp::HelpText()));
    } else if (options.version) {
        std::printf("%s", qPrintable(CGPSApp::VersionText()));
    }
    return options.help || options.version;
}

}  // namespace

int main(int argc, char* argv[]) {
    // Read before the application object exists, so --help, --version and a bad option need no
    // display.
    QString error;
    std::optional<AppOptions> options = CGPSApp::ParseArguments(RawArguments(argc, argv), error);
    const bool qtOptions = !options && HasQtOption(argc, argv);
    if (!options && !qtOptions) {
        return UsageError(error);
    }
    if (options && PrintedInstead(*options)) {
        return 0;
    }
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Norvane"));
    QApplication::setApplicationName(QStringLiteral("Orbilux"));
    if (qtOptions) {
        options = CGPSApp::ParseArguments(QApplication::arguments(), error);
        if (!options) {
            return UsageError(error);
        }
        if (PrintedInstead(*options)) {
            return 0;
        }
    }
    CGPSApp app;
    return app.Run(*options);
}
