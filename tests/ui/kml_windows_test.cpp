/*
 * Tests the conversion of recorded NMEA text files to KML and GPX, from the multi-file dialog, the
 * Tool page that opens it, and the single-file page. Input files are copied from the test data
 * into a temporary folder, a chooser callback replaces the file dialog, and the documents written
 * are compared with stored ones. Conversions go on after the click that starts them, so the tests
 * wait for the end before they look at captions, messages or files, except where Exit is meant to
 * cut a run short.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/file_text.h"
#include "support/recording_user_interface.h"
#include "ui/convert_kml_page.h"
#include "ui/kml_dialog.h"
#include "ui/pictures.h"
#include "ui/tool_page.h"
#include "ui_fixture.h"

namespace orbilux::ui::test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The root of the test data is fixed when the tests are built, so the result does not depend on
// the working directory.
fs::path Fixture(const std::string& name) {
    return fs::path(ORBILUX_TEST_DATA) / "kml" / name;
}

// The multi-file converter on its own, over a folder of the test's files.
class KmlDialogTest : public ::testing::Test {
protected:
    // The chooser reads `chosen` at each call, so a test only has to change that string before
    // pressing "...".
    void SetUp() override {
        folder = fs::path(dir.path().toStdString());
        dialog.SetFileChooser([this] { return QString::fromStdString(chosen); });
    }
    void TearDown() override { dialog.reject(); }

    // copy_file throws if the target is already there, so a test must use each name once.
    void Add(const std::string& name, const std::string& fixture = "fix_rule.txt") {
        fs::copy_file(Fixture(fixture), folder / name);
    }
    // Picks a file of the folder with "...".
    void Choose(const std::string& name = "a.txt") {
        // Picking one file makes the dialog list the text files of its whole folder, so it matters
        // little which one is picked.
        chosen = (folder / name).string();
        Child<QPushButton>("browse")->click();
    }
    void ConvertAndWait() {
        Child<QPushButton>("convert")->click();
        // A failed ASSERT in a helper leaves only the helper; the calling test goes on with its
        // own checks.
        ASSERT_TRUE(QTest::qWaitFor([this] { return dialog.Done(); }, 20000));
    }
    template <class W>
    W* Child(const char* name) {
        return dialog.findChild<W*>(QLatin1String(name));
    }
    QListWidget& Files() { return *Child<QListWidget>("files"); }
    // The captions in list order, with the mark a converted file gets, as in "OK a.txt".
    std::vector<std::string> Captions() {
        std::vector<std::string> captions;
        for (int i = 0; i < Files().count(); ++i) {
            captions.push_back(Files().item(i)->text().toStdString());
        }
        return captions;
    }
    QString Report() { return Child<QPlainTextEdit>("report")->toPlainText(); }
    // Both conditions are needed, because the stack is hidden until a file is chosen while it
    // already has a current page. isVisible() also requires the dialog itself to be shown.
    bool ShowsReport() {
        auto* stack = dialog.findChild<QStackedWidget*>();
        return stack->isVisible() && stack->currentWidget() == Child<QPlainTextEdit>("report");
    }

    // The order of these members matters: `dialog` is last, so it is built after the `ui` it is
    // given and destroyed before `ui` and the folder go away.
    QTemporaryDir dir;
    fs::path folder;
    std::string chosen;
    orbilux::test::RecordingUserInterface ui;
    CKml dialog{ui};
};

TEST_F(KmlDialogTest, OpensWithItsTextsAndNothingListed) {
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Dialog");
    QStringList labels;
    for (auto* label : dialog.findChildren<QLabel*>()) {
        labels << label->text();
    }
    // The order in which the labels are found does not matter, but a missing or an extra one
    // fails.
    EXPECT_THAT(labels, ::testing::UnorderedElementsAre("Please select *.txt file",
                                                        "Path color:", "Format:"));
    EXPECT_EQ(dialog.findChild<QGroupBox*>()->title(), "The selected nmea .txt files");
    EXPECT_EQ(Child<QCheckBox>("automation")->text(), "Automation select all files");
    EXPECT_EQ(Child<QCheckBox>("selectAll")->text(), "Select all");
    EXPECT_EQ(Child<QPushButton>("browse")->text(), "...");
    EXPECT_EQ(Child<QPushButton>("convert")->text(), "Convert");
    EXPECT_TRUE(Child<QPushButton>("convert")->isDefault());
    EXPECT_EQ(Child<QPushButton>("exit")->text(), "Exit");
    QComboBox* colour = Child<QComboBox>("colour");
    EXPECT_FALSE(colour->isEditable());
    QStringList colours;
    for (int i = 0; i < colour->count(); ++i) {
        colours << colour->itemText(i);
    }
    EXPECT_THAT(colours, ElementsAre("Red", "Yellow", "Blue", "Green"));
    EXPECT_EQ(colour->currentText(), "Red");
    QComboBox* format = Child<QComboBox>("format");
    EXPECT_EQ(format->count(), 2);
    EXPECT_EQ(format->itemText(0), "KML");
    EXPECT_EQ(format->itemText(1), "GPX");
    EXPECT_EQ(Child<QCheckBox>("timed")->text(), "Timed");
    EXPECT_FALSE(Child<QCheckBox>("timed")->isChecked());
    EXPECT_FALSE(dialog.findChild<QStackedWidget*>()->isVisible());
}

TEST_F(KmlDialogTest, ListsSixFilesInTheReportBox) {
    // "3.TXT" shows that the case of the extension is ignored. With notes.log left out, seven
    // files give a total of six.
    for (const char* name : {"1.txt", "2.txt", "3.TXT", "4.txt", "5.txt", "6.txt"}) {
        Add(name);
    }
    Add("notes.log");
    dialog.show();
    Child<QCheckBox>("automation")->click();
    Choose("1.txt");
    EXPECT_TRUE(ShowsReport());
    // The names have a space after each, and a new line starts after the fifth.
    EXPECT_EQ(Report(), "Total (#6) txt files selected.\n\n1.txt 2.txt 3.TXT 4.txt 5.txt \n6.txt ");
    EXPECT_TRUE(Child<QCheckBox>("selectAll")->isChecked());
}

TEST_F(KmlDialogTest, ConvertsOnlyTheTickedFileInTheChosenColour) {
    Add("a.txt");
    Add("b.txt");
    Add("c.txt", "no_fix.txt");
    dialog.show();
    Choose();
    EXPECT_THAT(Captions(), ElementsAre("a.txt", "b.txt", "c.txt"));
    // All files are ticked at first; clearing single ones must also clear "Select all".
    Files().item(0)->setCheckState(Qt::Unchecked);
    Files().item(1)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(Child<QCheckBox>("selectAll")->isChecked());
    Child<QComboBox>("colour")->setCurrentText("Blue");

    ConvertAndWait();
    // After the run the list keeps just the file that was converted, now with its mark.
    EXPECT_THAT(Captions(), ElementsAre("OK c.txt"));
    EXPECT_FALSE(fs::exists(folder / "a.kml"));
    EXPECT_FALSE(fs::exists(folder / "b.kml"));
    std::string expected = FileText(Fixture("no_fix.track.kml"));
    // KML writes colours as alpha, blue, green, red, so ff0000ff is opaque red and ffff0000 opaque
    // blue. The 15 characters replaced are the seven of the tag and the eight digits; if the
    // stored file lacked the text, replace would throw instead of comparing wrongly.
    expected.replace(expected.find("<color>ff0000ff"), 15, "<color>ffff0000");
    EXPECT_EQ(FileText(folder / "c.kml"), expected);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(KmlDialogTest, FormatGpxAndTimedKmlGoThroughTheSameConversion) {
    Add("drive.txt", "track_times.txt");
    dialog.show();
    Choose("drive.txt");
    QComboBox* format = Child<QComboBox>("format");
    QCheckBox* timed = Child<QCheckBox>("timed");
    EXPECT_EQ(format->currentText(), "KML");
    EXPECT_TRUE(timed->isEnabled());

    format->setCurrentText("GPX");
    // Every GPX point has its time already.
    EXPECT_FALSE(timed->isEnabled());
    ConvertAndWait();
    EXPECT_EQ(FileText(folder / "drive.gpx"), FileText(Fixture("track_times.gpx")));
    // Only the chosen format is written, which also leaves the KML name free for the second run.
    EXPECT_FALSE(fs::exists(folder / "drive.kml"));

    format->setCurrentText("KML");
    // The box is disabled under GPX, so it is ticked only after the format is back to KML.
    timed->setChecked(true);
    Choose("drive.txt");
    ConvertAndWait();
    EXPECT_EQ(FileText(folder / "drive.kml"), FileText(Fixture("track_times.timed.kml")));
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(KmlDialogTest, ConvertsThreeHundredFilesReportingTheRun) {
    for (int i = 0; i < 300; ++i) {
        // Numbers from 1000 to 1299 all have four digits, so sorting by name gives the same order
        // as counting, and item 299 is t1299.txt.
        Add("t" + std::to_string(1000 + i) + ".txt");
    }
    dialog.show();
    Choose("t1000.txt");
    EXPECT_EQ(Files().count(), 300);
    // Switching to the report after the files were listed must keep all 300 selected.
    Child<QCheckBox>("automation")->click();
    EXPECT_THAT(Report().toStdString(), ::testing::StartsWith("Total (#300) txt files selected."));
    ConvertAndWait();
    EXPECT_EQ(Report(), "Total (#300) txt files selected.\n\nSuccessful");
    for (int i = 0; i < 300; ++i) {
        const auto kml = folder / ("t" + std::to_string(1000 + i) + ".kml");
        ASSERT_EQ(FileText(kml), FileText(Fixture("fix_rule.track.kml"))) << kml;
    }
    // Back to the boxes: each converted file with its mark.
    Child<QCheckBox>("automation")->click();
    EXPECT_EQ(Files().count(), 300);
    EXPECT_EQ(Files().item(299)->text(), "OK t1299.txt");
}

TEST_F(KmlDialogTest, AnUnreadableFileIsReportedAndTheOthersConverted) {
    Add("a.txt");
    // The link points to a name that does not exist, so b.txt is listed in the folder but cannot
    // be opened. Unlike removed permissions, this also fails for a privileged user.
    fs::create_symlink(folder / "gone", folder / "b.txt");
    Add("c.txt");
    dialog.show();
    Choose();
    ConvertAndWait();
    // The failed file stays in its place without a mark, and the one after it is still converted.
    EXPECT_THAT(Captions(), ElementsAre("OK a.txt", "b.txt", "OK c.txt"));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_THAT(ui.messages[0], HasSubstr((folder / "b.txt").string() + ": No such file"));
    EXPECT_TRUE(fs::exists(folder / "a.kml"));
    EXPECT_TRUE(fs::exists(folder / "c.kml"));
}

TEST_F(KmlDialogTest, ConvertWithoutAFileOnlyAsks) {
    dialog.show();
    Child<QPushButton>("convert")->click();
    // The notice arrives as a question, and no conversion may start whatever the reply.
    EXPECT_THAT(ui.questions, ElementsAre("您尚未選擇任何txt檔"));
    EXPECT_FALSE(dialog.Converting());
}

TEST_F(KmlDialogTest, ExitStopsTheRunAndRemovesTheFileUnderWay) {
    // Long enough that the worker is still on it when Exit comes.
    {
        const std::string epoch = FileText(Fixture("fix_rule.txt"));
        // The inner block closes the stream, so the whole file is on disk before the dialog reads
        // it.
        std::ofstream big(folder / "a.txt", std::ios::binary);
        for (int i = 0; i < 60000; ++i) {
            big << epoch << "\r\n";
        }
    }
    Add("b.txt");
    dialog.show();
    Choose();
    Child<QPushButton>("convert")->click();
    Child<QPushButton>("exit")->click();
    // No wait here: when the Exit click returns, the run must have stopped and its partial a.kml
    // must be gone. b.txt comes later in the list and must not have been started.
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(dialog.Converting());
    EXPECT_FALSE(fs::exists(folder / "a.kml"));
    EXPECT_FALSE(fs::exists(folder / "b.kml"));
}

using KmlPagesTest = WindowTest;

TEST_F(KmlPagesTest, ToolPageShowsItsPictureAndOpensTheConverter) {
    OpenWindow();
    auto* tool = window->findChild<CTool*>();
    ASSERT_NE(tool, nullptr);
    window->Sheet().setCurrentWidget(tool);
    EXPECT_EQ(window->Sheet().tabText(window->Sheet().currentIndex()), "Tool");
    const QImage page = tool->grab().toImage();
    const QImage& picture = KmlConversionPicture();
    EXPECT_EQ(picture.size(), QSize(152, 57));
    // This point lies outside the picture, which starts at (120, 90) on the page, so it gives the
    // plain background.
    const QRgb background = page.pixel(5, 5);
    int keyed = 0;
    int drawn = 0;
    // Every third pixel in both directions is compared, 51 by 19 or 969 samples of the 152 by 57
    // picture. A pixel in the key colour must let the page's background through, and the others
    // must appear unchanged.
    for (int y = 0; y < picture.height(); y += 3) {
        for (int x = 0; x < picture.width(); x += 3) {
            const QRgb source = picture.pixel(x, y);
            const QRgb shown = page.pixel(120 + x, 90 + y);
            if (source == kKmlConversionKey) {
                ASSERT_EQ(shown, background) << x << "," << y;
                ++keyed;
            } else {
                ASSERT_EQ(shown, source) << x << "," << y;
                ++drawn;
            }
        }
    }
    // Both kinds must occur often enough, or the loop could pass while testing only one of its
    // branches.
    EXPECT_GT(keyed, 100);
    EXPECT_GT(drawn, 100);

    bool opened = false;
    // Set up before the click, because the click returns only after the modal converter has been
    // closed by its Exit button.
    WhenModalOpens<CKml>([&opened](CKml& converter) {
        opened = converter.windowTitle() == "Dialog";
        converter.findChild<QPushButton*>(QStringLiteral("exit"))->click();
    });
    tool->findChild<QPushButton*>(QStringLiteral("kmlConvert"))->click();
    EXPECT_TRUE(opened);
}

TEST_F(KmlPagesTest, ConvertToKmlWritesBesideTheChosenFile) {
    // The value contains further '=' signs after the key's own and an '&', which has to be escaped
    // in XML.
    WriteSettings("[General]\nkmlIcon=http://example.org/dot.png?a=1&b=2\n");
    OpenWindow();
    auto* page = window->findChild<CNMEATOKML*>();
    ASSERT_NE(page, nullptr);
    const int tab = window->Sheet().indexOf(page);
    EXPECT_EQ(window->Sheet().tabText(tab), "Convert to KML");
    QStringList labels;
    for (auto* label : page->findChildren<QLabel*>()) {
        labels << label->text();
    }
    EXPECT_THAT(labels, ElementsAre("NMEA File Path"));

    const fs::path folder = fs::path(dir.path().toStdString()) / "trip";
    fs::create_directory(folder);
    fs::copy_file(Fixture("fix_rule.txt"), folder / "drive.txt");
    // The first choice names a file that does not exist; the page must ignore it and keep its path
    // empty.
    std::string chosen = (folder / "missing.txt").string();
    page->SetFileChooser([&chosen] { return QString::fromStdString(chosen); });
    auto* browse = page->findChild<QPushButton*>(QStringLiteral("nmeaBrowse"));
    auto* convert = page->findChild<QPushButton*>(QStringLiteral("nmeaConvert"));
    browse->click();
    EXPECT_EQ(page->Path(), "");
    chosen = (folder / "drive.txt").string();
    browse->click();
    EXPECT_EQ(page->Path().toStdString(), chosen);

    convert->click();
    // Both conditions are waited for, so the check neither runs before the conversion has started
    // nor before its message is there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->Converting() && !messages.empty(); }, 10000));
    EXPECT_THAT(messages, ElementsAre("Convert to nmea.kml successful."));
    // The document goes into the folder of the chosen file under the fixed name nmea.kml, not one
    // made from drive.txt.
    EXPECT_EQ(FileText(folder / "nmea.kml"), FileText(Fixture("fix_rule.nmea.kml")));

    // The chosen file gone: told so, and the document made before stays.
    fs::remove(folder / "drive.txt");
    convert->click();
    // `messages` still holds the first run's text, so the second message brings the size to two.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !page->Converting() && messages.size() == 2; }, 10000));
    EXPECT_EQ(messages.back(), "File not exist.");
    EXPECT_EQ(FileText(folder / "nmea.kml"), FileText(Fixture("fix_rule.nmea.kml")));
}

}  // namespace
}  // namespace orbilux::ui::test
