/*
 * Runs the firmware command through Cli against a simulated receiver and judges it from both ends:
 * exit status and printed text on one side, the loader and image bytes held by sim on the other.
 * Each test writes its input under m_config, runs the command at 9600 and then looks at sim. A run
 * that follows a finished update first waits in BackAt, because the receiver restarts after one
 * and is not at its normal rate until then.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include "cli_fixture.h"
#include "firmware/loader_images.h"
#include "firmware/srecord.h"

namespace orbilux::cli {
namespace {

using sim::LoaderFault;
using sim::LoaderStep;
using ::testing::HasSubstr;

class FirmwareCommandTest : public CliTest {
protected:
    std::string Write(const std::string& name, const std::string& bytes) {
        std::filesystem::create_directories(m_config);
        const auto path = m_config / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

    // Fills the image so that a repeated or misplaced block changes the comparison. The term i *
    // 13 alone repeats after 256 bytes, and 8192 is a multiple of 256, so all 8192-byte blocks
    // would be equal; i / 8192 shifts each block by one more. Byte 0 is 0, while byte 8192 is
    // 106496 + 1, which is 1 once cut to eight bits.
    static std::string Image(size_t size) {
        std::string image(size, '\0');
        for (size_t i = 0; i < size; ++i) {
            image[i] = static_cast<char>(i * 13 + i / 8192);
        }
        return image;
    }

    std::string LastImage() const {
        const auto image = sim.LastImage();
        return {image.begin(), image.end()};
    }

    // Waits for the receiver to be back from its restart at `rate`.
    bool BackAt(int rate) {
        // Gives up after 300 waits of 10 ms, about three seconds. The return line asks the
        // receiver again instead of looking at the counter, so a restart that ends during the last
        // wait still counts.
        for (int i = 0; i < 300 && (sim.InLoader() || sim.LineRate() != rate); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return !sim.InLoader() && sim.LineRate() == rate;
    }
};

TEST_F(FirmwareCommandTest, WritesTheImageAndSucceedsOnlyOnTheLoadersEnd) {
    const std::string image = Image(20000);
    const std::string path = Write("prom.bin", image);
    const CliRun run = Cli(At("9600", {"firmware", path}));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("Firmware srec download start.\n"));
    EXPECT_THAT(run.out, HasSubstr("] 100 %\nFirmware srec ok.\n"));
    EXPECT_THAT(run.out, HasSubstr("] 100 %\nFirmware download successful.\n"));
    EXPECT_THAT(run.out, HasSubstr("Firmware " + path + " written on COM"));
    EXPECT_EQ(LastImage(), image);

    ASSERT_TRUE(BackAt(9600));
    // The fault is set for the Verdict step, so this run shows that sending the image is not
    // enough for exit status 0.
    sim.InjectLoaderFault(LoaderStep::Verdict, LoaderFault::Error2);
    const CliRun refused = Cli(At("9600", {"firmware", path}));
    EXPECT_EQ(refused.status, 1);
    EXPECT_THAT(refused.out, HasSubstr("Firmware download fail."));
    EXPECT_THAT(refused.err, HasSubstr("the firmware update on COM"));
}

TEST_F(FirmwareCommandTest, TheLoaderOptionOrSettingReplacesTheBuiltInLoader) {
    const std::string builtIn(EmbeddedLoaderImage(kUpdateLoaderId));
    // Builds a loader that differs from the built-in one in its first line alone: a new S0 header
    // record, then the built-in text from its first line end on. find gives the position of the
    // line end itself, so that pair of characters also closes the new header line.
    const std::string custom = FormatSRecord({'0', 0, {'c', 'u', 's', 't', 'o', 'm'}}) +
                               builtIn.substr(builtIn.find("\r\n"));
    const std::string loader = Write("custom.srec", custom);
    const std::string image = Write("prom.bin", Image(300));
    struct Case {
        const char* how;
        std::vector<std::string> args;
        std::string setting;
    };
    // The option case has to run first, because the settings file written for the second case
    // stays in place and would select the same loader.
    const Case cases[] = {
        {"option", {"firmware", image, "--loader", loader}, ""},
        {"setting", {"firmware", image}, "[General]\nloader=" + loader + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        ASSERT_TRUE(BackAt(9600));
        if (!c.setting.empty()) {
            std::filesystem::create_directories(m_config / "Norvane");
            std::ofstream(m_config / "Norvane" / "GPS.conf") << c.setting;
        }
        const CliRun run = Cli(At("9600", c.args));
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(sim.LastLoader().name, "custom");
        EXPECT_EQ(sim.LastLoader().wireBytes, static_cast<int>(custom.size()));
    }
}

TEST_F(FirmwareCommandTest, NothingIsSentWhenTheCommandCannotGoAhead) {
    const std::string image = Write("prom.bin", Image(300));
    const std::string notALoader = Write("prom.srec", "not a loader\n");
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* text;
    };
    const Case cases[] = {
        {{"firmware"}, 1, "firmware needs the image file"},
        {{"firmware", image, image}, 1, "firmware does not take"},
        {{"firmware", image, "--loader"}, 1, "firmware does not take '--loader'"},
        {{"firmware", image, "--loader", notALoader}, 1, "is not an S-record file"},
        {{"firmware", (m_config / "missing.bin").string()}, 1, "Cannot open "},
    };
    for (const auto& c : cases) {
        const CliRun run = Cli(At("9600", c.args));
        EXPECT_EQ(run.status, c.status) << c.args.back();
        EXPECT_THAT(run.err, HasSubstr(c.text)) << c.args.back();
    }
    EXPECT_EQ(sim.LastLoader().wireBytes, 0);
    EXPECT_TRUE(sim.ReceivedFrames().empty());
}

TEST_F(FirmwareCommandTest, ImagesThatCannotBeSentAreRefusedBeforeThePortOpens) {
    std::filesystem::create_directories(m_config);
    // Opening a FIFO for reading normally blocks until a writer appears, so a command that opened
    // the path before checking its type would hang here instead of failing.
    const auto fifo = m_config / "fifo.bin";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto directory = m_config / "images";
    std::filesystem::create_directories(directory);
    // Sparse: three gibibytes of size, no blocks on disk.
    const std::string huge = Write("huge.bin", "");
    // 3 << 30 is 3221225472, past the 2147483647 of a signed 32-bit count; the ull suffix keeps
    // the shift itself from overflowing int.
    std::filesystem::resize_file(huge, 3ull << 30);
    const std::string locked = Write("locked.bin", Image(300));
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    struct Case {
        std::string image;
        const char* reason;
    };
    std::vector<Case> cases = {
        {fifo.string(), "not a regular file"},
        {directory.string(), "Is a directory"},
        {(m_config / "missing.bin").string(), "No such file or directory"},
        {huge, "it holds 3221225472 bytes, more than the 2147483647 the receiver's loader takes"},
    };
    // Root reads any file, so an unreadable one can only be made for other users.
    if (::geteuid() != 0) {
        cases.push_back({locked, "Permission denied"});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.image);
        const CliRun run = Cli(At("9600", {"firmware", c.image}));
        EXPECT_EQ(run.status, 1);
        EXPECT_THAT(run.err, HasSubstr("Cannot open " + c.image + ": " + c.reason + "."));
    }
    EXPECT_EQ(sim.BytesReceived(), 0);
}

TEST_F(FirmwareCommandTest, CtrlCStopsTheUpdateAndSaysWhatStateTheReceiverIsIn) {
    const std::string path = Write("prom.bin", Image(200000));
    // stop and path are declared before the future, so they outlive it: a future from std::async
    // waits in its destructor for the command to end, also when an ASSERT leaves the test early.
    std::atomic<bool> stop{false};
    auto run = std::async(std::launch::async, [&] {
        return Cli(At("9600", {"firmware", path}), &stop);
    });
    // The loader upload before the first block runs at the receiver's own pace, and that of a
    // loaded machine under a sanitizer: the wait ends with the first block or with the command.
    const auto firstBlockOrEnd = [&] {
        return sim.LastImage().size() >= 8192 ||
               run.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    };
    ASSERT_TRUE(Eventually(firstBlockOrEnd, std::chrono::seconds(60)));
    ASSERT_GE(sim.LastImage().size(), 8192u) << "the update ended before its first block";
    stop = true;
    const CliRun stopped = run.get();
    // 130 is the shell convention 128 + 2 for a program ended by SIGINT. The image is about 24
    // blocks of 8192 bytes, so much is left to send after the first one and the size check below
    // can show that the stop took effect.
    EXPECT_EQ(stopped.status, 130);
    EXPECT_THAT(stopped.err,
                HasSubstr("Firmware update stopped by the user; the receiver may be in download "
                          "mode: power-cycle it, then update again."));
    EXPECT_LT(sim.LastImage().size(), 200000u);
}

}  // namespace
}  // namespace orbilux::cli
