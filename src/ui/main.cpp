#include <QApplication>
#include <cstdio>

#include "ui/application.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Norvane"));
    QApplication::setApplicationName(QStringLiteral("Orbilux"));
    QString error;
    const auto options = orbilux::ui::CGPSApp::ParseArguments(QApplication::arguments(), error);
    if (!options) {
        std::fprintf(stderr, "orbilux: %s\n%s", qPrintable(error),
                     qPrintable(orbilux::ui::CGPSApp::HelpText()));
        return 2;
    }
    if (options->help) {
        std::printf("%s", qPrintable(orbilux::ui::CGPSApp::HelpText()));
        return 0;
    }
    orbilux::ui::CGPSApp app;
    return app.Run(*options);
}
