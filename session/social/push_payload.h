// The invitation carried by a push notification and the refusal sent back: their text forms, built and read
// here only, so the friend row that sends and the device that receives cannot disagree.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "cards/game_consts.h"
#include "platform/push_service.h"

namespace gr {

struct PushInvitation {
    std::string roomName;
    std::string senderName;
    std::string senderID;
    GameType gameType = GameType::Knock;
    std::string senderPushID;
};

// The longest payload a device reads; longer ones are refused as hostile.
inline constexpr std::size_t kMaxInvitationPayloadBytes = 4096;

// "{ gameMode :2,roomName :\"1234\",senderName :\"Robin\",...}": the loose form every game client reads.
// A sender name too long for the payload to fit kMaxInvitationPayloadBytes is shortened (at a character
// boundary): it is only shown, and a payload over the limit would be dropped by the receiver.
std::string invitationPayload(const PushInvitation& invitation);
// Reads the sender and the room back; nothing when the text is not an object. Names are kept as written.
std::optional<PushInvitation> parseInvitationPayload(const std::string& text);

// The request that carries an invitation (visible text and payload under "data") or a refusal (its text
// under "ack") to one push id.
PushRequest invitationRequest(const std::string& visibleText, const std::string& payload, const std::string& to);
PushRequest refusalRequest(const std::string& text, const std::string& to);

}  // namespace gr
