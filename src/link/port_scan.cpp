/*
 * Walks the candidates of a request, port by port and rate by rate, until one answers its probe,
 * on the calling thread through Run or on a worker through Start. TryCandidate takes a candidate
 * from open to probe and sorts the failures; Run decides from that whether to go on, skip the
 * port's other rates or end. m_cancelLock puts Cancel in order with the open and with the taking
 * of a receiver, but is free during the slow pause and probe.
 */
#include "link/port_scan.h"

#include <algorithm>
#include <cstdio>

#include "link/baud_rates.h"
#include "link/link_controller.h"
#include "link/timing.h"

namespace orbilux {

namespace {

std::vector<int> Range(int first, int count) {
    std::vector<int> values(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        values[static_cast<size_t>(i)] = first + i;
    }
    return values;
}

std::vector<int> AllBaudIndexes() {
    return Range(0, static_cast<int>(kBaudRates.size()));
}

}  // namespace

ScanRequest AutoScanRequest() {
    return {ScanKind::Auto, Range(1, kScanPortCount), AllBaudIndexes()};
}

ScanRequest PortScanRequest(int baudIndex) {
    return {ScanKind::Ports, Range(1, kScanPortCount), {baudIndex}};
}

ScanRequest RateScanRequest(int portNumber) {
    return {ScanKind::Rates, {portNumber}, AllBaudIndexes()};
}

std::string ScanStatusText(int portNumber, int baudIndex) {
    char text[64];
    std::snprintf(text, sizeof text, "Scanning COM%d Baudrate %d", portNumber,
                  IsValidBaudIndex(baudIndex) ? kBaudRates[baudIndex] : 0);
    return text;
}

std::string NotFoundMessage(const ScanResult& result) {
    std::string text = kScanNotFoundMessage;
    for (const std::string& line : result.unopenable) {
        text += "\n" + line;
    }
    return text;
}

PortScan::PortScan(LinkController& link) : m_link(link) {}

PortScan::~PortScan() {
    // Cancel comes first, or the join could last until the search ran out of candidates; a thread
    // still joinable at destruction would end the program.
    Cancel();
    Wait();
}

void PortScan::Start(ScanRequest request) {
    // Joins an earlier worker, waiting out its search, since assigning over a joinable std::thread
    // terminates the program.
    Wait();
    m_cancelled = false;
    m_finished = false;
    m_worker = std::thread([this, request = std::move(request)] {
        m_result = Run(request);
        // Set after the result is stored, so a worker that reports Finished has its m_result
        // complete.
        m_finished = true;
    });
}

void PortScan::Cancel() {
    std::lock_guard lock(m_cancelLock);
    // A receiver already taken stays the link; Cancel only stops a search still looking.
    if (m_committed) {
        return;
    }
    m_cancelled = true;
    if (m_searching) {
        m_link.RequestStop();
    }
}

ScanResult PortScan::Wait() {
    // With no worker to join, this returns the result last stored by one; a direct Run hands its
    // result to its caller only.
    if (m_worker.joinable()) {
        m_worker.join();
    }
    return m_result;
}

// Found is the one outcome that leaves the candidate's link open; the failures after an open
// attempt disconnect first.
PortScan::Try PortScan::TryCandidate(int portNumber, int baudIndex, ScanResult& result) {
    bool opened = false;
    {
        std::lock_guard lock(m_cancelLock);
        if (m_cancelled) {
            return Try::Cancelled;
        }
        opened = m_link.OpenCandidate(portNumber, baudIndex);
    }
    if (!opened) {
        const CSerialPort* port = m_link.Port();
        // Error and reason are copied before Disconnect, so port is not used after it; no port at
        // all counts as a missing device.
        const OpenError error = port ? port->LastOpenError() : OpenError::NoDevice;
        const std::string reason = port ? port->LastOpenErrorText() : std::string();
        m_link.Disconnect();
        if (error == OpenError::NoDevice) {
            return Try::Missing;
        }
        auto& lines = result.unopenable;
        if (!reason.empty() && std::find(lines.begin(), lines.end(), reason) == lines.end()) {
            lines.push_back(reason);
        }
        return Try::Unopenable;
    }
    // The lock is not held here, so Cancel can get in during the wait. A pause cut short skips the
    // probe, and m_cancelled then tells a stopped try from a silent receiver.
    if (!m_link.Pause(kTiming.scanOpenPause) || !m_link.ConnectAndProbe(portNumber, baudIndex)) {
        m_link.Disconnect();
        return m_cancelled ? Try::Cancelled : Try::Silent;
    }
    // Check and commit share one lock: a Cancel before it drops the link, and one after it finds
    // m_committed set and does nothing.
    std::lock_guard lock(m_cancelLock);
    if (m_cancelled) {
        // Cancelled while the receiver answered: no link stays.
        m_link.Disconnect();
        m_link.Ui().LinkStateChanged(false);
        return Try::Cancelled;
    }
    m_committed = true;
    return Try::Found;
}

ScanResult PortScan::Run(const ScanRequest& request) {
    ScanResult result;
    {
        std::lock_guard lock(m_cancelLock);
        m_committed = false;
        m_searching = true;
    }
    // No Cancel stops a link after the search has ended (a link the user opens later).
    struct Ended {
        PortScan& scan;
        ~Ended() {
            std::lock_guard lock(scan.m_cancelLock);
            scan.m_searching = false;
        }
    } ended{*this};
    // The port never has two users: a link or a command on it ends before the search begins.
    if (m_link.ReaderRunning() || m_link.CommandRunning() || m_link.IsConnected()) {
        m_link.Disconnect();
        m_link.Ui().LinkStateChanged(false);
    }
    m_link.ClearStatus();
    IUserInterface& ui = m_link.Ui();
    // An upper bound: 20 ports at 6 rates make 120, but in the Auto search a port that cannot be
    // opened at its first rate uses up one try, not six.
    const int total = static_cast<int>(request.ports.size() * request.baudIndexes.size());
    for (const int portNumber : request.ports) {
        for (const int baudIndex : request.baudIndexes) {
            if (m_cancelled) {
                result.outcome = ScanResult::Outcome::Cancelled;
                return result;
            }
            ++result.tries;
            if (m_observer) {
                m_observer(result.tries, total, portNumber, baudIndex);
            }
            ui.SetScanStatus(ScanStatusText(portNumber, baudIndex));
            for (const LinkPage page : {LinkPage::Connect, LinkPage::View}) {
                ui.SelectBaud(page, baudIndex);
                ui.SelectPort(page, portNumber);
            }
            const Try outcome = TryCandidate(portNumber, baudIndex, result);
            if (outcome == Try::Found) {
                result.outcome = ScanResult::Outcome::Found;
                result.portNumber = portNumber;
                result.baudIndex = baudIndex;
                return result;
            }
            if (outcome == Try::Cancelled) {
                result.outcome = ScanResult::Outcome::Cancelled;
                return result;
            }
            const bool unopened = outcome == Try::Missing || outcome == Try::Unopenable;
            // A port that cannot be opened ends a search over rates, and takes its remaining
            // rates with it in the search over both.
            if (unopened && request.kind == ScanKind::Rates) {
                result.outcome = ScanResult::Outcome::NotFound;
                return result;
            }
            if (unopened && request.kind == ScanKind::Auto) {
                // Leaves only the loop over rates; a silent port does not get here and is tried at
                // its next rate.
                break;
            }
        }
    }
    result.outcome = ScanResult::Outcome::NotFound;
    return result;
}

}  // namespace orbilux
