#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ephemeris/ftp_client.h"

namespace orbilux {

class LinkController;

inline constexpr const char* kFtpIdleStatus = "Please press connect button!";
inline constexpr const char* kFtpConnectedStatus = "connect to Norvane FTP server successful";
inline constexpr const char* kNoEphemerisFolderMessage =
    "Not found ephemeris directory, please contact to Norvane server";
inline constexpr const char* kFilenameWrongMessage =
    "Ephemeris filename wrong, please contact to Norvane server";
inline constexpr const char* kUploadStartStatus = "Start to set the predicted ephemeris to target!";
inline constexpr const char* kUploadDoneStatus = "Setting predicted ephemeris data is successful";
// "Just only %d Ephemeris data, please contact to Norvane server".
std::string TooFewFilesMessage(int count);

// What the FTP dialog shows; the session calls it from its worker thread.
class IFtpView {
public:
    virtual ~IFtpView() = default;
    virtual void SetFtpStatus(const std::string& text) = 0;
    virtual void SetFtpProgress(int percent) = 0;
    virtual void SetFtpButtons(bool connectEnabled, bool closeEnabled) = 0;
};

// How a Connect ended.
enum class AgpsResult {
    Uploaded,    // every file's records acknowledged
    Refused,     // the receiver refused a record
    Unanswered,  // the receiver did not answer a record
    Failed,      // the server, a file or the folder failed (a message said why)
    Stopped,     // Close came first
};

// The predicted ephemeris: log in to the FTP server, download its 42 files into a folder, check
// them, and upload them to the receiver at 115200 bit/s. Open stops the reader, Connect runs the
// transfer on a worker of its own (again after it ends), and Close ends the transfer, moves
// receiver and host back to the saved rate if they were moved, and restarts the reader.
class PredictedEphemerisSession {
public:
    PredictedEphemerisSession(LinkController& link, IFtpView& view, FtpLimits limits = {});
    // Closes the session if it is open.
    ~PredictedEphemerisSession();
    PredictedEphemerisSession(const PredictedEphemerisSession&) = delete;
    PredictedEphemerisSession& operator=(const PredictedEphemerisSession&) = delete;

    // Stops the reader; refuses with "Please connect to Norvane GPS" when no link runs.
    bool Open();
    bool IsOpen() const { return m_open; }
    // Starts the transfer into `folder`; false, nothing started, when the session is not open, a
    // transfer runs, or the host is empty or the port is not 1-65535 (a message says so). `done`
    // hears the result on the worker thread after the buttons are enabled again.
    bool Connect(const FtpServer& server, const std::string& folder,
                 std::function<void(AgpsResult)> done = {});
    bool Running() const { return m_running; }
    // From the user-interface thread: ends a transfer in progress (the FTP request and the
    // serial wait at once, after the file in progress), waits for its worker, and hands the link
    // back: the rate restore (only if it was moved) and the reader's restart run as a link
    // command, which `restored` (if any) hears end. Nothing is sent when nothing was moved.
    void Close(std::function<void()> restored = {});
    // Whether receiver and host are at 115200 bit/s for the upload.
    bool RateMoved() const { return m_rateMoved; }

private:
    AgpsResult Run(const FtpServer& server, const std::string& folder);
    // Every file of the server's folder into `folder`; how it failed, or nothing.
    std::optional<AgpsResult> Download(FtpClient& client, const std::string& folder);
    // The folder's ".log" names in name order, all 42 expected ones and nothing else; false
    // after the message.
    bool CheckLocalNames(const std::string& folder, std::vector<std::string>& names);
    AgpsResult Upload(const std::string& folder, const std::vector<std::string>& names);
    AgpsResult FailWith(const std::string& message);
    void JoinWorker();

    LinkController& m_link;
    IFtpView& m_view;
    FtpLimits m_limits;
    std::atomic<bool> m_open{false};
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_rateMoved{false};
    std::mutex m_workerLock;
    std::thread m_worker;
};

}  // namespace orbilux
