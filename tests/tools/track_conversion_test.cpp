/*
 * Converts small NMEA files to KML tracks and compares the results byte for byte with stored
 * documents. Single conversions cover the line colours and input without a fix; lists of jobs
 * cover failures and cancelling. A list runs in order and gives one result for each job it began,
 * so a result's index is also its job's index.
 */
#include "tools/track_conversion.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "kml_test_support.h"
#include "tools/kml_files.h"

namespace orbilux::test {
namespace {

using ::testing::HasSubstr;

// The hand-written red document with its line colour swapped.
std::string Coloured(std::string document, const std::string& code) {
    // The search text takes in the LineStyle line, so the colour exchanged is the line's and not
    // some other colour element. The \r\n matches the line ends of the stored document.
    const std::string red = "    <LineStyle>\r\n      <color>ff0000ff</color>";
    const size_t at = document.find(red);
    EXPECT_NE(at, std::string::npos);
    document.replace(at, red.size(), "    <LineStyle>\r\n      <color>" + code + "</color>");
    return document;
}

TEST(TrackConversion, WritesTheTrackDocumentInEachColour) {
    struct Case {
        const char* colour;
        const char* code;
    };
    const Case colours[] = {
        {"Red", "ff0000ff"}, {"yellow", "ff00ffff"}, {"BLUE", "ffff0000"}, {"Green", "ff00ff00"}};
    KmlTempFolder folder;
    for (const Case& c : colours) {
        // Names are matched whatever their case. KML writes a colour as alpha, blue, green, red,
        // so red is ff0000ff and blue is ffff0000.
        ASSERT_EQ(PathColourCode(c.colour), std::string_view(c.code)) << c.colour;
        for (const char* input : {"fix_rule.txt", "fix_rule_lf.txt"}) {
            // The name joins colour and input, so each of the eight conversions writes its own
            // file and cannot pass on the output of an earlier one.
            const auto output = folder / (std::string(c.colour) + input + ".kml");
            const KmlConversionResult result = ConvertNmeaToTrack(KmlData(input), output, c.code);
            EXPECT_TRUE(result.Ok()) << result.message;
            EXPECT_EQ(result.points, 5);
            EXPECT_EQ(FileText(output), Coloured(FileText(KmlData("fix_rule.track.kml")), c.code))
                << c.colour << " " << input;
        }
    }
    EXPECT_FALSE(PathColourCode("Purple"));
    EXPECT_FALSE(PathColourCode(""));

    // Input without a fix is not a failure: the result is Ok with 0 points, and a document is
    // still written.
    const auto empty = folder / "no_fix.kml";
    const KmlConversionResult none = ConvertNmeaToTrack(KmlData("no_fix.txt"), empty, "ff0000ff");
    EXPECT_TRUE(none.Ok());
    EXPECT_EQ(none.points, 0);
    EXPECT_EQ(FileText(empty), FileText(KmlData("no_fix.track.kml")));
}

TEST(TrackConversion, AFileThatFailsIsReportedAndTheRunGoesOn) {
    KmlTempFolder folder;
    const std::string fixture = FileText(KmlData("fix_rule.txt"));
    WriteText(folder / "a.txt", fixture);
    WriteText(folder / "c.txt", fixture);
    std::filesystem::create_directory(folder / "out");
    const std::vector<TrackJob> jobs = {
        {folder / "a.txt", folder / "a.kml"},
        {folder / "b.txt", folder / "b.kml"},           // no such input
        {folder / "c.txt", folder / "gone" / "c.kml"},  // no such output folder
        {folder / "c.txt", folder / "out" / "c.kml"},
    };
    std::vector<size_t> ended;
    // The two null arguments are the cancel flag and the callback that the cancelling test uses; a
    // run works without either.
    const auto results = ConvertNmeaTracks(jobs, "ff0000ff", nullptr, nullptr,
                                           [&](size_t index, size_t count, const auto&) {
                                               EXPECT_EQ(count, jobs.size());
                                               ended.push_back(index);
                                           });
    ASSERT_EQ(results.size(), 4u);
    // The end callback comes for failed jobs too, in job order, and its count is the length of the
    // whole list, not the number finished so far.
    EXPECT_EQ(ended, (std::vector<size_t>{0, 1, 2, 3}));
    EXPECT_TRUE(results[0].Ok());
    EXPECT_EQ(results[1].status, KmlConversionStatus::InputUnreadable);
    EXPECT_THAT(results[1].message, HasSubstr("b.txt: No such file or directory"));
    // An input that cannot be read must not leave an empty document behind.
    EXPECT_FALSE(std::filesystem::exists(folder / "b.kml"));
    EXPECT_EQ(results[2].status, KmlConversionStatus::OutputFailed);
    EXPECT_THAT(results[2].message, HasSubstr("c.kml: No such file or directory"));
    EXPECT_TRUE(results[3].Ok());
    // The last job reads the same input as the one that failed before it, and its output equals
    // the first job's, so the failures left nothing behind that changes later documents.
    EXPECT_EQ(FileText(folder / "out" / "c.kml"), FileText(folder / "a.kml"));
}

TEST(TrackConversion, CancellingRemovesTheDocumentUnderWay) {
    KmlTempFolder folder;
    std::vector<TrackJob> jobs;
    for (const char* name : {"1", "2", "3"}) {
        WriteText(folder / (std::string(name) + ".txt"), FileText(KmlData("fix_rule.txt")));
        jobs.push_back(
            {folder / (std::string(name) + ".txt"), folder / (std::string(name) + ".kml")});
    }
    std::atomic<bool> cancel{false};
    const auto results = ConvertNmeaTracks(jobs, "ff0000ff", &cancel, [&](size_t index, size_t) {
        // The flag is raised from inside the run, in the callback for the second job, and that job
        // itself still ends as Cancelled.
        if (index == 1) {
            cancel = true;
        }
    });
    // The third job was not begun, so it has no entry; callers cannot expect as many results as
    // jobs after a cancel. The document finished before the cancel stays on disk.
    ASSERT_EQ(results.size(), 2u);
    EXPECT_TRUE(results[0].Ok());
    EXPECT_EQ(results[1].status, KmlConversionStatus::Cancelled);
    EXPECT_TRUE(std::filesystem::exists(folder / "1.kml"));
    EXPECT_FALSE(std::filesystem::exists(folder / "2.kml"));
    EXPECT_FALSE(std::filesystem::exists(folder / "3.kml"));
}

}  // namespace
}  // namespace orbilux::test
