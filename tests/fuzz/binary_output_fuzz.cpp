// The binary output decoder's reading of a frame: the classifier, the hex row, the navigation
// fields and the line the CLI prints. A decoded message written back decodes the same.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "protocol/message_classifier.h"
#include "protocol/navigation_messages.h"
#include "protocol/reply_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orbilux;
    if (size == 0 || size > 1 << 16) {
        return 0;
    }
    // A frame as the reader holds it: counted through the CR, the LF behind.
    const std::vector<uint8_t> frame(data, data + size);
    const int count = static_cast<int>(size) - 1;
    const FrameCode code = ClassifyFrame(frame.data(), count);
    if (code >= FrameUserEcefPvt && code <= FrameUserMeasurementInformation) {
        const std::string row = HexRow(frame.data(), count);
        FUZZ_CHECK(row.size() == 2 * static_cast<size_t>(count));
        const int length = CheckedPayloadLength(frame.data(), count);
        FUZZ_CHECK(length > 0);
        if (const auto message = DecodeNavigation(frame.data() + 4, static_cast<size_t>(length))) {
            FUZZ_CHECK(message->id == frame[4]);
            FUZZ_CHECK(!NavigationLine(*message).empty());
        }
    }

    // Any payload, not only a framed one.
    const auto message = DecodeNavigation(data, size);
    if (!message) {
        return 0;
    }
    const NavigationLayout* layout = FindNavigationLayout(data[0]);
    FUZZ_CHECK(layout != nullptr && size >= layout->payloadLength);
    FUZZ_CHECK(message->values.size() == layout->fields.size());
    const std::string line = NavigationLine(*message);
    FUZZ_CHECK(line.size() >= 3 && line[2] == ':');
    const std::vector<uint8_t> written = EncodeNavigation(*message);
    FUZZ_CHECK(written.size() == layout->payloadLength);
    const auto again = DecodeNavigation(written.data(), written.size());
    FUZZ_CHECK(again && again->id == message->id && again->values == message->values);
    for (size_t i = 0; i < layout->fields.size(); ++i) {
        const NavigationField& field = layout->fields[i];
        FUZZ_CHECK(NavigationFieldIndex(message->id, field.offset) == static_cast<int>(i));
    }
    return 0;
}
