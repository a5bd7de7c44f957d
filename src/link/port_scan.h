#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orbilux {

class LinkController;

// The searches for a receiver whose port or line rate is unknown. Each candidate (port, rate) is
// opened and probed with a request for NMEA output; the first one answered with ACK or NACK
// becomes the link and is saved. Where the search goes on after a port that cannot be opened
// differs: "Auto Scan" skips that port's other rates, "Scan Port" takes the next port and "Scan
// Baudrate" ends. A missing device costs only the failed open; a silent one the open pause and
// the probe's wait; a busy one (held with TIOCEXCL or flock) fails at once and is never written
// to. Cancel ends the probe in flight within one poll: no link starts and nothing is saved.
enum class ScanKind { Auto, Ports, Rates };

struct ScanRequest {
    ScanKind kind = ScanKind::Auto;
    // Candidates in the order tried: every rate on each port in turn.
    std::vector<int> ports;
    std::vector<int> baudIndexes;
};

// The window's searches: ports COM1-COM20 (at every rate, or at `baudIndex`), or every rate on
// `portNumber`.
ScanRequest AutoScanRequest();
ScanRequest PortScanRequest(int baudIndex);
ScanRequest RateScanRequest(int portNumber);

inline constexpr const char* kScanNotFoundMessage = "Sorry! Not find Norvane GPS Device.";
inline constexpr int kScanPortCount = 20;

// "Scanning COM3 Baudrate 9600".
std::string ScanStatusText(int portNumber, int baudIndex);

struct ScanResult {
    enum class Outcome { Found, NotFound, Cancelled };
    Outcome outcome = Outcome::NotFound;
    // Found: where the link now runs.
    int portNumber = 0;
    int baudIndex = 0;
    int tries = 0;
    // Ports that exist but could not be opened, each with its reason ("… is in use by another
    // program. …"), once per port.
    std::vector<std::string> unopenable;
};

// The not-found message with a line per port that exists but could not be opened.
std::string NotFoundMessage(const ScanResult& result);

class PortScan {
public:
    // Called before each try with its number (from 1), the number of candidates, the port and
    // the baud index; on the searching thread.
    using TryObserver = std::function<void(int, int, int, int)>;

    explicit PortScan(LinkController& link);
    // Cancels a search under way and waits for it.
    ~PortScan();
    PortScan(const PortScan&) = delete;
    PortScan& operator=(const PortScan&) = delete;

    void SetTryObserver(TryObserver observer) { m_observer = std::move(observer); }

    // Runs the search on a worker thread; Finished() tells when it has ended.
    void Start(ScanRequest request);
    // Runs the search on the calling thread. A running link is closed first. A search cancelled
    // before it ran reports Cancelled at once; Start begins afresh.
    ScanResult Run(const ScanRequest& request);
    // From any thread: the probe in flight ends within one poll, no further candidate is tried,
    // no link starts and nothing is saved.
    void Cancel();
    // Joins the worker started by Start; returns its result.
    ScanResult Wait();
    bool Finished() const { return m_finished; }
    bool Cancelled() const { return m_cancelled; }

private:
    enum class Try { Found, Missing, Unopenable, Silent, Cancelled };
    Try TryCandidate(int portNumber, int baudIndex, ScanResult& result);

    LinkController& m_link;
    TryObserver m_observer;
    // Held while a candidate opens, so a Cancel never falls between the check and the open.
    std::mutex m_cancelLock;
    std::atomic<bool> m_cancelled{false};
    // A receiver was taken (under m_cancelLock): Cancel leaves it the link.
    bool m_committed = false;
    // Run is under way (under m_cancelLock).
    bool m_searching = false;
    std::atomic<bool> m_finished{true};
    std::thread m_worker;
    ScanResult m_result;
};

}  // namespace orbilux
