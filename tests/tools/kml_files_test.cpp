/*
 * Pins down the file handling around a KML conversion: the output name derived from an input path,
 * the text files found in a folder, and the exact wording of the reports.
 */
#include "tools/kml_files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "kml_test_support.h"

namespace orbilux::test {
namespace {

using ::testing::ElementsAre;

// A final ".txt" in any case is replaced, and any other name gets ".kml" added. A ".txt" inside
// the name or in a folder's name is no ending.
TEST(KmlFiles, NamesTheKmlBesideItsInput) {
    const std::pair<const char*, const char*> cases[] = {
        {"/data/trip.txt", "/data/trip.kml"},     {"/data/TRIP.TXT", "/data/TRIP.kml"},
        {"/data/trip.Txt", "/data/trip.kml"},     {"/data/trip.log", "/data/trip.log.kml"},
        {"/data/trip", "/data/trip.kml"},         {"/data/a.txt.bak", "/data/a.txt.bak.kml"},
        {"/data.txt/trip", "/data.txt/trip.kml"}, {"trip.txt", "trip.kml"},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(KmlPathFor(input), expected) << input;
    }
}

// The list holds bare names without the folder. A folder named like a text file is left out, and
// so is "txt" without a dot; an absent folder gives an empty list.
TEST(KmlFiles, ListsTextFilesOfAnyCaseInNameOrder) {
    KmlTempFolder folder;
    for (const char* name : {"b.txt", "A.TXT", "c.Txt", "notes.md", "txt", "d.txt.gz"}) {
        WriteText(folder / name, "x");
    }
    std::filesystem::create_directory(folder / "folder.txt");
    EXPECT_THAT(ListTextFiles(folder.Path()), ElementsAre("A.TXT", "b.txt", "c.Txt"));
    EXPECT_TRUE(ListTextFiles((folder / "absent").string()).empty());
}

TEST(KmlFiles, ReportTexts) {
    // Each name is followed by a space, the last one too, and the line breaks after the fifth
    // name.
    EXPECT_EQ(SelectedFilesText({"1.txt", "2.txt", "3.txt", "4.txt", "5.txt", "6.txt"}),
              "Total (#6) txt files selected.\r\n\r\n"
              "1.txt 2.txt 3.txt 4.txt 5.txt \r\n6.txt ");
    EXPECT_EQ(SelectedFilesText({"a.txt", "b.txt"}),
              "Total (#2) txt files selected.\r\n\r\na.txt b.txt ");
    EXPECT_EQ(SelectedFilesText({}), "Total (#0) txt files selected.\r\n\r\n");
    EXPECT_EQ(ConvertingText(300, 12),
              "Total (#300) txt files selected.\r\n\r\nCoverting# 12 .\r\n");
    EXPECT_EQ(ConversionsDoneText(3), "Total (#3) txt files selected.\r\n\r\nSuccessful");
    EXPECT_EQ(ConvertedCaption("c.txt"), "OK c.txt");
}

}  // namespace
}  // namespace orbilux::test
