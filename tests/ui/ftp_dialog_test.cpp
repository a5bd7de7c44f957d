/*
 * Runs the FTP dialog as a user would, from the "AGPS" command to Close. One test has no link, one
 * checks the fields and the port limits, and one uploads from a local FTP server to the simulated
 * receiver. The dialog is modal, so what happens inside it is handed to WhenModalOpens before
 * OpenAgps is called, and the checks after OpenAgps run once the dialog has closed. The dialog
 * takes the link from its reader and must give it back.
 */
#include <QAbstractItemView>
#include <QAction>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <filesystem>

#include "ephemeris/predicted_ephemeris.h"
#include "sim/ephemeris_store.h"
#include "support/ephemeris_ftp_server.h"
#include "ui/binary_page.h"
#include "ui/ephemeris_commands.h"
#include "ui/ftp_dialog.h"
#include "ui_fixture.h"

namespace orbilux::ui::test {
namespace {

// The FTP dialog, opened as a user does: the Binary page's "AGPS".
class FtpDialogTest : public WindowTest {
protected:
    // Picks the entry through the open popup and the Return key, so the list's own activation path
    // runs instead of a direct call to the command.
    void OpenAgps() {
        CommandList& list = window->BinaryPage().Commands();
        list.setCurrentIndex(list.findText(QStringLiteral("AGPS")));
        list.showPopup();
        QTest::keyClick(list.view(), Qt::Key_Return);
    }
    // Finds a child by type and object name. The result is null when either does not match, and
    // the callers use it unchecked.
    template <class W>
    static W* Child(CFTPDlg& dialog, const char* name) {
        return dialog.findChild<W*>(QLatin1String(name));
    }
    // Finds a button by its exact caption, or gives null when no button has it.
    static QPushButton* Button(CFTPDlg& dialog, const char* text) {
        for (auto* button : dialog.findChildren<QPushButton*>()) {
            if (button->text() == QLatin1String(text)) {
                return button;
            }
        }
        return nullptr;
    }
};

TEST_F(FtpDialogTest, WithoutALinkItSaysSoAndShowsNothing) {
    OpenWindow();
    OpenAgps();
    // The Ephemeris menu's entry is the same command.
    window->Ephemeris().AgpsAction()->trigger();
    // One message for the page's command and one for the menu entry, with the same text.
    EXPECT_EQ(messages, std::vector<QString>(2, QLatin1String(kNoLink)));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(FtpDialogTest, ShowsTheSettingsWithThePasswordMaskedAndChecksThePort) {
    // Only the host is set here, so the name, port and password checked below are the values used
    // when the settings leave them out.
    WriteSettings("[ftp]\nhost=ftp.example.net\n");
    StartSimulator();
    OpenWindow();
    ConnectToSimulator();
    // Without this flag the test could pass with the handler's checks skipped, if the dialog did
    // not open.
    bool seen = false;
    WhenModalOpens<CFTPDlg>([&](CFTPDlg& dialog) {
        seen = true;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("FTP"));
        EXPECT_EQ(Child<QLineEdit>(dialog, "ftpHost")->text(), QStringLiteral("ftp.example.net"));
        EXPECT_EQ(Child<QLineEdit>(dialog, "ftpName")->text(), QStringLiteral("norvane"));
        EXPECT_EQ(Child<QLineEdit>(dialog, "ftpPort")->text(), QStringLiteral("21"));
        auto* password = Child<QLineEdit>(dialog, "ftpPassword");
        EXPECT_EQ(password->echoMode(), QLineEdit::Password);
        EXPECT_EQ(password->text(), QStringLiteral("velkora"));
        for (const char* plain : {"ftpHost", "ftpName", "ftpPort"}) {
            EXPECT_EQ(Child<QLineEdit>(dialog, plain)->echoMode(), QLineEdit::Normal) << plain;
        }
        EXPECT_EQ(Child<QLineEdit>(dialog, "ftpStatus")->text(),
                  QStringLiteral("Please press connect button!"));
        EXPECT_EQ(Child<QProgressBar>(dialog, "ftpProgress")->value(), 0);
        EXPECT_FALSE(window->Link().ReaderRunning());

        // One value just below the range, one just above it and one that is no number. Each must
        // give a message and leave the session stopped, which makes the three messages counted
        // after the dialog closes.
        for (const char* port : {"0", "65536", "port"}) {
            Child<QLineEdit>(dialog, "ftpPort")->setText(QLatin1String(port));
            Button(dialog, "Connect")->click();
            EXPECT_FALSE(dialog.Session().Running()) << port;
        }
        Button(dialog, "Close")->click();
    });
    OpenAgps();
    EXPECT_TRUE(seen);
    EXPECT_EQ(messages.size(), 3u);
    for (const QString& message : messages) {
        EXPECT_TRUE(message.contains(QStringLiteral("1 to 65535"))) << message.toStdString();
    }
    // The reader may start again a little after the dialog is gone, so this waits for it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->Link().ReaderRunning(); }));
    EXPECT_EQ(receiver.FramesReceived(0x05), 0);
}

TEST_F(FtpDialogTest, ConnectUploadsAndCloseGivesTheLinkBack) {
    const std::string store = dir.filePath(QStringLiteral("store.log")).toStdString();
    ASSERT_TRUE(sim::WriteEphemerisStore(sim::SeededEphemerisStore(2), store));
    orbilux::test::EphemerisFtpServer server;
    if (!server.Start(store, {"--root", dir.filePath(QStringLiteral("root")).toStdString()})) {
        // A machine without the Python package skips the test; any other failure to start the
        // server is a real failure.
        if (server.Missing()) {
            GTEST_SKIP() << "python3-pyftpdlib is not installed";
        }
        FAIL() << "the test FTP server did not start";
    }
    const std::string folder = dir.filePath(QStringLiteral("agps")).toStdString();
    std::filesystem::create_directories(folder);
    // Written after the server has started, since its port is known only then, and before the
    // window opens.
    WriteSettings("[ftp]\nhost=127.0.0.1\nport=" + std::to_string(server.Port()) +
                  "\nfolder=" + folder + "\n");
    StartSimulator();
    OpenWindow();
    ConnectToSimulator();
    WhenModalOpens<CFTPDlg>(
        [&](CFTPDlg& dialog) {
            auto* status = Child<QLineEdit>(dialog, "ftpStatus");
            Button(dialog, "Connect")->click();
            // Connect is disabled for as long as the session runs, so its coming back is half of
            // the condition for the end below.
            EXPECT_FALSE(Button(dialog, "Connect")->isEnabled());
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    return status->text() == QLatin1String(kUploadDoneStatus) &&
                           Button(dialog, "Connect")->isEnabled();
                },
                60000));
            EXPECT_EQ(Child<QProgressBar>(dialog, "ftpProgress")->value(), 100);
            Button(dialog, "Close")->click();
        },
        5000);
    OpenAgps();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(receiver.FramesReceived(0x32), 42);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->Link().ReaderRunning(); }));
    // Taken only after the reader is back, so the frames sent while the link was handed over are
    // included and the last one can be checked.
    const auto frames = receiver.ReceivedFrames();
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back(), (std::vector<uint8_t>{0x05, 0x00, 0x01, 0x00}));
}

}  // namespace
}  // namespace orbilux::ui::test
