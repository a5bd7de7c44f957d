/*
 * Fetches the predicted ephemeris files over FTP, checks what lies in the local folder and sends
 * it to the receiver over the serial link. Open claims the link, Connect starts a worker that goes
 * through listing, download, check and upload in that order, and Close stops and joins the worker
 * before it hands the link back. The worker touches the receiver only in the upload, after the
 * checks have passed. The caller's thread and the worker share atomic flags: m_cancel asks the
 * worker to end, and m_rateMoved tells Close whether a rate must be restored.
 */
#include "ephemeris/predicted_ephemeris.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "ephemeris/ephemeris_file.h"
#include "ephemeris/ephemeris_record.h"
#include "ephemeris/ephemeris_transfer.h"
#include "ephemeris/ftp_names.h"
#include "link/link_controller.h"
#include "link/serial_port.h"

namespace orbilux {

namespace {

constexpr const char* kEphemerisFolder = "ephemeris";
constexpr int kUploadRateIndex = 5;  // 115200 bit/s

// Replaces the first "%s" as plain text, so a "%" in a server's file name is never read as a
// printf directive.
std::string Format(const char* pattern, const std::string& name) {
    std::string text(pattern);
    const size_t at = text.find("%s");
    return at == std::string::npos ? text : text.replace(at, 2, name);
}

}  // namespace

std::string TooFewFilesMessage(int count) {
    char text[96];
    std::snprintf(text, sizeof text,
                  "Just only %d Ephemeris data, please contact to Norvane server", count);
    return text;
}

PredictedEphemerisSession::PredictedEphemerisSession(LinkController& link, IFtpView& view,
                                                     FtpLimits limits)
    : m_link(link), m_view(view), m_limits(limits) {}

PredictedEphemerisSession::~PredictedEphemerisSession() {
    if (m_open) {
        Close();
    }
    JoinWorker();
    // Close has only started the restore command, whose lambda captures this session, so
    // destruction waits until that command has ended.
    m_link.WaitForCommand();
}

bool PredictedEphemerisSession::Open() {
    if (m_open) {
        return true;
    }
    // The link stays claimed from here until the command that Close runs, also between two
    // transfers.
    if (!m_link.BeginCommand()) {
        return false;
    }
    m_link.SetReaderMode(ModeIdle);
    m_cancel = false;
    m_rateMoved = false;
    m_open = true;
    m_view.SetFtpStatus(kFtpIdleStatus);
    m_view.SetFtpProgress(0);
    m_view.SetFtpButtons(true, true);
    return true;
}

bool PredictedEphemerisSession::Connect(const FtpServer& server, const std::string& folder,
                                        std::function<void(AgpsResult)> done) {
    if (!m_open || m_running) {
        return false;
    }
    if (server.host.empty()) {
        m_link.Ui().ShowMessage("Enter the FTP server's name or address in the Host field.");
        return false;
    }
    if (server.port < 1 || server.port > 65535) {
        m_link.Ui().ShowMessage("The Port field takes a number from 1 to 65535.");
        return false;
    }
    // A finished worker stays joinable until joined, and assigning over a joinable std::thread
    // ends the program.
    JoinWorker();
    m_cancel = false;
    m_running = true;
    m_view.SetFtpButtons(false, true);
    std::lock_guard lock(m_workerLock);
    // Server and folder are copied, since the caller's references may be gone while the worker
    // runs.
    m_worker = std::thread([this, server, folder, done = std::move(done)] {
        const AgpsResult result = Run(server, folder);
        m_view.SetFtpButtons(true, true);
        m_running = false;
        if (done) {
            done(result);
        }
    });
    return true;
}

void PredictedEphemerisSession::JoinWorker() {
    std::lock_guard lock(m_workerLock);
    // A thread cannot join itself, so a call from the worker skips the wait.
    if (m_worker.joinable() && m_worker.get_id() != std::this_thread::get_id()) {
        m_worker.join();
    }
}

void PredictedEphemerisSession::Close(std::function<void()> restored) {
    if (!m_open) {
        return;
    }
    if (m_running) {
        // The FTP request and the serial wait in progress both end at once.
        m_cancel = true;
        g_abortTransfer = true;
    }
    JoinWorker();
    // Cleared only after the join: any earlier and the worker could miss the request to stop.
    g_abortTransfer = false;
    m_cancel = false;
    m_open = false;
    // Read and cleared after the join, when the upload can no longer set it; RateMoved() is false
    // from here although the restore has yet to run.
    const bool moved = m_rateMoved.exchange(false);
    // The restore is a link command of its own: the reader comes back on every path.
    m_link.RunCommand(
        [this, moved] {
            if (moved) {
                m_link.ChangeReceiverBaud(m_link.BaudIndex());
            }
        },
        std::move(restored));
}

AgpsResult PredictedEphemerisSession::FailWith(const std::string& message) {
    m_link.Ui().ShowMessage(message);
    return AgpsResult::Failed;
}

AgpsResult PredictedEphemerisSession::Run(const FtpServer& server, const std::string& folder) {
    // The client reads m_cancel as its abort flag, so an FTP request cut short by Close ends as
    // Stopped, without a message.
    FtpClient client(server, m_cancel, m_limits);
    std::vector<std::string> top;
    if (!client.List("", top)) {
        if (client.Aborted()) {
            return AgpsResult::Stopped;
        }
        return FailWith(client.Error());
    }
    m_view.SetFtpStatus(kFtpConnectedStatus);
    const bool found = std::any_of(top.begin(), top.end(), [](const std::string& entry) {
        return ListingEntryName(entry) == kEphemerisFolder;
    });
    if (!found) {
        m_link.Ui().ShowMessage(kNoEphemerisFolderMessage);
        m_view.SetFtpStatus(kFtpIdleStatus);
        return AgpsResult::Failed;
    }
    if (const auto failed = Download(client, folder)) {
        return *failed;
    }
    std::vector<std::string> names;
    // The check reads the folder itself, not the download list, so a ".log" file left from earlier
    // counts too.
    if (!CheckLocalNames(folder, names)) {
        m_view.SetFtpStatus(kFtpIdleStatus);
        return AgpsResult::Failed;
    }
    // Last chance to stop before the receiver's rate is changed.
    if (m_cancel) {
        return AgpsResult::Stopped;
    }
    return Upload(folder, names);
}

std::optional<AgpsResult> PredictedEphemerisSession::Download(FtpClient& client,
                                                              const std::string& folder) {
    std::vector<std::string> entries;
    if (!client.List(kEphemerisFolder, entries)) {
        if (client.Aborted()) {
            return AgpsResult::Stopped;
        }
        return FailWith("Unable to list the server's ephemeris folder: " + client.Error());
    }
    // Number of the file in progress, so it ends one above the files fetched: 42 files leave 43,
    // and 40 leave 41, reported as 40.
    int count = 1;
    for (const std::string& entry : entries) {
        const std::string name = ListingEntryName(entry);
        // The name becomes part of a local path, so a bad one ends the run before it is used;
        // files fetched earlier stay in the folder.
        if (!IsPlainFileName(name)) {
            return FailWith("The server's ephemeris folder lists '" + EscapedName(name) +
                            "', which is no plain file name; nothing was sent to the receiver. "
                            "Please contact to Norvane server.");
        }
        m_view.SetFtpStatus(Format("Downloading %s from Norvane server", name));
        if (!client.Download(kEphemerisFolder, name, folder + "/" + name)) {
            if (client.Aborted()) {
                return AgpsResult::Stopped;
            }
            return FailWith(client.Error());
        }
        if (m_cancel) {
            return AgpsResult::Stopped;
        }
        m_view.SetFtpProgress(count * 100 / kPredictedFileCount);
        ++count;
    }
    m_view.SetFtpProgress(100);
    if (count != kPredictedFileCount + 1) {
        return FailWith(TooFewFilesMessage(count - 1));
    }
    return std::nullopt;
}

bool PredictedEphemerisSession::CheckLocalNames(const std::string& folder,
                                                std::vector<std::string>& names) {
    names.clear();
    DIR* directory = ::opendir(folder.c_str());
    if (!directory) {
        m_link.Ui().ShowMessage("Unable to read the download folder " + folder + ".");
        return false;
    }
    while (const dirent* entry = ::readdir(directory)) {
        const std::string name = entry->d_name;
        struct stat info {};
        // The length test comes first because size() - 4 would wrap round for a shorter name.
        // lstat does not follow symlinks, so a link is skipped even if it leads to a regular file.
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".log") != 0 ||
            ::lstat((folder + "/" + name).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
            continue;
        }
        names.push_back(name);
    }
    ::closedir(directory);
    // Name order, not the directory's: the upload goes Ephemeris01 ... Ephemeris42.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        if (PredictedFileNumber(name) == 0) {
            m_link.Ui().ShowMessage(kFilenameWrongMessage);
            return false;
        }
    }
    // Names in one folder are unique and each passed the test above, so a count of 42 means that
    // none is missing.
    if (static_cast<int>(names.size()) != kPredictedFileCount) {
        m_link.Ui().ShowMessage(TooFewFilesMessage(static_cast<int>(names.size())));
        return false;
    }
    // Sizes too, before the receiver is touched: a wrong file would stop the upload half-way.
    for (const std::string& name : names) {
        std::error_code error;
        // The error_code form does not throw; an exception leaving the worker's function would end
        // the program.
        const auto size = std::filesystem::file_size(folder + "/" + name, error);
        if (error || !IsEphemerisFileSize(size)) {
            m_link.Ui().ShowMessage(kPredictedFormatWrongMessage);
            return false;
        }
    }
    return true;
}

AgpsResult PredictedEphemerisSession::Upload(const std::string& folder,
                                             const std::vector<std::string>& names) {
    m_link.ChangeReceiverBaud(kUploadRateIndex);
    // Stays set after success or failure, leaving the rate restore to Close.
    m_rateMoved = true;
    m_view.SetFtpStatus(kUploadStartStatus);
    m_view.SetFtpProgress(0);
    for (size_t i = 0; i < names.size(); ++i) {
        m_view.SetFtpStatus(Format("Setting %s to target", names[i]));
        const EphemerisEnd end = SetPredictedEphemerisFile(m_link, folder + "/" + names[i],
                                                           [this] { return m_cancel.load(); });
        // m_cancel is tested as well, so a stop that arrives while a file completes still ends as
        // Stopped.
        if (m_cancel || end == EphemerisEnd::Cancelled) {
            return AgpsResult::Stopped;
        }
        if (end != EphemerisEnd::Done) {
            return end == EphemerisEnd::Refused    ? AgpsResult::Refused
                   : end == EphemerisEnd::NoAnswer ? AgpsResult::Unanswered
                                                   : AgpsResult::Failed;
        }
        // Runs from 0 to 100 over the indices: i = 20 of 42 names gives 2000 / 41 = 48. It relies
        // on the 42 names CheckLocalNames ensures; a single one would divide by zero.
        m_view.SetFtpProgress(static_cast<int>(i * 100 / (names.size() - 1)));
    }
    m_view.SetFtpProgress(100);
    m_view.SetFtpStatus(kUploadDoneStatus);
    return AgpsResult::Uploaded;
}

}  // namespace orbilux
