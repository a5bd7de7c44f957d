/*
 * Checks that three ways to start a firmware download stop at the same request to connect when
 * there is no link. The simulator is running but not connected, so any frame or loader byte it
 * received would show that a command went on regardless.
 */
#include <QPushButton>

#include "firmware_window_fixture.h"
#include "ui/progress_window.h"

namespace orbilux::ui::test {
namespace {

using FirmwareCommandsTest = FirmwareWindowTest;

TEST_F(FirmwareCommandsTest, WithoutALinkEveryFirmwareCommandOnlyAsksForOne) {
    StartSimulator();
    OpenWindow();
    PutDownloadFiles(300);
    int questions = 0;
    // The answer is Yes, so a question that should not be asked would also let its command carry
    // on and be caught by the checks below.
    window->Ui().SetQuestionPresenter([&questions](const QString&) {
        ++questions;
        return Answer::Yes;
    });
    QSignalSpy ended(&window->Firmware(), &FirmwareCommands::CommandEnded);
    const struct {
        const char* name;
        std::function<void()> press;
    } commands[] = {
        {"View page", [this] { Find<QPushButton>("download")->click(); }},
        {"Download page", [this] { Find<QPushButton>("downloadStart")->click(); }},
        {"progress window", [this] { window->StartSoftwareImageDownload(); }},
    };
    for (const auto& command : commands) {
        messages.clear();
        command.press();
        EXPECT_EQ(messages, std::vector<QString>{QStringLiteral("Please connect to Norvane GPS")})
            << command.name;
        EXPECT_TRUE(Find<QPushButton>("download")->isEnabled()) << command.name;
    }
    // Work posted by the commands gets a chance to run before the checks that nothing happened.
    QApplication::processEvents();
    EXPECT_EQ(questions, 0);
    EXPECT_EQ(window->findChild<CSIDowload*>(), nullptr);
    EXPECT_TRUE(ended.isEmpty());
    EXPECT_TRUE(receiver.ReceivedFrames().empty());
    EXPECT_EQ(receiver.LastLoader().wireBytes, 0);
}

}  // namespace
}  // namespace orbilux::ui::test
