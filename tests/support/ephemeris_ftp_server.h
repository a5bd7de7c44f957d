#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace orbilux::test {

// tests/ftp/ephemeris_server.py on a free 127.0.0.1 port, for one test. Start returns false
// when the server did not come up; Missing() says whether that was because pyftpdlib is absent.
class EphemerisFtpServer {
public:
    ~EphemerisFtpServer() { Stop(); }

    // `options` are the script's own (--files 41, --stall, ...); the files come from `source`.
    bool Start(const std::string& source, const std::vector<std::string>& options = {}) {
        int out[2];
        if (::pipe(out) != 0) {
            return false;
        }
        std::vector<std::string> args = {"/usr/bin/python3", kScript, "--source", source};
        args.insert(args.end(), options.begin(), options.end());
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            ::close(out[1]);
            // The server's own log lines would only clutter the test output.
            if (std::FILE* quiet = std::fopen("/dev/null", "w")) {
                ::dup2(::fileno(quiet), STDERR_FILENO);
            }
            std::vector<char*> argv;
            for (auto& arg : args) {
                argv.push_back(arg.data());
            }
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        std::string line;
        char c = 0;
        while (::read(out[0], &c, 1) == 1 && c != '\n') {
            line += c;
        }
        ::close(out[0]);
        if (line.rfind("PORT ", 0) == 0) {
            m_port = std::stoi(line.substr(5));
            return true;
        }
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
        m_missing = WIFEXITED(status) && WEXITSTATUS(status) == 77;
        return false;
    }

    void Stop() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
            m_pid = -1;
        }
    }

    int Port() const { return m_port; }
    bool Missing() const { return m_missing; }

private:
    static constexpr const char* kScript = ORBILUX_TEST_DATA "/../ftp/ephemeris_server.py";
    pid_t m_pid = -1;
    int m_port = 0;
    bool m_missing = false;
};

}  // namespace orbilux::test
