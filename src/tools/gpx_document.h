#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tools/kml_files.h"
#include "tools/output_file.h"
#include "tools/track_points.h"

namespace orbilux {

// A GPX 1.1 document with one track: the header (namespace, creator "Orbilux"), one <trkseg> per
// stretch of fixes, each point as
//   <trkpt lat=".." lon=".."><ele>..</ele><time>..</time><sat>..</sat><hdop>..</hdop></trkpt>
// (the elements a point lacks left out, in the schema's order), then the closing tags. Lines end
// with CR LF like every text file the tool writes.
std::string GpxDocumentHeader();
inline constexpr std::string_view kGpxDocumentClosing = "  </trkseg>\r\n</trk>\r\n</gpx>\r\n";
// Appends one <trkpt> line to `out`.
void AppendGpxTrackPoint(std::string& out, const TrackFix& point);

// The GPX beside a text file (".txt" becomes ".gpx").
inline std::string GpxPathFor(const std::string& path) {
    return SiblingPathFor(path, ".gpx");
}

// Writes a GPX document into one file through one buffered stream.
class GpxDocumentWriter {
public:
    // Creates or truncates `path` and writes the header. False with `error` naming the file.
    bool Open(const std::string& path, std::string& error);
    void AddPoint(const TrackFix& point);
    // Hands what is written so far to the file.
    void Flush() { m_file.Flush(); }
    // Writes the closing tags and closes. False with `error` when any write failed.
    bool Close(std::string& error);
    // Gives the document up: closes it and removes the file.
    void Discard() { m_file.Discard(); }

    bool IsOpen() const { return m_file.IsOpen(); }
    int64_t Points() const { return m_points; }
    const std::string& Path() const { return m_file.Path(); }

private:
    OutputFile m_file;
    std::string m_line;
    int64_t m_points = 0;
    int64_t m_segmentPoints = 0;
};

}  // namespace orbilux
