#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orbilux {

// The "*.txt" files of a folder (any case, no folders), by name; names without the folder.
// Empty when the folder cannot be read.
std::vector<std::string> ListTextFiles(const std::string& folder);

// The file beside a text file with another ending: a final ".txt" (any case) becomes `ending`
// (".kml", ".gpx"), any other name gets `ending` appended.
std::string SiblingPathFor(const std::string& input, std::string_view ending);
// The KML beside a text file.
inline std::string KmlPathFor(const std::string& input) {
    return SiblingPathFor(input, ".kml");
}

// The multi-file converter's report texts.
// "Total (#N) txt files selected.\r\n\r\n" with the names, five on the first line, four on later.
std::string SelectedFilesText(const std::vector<std::string>& names);
// The report while file `index` (from 1) of `count` is converted.
std::string ConvertingText(int count, int index);
// The report once a run is over.
std::string ConversionsDoneText(int count);
// The caption a converted file's box takes.
std::string ConvertedCaption(const std::string& name);
// Shown when "Convert" is pressed with no file chosen.
inline constexpr const char* kNoTextFileChosenText = "您尚未選擇任何txt檔";

}  // namespace orbilux
