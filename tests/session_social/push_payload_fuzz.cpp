// Push invitations from other devices: any bytes read as an invitation or nothing; an invitation written
// from fields cut out of the input (without double quotes) reads back with its room.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "session/social/push_payload.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    (void)gr::parseInvitationPayload(text);
    // A sender's name and id are the player's own texts; the room code is four digits.
    const std::string name = text.substr(0, text.size() / 2);
    const std::string id = text.substr(text.size() / 2);
    // Nothing is escaped on the way, so only texts without a double quote are sure to come back whole.
    if (text.find('"') != std::string::npos) return 0;
    const std::string payload = gr::invitationPayload({"1234", name, id, gr::GameType::Knock, "P1"});
    const auto read = gr::parseInvitationPayload(payload);
    if (!read || read->roomName != "1234") std::abort();
    return 0;
}
