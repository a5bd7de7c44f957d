/*
 * Checks the demo, which connects the window to a simulated receiver, and the program's command
 * line around it. Option parsing is tested in this process through CGPSApp::ParseArguments, which
 * takes the whole list with the program name first and gives either options or an error text.
 * Start-up, screenshot and shutdown are tested on the real executable through QProcess and judged
 * by exit status, output and the files left behind.
 */
#include <QComboBox>
#include <QLabel>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <filesystem>

#include "ui/application.h"
#include "ui/demo_mode.h"
#include "ui_fixture.h"

namespace orbilux::ui::test {
namespace {

using DemoModeTest = WindowTest;

TEST_F(DemoModeTest, ConnectsTheWindowToTheSimulatedReceiverOnAFreeSlot) {
    DemoMode demo;
    OpenWindow();
    std::string error;
    ASSERT_TRUE(demo.Start(*window, error)) << error;
    // Among the ports Auto Scan tries.
    EXPECT_GE(demo.Slot(), 1);
    EXPECT_LE(demo.Slot(), 20);
    // Slots count from 1 and list entries from 0, so slot 1 is entry 0.
    EXPECT_EQ(Find<QComboBox>("portList")->currentIndex(), demo.Slot() - 1);
    EXPECT_TRUE(Find<QComboBox>("portList")->currentText().endsWith(QStringLiteral(" *")));
    EXPECT_EQ(Find<QComboBox>("baudList")->currentText(), QStringLiteral("9600"));
    EXPECT_TRUE(window->Link().IsConnected());
    EXPECT_TRUE(Find<QPushButton>("close")->isVisible());
    // Text in the status line shows that data reaches the window, not only that the port was
    // opened.
    EXPECT_TRUE(TickUntil([&] { return !Find<QLabel>("statusLine")->text().isEmpty(); }));
    // Closed while demo still exists: as a local it is destroyed at the end of the test body,
    // before the fixture is torn down.
    window->close();
    EXPECT_TRUE(messages.empty());
}

TEST(GpsApp, ReadsItsCommandLine) {
    // The expected values are compared only for valid lines. A screenshot without a quit time gets
    // 8 seconds, while an explicit 3 is kept. Zero, a word in place of a number, a missing value
    // and an unknown option are all refused.
    const struct {
        QStringList arguments;
        bool valid;
        bool demo;
        const char* screenshot;
        int quitAfter;
    } cases[] = {
        {{"orbilux"}, true, false, "", 0},
        {{"orbilux", "--demo"}, true, true, "", 0},
        {{"orbilux", "--demo", "--screenshot", "v.png", "--quit-after", "3"},
         true,
         true,
         "v.png",
         3},
        {{"orbilux", "--screenshot", "v.png"}, true, false, "v.png", 8},
        {{"orbilux", "--quit-after", "2"}, true, false, "", 2},
        {{"orbilux", "--quit-after", "0"}, false, false, "", 0},
        {{"orbilux", "--quit-after", "soon"}, false, false, "", 0},
        {{"orbilux", "--screenshot"}, false, false, "", 0},
        {{"orbilux", "--colour"}, false, false, "", 0},
    };
    for (const auto& c : cases) {
        const QString line = c.arguments.join(QLatin1Char(' '));
        QString error;
        const auto options = CGPSApp::ParseArguments(c.arguments, error);
        // Stops the whole test on a mismatch and names the line, since the checks below rely on
        // knowing whether options exist.
        ASSERT_EQ(options.has_value(), c.valid) << qPrintable(line);
        // A refused line has no options to read, but it must explain itself.
        if (!options) {
            EXPECT_FALSE(error.isEmpty()) << qPrintable(line);
            continue;
        }
        EXPECT_EQ(options->demo, c.demo) << qPrintable(line);
        EXPECT_EQ(options->screenshot, QLatin1String(c.screenshot)) << qPrintable(line);
        EXPECT_EQ(options->quitAfterSeconds, c.quitAfter) << qPrintable(line);
    }
}

TEST(GpsApp, PageNamesTheTabToOpenOn) {
    QString error;
    const auto options = CGPSApp::ParseArguments({"orbilux", "--page", "Binary", "--demo"}, error);
    ASSERT_TRUE(options.has_value()) << qPrintable(error);
    EXPECT_EQ(options->page, QStringLiteral("Binary"));
    EXPECT_TRUE(options->demo);
    EXPECT_FALSE(CGPSApp::ParseArguments({"orbilux", "--page"}, error).has_value());
    // --tab fills the same page field as --page, and it is refused in the same way when its value
    // is missing.
    const auto tab = CGPSApp::ParseArguments({"orbilux", "--demo", "--tab", "Scatter"}, error);
    ASSERT_TRUE(tab.has_value()) << qPrintable(error);
    EXPECT_EQ(tab->page, QStringLiteral("Scatter"));
    EXPECT_FALSE(CGPSApp::ParseArguments({"orbilux", "--tab"}, error).has_value());
}

TEST(GpsApp, TalkersOptionChoosesForThisRunOnly) {
    // An absent option leaves talkers empty instead of picking a default, so the caller can tell
    // "not given" from either choice. Only a known value is accepted: "GN" is refused like a
    // missing one.
    const struct {
        QStringList arguments;
        bool valid;
        std::optional<Talkers> talkers;
    } cases[] = {
        {{"orbilux", "--demo"}, true, std::nullopt},
        {{"orbilux", "--talkers", "all", "--demo"}, true, Talkers::All},
        {{"orbilux", "--talkers", "GP"}, true, Talkers::Gp},
        {{"orbilux", "--talkers", "GN"}, false, std::nullopt},
        {{"orbilux", "--talkers"}, false, std::nullopt},
    };
    for (const auto& c : cases) {
        QString error;
        const auto options = CGPSApp::ParseArguments(c.arguments, error);
        ASSERT_EQ(options.has_value(), c.valid) << qPrintable(c.arguments.join(' '));
        if (options) {
            EXPECT_EQ(options->talkers, c.talkers) << qPrintable(c.arguments.join(' '));
        } else {
            EXPECT_FALSE(error.isEmpty());
        }
    }
}

TEST(GpsApp, AnswersHelpVersionAndBadOptionsWithoutADisplay) {
    const struct {
        const char* argument;
        int status;
        const char* out;
        const char* err;
    } cases[] = {
        {"--help", 0, "Usage: orbilux [--demo]", ""},
        {"--version", 0, "orbilux " ORBILUX_VERSION "\n", ""},
        {"--colour", 1, "", "orbilux: unknown or incomplete option: --colour\nUsage: orbilux"},
    };
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With these variables gone the child process has no display or platform choice to inherit, so
    // it must answer without opening a window.
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        environment.remove(QLatin1String(name));
    }
    for (const auto& c : cases) {
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(ORBILUX_BINARY_DIR "/src/ui/orbilux"),
                      {QLatin1String(c.argument)});
        ASSERT_TRUE(program.waitForFinished(30000)) << c.argument;
        const QByteArray out = program.readAllStandardOutput();
        const QByteArray err = program.readAllStandardError();
        // Checked apart from the exit code, because after a crash the code has no meaning.
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << c.argument << err.toStdString();
        EXPECT_EQ(program.exitCode(), c.status) << c.argument << err.toStdString();
        // Only the beginning is compared, so the usage text may go on after the expected part.
        EXPECT_TRUE(out.startsWith(c.out)) << c.argument << out.toStdString();
        EXPECT_TRUE(err.startsWith(c.err)) << c.argument << err.toStdString();
    }
}

TEST(GpsApp, DemoSavesAScreenshotQuitsAndLeavesTheUsersSettingsAlone) {
    // Declared before the process, so it is destroyed after it and the folder outlives the program
    // that writes there.
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("view.png"));
    QProcess program;
    // The settings folder is placed inside the temporary one, which lets the last check look for a
    // settings file without touching the user's own.
    StartWindowProgram(program, dir.filePath(QStringLiteral("config")),
                       {QStringLiteral("--demo"), QStringLiteral("--screenshot"), png,
                        QStringLiteral("--quit-after"), QStringLiteral("3")});
    ASSERT_TRUE(program.waitForFinished(30000)) << "orbilux did not quit";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    EXPECT_TRUE(program.readAllStandardOutput().contains(("Saved the window to " + png).toUtf8()));

    QImage picture(png);
    // A picture is null when the file is missing or is not a readable image, so this covers both.
    ASSERT_FALSE(picture.isNull());
    IniSettingsStore settings(dir.filePath(QStringLiteral("unused.conf")).toStdString());
    // A window built here on an unused settings file supplies the expected size, so no pixel
    // numbers need to be kept in the test.
    CGPSDlg window(settings);
    EXPECT_EQ(picture.size(), window.sizeHint());
    // The demo has run and quit by now, so a settings file it saved would be found here.
    EXPECT_FALSE(std::filesystem::exists(
        dir.filePath(QStringLiteral("config/Norvane/GPS.conf")).toStdString()));
}

TEST(GpsApp, TerminationSignalClosesTheWindowTheOrdinaryWay) {
    QTemporaryDir dir;
    QProcess program;
    StartWindowProgram(program, dir.path(), {QStringLiteral("--demo")});
    ASSERT_TRUE(program.waitForStarted(10000));
    // Let it connect, then end it as a desktop session or Ctrl-C would.
    QTest::qWait(1500);
    // On Unix this sends SIGTERM. A program that does not handle it is killed by it and reported
    // as CrashExit, so NormalExit below proves that the signal was turned into an ordinary close.
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(15000)) << "SIGTERM did not end orbilux";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "killed instead of closed";
    EXPECT_EQ(program.exitCode(), 0);
}

}  // namespace
}  // namespace orbilux::ui::test
