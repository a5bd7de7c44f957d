#include "firmware/loader_replies.h"

#include <algorithm>
#include <cstring>

#include "link/clock.h"
#include "link/link_controller.h"

namespace orbilux {

bool ReplyIs(const std::vector<uint8_t>& buffer, const char* text) {
    const size_t length = std::strlen(text) + 1;
    return buffer.size() >= length && std::memcmp(buffer.data(), text, length) == 0;
}

int ReadLoaderReply(LinkController& link, std::vector<uint8_t>& buffer) {
    std::fill(buffer.begin(), buffer.end(), 0);
    CSerialPort* port = link.Port();
    if (!port || !port->IsOpen() || buffer.size() < 2) {
        // A closed port answers at once; pause like one poll so no wait loop spins.
        GetClock().SleepMs(1);
        return 0;
    }
    return std::max(port->ReadString(buffer.data(), static_cast<int>(buffer.size()) - 1), 0);
}

}  // namespace orbilux
