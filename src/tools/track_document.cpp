/*
 * Writes the two KML track documents, each as fixed header text, text built per fix and fixed
 * closing text. The plain writer hands each coordinate line to the file as it comes, while the
 * timed one writes the times at once and keeps the coordinates until Close, because they follow
 * all the times. Open comes first and resets the count, then the fixes, then either Close or
 * Discard. Write results are not looked at on the way; Close reports them.
 */
#include "tools/track_document.h"

#include "tools/fixed_format.h"

namespace orbilux {

std::string TrackDocumentHeader(std::string_view lineColour) {
    std::string header =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "<kml xmlns=\"http://earth.google.com/kml/2.1\">\r\n"
        "<Placemark>\r\n"
        "  <styleUrl>#lineStyle</styleUrl>\r\n"
        "   <description>Plot Your Traveling Path</description>\r\n"
        "  <name>Trajectory</name>\r\n"
        "<visibility>1</visibility>\r\n"
        "  <open>0</open>\r\n"
        "  <Style>\r\n"
        "    <LineStyle>\r\n"
        "      <color>";
    // The colour goes in as given, so the caller supplies it as aabbggrr: ff0000ff is opaque red.
    header.append(lineColour);
    header +=
        "</color>\r\n"
        "    </LineStyle>\r\n"
        "    <PolyStyle>\r\n"
        "      <color>7f00ffff</color>\r\n"
        "    </PolyStyle>\r\n"
        "  </Style>\r\n"
        "  <LineString>\r\n"
        "    <extrude>1</extrude>\r\n"
        "    <tessellate>1</tessellate>\r\n"
        "    <coordinates>\r\n";
    return header;
}

// The longest line needs 6 + 317 + 1 + 317 + 4 = 645 characters, a figure being sign, 309 digits,
// point and 6 decimals. Longitude 121.5 and latitude 24.75 give "121.500000,24.750000,2" after the
// spaces.
void AppendTrackCoordinate(std::string& out, double longitude, double latitude) {
    // Room for the longest "%f" figures (309 digits before the point).
    char line[700] = "      ";
    char* const end = line + sizeof line;
    char* at = PutFixed(line + 6, end, longitude, 6);
    *at++ = ',';
    at = PutFixed(at, end, latitude, 6);
    for (const char c : {',', '2', '\r', '\n'}) {
        *at++ = c;
    }
    out.append(line, static_cast<size_t>(at - line));
}

bool TrackDocumentWriter::Open(const std::string& path, std::string_view lineColour,
                               std::string& error) {
    m_fixes = 0;
    if (!m_file.Create(path, error)) {
        return false;
    }
    m_file.Write(TrackDocumentHeader(lineColour));
    return true;
}

void TrackDocumentWriter::AddFix(double longitude, double latitude) {
    m_line.clear();
    AppendTrackCoordinate(m_line, longitude, latitude);
    m_file.Write(m_line);
    ++m_fixes;
}

bool TrackDocumentWriter::Close(std::string& error) {
    m_file.Write(kTrackDocumentClosing);
    return m_file.Close(error);
}

std::string TimedTrackDocumentHeader(std::string_view lineColour) {
    std::string header =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "<kml xmlns=\"http://www.opengis.net/kml/2.2\" "
        "xmlns:gx=\"http://www.google.com/kml/ext/2.2\">\r\n"
        "<Placemark>\r\n"
        "  <name>Trajectory</name>\r\n"
        "  <description>Plot Your Traveling Path</description>\r\n"
        "  <Style>\r\n"
        "    <LineStyle>\r\n"
        "      <color>";
    header.append(lineColour);
    header +=
        "</color>\r\n"
        "    </LineStyle>\r\n"
        "  </Style>\r\n"
        "  <gx:Track>\r\n";
    return header;
}

bool TimedTrackDocumentWriter::Open(const std::string& path, std::string_view lineColour,
                                    std::string& error) {
    m_fixes = 0;
    // Coordinates left by a document that was never closed would otherwise end up in this one.
    m_coordinates.clear();
    if (!m_file.Create(path, error)) {
        return false;
    }
    m_file.Write(TimedTrackDocumentHeader(lineColour));
    return true;
}

bool TimedTrackDocumentWriter::AddFix(const TrackFix& point) {
    // Leaves before any output, because gx:Track pairs the n-th time with the n-th coordinate and
    // half a pair would shift all that follow.
    if (!point.time) {
        return false;
    }
    m_file.Write("    <when>" + IsoUtcText(*point.time) + "</when>\r\n");
    char line[1400] = "    <gx:coord>";
    char* const end = line + sizeof line;
    // 14 is the length of the opening text, four spaces and the ten characters of the tag.
    char* at = PutTrimmed(line + 14, end, point.longitude, 9);
    *at++ = ' ';
    at = PutTrimmed(at, end, point.latitude, 9);
    *at++ = ' ';
    // A missing altitude is written as 0, so the coordinate keeps its three figures.
    at = PutTrimmed(at, end, point.altitude.value_or(0), 3);
    m_coordinates.append(line, static_cast<size_t>(at - line));
    m_coordinates += "</gx:coord>\r\n";
    ++m_fixes;
    return true;
}

bool TimedTrackDocumentWriter::Close(std::string& error) {
    m_file.Write(m_coordinates);
    m_coordinates.clear();
    m_file.Write(kTimedTrackDocumentClosing);
    return m_file.Close(error);
}

}  // namespace orbilux
