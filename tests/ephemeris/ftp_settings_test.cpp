/*
 * Checks how FTP settings are loaded from a settings store and how the text of the port field is
 * parsed. Each test fills an in-memory store or a table, so no file or server is involved.
 */
#include <gtest/gtest.h>

#include "ephemeris/ftp_settings.h"
#include "link/settings_store.h"

namespace orbilux {
namespace {

TEST(FtpSettings, DefaultsWhenTheGroupIsMissing) {
    MemorySettingsStore settings;
    const FtpSettings ftp = LoadFtpSettings(settings, "/start/here");
    EXPECT_EQ(ftp.server.host, "");
    EXPECT_EQ(ftp.server.port, 21);
    EXPECT_EQ(ftp.server.user, "norvane");
    EXPECT_EQ(ftp.server.password, "velkora");
    EXPECT_EQ(ftp.folder, "/start/here");
    EXPECT_TRUE(settings.Warnings().empty());
}

TEST(FtpSettings, StoredValuesWinAndABadPortIsWarnedAbout) {
    MemorySettingsStore settings;
    settings.Set("ftp/host", "ftp.example.net");
    settings.Set("ftp/user", "me");
    settings.Set("ftp/password", "");
    settings.Set("ftp/folder", "/var/tmp/agps");
    settings.Set("ftp/port", "2121");
    FtpSettings ftp = LoadFtpSettings(settings, "/start");
    EXPECT_EQ(ftp.server.host, "ftp.example.net");
    EXPECT_EQ(ftp.server.user, "me");
    EXPECT_EQ(ftp.server.password, "");  // set, though empty: not the built-in one
    EXPECT_EQ(ftp.folder, "/var/tmp/agps");
    EXPECT_EQ(ftp.server.port, 2121);
    EXPECT_TRUE(settings.Warnings().empty());

    // An out-of-range port falls back to 21 with one warning that quotes key and value. The other
    // stored values were loaded before without any.
    settings.Set("ftp/port", "70000");
    ftp = LoadFtpSettings(settings, "/start");
    EXPECT_EQ(ftp.server.port, 21);
    ASSERT_EQ(settings.Warnings().size(), 1u);
    EXPECT_NE(settings.Warnings()[0].find("ftp/port=70000"), std::string::npos);
}

TEST(FtpSettings, PortFieldTexts) {
    // Valid ports are 1 to 65535, and 0 stands for a text that is refused. Digits alone are
    // accepted, without sign, space or suffix. "0000021" is refused although its value is 21, and
    // "99999999999" would not fit in 32 bits.
    const struct {
        const char* text;
        int port;
    } cases[] = {{"21", 21},   {"2121", 2121}, {"1", 1},          {"65535", 65535}, {"0", 0},
                 {"65536", 0}, {"", 0},        {"abc", 0},        {"21x", 0},       {"-21", 0},
                 {" 21", 0},   {"0000021", 0}, {"99999999999", 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(ParseFtpPort(c.text), c.port) << "'" << c.text << "'";
    }
}

}  // namespace
}  // namespace orbilux
