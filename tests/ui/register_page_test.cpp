/*
 * Drives the Register tab through its real widgets against a simulated receiver and checks three
 * things: the rows in the list, the messages told to the user and the frames the receiver heard. A
 * test that talks to the receiver calls OpenConnected first, fills the fields and then uses Send,
 * which returns once the command is over and its rows have had time to arrive. The receiver's
 * frame counts add up over a test, so an expected count includes the sends before it.
 */
#include <gmock/gmock.h>

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "protocol/message_ids.h"
#include "ui/register_page.h"
#include "ui/report_list.h"
#include "ui_fixture.h"

namespace orbilux::ui::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

std::vector<QString> Rows(const QListWidget& list) {
    std::vector<QString> rows;
    for (int i = 0; i < list.count(); ++i) {
        rows.push_back(list.item(i)->text());
    }
    return rows;
}

class RegisterPageTest : public WindowTest {
protected:
    void OpenConnected() {
        StartSimulator();
        OpenWindow();
        ConnectToSimulator();
    }

    QListWidget& List() { return *Find<QListWidget>("registerMessages"); }

    // Clicks `button` and waits until the command ended and the reader runs again.
    void Send(const char* button) {
        // The command can outlast the click, and its end and the reader's return are separate
        // states, so both are waited for. An ASSERT in a helper leaves just the helper: after a
        // timeout the test counts as failed, but the caller still goes on with its next line.
        Find<QPushButton>(button)->click();
        LinkController& link = window->Link();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !link.CommandRunning(); }, 15000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return link.ReaderRunning(); }, 5000));
        // Rows from the worker reach the list through the event loop.
        QTest::qWait(50);
    }

    int FramesWithId(uint8_t id) const { return receiver.FramesReceived(id); }
};

TEST_F(RegisterPageTest, IsTheRegisterTabWithItsControlsAndDefaults) {
    OpenWindow();
    QTabWidget& sheet = window->Sheet();
    const int index = sheet.indexOf(&window->RegisterPage());
    ASSERT_GE(index, 0);
    EXPECT_EQ(sheet.tabText(index), QStringLiteral("Register"));
    for (const char* name : {"registerAddress", "registerMs", "registerNs", "registerPllDiv"}) {
        EXPECT_EQ(Find<QLineEdit>(name)->text(), QStringLiteral("0")) << name;
    }
    EXPECT_EQ(Find<QPushButton>("registerGet")->text(), QStringLiteral("Send"));
    EXPECT_EQ(Find<QPushButton>("registerConfigure")->text(), QStringLiteral("Send"));
    QStringList groups;
    for (const QGroupBox* group : window->RegisterPage().findChildren<QGroupBox*>()) {
        groups << group->title();
    }
    EXPECT_EQ(groups, QStringList({"Get Register", "Configure Register"}));
    QStringList labels;
    for (const QLabel* label : window->RegisterPage().findChildren<QLabel*>()) {
        labels << label->text();
    }
    EXPECT_EQ(labels, QStringList({"Response", "Address", "MS(0~63)", "NS(0~63)", "PLL DIV(0~7)"}));
    auto* list = Find<ReportList>("registerMessages");
    ASSERT_EQ(list->Header().count(), 1);
    EXPECT_EQ(list->Header().model()->headerData(0, Qt::Horizontal).toString(),
              QStringLiteral("Message"));
    EXPECT_EQ(list->Header().sectionSize(0), 250);
}

// MS is set to 64, which is refused when connected, yet both clicks expect the connect message:
// the link is checked before the values.
TEST_F(RegisterPageTest, WithoutALinkEitherSendSaysConnectFirst) {
    StartSimulator();
    OpenWindow();
    Find<QPushButton>("registerGet")->click();
    Find<QLineEdit>("registerMs")->setText(QStringLiteral("64"));
    Find<QPushButton>("registerConfigure")->click();
    QTest::qWait(50);
    EXPECT_THAT(messages,
                ElementsAre("Please connect to Norvane GPS", "Please connect to Norvane GPS"));
    EXPECT_EQ(receiver.BytesReceived(), 0);
    EXPECT_THAT(Rows(List()), IsEmpty());
}

TEST_F(RegisterPageTest, AddressTextIsReadAsTheWindowReadsIt) {
    OpenConnected();
    struct Case {
        const char* typed;
        const char* row;
    };
    // The expected rows hold the bitwise complement of the address, so a row shows which number
    // the text became. 4096 and 0x1000 are the same number and give ffffefff. Text that does not
    // start with a number counts as 0 and gives ffffffff. In " 12ab" the space is skipped and
    // reading stops at the a, which leaves 12, or 0xc, and so fffffff3.
    const Case cases[] = {
        {"4096", "0x ffffefff"}, {"0x1000", "0x ffffefff"}, {"0X1a2b", "0x ffffe5d4"},
        {"abc", "0x ffffffff"},  {" 12ab", "0x fffffff3"},
    };
    std::vector<QString> expected;
    for (const Case& c : cases) {
        Find<QLineEdit>("registerAddress")->setText(QString::fromLatin1(c.typed));
        Send("registerGet");
        expected.push_back(QString::fromLatin1(c.row));
    }
    EXPECT_EQ(Rows(List()), expected);

    // Address 1 is answered with a signed decimal offset instead of a hex row. The test matches
    // the form of the text and leaves the number open.
    Find<QLineEdit>("registerAddress")->setText(QStringLiteral("1"));
    Send("registerGet");
    ASSERT_EQ(List().count(), static_cast<int>(expected.size()) + 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Clock Offset : -?\\d+$"))
                    .match(List().item(List().count() - 1)->text())
                    .hasMatch())
        << List().item(List().count() - 1)->text().toStdString();
    EXPECT_THAT(messages, IsEmpty());
    EXPECT_EQ(FramesWithId(MsgGetRegister), static_cast<int>(expected.size()) + 1);
}

TEST_F(RegisterPageTest, RefusedDividersSendNothingAndTheNextSendIsAccepted) {
    OpenConnected();
    struct Case {
        const char* ms;
        const char* ns;
        const char* pllDiv;
        const char* message;
    };
    // 300 and -200 would turn into 44 and 56 if they were cut to a byte before the check, and
    // would then pass. The row with NS 64 and PLL DIV 8 is wrong twice but expects the NS message,
    // which fixes the order of the checks.
    const Case refused[] = {
        {"64", "0", "0", "MS must be between 0 ~ 63"},
        {"300", "0", "0", "MS must be between 0 ~ 63"},
        {"-200", "0", "0", "MS must be between 0 ~ 63"},
        {"0", "64", "8", "NS must be between 0 ~ 63"},
        {"0", "0", "8", "PLL DIV must be between 0 ~ 7"},
    };
    std::vector<QString> expected;
    for (const Case& c : refused) {
        Find<QLineEdit>("registerMs")->setText(QString::fromLatin1(c.ms));
        Find<QLineEdit>("registerNs")->setText(QString::fromLatin1(c.ns));
        Find<QLineEdit>("registerPllDiv")->setText(QString::fromLatin1(c.pllDiv));
        Send("registerConfigure");
        expected.push_back(QString::fromLatin1(c.message));
        EXPECT_TRUE(window->Link().IsConnected());
    }
    EXPECT_EQ(messages, expected);
    EXPECT_EQ(FramesWithId(MsgConfigureRegister), 0);

    // These are the upper limits, sent on the same link after five refusals. The message list must
    // not grow, and the frame is the id 0x70 followed by one byte for each divider.
    Find<QLineEdit>("registerMs")->setText(QStringLiteral("63"));
    Find<QLineEdit>("registerNs")->setText(QStringLiteral("63"));
    Find<QLineEdit>("registerPllDiv")->setText(QStringLiteral("7"));
    Send("registerConfigure");
    EXPECT_THAT(Rows(List()), ElementsAre("Configure Register Successful"));
    EXPECT_EQ(messages, expected);
    EXPECT_EQ(FramesWithId(MsgConfigureRegister), 1);
    EXPECT_EQ(receiver.ReceivedFrames().back(), (std::vector<uint8_t>{0x70, 63, 63, 7}));
}

}  // namespace
}  // namespace orbilux::ui::test
