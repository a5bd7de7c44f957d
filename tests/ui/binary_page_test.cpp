/*
 * Tests the binary command page from the user's side: a pick in the command list runs a command,
 * often through a modal dialog, which sends a frame to the simulated receiver and adds a row to
 * the response list. The fixture picks entries by keyboard and waits for the link to be idle
 * before a test looks at frames or rows. A handler for a dialog is registered before the pick that
 * opens it. The ConfigDialogs tests need no window or link: they build the dialogs on a recording
 * user interface and compare the payloads made from their values.
 */
#include <gmock/gmock.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QWheelEvent>
#include <memory>

#include "protocol/configuration_messages.h"
#include "protocol/datum_table.h"
#include "protocol/message_ids.h"
#include "support/recording_user_interface.h"
#include "ui/binary_page.h"
#include "ui/config_bin_dialog.h"
#include "ui/config_datum_dialog.h"
#include "ui/config_dop_dialog.h"
#include "ui/config_ele_dialog.h"
#include "ui/config_msg_dialog.h"
#include "ui/config_nmea_dialog.h"
#include "ui/config_port_dialog.h"
#include "ui/report_list.h"
#include "ui/restart_dialog.h"
#include "ui_fixture.h"

namespace orbilux::ui::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Bytes = std::vector<uint8_t>;

class BinaryPageTest : public WindowTest {
protected:
    CBinary& Page() { return window->BinaryPage(); }
    CommandList& List() { return Page().Commands(); }

    // Opens the list on `name` and presses Enter in it, as a user picking it does.
    void Pick(const char* name) {
        // The name must match an entry exactly, case included; otherwise findText gives -1 and
        // nothing is selected.
        List().setCurrentIndex(List().findText(QLatin1String(name)));
        List().showPopup();
        QTest::keyClick(List().view(), Qt::Key_Return);
    }
    std::vector<std::string> Rows() {
        // Returns a copy of the texts from top to bottom, so it has to be called again after each
        // wait.
        std::vector<std::string> rows;
        for (int i = 0; i < Page().Responses().count(); ++i) {
            rows.push_back(Page().Responses().item(i)->text().toStdString());
        }
        return rows;
    }
    // The simulator has to be running before the window connects to it.
    void ConnectFast() {
        StartSimulator();
        OpenWindow();
        ConnectToSimulator();
    }
    // Waits until the command ended and the reader runs again.
    bool CommandEnded() {
        // The wait keeps processing events and gives false on a timeout, hence the ASSERT around
        // most calls. Both conditions count: a test that goes on before the reader is back could
        // miss rows or live data.
        return QTest::qWaitFor(
            [&] { return !window->Link().CommandRunning() && window->Link().ReaderRunning(); });
    }
};

TEST_F(BinaryPageTest, OpensOnSystemRestartWithAnEmptyListAndEveryEntryAvailable) {
    OpenWindow();
    const auto& names = BinaryCommandNames();
    // Asserted before the loop below, which uses the list index to look up the names.
    ASSERT_EQ(names.size(), 26u);
    ASSERT_EQ(List().count(), 26);
    EXPECT_EQ(List().currentText(), QStringLiteral("System Restart"));
    EXPECT_FALSE(List().isEditable());
    EXPECT_EQ(Page().Responses().count(), 0);
    EXPECT_TRUE(Page().Responses().Header().isHidden());
    EXPECT_EQ(Page().Responses().Header().sectionSize(0), 250);

    // Every entry has its command now: none is greyed.
    auto* model = qobject_cast<QStandardItemModel*>(List().model());
    // A combo box has this model type unless it was given another one; the cast yields null for
    // any other, and the loop dereferences it.
    ASSERT_NE(model, nullptr);
    for (int i = 0; i < List().count(); ++i) {
        const std::string name = names[static_cast<size_t>(i)];
        SCOPED_TRACE(name);
        EXPECT_EQ(List().itemText(i).toStdString(), name);
        EXPECT_TRUE(model->item(i)->isEnabled());
        EXPECT_EQ(model->item(i)->toolTip(), QString());
    }
    // A pick runs the action wired to the entry.
    int runs = 0;
    // The counter takes the place of the entry's own command, so the pick neither needs a link nor
    // produces a message.
    EXPECT_TRUE(Page().SetAction(QStringLiteral("DataLog - log read"), [&runs] { ++runs; }));
    Pick("DataLog - log read");
    EXPECT_EQ(runs, 1);
    // Exact comparison: another case or a trailing blank is no command.
    EXPECT_FALSE(Page().Run(QStringLiteral("datalog - log read")));
    EXPECT_FALSE(Page().Run(QStringLiteral("DataLog - log read ")));
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(messages.empty());
}

TEST_F(BinaryPageTest, APickInTheOpenListRunsAndDismissingItDoesNot) {
    OpenWindow();
    // Without a link a command that starts says so: the message shows it ran.
    Pick("Query_Datum");
    // The message doubles as proof of a run, which lets the rest of this test count runs without a
    // receiver.
    EXPECT_THAT(messages, ElementsAre(kNoLink));

    // The entry already selected, picked again, runs again.
    List().showPopup();
    QTest::keyClick(List().view(), Qt::Key_Return);
    // The index did not change on this pick, so a page that listened only for index changes would
    // miss it.
    EXPECT_EQ(messages.size(), 2u);

    // Escape closes the open list without running.
    List().showPopup();
    QTest::keyClick(List().view(), Qt::Key_Escape);
    // Arrows and the wheel on the closed list change the entry but run nothing.
    QTest::keyClick(&List(), Qt::Key_Up);
    // Up and then Down on the closed list move the selection without confirming an entry.
    QTest::keyClick(&List(), Qt::Key_Down);
    const QPoint centre = List().rect().center();
    // An angle of 120 is one notch of a common wheel.
    QWheelEvent wheel(centre, List().mapToGlobal(centre), {}, {0, 120}, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&List(), &wheel);
    // Still the two messages from the two confirmed picks.
    EXPECT_EQ(messages.size(), 2u);
    EXPECT_THAT(Rows(), IsEmpty());
}

TEST_F(BinaryPageTest, DialogsSendWhatIsSetAndRefuseOutOfRangeNumbersStayingOpen) {
    ConnectFast();
    int refusals = 0;
    // Registered before the pick because the modal dialog keeps Pick from returning until it
    // closes; the handler works the dialog from inside that call.
    WhenModalOpens<CCfgEle>([&](CCfgEle& dialog) {
        auto* elevation = dialog.findChild<QLineEdit*>("elevation");
        // Values on both sides of the byte range. Sent as a byte, 300 would turn into 44 and 256
        // into 0 without notice.
        for (const char* typed : {"300", "-1", "256"}) {
            elevation->setText(QLatin1String(typed));
            dialog.findChild<QPushButton*>("set")->click();
            // A dialog that is still visible after Set has refused the value; three refusals are
            // expected in all.
            refusals += dialog.isVisible() ? 1 : 0;
        }
        // Enter presses Set.
        elevation->setText(QStringLiteral("5.9"));
        QTest::keyClick(elevation, Qt::Key_Return);
    });
    Pick("Configure_Elevation_Mask");
    EXPECT_EQ(refusals, 3);
    EXPECT_THAT(messages, ElementsAre("Elevation must be between 0 ~ 255",
                                      "Elevation must be between 0 ~ 255",
                                      "Elevation must be between 0 ~ 255"));
    ASSERT_TRUE(CommandEnded());
    // One frame in total, so the three refused values sent nothing. The 5.9 went out as its whole
    // part, 5.
    EXPECT_THAT(receiver.ReceivedFrames(), ElementsAre(Bytes{MsgConfigureElevationMask, 5}));
    // The row may reach the list after the command has ended, so it is waited for and not read at
    // once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Rows().empty(); }));
    EXPECT_THAT(Rows(), ElementsAre("Configure Elevation Successful..."));

    // A datum text that names no datum is refused; the chosen one goes with its attribute.
    messages.clear();
    WhenModalOpens<CCfgDatum>([](CCfgDatum& dialog) {
        auto* datum = dialog.findChild<QComboBox*>("datum");
        // The start of a valid entry is not enough: "Tokyo" is refused although "Tokyo, Japan" is
        // in the list.
        datum->setEditText(QStringLiteral("Tokyo"));
        dialog.findChild<QPushButton*>("set")->click();
        EXPECT_TRUE(dialog.isVisible());
        datum->setEditText(QStringLiteral("Tokyo, Japan"));
        dialog.findChild<QComboBox*>("attribute")->setCurrentIndex(1);
        dialog.findChild<QPushButton*>("set")->click();
    });
    Pick("Configure_Datum");
    EXPECT_THAT(messages, ElementsAre("Please choose a datum from the list"));
    ASSERT_TRUE(CommandEnded());
    // Only the last frame is compared, since the elevation frame is still in the record. The
    // expected bytes come from the datum table through the same payload function.
    EXPECT_EQ(receiver.ReceivedFrames().back(),
              ConfigureDatumPayload(*DatumConfigOf(207, AttributeSramFlash)));
}

TEST_F(BinaryPageTest, SoftwareQueriesSendTheirTypeAndListTheReply) {
    ConnectFast();
    struct Case {
        const char* command;
        Bytes frame;
        const char* row;
    };
    // The first byte selects version or checksum; the second is 1 for the plain queries and 0 for
    // the ROM code ones. Different replies for each pair show that the second byte reached the
    // receiver.
    const Case cases[] = {
        {"Query Software Version", {0x02, 0x01}, "Norvane Revision 2013.10.21"},
        {"Query Software Checksum", {0x03, 0x01}, "Software CRC: 0d0a"},
        {"Query_Software_Version_Rom_code", {0x02, 0x00}, "Norvane Revision 2009.5.20"},
        {"Query_Software_CRC_Rom_code", {0x03, 0x00}, "Software CRC: 0a5f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        Pick(c.command);
        ASSERT_TRUE(CommandEnded());
        EXPECT_EQ(receiver.ReceivedFrames().back(), c.frame);
        // Rows of earlier queries stay in the list, so the reply is searched for anywhere in it.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            const auto rows = Rows();
            return std::find(rows.begin(), rows.end(), c.row) != rows.end();
        }));
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(BinaryPageTest, EveryWayOutOfADialogWithoutSetSendsNothingAndTheReaderRuns) {
    ConnectFast();
    // The Cancel button, the Escape key and closing the window, each through its own path in the
    // dialog.
    const std::vector<std::function<void(QDialog&)>> waysOut = {
        [](QDialog& d) { d.findChild<QPushButton*>("cancel")->click(); },
        [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); },
        [](QDialog& d) { d.close(); },
    };
    for (const char* command :
         {"Configure Serial Port", "Configure NMEA Output", "Configure Message",
          "Configure_DOP_mask", "Configure_Binary_Data", "System Restart"}) {
        for (size_t way = 0; way < waysOut.size(); ++way) {
            SCOPED_TRACE(std::string(command) + " way " + std::to_string(way));
            // Asking for the base class lets one handler serve all six dialogs; it is set again
            // for every pick.
            WhenModalOpens<QDialog>([&](QDialog& dialog) { waysOut[way](dialog); });
            Pick(command);
            ASSERT_TRUE(CommandEnded());
            // A cancelled dialog must leave the reader in NMEA mode, not idle or in another mode.
            EXPECT_EQ(window->Link().readerMode(), ModeNmea);
        }
    }
    // Checked once after all eighteen passes: a single frame or row from any of them fails the
    // test.
    EXPECT_THAT(receiver.ReceivedFrames(), IsEmpty());
    EXPECT_THAT(Rows(), IsEmpty());
    EXPECT_TRUE(messages.empty());
}

TEST_F(BinaryPageTest, NoOutputFreezesTheViewPageAndNmeaRevivesItAcrossARateChange) {
    ConnectFast();
    const auto secondShown = [&] { return window->Status().Display().gga.second; };
    // NMEA comes five times a second: two seconds without a new time is a frozen page.
    const auto liveAgain = [&](int timeoutMs = 10000) {
        // Life is judged by change: the displayed second is remembered and any different value
        // counts. The wait also ticks the window so that the display can update.
        const float before = secondShown();
        return TickUntil([&] { return secondShown() != before; }, timeoutMs);
    };
    // Proves that the page was live to begin with; without this the freeze below would show
    // nothing.
    ASSERT_TRUE(liveAgain());

    // The index in the type list is the output type itself, so the enum value can be passed
    // straight through.
    const auto chooseType = [&](int type) {
        WhenModalOpens<CCfgMsg>([type](CCfgMsg& dialog) {
            dialog.findChild<QComboBox*>("type")->setCurrentIndex(type);
            dialog.findChild<QPushButton*>("set")->click();
        });
        Pick("Configure Message");
        ASSERT_TRUE(CommandEnded());
    };
    chooseType(OutputNone);
    // With no output there is nothing to read, so the link parks its reader; choosing NMEA has to
    // start it again.
    EXPECT_EQ(window->Link().readerMode(), ModeIdle);
    EXPECT_FALSE(liveAgain(2000));
    chooseType(OutputNmea);
    EXPECT_TRUE(liveAgain());

    WhenModalOpens<CCfgPort>([](CCfgPort& dialog) {
        EXPECT_EQ(dialog.findChild<QComboBox*>("baudrate")->currentText(), QStringLiteral("9600"));
        // The sixth entry, 115200.
        dialog.findChild<QComboBox*>("baudrate")->setCurrentIndex(5);
        dialog.findChild<QPushButton*>("set")->click();
    });
    Pick("Configure Serial Port");
    ASSERT_TRUE(CommandEnded());
    // Receiver and link both have to change rate. If only one did, the sentences would be
    // unreadable and the page would stay frozen, which the liveAgain check below would catch.
    EXPECT_EQ(receiver.LineRate(), 115200);
    EXPECT_EQ(window->Link().BaudIndex(), 5);
    EXPECT_EQ(Find<QComboBox>("baudList")->currentText(), QStringLiteral("115200"));
    EXPECT_TRUE(liveAgain());
    // One row for each command in the order sent, the switch to no output included.
    EXPECT_THAT(Rows(),
                ElementsAre("Configure Message Successful...", "Configure Message Successful...",
                            "Configure Serial Port Successful..."));
    EXPECT_TRUE(messages.empty());
}

// Each dialog at its opening: caption, and the payload that Set sends without a change.
TEST(ConfigDialogs, OpenWithTheirDefaults) {
    // Declared before the dialogs, which are given a reference to it, so it outlives them.
    orbilux::test::RecordingUserInterface ui;
    // The 3 is the rate index to start with; it comes back as the third byte of the expected
    // payload.
    auto port = std::make_unique<CCfgPort>(ui, 3);
    auto nmea = std::make_unique<CCfgNMEA>(ui);
    auto msg = std::make_unique<CCfgMsg>(ui);
    auto dop = std::make_unique<CCfgDop>(ui);
    auto ele = std::make_unique<CCfgEle>(ui);
    auto bin = std::make_unique<CCfgBin>(ui);
    auto datum = std::make_unique<CCfgDatum>(ui);
    // The payloads are computed while this table is built, before anything touches a dialog, so
    // they reflect the opening state.
    const struct {
        QDialog* dialog;
        const char* caption;
        Bytes payload;
        Bytes expected;
    } cases[] = {
        {port.get(),
         "Configure Serial Port",
         ConfigureSerialPortPayload(*port->Values()),
         {0x05, 0x00, 0x03, 0x00}},
        {nmea.get(),
         "Configure NMEA Message",
         ConfigureNmeaPayload(*nmea->Values()),
         {0x08, 1, 1, 1, 0, 1, 0, 0, 0}},
        {msg.get(),
         "Configure Message",
         ConfigureMessageTypePayload(*msg->Values()),
         {0x09, 0x01, 0x00}},
        {dop.get(), "Configure DOP", ConfigureDopMaskPayload(*dop->Values()), {0x2A, 0, 0, 0, 0}},
        {ele.get(),
         "Configure elevation mask",
         ConfigureElevationMaskPayload(*ele->Values()),
         {0x2B, 0}},
        {bin.get(),
         "Configure binary output",
         ConfigureBinaryOutputPayload(*bin->Values()),
         {0x2C, 0, 0}},
        {datum.get(),
         "Configure datum",
         ConfigureDatumPayload(*datum->Values()),
         {0x29, 0x00, 0x00, 0x17, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x7C, 0x29, 0x28, 0x03,
          0x22, 0x30, 0x4B, 0x00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(c.dialog->windowTitle(), QLatin1String(c.caption));
        EXPECT_EQ(c.payload, c.expected);
    }
    // Opening the dialogs and reading their defaults must not raise a refusal.
    EXPECT_THAT(ui.Messages(), IsEmpty());

    // The lists as the user sees them.
    const auto items = [](QComboBox* list) {
        // Joining the entries into one text lets a single comparison cover their number, order and
        // spelling.
        QStringList texts;
        for (int i = 0; i < list->count(); ++i) {
            texts << list->itemText(i);
        }
        return texts.join(QLatin1Char('|')).toStdString();
    };
    EXPECT_EQ(items(port->findChild<QComboBox*>("port")), "COM1|COM2");
    EXPECT_EQ(items(port->findChild<QComboBox*>("baudrate")), "4800|9600|19200|38400|57600|115200");
    EXPECT_EQ(items(port->findChild<QComboBox*>("attribute")),
              "Update to SRAM|Update to SRAM+FLASH");
    EXPECT_EQ(items(nmea->findChild<QComboBox*>("attribute")), "SRAM|FSRAM+LASH");
    EXPECT_EQ(items(msg->findChild<QComboBox*>("type")), "No output|NMEA message|Binary message");
    EXPECT_EQ(items(dop->findChild<QComboBox*>("dop")), "Disable|GDOP|PDOP|HDOP");
    EXPECT_FALSE(dop->findChild<QComboBox*>("dop")->isEditable());
    EXPECT_EQ(datum->findChild<QComboBox*>("datum")->count(), kDatumCount);
    EXPECT_EQ(bin->findChildren<QCheckBox*>().size(), 4);
}

TEST(ConfigDialogs, TypedNumbersKeepTheirWholePartAndRefuseWhatAByteWouldWrap) {
    orbilux::test::RecordingUserInterface ui;
    CCfgNMEA nmea(ui);
    // An empty field counts as 0, a fraction is cut off and a leading blank is skipped.
    nmea.findChild<QLineEdit*>("gga")->setText(QString());
    nmea.findChild<QLineEdit*>("gsa")->setText(QStringLiteral("5.9"));
    nmea.findChild<QLineEdit*>("zda")->setText(QStringLiteral(" 255"));
    // After the message id come the seven intervals and then the attribute. GGA is first, GSA
    // second and ZDA seventh; the other fields keep their defaults. 255 is the largest value
    // accepted.
    EXPECT_EQ(ConfigureNmeaPayload(*nmea.Values()), (Bytes{0x08, 0, 5, 1, 0, 1, 0, 255, 0}));
    nmea.findChild<QLineEdit*>("vtg")->setText(QStringLiteral("300"));
    // One bad field makes the whole result empty, so no partly valid payload can be built.
    EXPECT_FALSE(nmea.Values().has_value());

    CCfgDop dop(ui);
    dop.findChild<QComboBox*>("dop")->setCurrentIndex(DopPdop);
    dop.findChild<QLineEdit*>("gdop")->setText(QStringLiteral("6"));
    dop.findChild<QLineEdit*>("pdop")->setText(QStringLiteral("8"));
    dop.findChild<QLineEdit*>("hdop")->setText(QStringLiteral("10"));
    // The mode comes first, 2 for PDOP, followed by the GDOP, PDOP and HDOP limits. All three are
    // sent, not just the one the mode selects.
    EXPECT_EQ(ConfigureDopMaskPayload(*dop.Values()), (Bytes{0x2A, 2, 6, 8, 10}));
    dop.findChild<QLineEdit*>("pdop")->setText(QStringLiteral("-1"));
    EXPECT_FALSE(dop.Values().has_value());

    CCfgBin bin(ui);
    bin.findChild<QCheckBox*>("satellites")->setChecked(true);
    // The checked box sets the value 4 in the last byte, with nothing set for the boxes left
    // unchecked.
    EXPECT_EQ(ConfigureBinaryOutputPayload(*bin.Values()), (Bytes{0x2C, 0, 4}));
    // One message for each refused reading, naming the field at fault; the accepted readings added
    // none.
    EXPECT_THAT(ui.Messages(), ElementsAre("VTG interval must be between 0 ~ 255",
                                           "PDOP must be between 0 ~ 255"));
}

}  // namespace
}  // namespace orbilux::ui::test
