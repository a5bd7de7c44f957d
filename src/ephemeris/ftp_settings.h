#pragma once

#include <string>

#include "ephemeris/ftp_client.h"

namespace orbilux {

class ISettingsStore;

inline constexpr const char* kDefaultFtpUser = "norvane";
inline constexpr const char* kDefaultFtpPassword = "velkora";
inline constexpr int kDefaultFtpPort = 21;

// The [ftp] group of the settings: the server, its login and the download folder.
struct FtpSettings {
    FtpServer server;
    // Where the files are written; the start-up directory when the setting is missing.
    std::string folder;
};

// Reads [ftp] host, port (21), user ("norvane"), password ("velkora" when missing) and folder
// (`startDirectory` when missing). A port that is no number 1-65535 is warned about and 21 used.
FtpSettings LoadFtpSettings(const ISettingsStore& settings, const std::string& startDirectory);

// A Port field's text as a port: 1-65535, else 0.
int ParseFtpPort(const std::string& text);

}  // namespace orbilux
