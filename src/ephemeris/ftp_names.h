#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orbilux {

// How many predicted ephemeris files the server publishes, and their names:
// "Ephemeris01.log" ... "Ephemeris42.log".
inline constexpr int kPredictedFileCount = 42;
std::string PredictedFileName(int number);
// 1-42 for one of the expected names, else 0.
int PredictedFileNumber(const std::string& name);

// The entries of a name listing as the server sends it: one per line, LF or CR LF ended, empty
// lines left out.
std::vector<std::string> SplitListing(std::string_view text);
// The name of a listing entry: the text after its last "/", all of it when it has none.
std::string ListingEntryName(const std::string& entry);
// A name that may become a local file: not empty, "." or "..", without "/" or a control character.
bool IsPlainFileName(const std::string& name);
// `name` for a message: control characters, "\" and bytes above 0x7E as \xNN.
std::string EscapedName(const std::string& name);

}  // namespace orbilux
