#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "ephemeris/ephemeris_record.h"

namespace orbilux {

inline constexpr const char* kDefaultEphemerisFile = "Ephemeris.log";
inline constexpr const char* kEphemerisFormatWrongMessage =
    "The Ephemeris data Format of the file is wrong";
inline constexpr const char* kPredictedFormatWrongMessage = "The Ephemeris data Format is wrong";

enum class EphemerisFileStatus { Read, CannotOpen, WrongSize };

// Reads a whole ephemeris file: 86 or 2752 bytes, else WrongSize and no records. `why` says what
// failed for CannotOpen (the path and the system's reason).
EphemerisFileStatus ReadEphemerisFile(const std::string& path,
                                      std::vector<EphemerisRecord>& records, std::string& why);

// An ephemeris file being received: records go to a new file beside the target, which replaces
// the target only on Commit, so a failed read never wipes what was there. Anything not
// committed is removed when the writer goes.
class EphemerisFileWriter {
public:
    EphemerisFileWriter() = default;
    ~EphemerisFileWriter();
    EphemerisFileWriter(const EphemerisFileWriter&) = delete;
    EphemerisFileWriter& operator=(const EphemerisFileWriter&) = delete;

    // Creates the file beside `target`; false, with `why`, when that directory takes no file or
    // the target is a directory.
    bool Begin(const std::string& target, std::string& why);
    bool Append(const EphemerisRecord& record);
    int RecordCount() const { return m_records; }
    // Moves the records into place under the target's name; false, with `why`, when that fails.
    bool Commit(std::string& why);
    // Removes the new file; the target stays as it was.
    void Abandon();

private:
    std::string m_target;
    std::string m_temporary;
    std::FILE* m_file = nullptr;
    int m_records = 0;
    bool m_failed = false;
};

}  // namespace orbilux
