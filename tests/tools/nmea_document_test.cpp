/*
 * Runs whole NMEA files through the conversion to KML and compares the result with stored
 * documents, byte for byte. The failure cases check the status, the message and what becomes of an
 * existing output. The icon is followed from the settings into the document header.
 */
#include "tools/nmea_document.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "kml_test_support.h"

namespace orbilux::test {
namespace {

using ::testing::HasSubstr;

// The header carries this address, so the stored documents depend on it. Its '&' is a character
// XML reserves.
const std::string kIcon = "http://example.org/dot.png?a=1&b=2";

// The CR LF and LF inputs share one expected document, so the line ends of the input must not
// reach the output. An input without a fix still succeeds, with 0 points.
TEST(NmeaDocument, ConvertsFixturesByteForByte) {
    struct Case {
        const char* input;
        const char* expected;
        int points;
    };
    const Case cases[] = {
        {"fix_rule.txt", "fix_rule.nmea.kml", 5},
        {"fix_rule_lf.txt", "fix_rule.nmea.kml", 5},
        {"no_fix.txt", "no_fix.nmea.kml", 0},
    };
    KmlTempFolder folder;
    for (const Case& c : cases) {
        const auto output = folder / (std::string(c.input) + ".kml");
        const KmlConversionResult result = ConvertNmeaFile(KmlData(c.input), output, kIcon);
        EXPECT_TRUE(result.Ok()) << c.input << ": " << result.message;
        EXPECT_EQ(result.points, c.points) << c.input;
        EXPECT_EQ(FileText(output), FileText(KmlData(c.expected))) << c.input;
    }
}

// Holds only if the input is opened before the output is created, which would empty the earlier
// file.
TEST(NmeaDocument, AnInputThatCannotBeOpenedLeavesTheOutputAlone) {
    KmlTempFolder folder;
    const auto output = folder / "nmea.kml";
    WriteText(output, "earlier work");
    const KmlConversionResult result = ConvertNmeaFile(folder / "absent.txt", output, kIcon);
    EXPECT_EQ(result.status, KmlConversionStatus::InputUnreadable);
    EXPECT_EQ(FileText(output), "earlier work");
}

TEST(NmeaDocument, AnOutputThatCannotBeCreatedIsNamedWithTheReason) {
    KmlTempFolder folder;
    // The parent folder is missing, so creating the file fails with a reason the system names.
    const auto output = folder / "no-such-folder" / "nmea.kml";
    const KmlConversionResult result = ConvertNmeaFile(KmlData("fix_rule.txt"), output, kIcon);
    EXPECT_EQ(result.status, KmlConversionStatus::OutputFailed);
    EXPECT_THAT(result.message, HasSubstr(output.string() + ": No such file or directory"));
}

// The same store is asked before and after the setting is made: first the default comes back, then
// the value set.
TEST(NmeaDocument, IconComesFromTheSettingOrTheDefault) {
    MemorySettingsStore settings;
    EXPECT_EQ(KmlIcon(settings), kDefaultKmlIcon);
    settings.Set(kKmlIconSetting, "file:///tmp/pin.png");
    EXPECT_EQ(KmlIcon(settings), "file:///tmp/pin.png");
    EXPECT_THAT(
        NmeaDocumentHeader(KmlIcon(settings)),
        HasSubstr("\t<scale>1.1</scale>\t<Icon><href>file:///tmp/pin.png</href></Icon>\r\n"));
    EXPECT_EQ(NmeaConversionSuccessText("nmea.kml"), "Convert to nmea.kml successful.");
}

}  // namespace
}  // namespace orbilux::test
