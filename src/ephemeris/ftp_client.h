#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace orbilux {

// Where the predicted ephemeris comes from. The password goes to libcurl as an option, never
// into a URL, a message or a log.
struct FtpServer {
    std::string host;
    int port = 21;
    std::string user;
    std::string password;
};

// The limits of one FTP session, in seconds: connecting (and the login), and a transfer or a
// server reply that makes no progress.
struct FtpLimits {
    long connectSeconds = 15;
    long stallSeconds = 30;
    // A remote file larger than this is refused: an ephemeris file is at most 2752 bytes.
    int64_t maxFileBytes = 1 << 20;
};

// Errors are cut to this many characters.
inline constexpr size_t kMaxFtpErrorLength = 1024;

// One FTP session through libcurl: passive mode, the proxy of the environment (ftp_proxy,
// all_proxy, no_proxy), one connection kept for every request. `abort` (from any thread) ends
// the request in progress within a fraction of a second.
class FtpClient {
public:
    FtpClient(FtpServer server, const std::atomic<bool>& abort, FtpLimits limits = {});
    ~FtpClient();
    FtpClient(const FtpClient&) = delete;
    FtpClient& operator=(const FtpClient&) = delete;

    // The names of folder `folder` ("" for the top, else "ephemeris") by NLST, in the server's
    // order, each the text after the entry's last "/". False on an error (Error()).
    bool List(const std::string& folder, std::vector<std::string>& entries);
    // Copies `folder`/`name` to `localPath` through a temporary file beside it, renamed into
    // place once complete: no half file bears the final name, and a symlink there is replaced,
    // never followed. False on an error (Error()); the temporary file is gone then.
    bool Download(const std::string& folder, const std::string& name, const std::string& localPath);

    // What failed, at most kMaxFtpErrorLength characters.
    const std::string& Error() const { return m_error; }
    // The last failure was `abort`.
    bool Aborted() const { return m_aborted; }

private:
    void* Prepare(const std::string& folder, const std::string& name, bool listing);
    bool Perform();
    void Fail(const std::string& text);

    FtpServer m_server;
    const std::atomic<bool>& m_abort;
    FtpLimits m_limits;
    void* m_curl = nullptr;
    std::string m_error;
    bool m_aborted = false;
    char m_errorBuffer[256] = {};
};

}  // namespace orbilux
