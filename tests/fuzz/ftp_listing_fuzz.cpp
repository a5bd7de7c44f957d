// An FTP server's name listing, as the predicted ephemeris fetch reads it: the entries, their
// names, which names may become local files, and how a refused name is shown.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ephemeris/ftp_names.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orbilux;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    size_t kept = 0;
    for (const std::string& entry : SplitListing(text)) {
        FUZZ_CHECK(!entry.empty() && entry.find('\n') == std::string::npos);
        FUZZ_CHECK(text.find(entry) != std::string_view::npos);
        kept += entry.size();

        const std::string name = ListingEntryName(entry);
        FUZZ_CHECK(name.find('/') == std::string::npos && entry.ends_with(name));
        if (IsPlainFileName(name)) {
            FUZZ_CHECK(name != "." && name != ".." && !name.empty());
            for (const char c : name) {
                FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
            }
        }
        // Shown to the user: printable ASCII only.
        for (const char c : EscapedName(name)) {
            FUZZ_CHECK(c >= 0x20 && c <= 0x7E);
        }
        const int number = PredictedFileNumber(name);
        FUZZ_CHECK(number >= 0 && number <= kPredictedFileCount);
        if (number > 0) {
            FUZZ_CHECK(PredictedFileName(number) == name && IsPlainFileName(name));
        }
    }
    FUZZ_CHECK(kept <= size);
    return 0;
}
