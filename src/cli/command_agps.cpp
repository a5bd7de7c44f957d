/*
 * Runs one predicted-ephemeris session between an FTP server and the receiver. RunAgps lays the
 * options over the saved FTP settings and checks them before it opens the port. It then polls the
 * session, which reports its result through a callback, closes it, waits for the link's command
 * and only then disconnects. ConsoleFtpView shows the session's texts and progress; both take the
 * console's output lock and share m_barOpen, so that a status line never lands on the bar's line.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "cli/cli.h"
#include "cli/cli_context.h"
#include "ephemeris/ftp_settings.h"
#include "ephemeris/predicted_ephemeris.h"

namespace orbilux::cli {

namespace {

// The FTP dialog on a terminal: status texts as lines on standard output, the progress as a bar
// on standard error when that is a terminal.
class ConsoleFtpView : public IFtpView {
public:
    ConsoleFtpView(ConsoleUserInterface& ui, std::ostream& err)
        : m_ui(ui), m_err(err), m_bar(::isatty(STDERR_FILENO) != 0) {}

    void SetFtpStatus(const std::string& text) override {
        std::lock_guard lock(m_ui.OutputLock());
        // The bar leaves the cursor at the end of its line, so that line is closed before the
        // status text is printed.
        if (m_barOpen) {
            m_err << '\n';
            m_barOpen = false;
        }
        m_ui.Out() << text << std::endl;
    }
    void SetFtpProgress(int percent) override {
        if (!m_bar) {
            return;
        }
        std::lock_guard lock(m_ui.OutputLock());
        constexpr int kWidth = 40;
        // Percent must lie within 0 to 100, because the rest of the width is kWidth - filled: 50
        // gives 20 signs and 20 blanks, while more than 100 would ask for a negative length.
        const int filled = percent * kWidth / 100;
        // The carriage return redraws the bar in place; without a line end the text needs the
        // explicit flush to appear.
        m_err << "\r[" << std::string(filled, '#') << std::string(kWidth - filled, ' ') << "] "
              << percent << " %" << std::flush;
        m_barOpen = true;
    }
    // The console has no buttons to enable; Ctrl-C takes the place of Close.
    void SetFtpButtons(bool, bool) override {}

private:
    ConsoleUserInterface& m_ui;
    std::ostream& m_err;
    const bool m_bar;
    bool m_barOpen = false;
};

int ExitStatusOf(AgpsResult result) {
    switch (result) {
        case AgpsResult::Uploaded:
            return kExitOk;
        case AgpsResult::Refused:
            return kExitNack;
        case AgpsResult::Unanswered:
            return kExitSilent;
        case AgpsResult::Stopped:
            return kExitInterrupted;
        case AgpsResult::Failed:
            break;
    }
    return kExitFailure;
}

// The first line of `path` (without its line end) into `password`; false when it cannot be read.
bool ReadPasswordFile(const std::string& path, std::string& password) {
    std::ifstream file(path);
    // Opening a directory as a stream can succeed on Linux and fail only on reading, so it is
    // refused here.
    if (!file || std::filesystem::is_directory(path)) {
        return false;
    }
    // getline drops the line feed but keeps the carriage return of a CRLF file, which would
    // otherwise become part of the password. An empty file counts as read and gives an empty
    // password, since only a bad stream returns false.
    std::getline(file, password);
    if (!password.empty() && password.back() == '\r') {
        password.pop_back();
    }
    return !file.bad();
}

}  // namespace

int RunAgps(CliContext& context) {
    std::error_code error;
    // The error_code form does not throw when the current folder no longer exists; start is then
    // empty.
    const std::string start = std::filesystem::current_path(error).string();
    FtpSettings ftp = LoadFtpSettings(context.settings, start);
    // The options change only this local copy of the settings, and only where they are given.
    if (const auto host = context.args.Value("--server")) {
        ftp.server.host = *host;
    }
    if (const auto user = context.args.Value("--user")) {
        ftp.server.user = *user;
    }
    if (const auto port = context.args.Value("--ftp-port")) {
        ftp.server.port = ParseFtpPort(*port);
        // 0 stands for a text that is no port number.
        if (ftp.server.port == 0) {
            return RefuseValue(context, "--ftp-port " + *port, "the port is a number 1-65535");
        }
    }
    if (const auto file = context.args.Value("--password-file")) {
        if (!ReadPasswordFile(*file, ftp.server.password)) {
            context.err << "orbilux-cli: cannot read the password file " << *file
                        << "; its first line is the FTP password.\n";
            return kExitFailure;
        }
    }
    if (const auto dir = context.args.Value("--dir")) {
        ftp.folder = *dir;
    }
    // Checked after the merge, as the host may come from either the settings or the option.
    if (ftp.server.host.empty()) {
        return RefuseWith(context,
                          "needs the FTP server: --server HOST, or host= in the [ftp] settings");
    }
    struct stat info {};
    // Tested before connecting, so a wrong folder is reported without touching the receiver.
    if (::stat(ftp.folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        ::access(ftp.folder.c_str(), W_OK) != 0) {
        context.err << "orbilux-cli: the download folder " << ftp.folder
                    << " is no writable directory; choose another with --dir.\n";
        return kExitFailure;
    }
    if (context.stop) {
        return kExitInterrupted;
    }

    LinkController& link = context.link;
    if (!link.Connect(context.portNumber, context.baudIndex)) {
        return kExitFailure;
    }
    ConsoleFtpView view(context.ui, context.err);
    // Atomic because the callback may run on another thread, and declared outside the block so
    // that it outlives the session. It starts as Failed, so a session that ends without reporting
    // exits with 1.
    std::atomic<int> result{static_cast<int>(AgpsResult::Failed)};
    {
        // The block ends the session's life before the link is disconnected below.
        PredictedEphemerisSession session(link, view);
        if (!session.Open()) {
            link.Disconnect();
            return kExitFailure;
        }
        if (!session.Connect(ftp.server, ftp.folder,
                             [&result](AgpsResult end) { result = static_cast<int>(end); })) {
            // The session is already open here, so it has to be closed and the link's command
            // awaited before the disconnect, unlike after a failed Open.
            session.Close();
            link.WaitForCommand();
            link.Disconnect();
            return kExitFailure;
        }
        // Ctrl-C acts as the dialog's Close: the transfer ends, the rate goes back.
        while (session.Running() && !context.stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // Read before Close: a session that ended by itself just as Ctrl-C arrived keeps its own
        // result.
        const bool interrupted = session.Running();
        session.Close();
        link.WaitForCommand();
        if (interrupted) {
            // Stored after the wait, so that a result reported while the session closes does not
            // replace it.
            result = static_cast<int>(AgpsResult::Stopped);
        }
    }
    const bool gone = link.ReceiverGone();
    link.Disconnect();
    // A lost receiver outranks the session's result, even Uploaded or Stopped.
    return gone ? kExitFailure : ExitStatusOf(static_cast<AgpsResult>(result.load()));
}

}  // namespace orbilux::cli
