/*
 * Converts one NMEA file into a KML document with a single path. ConvertNmeaFile hands two
 * callbacks to the file reader: one creates the output and writes the header once the input is
 * open, the other writes a coordinate line for each fix. When reading ends, the status decides
 * whether the document is closed properly or given up. The header, coordinates and closing are
 * separate pieces that form valid nesting only in that order.
 */
#include "tools/nmea_document.h"

#include <unistd.h>

#include <cstdio>

#include "tools/output_file.h"

namespace orbilux {

namespace {

// Works in one pass over the input, so the ampersands it adds are not escaped again: "a&b<c"
// becomes "a&amp;b&lt;c".
std::string XmlEscaped(const std::string& text) {
    std::string escaped;
    for (const char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

}  // namespace

std::string KmlIcon(const ISettingsStore& settings) {
    const std::optional<std::string> icon = settings.Get(kKmlIconSetting);
    // An icon stored as empty text counts as unset, so the document does not get an empty address.
    return icon && !icon->empty() ? *icon : std::string(kDefaultKmlIcon);
}

std::string NmeaDocumentHeader(const std::string& icon) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
           "<kml xmlns=\"http://earth.google.com/kml/2.1\">\r\n"
           "<Style id=\"POI_STYLE\">\r\n"
           "\t<IconStyle>\r\n"
           "\t<color>ff00ff00</color>\r\n"
           "\t<scale>1.1</scale>\t<Icon><href>" +
           XmlEscaped(icon) +
           "</href></Icon>\r\n"
           "\t</IconStyle>\r\n"
           "</Style>\r\n"
           "<Folder id=\"Data logger\">\r\n"
           "<name>Data logger</name>\r\n"
           "<Placemark id=\"logger\">\r\n"
           "\t<styleUrl>#lineStyle</styleUrl>\r\n"
           "\t<description>Plot Your Traveling Path</description>\r\n"
           "\t<name>Trajectory</name>\r\n"
           "\t<open>0</open>\r\n"
           "\t<Style>\r\n"
           "\t\t<LineStyle>\r\n"
           "\t\t\t<color>ff0000ff</color>\r\n"
           "\t\t</LineStyle>\r\n"
           "\t\t<PolyStyle>\r\n"
           "\t\t\t<color>7f00ffff</color>\r\n"
           "\t\t</PolyStyle>\r\n"
           "\t</Style>\r\n"
           "\t<LineString>\r\n"
           "\t\t<extrude>1</extrude>\r\n"
           "\t\t<tessellate>1</tessellate>\r\n"
           "\t\t<coordinates>\r\n";
}

// KML wants longitude before latitude. The third figure, the altitude, is the same for each point.
std::string NmeaDocumentCoordinate(const TrackPoint& point) {
    char line[96];
    const int length =
        std::snprintf(line, sizeof line, "\t\t\t%.6f,%.6f,2\r\n", point.longitude, point.latitude);
    return std::string(line, static_cast<size_t>(length));
}

std::string_view NmeaDocumentClosing() {
    // These tags close what the header leaves open, innermost first; a change to the header's
    // nesting must be matched here.
    return "\t\t</coordinates>\r\n"
           "\t</LineString>\r\n"
           "\t</Placemark>\r\n"
           "</Folder>\r\n"
           "</kml>\r\n";
}

std::string NmeaConversionSuccessText(const std::string& outputName) {
    return "Convert to " + outputName + " successful.";
}

KmlConversionResult ConvertNmeaFile(const std::string& input, const std::string& output,
                                    const std::string& icon, const std::atomic<bool>* cancel) {
    OutputFile file;
    std::string error;
    KmlConversionResult result = ReadNmeaFileFixes(
        input,
        [&] {
            // Returning false stops the reader before it takes any data and comes back as
            // OutputFailed, with the reason left in `error`.
            if (!file.Create(output, error)) {
                return false;
            }
            file.Write(NmeaDocumentHeader(icon));
            return true;
        },
        [&](const TrackPoint& point) { file.Write(NmeaDocumentCoordinate(point)); }, cancel);
    // At this point OutputFailed can only mean that the output was not created, so there is
    // nothing to discard.
    if (result.status == KmlConversionStatus::OutputFailed) {
        result.message = error;
        return result;
    }
    // Cancelled or unreadable input may leave a half-written document, which is not kept.
    if (result.status != KmlConversionStatus::Done) {
        file.Discard();
        return result;
    }
    file.Write(NmeaDocumentClosing());
    // A run that read its input well can still fail here, so the status is changed from Done and
    // the unfinished file is removed by name.
    if (!file.Close(error)) {
        result.status = KmlConversionStatus::OutputFailed;
        result.message = error;
        ::unlink(output.c_str());
    }
    return result;
}

}  // namespace orbilux
