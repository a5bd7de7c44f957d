#pragma once

#include <atomic>
#include <string>
#include <string_view>

#include "link/settings_store.h"
#include "tools/nmea_fixes.h"

namespace orbilux {

// The single-file converter's KML layout: a styled point folder around one red path, every line
// ending in CR LF. Its icon is the setting "kmlIcon".
inline constexpr const char* kKmlIconSetting = "kmlIcon";
inline constexpr const char* kDefaultKmlIcon =
    "http://maps.google.com/mapfiles/kml/pushpin/ylw-pushpin.png";
// The output's name when the user names none.
inline constexpr const char* kNmeaDocumentName = "nmea.kml";
inline constexpr const char* kNmeaInputMissingText = "File not exist.";

// The icon address from the settings, or the default.
std::string KmlIcon(const ISettingsStore& settings);

// The 27 header lines; `icon` is escaped for XML.
std::string NmeaDocumentHeader(const std::string& icon);
// "\t\t\tLON,LAT,2\r\n" with six decimals.
std::string NmeaDocumentCoordinate(const TrackPoint& point);
// The five closing lines.
std::string_view NmeaDocumentClosing();

// "Convert to NAME successful." for the output's file name.
std::string NmeaConversionSuccessText(const std::string& outputName);

// Converts `input` into `output`. The input is opened first: when it cannot be read the output
// is not touched. Without any fix the document holds the header and the closing lines. An output
// that cannot be written is removed and named in the result's message.
KmlConversionResult ConvertNmeaFile(const std::string& input, const std::string& output,
                                    const std::string& icon,
                                    const std::atomic<bool>* cancel = nullptr);

}  // namespace orbilux
