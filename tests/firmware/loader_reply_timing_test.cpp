#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "firmware/loader_replies.h"
#include "firmware/loader_upload.h"
#include "firmware_fixture.h"

namespace orbilux::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class LoaderReplyTimingTest : public FirmwareFixture {};

// Every loader wait clears the input first. A receiver that answers before the host has cleared
// it loses its answer, and the wait runs out; the loader's working time keeps replies behind the
// clearing.
TEST_F(LoaderReplyTimingTest, AReplyBeforeTheClearingIsLostAndTheWaitRunsOut) {
    struct Case {
        uint32_t replyDelayMs;
        bool replyBeforeWait;
        bool answered;
    };
    const Case cases[] = {
        {0, true, false},
        {sim::SimOptions{}.loaderReplyDelayMs, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.replyDelayMs);
        sim::SimOptions options;
        options.loaderReplyDelayMs = c.replyDelayMs;
        options.nmeaOutput = false;
        StartAt(9600, options);
        ASSERT_TRUE(link->BeginCommand());
        const auto command = LoaderModeCommand();
        bool answered = false;
        if (c.replyBeforeWait) {
            link->Port()->Write(command.data(), static_cast<int>(command.size()));
            ASSERT_TRUE(Eventually([&] { return link->Port()->QueuedBytes() >= 3; }));
            answered = link->WaitLoaderReply(kReplyOk);
        } else {
            answered = link->SendAndWaitLoaderReply(command.data(),
                                                    static_cast<int>(command.size()), kReplyOk);
        }
        EXPECT_EQ(answered, c.answered);
        EXPECT_EQ(Ui().Messages(), c.answered ? std::vector<std::string>{}
                                              : std::vector<std::string>{kTimeoutMessage});
        // Either way the receiver heard the command and answered it.
        EXPECT_TRUE(sim.InLoader());
    }
}

}  // namespace
}  // namespace orbilux::test
