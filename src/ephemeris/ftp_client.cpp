/*
 * Lists folders and downloads single files from an FTP server through libcurl. Both operations
 * share one easy handle: Prepare resets and configures it, the caller adds its write callback and
 * sink, and Perform runs the transfer and turns a failure into the text kept in m_error. A
 * download goes to a temporary file first and takes the target's name only after it has been
 * written and closed without error.
 */
#include "ephemeris/ftp_client.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "ephemeris/ftp_names.h"

namespace orbilux {

namespace {

CURL* Handle(void* curl) {
    return static_cast<CURL*>(curl);
}

// libcurl's global setup must come before the first easy handle and run once here, even with
// clients built on several threads.
void InitialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct ListingSink {
    std::string text;
    size_t limit = 0;
};

// libcurl takes a return value other than the number of bytes offered as a failure, so 0 ends the
// transfer. With a limit of 1000 and 900 bytes held, 100 more are taken and 101 are refused.
size_t AppendListing(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<ListingSink*>(user);
    const size_t bytes = size * count;
    if (sink->text.size() + bytes > sink->limit) {
        return 0;  // a listing this long is no ephemeris folder
    }
    sink->text.append(data, bytes);
    return bytes;
}

struct FileSink {
    int fd = -1;
    int64_t written = 0;
    int64_t limit = 0;
    bool tooLarge = false;
    int writeErrno = 0;
};

size_t WriteToFile(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<FileSink*>(user);
    const size_t bytes = size * count;
    // Counts what really arrives, so the limit also holds when the server gave no size in advance.
    if (sink->written + static_cast<int64_t>(bytes) > sink->limit) {
        sink->tooLarge = true;
        return 0;
    }
    size_t done = 0;
    // write() may take only part of the bytes or be interrupted by a signal, so the loop goes on
    // from what is already out.
    while (done < bytes) {
        const ssize_t n = ::write(sink->fd, data + done, bytes - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            sink->writeErrno = errno;
            return 0;
        }
        done += static_cast<size_t>(n);
    }
    sink->written += static_cast<int64_t>(bytes);
    return bytes;
}

// A nonzero return makes libcurl give up with CURLE_ABORTED_BY_CALLBACK.
int CheckAbort(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const std::atomic<bool>*>(user)->load() ? 1 : 0;
}

// A directory part of `path` ("." when none), for the temporary file beside it.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

// The abort flag is held by reference, so it must outlive the client. If no easy handle can be
// made, m_curl stays null and Prepare reports it.
FtpClient::FtpClient(FtpServer server, const std::atomic<bool>& abort, FtpLimits limits)
    : m_server(std::move(server)), m_abort(abort), m_limits(limits) {
    InitialiseCurlOnce();
    m_curl = curl_easy_init();
}

FtpClient::~FtpClient() {
    if (m_curl) {
        curl_easy_cleanup(Handle(m_curl));
    }
}

void FtpClient::Fail(const std::string& text) {
    m_error = text.substr(0, kMaxFtpErrorLength);
}

// On success the caller owns the returned URL handle and frees it after Perform(), since the
// transfer still reads it. An empty name leaves the path ending in a slash, which libcurl treats
// as a directory: folder "a/b" gives "/a/b/".
void* FtpClient::Prepare(const std::string& folder, const std::string& name, bool listing) {
    CURL* curl = Handle(m_curl);
    if (!curl) {
        Fail("The FTP client could not start (out of memory?).");
        return nullptr;
    }
    CURLU* url = curl_url();
    std::string path = "/";
    if (!folder.empty()) {
        path += folder + "/";
    }
    path += name;
    const bool built =
        url && curl_url_set(url, CURLUPART_SCHEME, "ftp", 0) == CURLUE_OK &&
        curl_url_set(url, CURLUPART_HOST, m_server.host.c_str(), 0) == CURLUE_OK &&
        curl_url_set(url, CURLUPART_PORT, std::to_string(m_server.port).c_str(), 0) == CURLUE_OK &&
        curl_url_set(url, CURLUPART_PATH, path.c_str(), CURLU_URLENCODE) == CURLUE_OK;
    if (!built) {
        curl_url_cleanup(url);
        Fail("The FTP server name '" + m_server.host + "' is not usable; check the Host field.");
        return nullptr;
    }
    // Clears the options of the request before; the callers therefore set their write callback
    // after Prepare(), or it would be lost here.
    curl_easy_reset(curl);
    curl_easy_setopt(curl, CURLOPT_CURLU, url);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(curl, CURLOPT_USERNAME, m_server.user.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, m_server.password.c_str());
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, m_limits.connectSeconds);
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, m_limits.stallSeconds);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, m_limits.stallSeconds);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // The progress callback, and with it the abort check, runs only while NOPROGRESS is off.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, CheckAbort);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &m_abort);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, m_errorBuffer);
    curl_easy_setopt(curl, CURLOPT_DIRLISTONLY, listing ? 1L : 0L);
    if (!listing) {
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE,
                         static_cast<curl_off_t>(m_limits.maxFileBytes));
    }
    return url;
}

bool FtpClient::Perform() {
    // libcurl may fail without writing a text, so the buffer is emptied first and an old message
    // cannot reappear.
    m_errorBuffer[0] = '\0';
    m_aborted = false;
    const CURLcode code = curl_easy_perform(Handle(m_curl));
    if (code == CURLE_OK) {
        return true;
    }
    if (code == CURLE_ABORTED_BY_CALLBACK || m_abort) {
        m_aborted = true;
        Fail("The transfer was stopped.");
        return false;
    }
    Fail(m_errorBuffer[0] ? m_errorBuffer : curl_easy_strerror(code));
    return false;
}

bool FtpClient::List(const std::string& folder, std::vector<std::string>& entries) {
    entries.clear();
    CURLU* url = static_cast<CURLU*>(Prepare(folder, "", true));
    if (!url) {
        return false;
    }
    ListingSink sink;
    sink.limit = static_cast<size_t>(m_limits.maxFileBytes);
    curl_easy_setopt(Handle(m_curl), CURLOPT_WRITEFUNCTION, AppendListing);
    curl_easy_setopt(Handle(m_curl), CURLOPT_WRITEDATA, &sink);
    const bool ok = Perform();
    curl_url_cleanup(url);
    if (!ok) {
        return false;
    }
    entries = SplitListing(sink.text);
    return true;
}

bool FtpClient::Download(const std::string& folder, const std::string& name,
                         const std::string& localPath) {
    // The temporary file lies beside its target so that rename() stays within one file system,
    // where it replaces the target in one step. mkstemp overwrites the six X in place.
    std::string temporary = FolderOf(localPath) + "/.orbilux-download-XXXXXX";
    FileSink sink;
    sink.limit = m_limits.maxFileBytes;
    sink.fd = ::mkstemp(temporary.data());
    if (sink.fd < 0) {
        Fail("Unable to create file " + localPath + ": " + std::strerror(errno) +
             "; check that the download folder exists and is writable.");
        return false;
    }
    CURLU* url = static_cast<CURLU*>(Prepare(folder, name, false));
    bool ok = false;
    if (url) {
        curl_easy_setopt(Handle(m_curl), CURLOPT_WRITEFUNCTION, WriteToFile);
        curl_easy_setopt(Handle(m_curl), CURLOPT_WRITEDATA, &sink);
        ok = Perform();
        curl_url_cleanup(url);
    }
    // libcurl reports a refused write only in general terms, so the sink's own findings replace
    // that text. A plain abort sets neither field and keeps its message.
    if (!ok && sink.tooLarge) {
        Fail("The remote file " + name + " is larger than 1 MiB; no ephemeris file is.");
    } else if (!ok && sink.writeErrno != 0) {
        Fail("Unable to write file " + localPath + ": " + std::strerror(sink.writeErrno));
    } else if (!ok && std::strstr(m_error.c_str(), "Maximum file size") != nullptr) {
        Fail("The remote file " + name + " is larger than 1 MiB; no ephemeris file is.");
    }
    // Downloaded files get ordinary permissions, not mkstemp's 0600.
    (void)::fchmod(sink.fd, 0644);
    // close() runs even after a failure; its error counts only if all went well so far, so the
    // first cause stays in m_error.
    if (::close(sink.fd) != 0 && ok) {
        ok = false;
        Fail("Unable to write file " + localPath + ": " + std::strerror(errno));
    }
    // rename() replaces whatever bears the name, a symlink included, without following it.
    if (ok && ::rename(temporary.c_str(), localPath.c_str()) != 0) {
        ok = false;
        Fail("Unable to create file " + localPath + ": " + std::strerror(errno));
    }
    if (!ok) {
        ::unlink(temporary.c_str());
    }
    return ok;
}

}  // namespace orbilux
