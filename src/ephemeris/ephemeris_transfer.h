#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ephemeris/ephemeris_file.h"
#include "ephemeris/ephemeris_record.h"
#include "link/command_window.h"

namespace orbilux {

class LinkController;

inline constexpr const char* kGetEphemerisCaption = "Wait for get ephemeris";
inline constexpr const char* kGetEphemerisWaitText = "Please wait for get ephemeris!";
inline constexpr const char* kGetEphemerisCompletedText = "Retrieve Ephemeris data is completed!";
inline constexpr const char* kGetEphemerisFailedText = "Retrieve Ephemeris data is Failed!";
inline constexpr const char* kGetEphemerisSuccessRow = "Retrieve Ephemeris Successful...";
inline constexpr const char* kGetEphemerisFailedRow = "Retrieve Ephemeris Failed...";
inline constexpr const char* kNoEphemerisFileMessage =
    "Please create a new file to save Ephemeris data!";
// All 32 records must come within this many reads; every read counts, a record or not.
inline constexpr int kEphemerisReadAttempts = 49;

// "Retrieve Satellite ID # %d Ephemeris" with the count of records so far.
std::string RetrieveSatelliteText(int records);
// "Set SV#%d Ephemeris Fail..." with the SV number.
std::string SetSvFailRow(int sv);

// How an ephemeris command ended. Refused: a NACK; NoAnswer: silence (the time-out message was
// shown); Incomplete: the records did not all come within the reads allowed; Cancelled: the wait
// window's Cancel; Stopped: the link halted (the user stopped it or the receiver went away),
// after which nothing more was sent; FileError: the file could not be written or read.
enum class EphemerisEnd : uint8_t {
    Done,
    Refused,
    NoAnswer,
    Incomplete,
    Cancelled,
    Stopped,
    FileError
};

struct GetEphemerisResult {
    EphemerisEnd end = EphemerisEnd::NoAnswer;
    int records = 0;
};

struct SetEphemerisResult {
    EphemerisEnd end = EphemerisEnd::Done;
    int sent = 0;
    int acknowledged = 0;
};

// Puts the wait window up. Called on the worker: post the window's creation to the GUI thread and
// return; the window keeps the signals, shows ProgressSink::WaitWindow's texts, closes on
// RequestClose() and calls RequestCancel() on Cancel.
using OpenWaitWindow = std::function<void(std::shared_ptr<CommandWindowSignals>)>;

// --- worker parts: on the command worker, reader stopped ---

// Reads the ephemeris of SV `selector` (1-32) or of all SVs (0) into `file`. Receiver and host go
// to 115200 bit/s for the transfer and, once moved, back to the saved rate on every path but a
// halted link (nothing may be sent then). After the ACK of 0x30 the reads start at once (an
// unread queue overflows at 115200): the wait window is only told, never waited for. The file
// replaces its target once at least one record came (a partial read keeps what came); with
// none the target stays untouched. Rows "Retrieve Ephemeris Successful..." or "... Failed..."
// go to the Binary page.
GetEphemerisResult GetEphemeris(LinkController& link, uint8_t selector, EphemerisFileWriter& file,
                                const OpenWaitWindow& open = {});

// Sends every non-empty record as MsgSetEphemeris at the current rate; a refused or unanswered
// record gets "Set SV#%d Ephemeris Fail..." (its 16-bit SV number) and the next one goes on. Ends
// Done when all were acknowledged, else NoAnswer when one went unanswered, else Refused; Stopped
// when the link halted.
SetEphemerisResult SetEphemerisFromFile(LinkController& link,
                                        const std::vector<EphemerisRecord>& records);

// The upload of ONE predicted-ephemeris file, for the FTP worker.
//  - Runs on a worker thread with the reader stopped (inside a command), at whatever rate host
//    and receiver share: the caller moves both to 115200 (ChangeReceiverBaud(5)) before the first
//    file and back afterwards; this routine never changes the rate.
//  - `path`: an ephemeris file of 86 or 2752 bytes. Another size: message "The Ephemeris data
//    Format is wrong", FileError, nothing sent. A file that cannot be opened: a message naming it
//    and why, FileError, nothing sent.
//  - Each non-empty record goes out as MsgSetPredictedEphemeris and waits for its ACK (10 s of the
//    link clock). The first NACK or silence ends the upload: row "Set SV#%d Ephemeris Fail..."
//    with the SV number's low byte, Refused or NoAnswer (silence also shows the time-out message).
//  - `stop` (may be empty) is polled during every wait and between records: once it returns true
//    (the FTP dialog's Close; set g_abortTransfer too so a read in progress returns at once) the
//    upload ends at once with Cancelled, no time-out message and nothing more sent.
//  - A halted link (RequestStop, receiver gone), also right after an ACK, ends it with Stopped.
// Done only when every non-empty record was acknowledged.
EphemerisEnd SetPredictedEphemerisFile(LinkController& link, const std::string& path,
                                       const std::function<bool()>& stop = {});
// The same, true only for Done.
bool SetPredictedEphemeris(LinkController& link, const std::string& path,
                           const std::function<bool()>& stop = {});

// --- commands: from the window's thread or the command line, after BeginCommand ---

// Runs GetEphemeris on the command worker (the reader idle meanwhile); `done` hears the result on
// the worker once the reader runs again. The writer must have begun (its target checked).
void StartGetEphemeris(LinkController& link, uint8_t selector,
                       std::unique_ptr<EphemerisFileWriter> file, OpenWaitWindow open,
                       std::function<void(const GetEphemerisResult&)> done = {});
// Runs SetEphemerisFromFile on the command worker in the same way.
void StartSetEphemeris(LinkController& link, std::vector<EphemerisRecord> records,
                       std::function<void(const SetEphemerisResult&)> done = {});

}  // namespace orbilux
