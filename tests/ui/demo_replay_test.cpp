/*
 * Plays a recorded NMEA drive through the demo and checks that the view page shows the recording's
 * values. RecordingText builds the sentences, ReplayRecordingOf splits them into epochs, and
 * DemoMode feeds them to the connected window. The remaining tests cover the --replay option: when
 * parsing accepts it, and how the real program refuses a file with nothing to play.
 */
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <fstream>

#include "sim/nmea_replay.h"
#include "sim/nmea_scenario.h"
#include "ui/application.h"
#include "ui/demo_mode.h"
#include "ui/sky_view_widget.h"
#include "ui_fixture.h"

namespace orbilux::ui::test {
namespace {

using DemoReplayTest = WindowTest;

// A recording far from the simulator's own drive (24.8 N 121 E), with a 3D fix and a date of its
// own, so every field it fills shows that it came from the recording.
std::string RecordingText() {
    std::string text;
    // Three fixes one second apart, which the replay must count as three epochs.
    for (const char* time : {"123519", "123520", "123521"}) {
        const std::string t = time;
        text +=
            sim::WithChecksum("GPGGA," + t + ",4807.038,N,01131.000,E,1,06,0.9,545.4,M,46.9,M,,");
        // The 3 after the A is the 3D fix, followed by the six satellites in use. The two GSV
        // sentences describe the same six, four in the first and two in the second.
        text += sim::WithChecksum("GPGSA,A,3,04,05,09,12,24,25,,,,,,,2.5,0.9,2.3");
        text +=
            sim::WithChecksum("GPGSV,2,1,06,04,40,083,46,05,17,308,41,09,57,044,39,12,22,228,45");
        text += sim::WithChecksum("GPGSV,2,2,06,24,35,120,40,25,63,280,43");
        // RMC is the sentence with the date: 230322 is day, month, year and must appear as
        // 2022/3/23. The latitude 4807.038 is 48 degrees and 7.038 minutes.
        text +=
            sim::WithChecksum("GPRMC," + t + ",A,4807.038,N,01131.000,E,022.4,084.4,230322,,,A");
    }
    return text;
}

TEST_F(DemoReplayTest, TheViewPageShowsTheReplayedRecording) {
    const std::string text = RecordingText();
    auto recording = std::make_shared<const sim::ReplayRecording>(
        sim::ReplayRecordingOf({reinterpret_cast<const uint8_t*>(text.data()), text.size()}));
    ASSERT_EQ(recording->epochs.size(), 3u);
    DemoMode demo;
    // Given before Start, which is where the demo connects and begins to send.
    demo.SetReplay(recording, 10, true);
    OpenWindow();
    std::string error;
    ASSERT_TRUE(demo.Start(*window, error)) << error;
    auto field = [&](const char* name) { return Find<QLineEdit>(name)->text(); };
    // The fields come from different sentences, so they are awaited together; one of them alone
    // could be filled earlier than the rest.
    EXPECT_TRUE(TickUntil([&] {
        return Find<QLabel>("statusLine")->text().startsWith(QStringLiteral("Position fix 3D.")) &&
               field("latitude").startsWith(QStringLiteral("48 ")) &&
               field("longitude").startsWith(QStringLiteral("11 ")) &&
               field("date") == QStringLiteral("2022/3/23");
    })) << qPrintable(field("latitude") + " " + field("longitude") + " " + field("date"));
    EXPECT_TRUE(field("latitude").endsWith(QLatin1Char('N')));
    EXPECT_TRUE(field("longitude").endsWith(QLatin1Char('E')));
    EXPECT_EQ(window->View().SkyView().Shown().satellites.size(), 6u);
    window->close();
    EXPECT_TRUE(messages.empty());
}

TEST(GpsApp, ReplayGoesWithTheDemo) {
    QString error;
    const auto replay =
        CGPSApp::ParseArguments({"orbilux", "--demo", "--replay", "drive.nmea"}, error);
    ASSERT_TRUE(replay.has_value()) << qPrintable(error);
    EXPECT_EQ(replay->replay, QStringLiteral("drive.nmea"));
    EXPECT_TRUE(CGPSApp::ParseArguments({"orbilux", "--demo"}, error)->replay.isEmpty());
    EXPECT_FALSE(CGPSApp::ParseArguments({"orbilux", "--demo", "--replay"}, error).has_value());
    EXPECT_FALSE(CGPSApp::ParseArguments({"orbilux", "--replay", "drive.nmea"}, error).has_value());
    // The calls share one error string, so this is the text of the last refusal, --replay without
    // --demo.
    EXPECT_TRUE(error.contains(QStringLiteral("give --demo too"))) << qPrintable(error);
    EXPECT_TRUE(CGPSApp::HelpText().contains(QStringLiteral("--replay FILE")));
}

TEST(GpsApp, ARecordingWithoutASentenceIsRefusedByName) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("notes.txt"));
    // The sentence is well formed except for its checksum: its characters xor to 77, not 00. The
    // temporary stream closes at the end of the statement, so the file is complete before the
    // program starts.
    std::ofstream(file.toStdString()) << "# nothing to play\n$GPGGA,123519,,*00\n";
    QProcess program;
    StartWindowProgram(program, dir.filePath(QStringLiteral("config")),
                       {QStringLiteral("--demo"), QStringLiteral("--replay"), file,
                        QStringLiteral("--quit-after"), QStringLiteral("5")});
    ASSERT_TRUE(program.waitForFinished(30000)) << "orbilux did not end";
    EXPECT_EQ(program.exitCode(), 1);
    EXPECT_TRUE(program.readAllStandardError().contains(
        ("orbilux: " + file + " holds no NMEA sentence with a valid checksum").toUtf8()));
}

}  // namespace
}  // namespace orbilux::ui::test
