/*
 * Builds a GPX track as text and streams it to a file point by point. Open writes the header,
 * which leaves a track segment open; AddPoint appends to that segment or starts another, and Close
 * writes the tags that end it. Calls must come in that order for the document to be well formed.
 * Write results are not looked at on the way, so failure is learned from Close.
 */
#include "tools/gpx_document.h"

#include <algorithm>

#include "tools/fixed_format.h"

namespace orbilux {

namespace {

// Nine decimals keep every digit a sentence can carry (ten-thousandths of a minute and finer).
constexpr int kDegreeDecimals = 9;

void AppendNumber(std::string& out, double value, int precision) {
    // Room for the longest double: a sign, 309 integer digits, the point and nine decimals come to
    // 320 characters.
    char text[400];
    out.append(text,
               static_cast<size_t>(PutTrimmed(text, text + sizeof text, value, precision) - text));
}

}  // namespace

std::string GpxDocumentHeader() {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
           "<gpx version=\"1.1\" creator=\"Orbilux\" xmlns=\"http://www.topografix.com/GPX/1/1\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xsi:schemaLocation=\"http://www.topografix.com/GPX/1/1 "
           "http://www.topografix.com/GPX/1/1/gpx.xsd\">\r\n"
           "<trk>\r\n"
           "  <name>Trajectory</name>\r\n"
           "  <trkseg>\r\n";
}

void AppendGpxTrackPoint(std::string& out, const TrackFix& point) {
    out += "    <trkpt lat=\"";
    AppendNumber(out, point.latitude, kDegreeDecimals);
    out += "\" lon=\"";
    AppendNumber(out, point.longitude, kDegreeDecimals);
    out += "\">";
    // An absent value leaves its element out, while a present zero is still written.
    if (point.altitude) {
        out += "<ele>";
        AppendNumber(out, *point.altitude, 3);
        out += "</ele>";
    }
    if (point.time) {
        out += "<time>" + IsoUtcText(*point.time) + "</time>";
    }
    if (point.satellites) {
        // A negative count is written as 0.
        out += "<sat>" + std::to_string(std::max(*point.satellites, 0)) + "</sat>";
    }
    if (point.hdop) {
        out += "<hdop>";
        AppendNumber(out, *point.hdop, 3);
        out += "</hdop>";
    }
    out += "</trkpt>\r\n";
}

bool GpxDocumentWriter::Open(const std::string& path, std::string& error) {
    // Both counts restart here, so one writer can serve several files in turn.
    m_points = 0;
    m_segmentPoints = 0;
    if (!m_file.Create(path, error)) {
        return false;
    }
    m_file.Write(GpxDocumentHeader());
    return true;
}

void GpxDocumentWriter::AddPoint(const TrackFix& point) {
    m_line.clear();
    // A break asked for before the open segment has a point is ignored, which avoids an empty
    // <trkseg> at the start.
    if (point.newSegment && m_segmentPoints > 0) {
        m_line += "  </trkseg>\r\n  <trkseg>\r\n";
        m_segmentPoints = 0;
    }
    AppendGpxTrackPoint(m_line, point);
    m_file.Write(m_line);
    ++m_points;
    ++m_segmentPoints;
}

bool GpxDocumentWriter::Close(std::string& error) {
    m_file.Write(kGpxDocumentClosing);
    return m_file.Close(error);
}

}  // namespace orbilux
