/*
 * Finds the text files of a folder, derives output names from them and words the converter's
 * reports. Listing and renaming share one test for the ".txt" ending, so both treat upper and
 * lower case alike. The report texts are built from their arguments alone and share the same
 * opening total line.
 */
#include "tools/kml_files.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace orbilux {

namespace {

bool EndsWithTxt(const std::string& name) {
    constexpr std::string_view kSuffix = ".txt";
    if (name.size() < kSuffix.size()) {
        return false;
    }
    // Only the name's side is lowered, as the suffix is already lower case; the size check above
    // keeps the start iterator inside the name.
    return std::equal(kSuffix.begin(), kSuffix.end(), name.end() - kSuffix.size(),
                      [](char want, char have) {
                          return want == std::tolower(static_cast<unsigned char>(have));
                      });
}

std::string TotalLine(int count) {
    return "Total (#" + std::to_string(count) + ") txt files selected.\r\n\r\n";
}

}  // namespace

std::vector<std::string> ListTextFiles(const std::string& folder) {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code error;
    fs::directory_iterator it(folder.empty() ? fs::path(".") : fs::path(folder), error);
    // The error_code overloads report failure without throwing. An error midway ends the loop, and
    // the names found so far are still returned.
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        std::error_code typeError;
        const std::string name = it->path().filename().string();
        if (EndsWithTxt(name) && !it->is_directory(typeError)) {
            names.push_back(name);
        }
    }
    // Plain byte order, so "B.txt" comes before "a.txt".
    std::sort(names.begin(), names.end());
    return names;
}

std::string SiblingPathFor(const std::string& input, std::string_view ending) {
    // Only the file's own name may lose its ending; "a.txt/b" keeps the folder as it is.
    const size_t slash = input.find_last_of('/');
    const std::string name = slash == std::string::npos ? input : input.substr(slash + 1);
    // A file named just ".txt" has no stem to keep, so it becomes ".txt.kml" rather than ".kml".
    if (name.size() > 4 && EndsWithTxt(name)) {
        return input.substr(0, input.size() - 4) + std::string(ending);
    }
    return input + std::string(ending);
}

std::string SelectedFilesText(const std::vector<std::string>& names) {
    std::string text = TotalLine(static_cast<int>(names.size()));
    for (size_t i = 0; i < names.size(); ++i) {
        // Breaks follow indexes 4, 8, 12 and so on; index 0 is excluded, which is why the first
        // line holds five names.
        text += names[i] + (i != 0 && i % 4 == 0 ? " \r\n" : " ");
    }
    return text;
}

std::string ConvertingText(int count, int index) {
    return TotalLine(count) + "Coverting# " + std::to_string(index) + " .\r\n";
}

std::string ConversionsDoneText(int count) {
    return TotalLine(count) + "Successful";
}

std::string ConvertedCaption(const std::string& name) {
    return "OK " + name;
}

}  // namespace orbilux
