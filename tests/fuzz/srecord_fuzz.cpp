// ParseSRecord on every line of any text: a record it accepts is written back as the same line
// (hex in upper case) and reads back as the same record.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "firmware/srecord.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orbilux;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        start = end + 1;

        const auto record = ParseSRecord(line);
        if (!record) {
            continue;
        }
        FUZZ_CHECK(SRecordAddressBytes(record->type) > 0);
        const std::string written = FormatSRecord(*record);
        std::string upper(line);
        for (char& c : upper) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        FUZZ_CHECK(written == upper);
        const auto again = ParseSRecord(written);
        FUZZ_CHECK(again && *again == *record);
    }
    return 0;
}
