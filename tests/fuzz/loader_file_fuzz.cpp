// A user's loader file: ReadLoaderFile accepts only S-records up to a start record and hands back
// exactly those lines, CR LF ended; the upload's text reading of the same file sees the same
// lines.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "firmware/image_file.h"
#include "firmware/loader_images.h"
#include "firmware/loader_upload.h"
#include "firmware/srecord.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orbilux;
    static fuzz::InputFile input;
    const std::string& path = input.Write(data, size);

    std::string error;
    const auto text = ReadLoaderFile(path, error);
    FUZZ_CHECK(text.has_value() == error.empty());
    if (text) {
        FUZZ_CHECK(text->size() >= 4 && text->ends_with("\r\n"));
        std::string_view rest(*text);
        bool started = false;
        while (!rest.empty()) {
            const size_t end = rest.find("\r\n");
            FUZZ_CHECK(end != std::string_view::npos);
            const auto record = ParseSRecord(rest.substr(0, end));
            FUZZ_CHECK(record && !started);
            started = IsStartRecord(record->type);
            rest.remove_prefix(end + 2);
        }
        FUZZ_CHECK(started);
    }

    ImageFile file;
    FUZZ_CHECK(file.Open(path));
    const auto measured = file.MeasureSize();
    FUZZ_CHECK(measured && *measured == size);
    std::string line;
    size_t lines = 0;
    size_t bytes = 0;
    while (file.ReadTextLine(line)) {
        ++lines;
        bytes += line.size();
        const auto wire = RecordWireForm(line);
        FUZZ_CHECK(wire.size() >= 2 && wire[wire.size() - 2] == '\n' && wire.back() == 0);
    }
    FUZZ_CHECK(bytes <= size);
    FUZZ_CHECK(lines <= size);
    return 0;
}
