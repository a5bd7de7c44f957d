#pragma once

#include <string>
#include <vector>

#include "protocol/configuration_commands.h"
#include "protocol/configuration_messages.h"

namespace orbilux {

class LinkController;

// Opens and closes the rows of a version or checksum reply.
inline constexpr const char* kAsteriskRow = "********************************";

// The rows of a version or checksum reply (a payload AwaitedReply accepted): the asterisk row, the
// software type ("Rom code:", "System code:", an empty row for any other type), the three version
// rows or the checksum row, the asterisk row.
std::vector<std::string> SoftwareReplyRows(const ReceivedPayload& reply);

// --- worker parts: the query, then on ACK the reply wait; the reply's rows go to the Binary
// page. Either reply answers either query.
CommandEnd QuerySoftwareVersion(LinkController& link, SoftwareType type);
CommandEnd QuerySoftwareCrc(LinkController& link, SoftwareType type);

// --- commands: BeginCommand, then the worker part on the command worker (configuration_commands.h
// says how `done` is told). The Binary page's "Query Software Version" and "Query Software
// Checksum" ask about the system code, the "..._Rom_code" entries about the ROM code.
bool RunQuerySoftwareVersion(LinkController& link, SoftwareType type, CommandDone done = {});
bool RunQuerySoftwareCrc(LinkController& link, SoftwareType type, CommandDone done = {});

}  // namespace orbilux
