/*
 * Drives the "DataLog - Decompress" entry of the binary page's command list as a user would and
 * checks the files it leaves beside the chosen log. PickDecompress installs a substitute for the
 * open dialog and picks the entry, then MessageShown waits until a message has come and the
 * command has stopped; only after that can the outputs be compared with the stored ones. Output
 * names are the log's full name with "g" appended, so Data.log gives Data.logg, Data.logg.kml and
 * Data.logg.gpx.
 */
#include <gmock/gmock.h>

#include <QAbstractItemView>
#include <QStandardItemModel>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <QComboBox>

#include "datalog/log_decompress_command.h"
#include "support/file_text.h"
#include "ui/binary_page.h"
#include "ui_fixture.h"

namespace orbilux::ui::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace fs = std::filesystem;

const fs::path kLogs = fs::path(ORBILUX_TEST_DATA) / "datalog";

class LogDecompressWindowTest : public WindowTest {
protected:
    CBinary& Page() { return window->BinaryPage(); }
    // Picks the entry in the open list, as a user does; `chosen` is what the open dialog gives.
    void PickDecompress(const fs::path& chosen) {
        // The path is captured by value because the chooser stays installed after this method
        // returns. An empty path becomes an empty string, which stands for a cancelled dialog.
        Page().SetLogFileChooser([this, chosen] {
            ++m_choices;
            return QString::fromStdString(chosen.string());
        });
        CommandList& list = Page().Commands();
        list.setCurrentIndex(list.findText(QStringLiteral("DataLog - Decompress")));
        list.showPopup();
        // The key goes to the popup's view, so the popup must be open and the entry current before
        // it is sent.
        QTest::keyClick(list.view(), Qt::Key_Return);
    }
    bool MessageShown() {
        // The message can come while the command is still running, so both waits are needed before
        // files are read or another run starts. Since the first wait passes as soon as any message
        // is held, a test that runs the command twice has to clear the messages in between.
        return QTest::qWaitFor([&] { return !messages.empty(); }) &&
               QTest::qWaitFor([&] { return !Page().Decompress().Running(); });
    }
    fs::path CopyOfLog(const char* name) {
        const fs::path log = fs::path(dir.path().toStdString()) / "Data.log";
        // The log has the same name on every call, so a second copy in one test would throw
        // without the overwrite option.
        fs::copy_file(kLogs / name, log, fs::copy_options::overwrite_existing);
        return log;
    }
    int m_choices = 0;
};

TEST_F(LogDecompressWindowTest, WithoutALinkWritesBothFilesBesideTheLog) {
    OpenWindow();
    auto* model = qobject_cast<QStandardItemModel*>(Page().Commands().model());
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(model->item(Page().Commands().findText(QStringLiteral("DataLog - Decompress")))
                    ->isEnabled());
    const fs::path log = CopyOfLog("examples.log");
    PickDecompress(log);
    ASSERT_TRUE(MessageShown());
    EXPECT_THAT(messages, ElementsAre(QStringLiteral("Decompress is completed!")));
    EXPECT_EQ(m_choices, 1);
    EXPECT_EQ(FileText(log.string() + "g"), FileText(kLogs / "examples.log.txt"));
    EXPECT_EQ(FileText(log.string() + "g.kml"), FileText(kLogs / "examples.log.kml"));
    EXPECT_FALSE(window->Link().IsConnected());
}

TEST_F(LogDecompressWindowTest, TheTrackChoiceWritesGpxInsteadOfOrBesideTheKml) {
    OpenWindow();
    auto* tracks = Page().findChild<QComboBox*>(QStringLiteral("decompressTracks"));
    ASSERT_NE(tracks, nullptr);
    EXPECT_EQ(tracks->currentText(), "KML");
    struct Case {
        const char* choice;
        bool kml;
        bool gpx;
    };
    for (const Case& c : {Case{"GPX", false, true}, Case{"KML and GPX", true, true}}) {
        SCOPED_TRACE(c.choice);
        messages.clear();
        const fs::path log = CopyOfLog("examples.log");
        // Files from the previous pass must not satisfy this one: the GPX pass leaves a .gpx that
        // the "KML and GPX" pass would otherwise find. Removing a file that does not exist is no
        // error, so the first pass needs no special case.
        fs::remove(log.string() + "g.kml");
        fs::remove(log.string() + "g.gpx");
        tracks->setCurrentText(QString::fromLatin1(c.choice));
        PickDecompress(log);
        ASSERT_TRUE(MessageShown());
        EXPECT_THAT(messages, ElementsAre(QStringLiteral("Decompress is completed!")));
        EXPECT_EQ(FileText(log.string() + "g"), FileText(kLogs / "examples.log.txt"));
        EXPECT_EQ(fs::exists(log.string() + "g.kml"), c.kml);
        EXPECT_THAT(FileText(log.string() + "g.gpx"),
                    HasSubstr("<time>2008-10-04T23:59:47Z</time>"));
    }
}

// With a link the reader rests for the command and runs again after it; the receiver hears
// nothing either way, and Cancel writes nothing.
TEST_F(LogDecompressWindowTest, WithALinkTheReaderComesBackAndNothingIsSent) {
    StartSimulator();
    OpenWindow();
    ConnectToSimulator();
    // Taken after connecting, so that anything sent to set up the link does not count.
    const int64_t sentBefore = receiver.BytesReceived();

    const fs::path log = CopyOfLog("calendar.log");
    PickDecompress("");
    // The count shows that the chooser really ran, so the missing output below comes from the
    // cancel and not from an entry that was never picked.
    EXPECT_EQ(m_choices, 1);
    EXPECT_TRUE(window->Link().ReaderRunning());
    EXPECT_FALSE(fs::exists(log.string() + "g"));

    PickDecompress(log);
    ASSERT_TRUE(MessageShown());
    EXPECT_THAT(messages, ElementsAre(QStringLiteral("Decompress is completed!")));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !window->Link().CommandRunning() && window->Link().ReaderRunning(); }));
    EXPECT_EQ(FileText(log.string() + "g"), FileText(kLogs / "calendar.log.txt"));
    EXPECT_EQ(FileText(log.string() + "g.kml"), FileText(kLogs / "calendar.log.kml"));
    EXPECT_EQ(receiver.BytesReceived(), sentBefore);
}

TEST_F(LogDecompressWindowTest, FailuresNameTheFileAndTheReason) {
    OpenWindow();
    const fs::path missing = fs::path(dir.path().toStdString()) / "missing.log";
    PickDecompress(missing);
    ASSERT_TRUE(MessageShown());
    EXPECT_THAT(messages, ElementsAre(QString::fromStdString("Cannot open " + missing.string() +
                                                             ": No such file or directory.")));
    EXPECT_FALSE(fs::exists(missing.string() + "g"));

    // The text table's name is taken by a folder: the message names it, not success.
    messages.clear();
    const fs::path log = CopyOfLog("examples.log");
    // A folder at Data.logg leaves the log readable but makes creating the table fail, which
    // separates this case from the unreadable input above.
    fs::create_directory(log.string() + "g");
    PickDecompress(log);
    ASSERT_TRUE(MessageShown());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_THAT(messages[0].toStdString(), HasSubstr("Cannot create " + log.string() + "g"));
    EXPECT_THAT(messages[0].toStdString(), HasSubstr("Is a directory"));
}

}  // namespace
}  // namespace orbilux::ui::test
