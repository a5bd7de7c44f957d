/*
 * Reads the FTP settings with a fallback for each missing value and parses port text strictly,
 * digits only.
 */
#include "ephemeris/ftp_settings.h"

#include <cctype>

#include "link/settings_store.h"

namespace orbilux {

int ParseFtpPort(const std::string& text) {
    // Five digits at most keep the value at 99999 or below, so the int cannot overflow; "00021"
    // still gives 21.
    if (text.empty() || text.size() > 5) {
        return 0;
    }
    int port = 0;
    for (const char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            return 0;
        }
        port = port * 10 + (c - '0');
    }
    return port <= 65535 ? port : 0;
}

FtpSettings LoadFtpSettings(const ISettingsStore& settings, const std::string& startDirectory) {
    FtpSettings ftp;
    // A missing host stays empty here; Connect refuses it with a message.
    ftp.server.host = settings.Get("ftp/host").value_or("");
    ftp.server.user = settings.Get("ftp/user").value_or(kDefaultFtpUser);
    ftp.server.password = settings.Get("ftp/password").value_or(kDefaultFtpPassword);
    ftp.server.port = kDefaultFtpPort;
    if (const auto port = settings.Get("ftp/port")) {
        ftp.server.port = ParseFtpPort(*port);
        if (ftp.server.port == 0) {
            settings.WarnUnusable("ftp/port", "is not a port 1-65535",
                                  std::to_string(kDefaultFtpPort));
            ftp.server.port = kDefaultFtpPort;
        }
    }
    ftp.folder = settings.Get("ftp/folder").value_or(startDirectory);
    // A folder set but empty counts as missing, else folder + "/" + name would point at the root
    // directory.
    if (ftp.folder.empty()) {
        ftp.folder = startDirectory;
    }
    return ftp;
}

}  // namespace orbilux
