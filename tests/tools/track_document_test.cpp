/*
 * Checks the writer of KML track documents down to the last byte. A document goes through Open,
 * which takes the path and line colour, then AddFix for each position, then Close, or Discard to
 * throw it away. Output is buffered, so a write failure may come to light only at Close, whose
 * result therefore matters as much as Open's. Each test works in a temporary folder of its own.
 */
#include "tools/track_document.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace orbilux::test {
namespace {

using ::testing::HasSubstr;

// Binary mode keeps the \r\n pairs as they are on disk, which the byte comparisons depend on.
std::string FileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Gives each test a fresh folder. The name holds the process id and the test's name, so tests
// running at the same time in separate processes do not share files.
class TrackDocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = std::filesystem::temp_directory_path() /
                   ("orbilux-track-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A crashed run can leave its folder behind and process ids are reused, so old contents
        // are cleared first.
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
    }
    // Deleting entries needs write and search permission on the folder, so its mode is set before
    // the removal.
    void TearDown() override {
        ::chmod(m_folder.c_str(), 0755);
        std::filesystem::remove_all(m_folder);
    }
    std::filesystem::path m_folder;
};

// The whole document written out by hand, so every byte of the layout is checked.
std::string ExpectedDocument(const std::string& colour, const std::string& coordinates) {
    // Lines end in \r\n except the last: nothing follows the closing kml tag. The colour and the
    // coordinate lines are the only parts that vary.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
           "<kml xmlns=\"http://earth.google.com/kml/2.1\">\r\n"
           "<Placemark>\r\n"
           "  <styleUrl>#lineStyle</styleUrl>\r\n"
           "   <description>Plot Your Traveling Path</description>\r\n"
           "  <name>Trajectory</name>\r\n"
           "<visibility>1</visibility>\r\n"
           "  <open>0</open>\r\n"
           "  <Style>\r\n"
           "    <LineStyle>\r\n"
           "      <color>" +
           colour +
           "</color>\r\n"
           "    </LineStyle>\r\n"
           "    <PolyStyle>\r\n"
           "      <color>7f00ffff</color>\r\n"
           "    </PolyStyle>\r\n"
           "  </Style>\r\n"
           "  <LineString>\r\n"
           "    <extrude>1</extrude>\r\n"
           "    <tessellate>1</tessellate>\r\n"
           "    <coordinates>\r\n" +
           coordinates +
           "    </coordinates>\r\n"
           "  </LineString>\r\n"
           "</Placemark>\r\n"
           "</kml>";
}

TEST_F(TrackDocumentTest, EveryColourAndEveryFixIncludingTheFirst) {
    struct Case {
        const char* name;
        const char* code;
    };
    const Case cases[] = {
        {"Red", "ff0000ff"}, {"Yellow", "ff00ffff"}, {"Blue", "ffff0000"}, {"Green", "ff00ff00"}};
    // An assertion, because the loop indexes both arrays with the same i and would run past the
    // shorter one.
    ASSERT_EQ(std::size(kPathColours), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(kPathColours[i].name, cases[i].name);
        EXPECT_EQ(kPathColours[i].code, cases[i].code);
        const std::string path = (m_folder / (std::string(cases[i].name) + ".kml")).string();
        TrackDocumentWriter writer;
        std::string error;
        ASSERT_TRUE(writer.Open(path, kPathColours[i].code, error)) << error;
        // Longitude comes first, then latitude, as KML orders them. Values are rounded to six
        // decimals: −0.1234567 becomes −0.123457, and −179.9999994 stays at −179.999999 and does
        // not reach −180. Each line ends with a fixed 2 as its third value.
        writer.AddFix(121.5, 25.0);
        writer.AddFix(-0.1234567, -33.9);
        writer.AddFix(-179.9999994, 0.0000004);
        ASSERT_TRUE(writer.Close(error)) << error;
        EXPECT_EQ(writer.Fixes(), 3);
        EXPECT_EQ(FileText(path), ExpectedDocument(cases[i].code,
                                                   "      121.500000,25.000000,2\r\n"
                                                   "      -0.123457,-33.900000,2\r\n"
                                                   "      -179.999999,0.000000,2\r\n"));
    }
}

TEST_F(TrackDocumentTest, NoFixGivesHeaderAndClosingText) {
    const std::string path = (m_folder / "empty.kml").string();
    TrackDocumentWriter writer;
    std::string error;
    ASSERT_TRUE(writer.Open(path, kTrackColourRed, error)) << error;
    ASSERT_TRUE(writer.Close(error)) << error;
    EXPECT_EQ(writer.Fixes(), 0);
    const std::string text = FileText(path);
    EXPECT_EQ(text, ExpectedDocument("ff0000ff", ""));
    // The closing text starts at the end tag of the coordinates: 20 + 17 + 14 bytes for three
    // lines with their \r\n, and 6 for the last tag, which has none, make 57.
    EXPECT_EQ(kTrackDocumentClosing.size(), 57u);
}

TEST_F(TrackDocumentTest, LargeDocumentsAreWrittenWhole) {
    // More than the stream's buffer, so the document crosses several flushes.
    const std::string path = (m_folder / "long.kml").string();
    TrackDocumentWriter writer;
    std::string error;
    ASSERT_TRUE(writer.Open(path, kTrackColourRed, error)) << error;
    std::string coordinates;
    // Each line takes 28 or 29 bytes, so the coordinates come to about 570 kB.
    for (int i = 0; i < 20000; ++i) {
        writer.AddFix(i * 0.001, -i * 0.0005);
        // The expected text comes from the library's own formatter, so this test shows that no
        // byte is lost or doubled between flushes; the format itself is pinned by the handwritten
        // lines in the colour test.
        AppendTrackCoordinate(coordinates, i * 0.001, -i * 0.0005);
    }
    ASSERT_TRUE(writer.Close(error)) << error;
    EXPECT_EQ(FileText(path), ExpectedDocument("ff0000ff", coordinates));
}

TEST_F(TrackDocumentTest, FailuresNameTheFileAndTheReason) {
    TrackDocumentWriter writer;
    std::string error;
    const std::string missing = (m_folder / "no-such-folder" / "a.kml").string();
    EXPECT_FALSE(writer.Open(missing, kTrackColourRed, error));
    EXPECT_THAT(error, HasSubstr(missing));
    EXPECT_THAT(error, HasSubstr("No such file or directory"));

    // A full device: the header fits in the buffer, the failure shows at Close.
    if (std::filesystem::exists("/dev/full")) {
        error.clear();
        // The same writer is opened again after its failed Open, which must not block a later
        // document. Every write to this Linux device fails for want of space, yet Open succeeds
        // because the header is still in the buffer.
        ASSERT_TRUE(writer.Open("/dev/full", kTrackColourRed, error)) << error;
        writer.AddFix(1, 2);
        EXPECT_FALSE(writer.Close(error));
        EXPECT_THAT(error, HasSubstr("/dev/full"));
        EXPECT_THAT(error, HasSubstr("No space left on device"));
    }
}

TEST_F(TrackDocumentTest, DiscardRemovesTheHalfWrittenFile) {
    const std::string path = (m_folder / "cut.kml").string();
    TrackDocumentWriter writer;
    std::string error;
    ASSERT_TRUE(writer.Open(path, kTrackColourRed, error)) << error;
    writer.AddFix(1, 2);
    // Takes the place of Close: the document has a header and one fix but no closing text, so the
    // file must not stay.
    writer.Discard();
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace orbilux::test
