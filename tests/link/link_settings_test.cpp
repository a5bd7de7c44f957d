/*
 * Checks that a port named by its device path survives a restart. One controller connects and
 * saves its settings to an INI file; then the port map is reset and a second controller, which has
 * only that file, must select the same slot, reach the same device and pass on a line from the
 * receiver. The reset between the two matters, because the map is global and would otherwise still
 * know the path.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "link/settings_store.h"
#include "link_fixture.h"
#include "stand_in_sinks.h"

namespace orbilux::test {
namespace {

using ::testing::IsEmpty;

class RememberedPortTest : public LinkFixture {
protected:
    void TearDown() override {
        LinkFixture::TearDown();
        std::filesystem::remove_all(m_dir);
    }

    const std::filesystem::path m_dir = std::filesystem::temp_directory_path() /
                                        ("orbilux-remembered-" + std::to_string(::getpid()));
    const std::string m_path = (m_dir / "Norvane" / "GPS.conf").string();
};

TEST_F(RememberedPortTest, APortNamedByItsPathIsTheSavedPortOfTheNextRun) {
    // As `orbilux-cli --port PATH` does: a fresh map, the path takes a free slot.
    GlobalPortMap().ResetToDefaults();
    const int slot = GlobalPortMap().ParsePortArgument(receiver.DevicePath());
    // The defaults fill slots 1 to 52, so a path that is none of them lands on 53 or above.
    ASSERT_GE(slot, 53);
    {
        IniSettingsStore store(m_path);
        store.Load();
        LinkController first(ui, store);
        first.LoadLinkSettings();
        ASSERT_TRUE(first.Connect(slot, 1));
        first.Disconnect();
    }

    // The next run knows only the file.
    GlobalPortMap().ResetToDefaults();
    IniSettingsStore store(m_path);
    ASSERT_TRUE(store.Load());
    RecordingUserInterface nextUi;
    LinkController next(nextUi, store);
    StandInNmeaSink nmea;
    next.SetNmeaSink(&nmea);
    next.LoadLinkSettings();
    EXPECT_THAT(store.Warnings(), IsEmpty());
    EXPECT_EQ(next.PortNumber(), slot);
    EXPECT_EQ(nextUi.selectedPort[LinkPage::View], slot);
    EXPECT_EQ(GlobalPortMap().DevicePath(slot), receiver.DevicePath());
    ASSERT_TRUE(next.Connect(next.PortNumber(), next.BaudIndex()));
    receiver.Send("$GPGGA,1*00\r\n");
    for (int waited = 0; waited < 3000 && nmea.Lines().empty(); waited += 5) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(nmea.Lines().size(), 1u);
    // The sink is declared after the controller and so destroyed before it; the link has to be
    // closed while the sink still exists.
    next.Disconnect();
}

}  // namespace
}  // namespace orbilux::test
