#include "tools/track_document.h"

#include <charconv>

namespace orbilux {

namespace {

// "%f" of printf, without its per-call cost (a long track has millions of lines).
void AppendFixed(std::string& out, double value, int precision) {
    char text[64];
    const auto result =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, precision);
    out.append(text, result.ptr);
}

}  // namespace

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

void AppendTrackCoordinate(std::string& out, double longitude, double latitude) {
    out.append("      ");
    AppendFixed(out, longitude, 6);
    out.push_back(',');
    AppendFixed(out, latitude, 6);
    out.append(",2\r\n");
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

}  // namespace orbilux
