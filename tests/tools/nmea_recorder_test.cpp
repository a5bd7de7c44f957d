#include "tools/nmea_recorder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "../nmea/nmea_test_support.h"
#include "link/clock.h"
#include "link/frame.h"
#include "link/link_controller.h"
#include "link/port_map.h"
#include "nmea/live_status.h"
#include "nmea/nmea_parser.h"
#include "support/eventually.h"
#include "support/file_text.h"
#include "support/recording_user_interface.h"
#include "support/scripted_receiver.h"
#include "support/sim_link_fixture.h"
#include "tools/track_conversion.h"

namespace orbilux::test {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

int Count(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// A folder of its own for each test's files.
class TempFolder {
public:
    TempFolder()
        : m_path(std::filesystem::temp_directory_path() /
                 ("orbilux-recorder-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~TempFolder() { std::filesystem::remove_all(m_path); }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

// Hands `text` to the parser as the reader does: the count up to and including the CR, the LF
// stored behind it.
void ParseLine(NmeaParser& parser, const std::string& text) {
    std::vector<uint8_t> buffer(text.begin(), text.end());
    buffer.push_back(0);
    const bool endsWithLf = text.size() >= 2 && text.ends_with("\r\n");
    parser.Parse(buffer.data(), static_cast<int>(text.size()) - (endsWithLf ? 1 : 0));
}

class NmeaRecorderTest : public ::testing::Test {
protected:
    void SetUp() override { parser.SetRecordingHook(recorder.Hook()); }

    // The size the window shows once the reporter has caught up.
    bool ShowsSize(const std::string& text) {
        return Eventually([&] {
            const auto sizes = ui.RecordedSizes();
            return !sizes.empty() && sizes.back() == text;
        });
    }

    TempFolder folder;
    RecordingUserInterface ui;
    NmeaRecorder recorder{ui};
    NmeaParser parser;
};

TEST_F(NmeaRecorderTest, TwoLinesOfTenAndTwelveBytesMakeA22ByteFile) {
    const auto path = folder / "NMEA.txt";
    ASSERT_TRUE(recorder.Start(path.string()));
    ParseLine(parser, "$AB,12*3\r\n");
    ParseLine(parser, "$ABC,12*34\r\n");
    EXPECT_EQ(recorder.Bytes(), 22);
    EXPECT_TRUE(ShowsSize("22 Bytes"));
    recorder.Close();
    EXPECT_EQ(FileText(path), "$AB,12*3\r\n$ABC,12*34\r\n");
    EXPECT_EQ(std::filesystem::file_size(path), 22u);
    EXPECT_THAT(ui.Messages(), IsEmpty());
}

TEST_F(NmeaRecorderTest, StopLeavesLinesOutUntilContinue) {
    const auto path = folder / "paused.txt";
    ASSERT_TRUE(recorder.Start(path.string()));
    ParseLine(parser, "$A,1*00\r\n");
    recorder.Pause();
    EXPECT_FALSE(recorder.IsRecording());
    ParseLine(parser, "$B,22*00\r\n");
    recorder.Continue();
    ParseLine(parser, "$C,333*00\r\n");
    recorder.Close();
    EXPECT_EQ(FileText(path), "$A,1*00\r\n$C,333*00\r\n");
    EXPECT_EQ(recorder.Bytes(), 20);
    EXPECT_TRUE(ShowsSize("20 Bytes"));
    // A closed recording does not come back with Continue.
    recorder.Continue();
    ParseLine(parser, "$D,4*00\r\n");
    EXPECT_EQ(FileText(path).size(), 20u);
}

TEST_F(NmeaRecorderTest, ASecondStartClosesTheFirstFileAndCountsAfresh) {
    const auto first = folder / "first.txt";
    const auto second = folder / "second.txt";
    ASSERT_TRUE(recorder.Start(first.string()));
    ParseLine(parser, "$A,1*00\r\n");
    recorder.Pause();
    ASSERT_TRUE(recorder.Start(second.string()));
    EXPECT_TRUE(recorder.IsRecording());
    EXPECT_EQ(recorder.Bytes(), 0);
    EXPECT_EQ(recorder.Path(), second.string());
    ParseLine(parser, "$B,22*00\r\n");
    EXPECT_EQ(FileText(first), "$A,1*00\r\n");
    EXPECT_EQ(FileText(second), "$B,22*00\r\n");
    EXPECT_TRUE(ShowsSize("10 Bytes"));

    // The same file again starts it over.
    ASSERT_TRUE(recorder.Start(second.string()));
    EXPECT_EQ(FileText(second), "");
}

// The recording's GPX is the converter's GPX of the text recorded, and each point is on disk as
// soon as the next GGA has closed it, before the recording ends.
TEST_F(NmeaRecorderTest, TheGpxBesideIsTheTrackOfTheLinesRecorded) {
    const auto path = folder / "NMEA.txt";
    const auto gpx = folder / "NMEA.gpx";
    ASSERT_TRUE(recorder.Start(path.string(), GpxPathFor(path.string())));
    EXPECT_EQ(recorder.GpxPath(), gpx.string());
    const std::string fixture =
        FileText(std::filesystem::path(ORBILUX_TEST_DATA) / "kml" / "track_times.txt");
    size_t start = 0;
    int lines = 0;
    while (start < fixture.size()) {
        const size_t end = fixture.find('\n', start) + 1;
        ParseLine(parser, fixture.substr(start, end - start));
        start = end;
        // After the fifth line (the third GGA) two points are closed.
        if (++lines == 5) {
            EXPECT_EQ(recorder.GpxPoints(), 2);
            EXPECT_THAT(FileText(gpx), HasSubstr("2024-12-31T23:59:58Z"));
        }
    }
    recorder.Close();
    EXPECT_EQ(recorder.GpxPoints(), 5);
    EXPECT_EQ(FileText(path), fixture);
    const auto converted = folder / "converted.gpx";
    ASSERT_TRUE(ConvertNmeaToTrack(path, converted, TrackOutput{TrackFormat::Gpx}).Ok());
    EXPECT_EQ(FileText(gpx), FileText(converted));
    EXPECT_THAT(ui.Messages(), IsEmpty());
}

TEST_F(NmeaRecorderTest, LinesLeftOutByStopPartTheGpxTrack) {
    const auto path = folder / "paused.txt";
    const auto gpx = folder / "paused.gpx";
    ASSERT_TRUE(recorder.Start(path.string(), gpx.string()));
    const auto gga = [](const char* time) {
        return WithChecksum(std::string("$GPGGA,") + time +
                            ",2503.1234,N,12130.0000,E,1,08,1.0,50.0,M,15.0,M,,") +
               "\r\n";
    };
    ParseLine(parser, gga("010203"));
    recorder.Pause();
    // The point under way is written at Stop.
    EXPECT_EQ(recorder.GpxPoints(), 1);
    ParseLine(parser, gga("010204"));
    recorder.Continue();
    ParseLine(parser, gga("010205"));
    ParseLine(parser, gga("010206"));
    recorder.Close();
    EXPECT_EQ(recorder.GpxPoints(), 3);
    const std::string document = FileText(gpx);
    EXPECT_EQ(Count(document, "<trkpt "), 3);
    EXPECT_EQ(Count(document, "<trkseg>"), 2);
    EXPECT_TRUE(document.ends_with("</gpx>\r\n"));

    // The recording itself as the GPX: refused before either file is touched.
    std::ofstream(path, std::ios::binary) << "kept";
    EXPECT_FALSE(recorder.Start(path.string(), path.string()));
    EXPECT_EQ(FileText(path), "kept");
    EXPECT_THAT(ui.Messages(), Contains(HasSubstr("the recording itself")));
    // Nor is a new file made for it.
    const auto fresh = folder / "fresh.txt";
    EXPECT_FALSE(recorder.Start(fresh.string(), fresh.string()));
    EXPECT_FALSE(std::filesystem::exists(fresh));
}

TEST_F(NmeaRecorderTest, ASecondWriterIsRefusedAndTheFirstFileKept) {
    const auto path = folder / "shared.txt";
    ASSERT_TRUE(recorder.Start(path.string()));
    ParseLine(parser, "$A,1*00\r\n");

    RecordingUserInterface otherUi;
    NmeaRecorder other(otherUi);
    EXPECT_FALSE(other.Start(path.string()));
    EXPECT_FALSE(other.IsOpen());
    ASSERT_EQ(otherUi.Messages().size(), 1u);
    EXPECT_THAT(otherUi.Messages()[0], HasSubstr(path.string() + " is being written by another"));

    // Another program holding the lock is refused the same way.
    recorder.Close();
    const int held = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    EXPECT_FALSE(other.Start(path.string()));
    ::close(held);
    EXPECT_EQ(FileText(path), "$A,1*00\r\n");
}

TEST_F(NmeaRecorderTest, FilesThatCannotBeWrittenAreNamedWithTheReason) {
    struct Case {
        const char* path;
        bool starts;
        const char* reason;
    };
    const Case cases[] = {
        {"/nonexistent-orbilux/x.txt", false,
         "Cannot create /nonexistent-orbilux/x.txt: No such "
         "file or directory"},
        {"/dev/full", true, "Cannot write /dev/full: No space left on device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        RecordingUserInterface caseUi;
        NmeaRecorder caseRecorder(caseUi);
        parser.SetRecordingHook(caseRecorder.Hook());
        EXPECT_EQ(caseRecorder.Start(c.path), c.starts);
        ParseLine(parser, "$A,1*00\r\n");
        ParseLine(parser, "$B,1*00\r\n");
        EXPECT_FALSE(caseRecorder.IsOpen());
        EXPECT_FALSE(caseRecorder.IsRecording());
        ASSERT_EQ(caseUi.Messages().size(), 1u);
        EXPECT_THAT(caseUi.Messages()[0], HasSubstr(c.reason));
        parser.SetRecordingHook(recorder.Hook());
    }
}

TEST_F(NmeaRecorderTest, TheSizeIsReportedAtMostFiveTimesASecondAndEndsExact) {
    const auto path = folder / "fast.txt";
    ASSERT_TRUE(recorder.Start(path.string()));
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 3000; ++i) {
        ParseLine(parser, "$GPXXX,1,2,3,4,5,6,7,8,9*00\r\n");
        if (i % 100 == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    const std::string total = std::to_string(std::filesystem::file_size(path)) + " Bytes";
    ASSERT_TRUE(ShowsSize(total));
    const auto reports = static_cast<long>(ui.RecordedSizes().size());
    // The start's "0 Bytes", then one per interval begun, then the last one.
    EXPECT_LE(reports, 3 + elapsed / std::chrono::milliseconds(200)) << reports;
    EXPECT_EQ(recorder.Bytes(), 3000 * 29);
}

// A binary frame as the reader in binary mode takes it whole.
std::string BinaryFrame(uint8_t id) {
    const std::vector<uint8_t> frame = BuildFrame({id, 0x01, 0x02});
    return std::string(frame.begin(), frame.end());
}

struct CountingBinarySink : IBinarySink {
    void OnBinaryFrame(const uint8_t*, int count) override {
        if (count > 0) {
            ++lines;
        }
    }
    std::atomic<int> lines{0};
};

// The recorder behind the real reader: what the port delivered is what the file holds.
class RecordedReaderTest : public ::testing::Test {
protected:
    static constexpr int kSlot = 79;

    void SetUp() override {
        SetClock(&m_clock);
        GlobalPortMap().Assign(kSlot, receiver.DevicePath());
        status.Parser().SetRecordingHook(recorder.Hook());
        link.SetNmeaSink(&status);
        ASSERT_TRUE(link.Connect(kSlot, 1));
        ASSERT_TRUE(recorder.Start(path.string()));
    }
    void TearDown() override {
        link.Disconnect();
        GlobalPortMap().ResetToDefaults();
        SetClock(nullptr);
    }

    ScaledClock m_clock{20.0};
    TempFolder folder;
    const std::filesystem::path path = folder / "reader.txt";
    ScriptedReceiver receiver;
    RecordingUserInterface ui;
    MemorySettingsStore settings;
    LiveStatus status;
    NmeaRecorder recorder{ui};
    CountingBinarySink binary;
    LinkController link{ui, settings};
};

TEST_F(RecordedReaderTest, LinesAreRecordedByteForByteWhateverTheirShape) {
    struct Piece {
        std::string bytes;
        int silenceMs;  // of real time after it, so that the read times out
    };
    const std::string longLine = "$PLONG," + std::string(341, 'A') + "\r\n";
    ASSERT_EQ(longLine.size(), 350u);
    const Piece pieces[] = {
        {"$PAB,1*00\r\n", 0},
        // Longer than the reader's buffer: it arrives in two pieces, the LF only behind the last.
        {longLine, 0},
        // Cut by a read time-out: no LF is made up behind the first part.
        {"$PXYZ,12", 400},
        {"3*00\r\n", 0},
        // A binary frame with 00 bytes in it, while the link reads NMEA.
        {Bytes({0xA0, 0xA1, 0x00, 0x02, 0x83, 0x09, 0x8A, 0x0D, 0x0A}), 0},
        // A lone CR is no line end, nor is a LF without one.
        {"$PCR,\r1\n2*00\r\n", 0},
    };
    std::string sent;
    for (const Piece& piece : pieces) {
        receiver.Send(piece.bytes);
        sent += piece.bytes;
        std::this_thread::sleep_for(std::chrono::milliseconds(piece.silenceMs));
    }
    ASSERT_TRUE(Eventually([&] { return recorder.Bytes() == static_cast<int64_t>(sent.size()); }))
        << recorder.Bytes() << " of " << sent.size();
    recorder.Close();
    EXPECT_EQ(FileText(path), sent);
}

TEST_F(RecordedReaderTest, NothingIsRecordedInBinaryOrIdleMode) {
    link.SetBinarySink(&binary);
    link.SetReaderMode(ModeBinary);
    // The reader may still finish a line in NMEA mode: start counting once it reads frames.
    ASSERT_TRUE(Eventually([&] {
        receiver.Send(BinaryFrame(0xA8));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return binary.lines > 0;
    }));
    ASSERT_TRUE(recorder.Start(path.string()));
    const int before = binary.lines;
    receiver.Send(BinaryFrame(0xA9));
    ASSERT_TRUE(Eventually([&] { return binary.lines > before; }));

    link.SetReaderMode(ModeIdle);
    receiver.Send("$PIDLE,1*00\r\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // What the idle reader left of the line is purged as a command does it: with the reader
    // stopped, the port's one user.
    ASSERT_TRUE(link.BeginCommand());
    link.PurgeInput();
    link.EndCommand();
    EXPECT_EQ(recorder.Bytes(), 0);

    link.SetReaderMode(ModeNmea);
    receiver.Send("$PNMEA,1*00\r\n");
    ASSERT_TRUE(Eventually([&] { return recorder.Bytes() > 0; }));
    recorder.Close();
    EXPECT_EQ(FileText(path), "$PNMEA,1*00\r\n");
}

// A recording goes on into the same file across the link's Close and an unplug with reconnect.
class RecordingAcrossLinksTest : public SimLinkFixture {
protected:
    void TearDown() override {
        SimLinkFixture::TearDown();
        std::filesystem::remove(linkPath);
    }

    TempFolder folder;
    RecordingUserInterface recorderUi;
    NmeaRecorder recorder{recorderUi};
    LiveStatus status;
    const std::string linkPath = (folder / "gps").string();
};

TEST_F(RecordingAcrossLinksTest, TheSameFileGoesOnAfterAnUnplugAndAfterAReconnect) {
    status.Parser().SetRecordingHook(recorder.Hook());
    sim::SimOptions options;
    options.nmeaPeriodMs = 100;
    StartAt(9600, options, nullptr, &status);
    ASSERT_TRUE(sim.LinkTo(linkPath));
    // Through the stable path, as a user names a /dev/serial/by-id link.
    link->Disconnect();
    GlobalPortMap().Assign(kSlot, linkPath);
    ASSERT_TRUE(link->Connect(kSlot, BaudIndexOf(9600)));

    const auto path = folder / "across.txt";
    ASSERT_TRUE(recorder.Start(path.string()));
    ASSERT_TRUE(Eventually([&] { return recorder.Bytes() > 0; }));

    sim.Unplug();
    ASSERT_TRUE(Eventually([&] { return link->WaitingForReceiver(); }));
    const int64_t beforeReplug = recorder.Bytes();
    ASSERT_TRUE(sim.Replug());
    ASSERT_TRUE(Eventually([&] { return recorder.Bytes() > beforeReplug + 200; }));

    // Close and Connect again: still the same file.
    link->Disconnect();
    const int64_t afterClose = recorder.Bytes();
    ASSERT_TRUE(link->Connect(kSlot, BaudIndexOf(9600)));
    ASSERT_TRUE(Eventually([&] { return recorder.Bytes() > afterClose + 200; }));
    link->Disconnect();
    recorder.Close();

    const std::string text = FileText(path);
    EXPECT_EQ(static_cast<int64_t>(text.size()), recorder.Bytes());
    EXPECT_THAT(recorderUi.Messages(), IsEmpty());
    EXPECT_THAT(Ui().Messages(), IsEmpty());
    EXPECT_TRUE(text.starts_with("$GP")) << text.substr(0, 80);
}

}  // namespace
}  // namespace orbilux::test
