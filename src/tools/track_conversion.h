#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/nmea_fixes.h"

namespace orbilux {

// The line colour code of a path colour name ("Red", "yellow", ...; any case); none for others.
std::optional<std::string_view> PathColourCode(std::string_view name);

// What a track conversion writes: the track document (one coordinate line per line read while
// the last GGA has a GPS fix), the timed track document (gx:Track, one dated point per fix) or a
// GPX 1.1 track (one point per fix, with altitude, time, satellites and HDOP).
enum class TrackFormat { Kml, TimedKml, Gpx };

struct TrackOutput {
    TrackFormat format = TrackFormat::Kml;
    std::string_view lineColour = "ff0000ff";  // the KML documents' line colour
};

// "kml" or "gpx" (any case); none for others.
std::optional<TrackFormat> TrackFormatNamed(std::string_view name, bool timed);
// The output's name beside the input: ".kml" or ".gpx" for its ".txt".
std::string TrackPathFor(const std::string& input, TrackFormat format);

// One NMEA text into a track document of the given line colour. The input is opened before the
// output is created; a cancelled or failed document is removed.
KmlConversionResult ConvertNmeaToTrack(const std::string& input, const std::string& output,
                                       std::string_view lineColour,
                                       const std::atomic<bool>* cancel = nullptr);
// The same into the chosen format.
KmlConversionResult ConvertNmeaToTrack(const std::string& input, const std::string& output,
                                       const TrackOutput& format,
                                       const std::atomic<bool>* cancel = nullptr);

struct TrackJob {
    std::string input;
    std::string output;
};

// Called on the converting thread before file `index` (from 0) of `count` and after it.
using TrackJobStarted = std::function<void(size_t index, size_t count)>;
using TrackJobEnded =
    std::function<void(size_t index, size_t count, const KmlConversionResult& result)>;

// The multi-file conversion: every job in order, each into its own track document. A file that
// cannot be read or written is reported through its result and the run goes on; `cancel` ends
// the run at once, removing the document under way. Returns one result per job reached.
std::vector<KmlConversionResult> ConvertNmeaTracks(const std::vector<TrackJob>& jobs,
                                                   const TrackOutput& format,
                                                   const std::atomic<bool>* cancel = nullptr,
                                                   const TrackJobStarted& started = nullptr,
                                                   const TrackJobEnded& ended = nullptr);
inline std::vector<KmlConversionResult> ConvertNmeaTracks(const std::vector<TrackJob>& jobs,
                                                          std::string_view lineColour,
                                                          const std::atomic<bool>* cancel = nullptr,
                                                          const TrackJobStarted& started = nullptr,
                                                          const TrackJobEnded& ended = nullptr) {
    return ConvertNmeaTracks(jobs, TrackOutput{TrackFormat::Kml, lineColour}, cancel, started,
                             ended);
}

}  // namespace orbilux
