#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tools/output_file.h"
#include "tools/track_points.h"

namespace orbilux {

// The path colours a track document can take ("aabbggrr", as KML writes colours).
struct PathColour {
    std::string_view name;
    std::string_view code;
};
inline constexpr PathColour kPathColours[] = {
    {"Red", "ff0000ff"},
    {"Yellow", "ff00ffff"},
    {"Blue", "ffff0000"},
    {"Green", "ff00ff00"},
};
inline constexpr std::string_view kTrackColourRed = "ff0000ff";

// The track document: one KML placemark with one path through every fix. Its layout:
//   20 header lines (CR LF each; the line style's colour is the caller's),
//   one coordinate line per fix: six spaces, longitude "%f", ",", latitude "%f", ",2" CR LF,
//   the closing text, with no line end after "</kml>".
// The header is written when the document opens, so the first fix gets its line too and a
// document without fixes is still a valid KML file.
std::string TrackDocumentHeader(std::string_view lineColour);
inline constexpr std::string_view kTrackDocumentClosing =
    "    </coordinates>\r\n  </LineString>\r\n</Placemark>\r\n</kml>";
// Appends one coordinate line to `out`.
void AppendTrackCoordinate(std::string& out, double longitude, double latitude);

// Writes a track document into one file through one buffered stream.
class TrackDocumentWriter {
public:
    // Creates or truncates `path` and writes the header. False with `error` naming the file.
    bool Open(const std::string& path, std::string_view lineColour, std::string& error);
    void AddFix(double longitude, double latitude);
    // Writes the closing text and closes. False with `error` when any write failed.
    bool Close(std::string& error);
    // Gives the document up: closes it and removes the file.
    void Discard() { m_file.Discard(); }

    int64_t Fixes() const { return m_fixes; }
    const std::string& Path() const { return m_file.Path(); }

private:
    OutputFile m_file;
    std::string m_line;
    int64_t m_fixes = 0;
};

// The timed track document: a KML 2.2 placemark (the gx extension namespace declared) whose
// gx:Track holds a <when> per point and then a <gx:coord> per point ("lon lat altitude", the
// schema's order), so a viewer can replay the drive. Points without a time cannot be replayed and
// are left out. The coordinates wait in memory until Close.
std::string TimedTrackDocumentHeader(std::string_view lineColour);
inline constexpr std::string_view kTimedTrackDocumentClosing =
    "  </gx:Track>\r\n</Placemark>\r\n</kml>\r\n";

class TimedTrackDocumentWriter {
public:
    bool Open(const std::string& path, std::string_view lineColour, std::string& error);
    // False (and nothing written) for a point without a time.
    bool AddFix(const TrackFix& point);
    bool Close(std::string& error);
    void Discard() {
        m_file.Discard();
        m_coordinates.clear();
    }

    int64_t Fixes() const { return m_fixes; }

private:
    OutputFile m_file;
    std::string m_coordinates;
    int64_t m_fixes = 0;
};

}  // namespace orbilux
