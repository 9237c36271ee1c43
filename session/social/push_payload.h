// The invitation carried by a push notification and the refusal sent back: their text forms, built and read
// here only, so the friend row that sends and the device that receives cannot disagree.
#pragma once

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

// "{ gameMode :2,roomName :\"1234\",senderName :\"Robin\",...}": the loose form every game client reads.
std::string invitationPayload(const PushInvitation& invitation);
// Reads the sender and the room back; nothing when the text is not an object. Names are kept as written.
std::optional<PushInvitation> parseInvitationPayload(const std::string& text);

// The request that carries an invitation (visible text and payload under "data") or a refusal (its text
// under "ack") to one push id.
PushRequest invitationRequest(const std::string& visibleText, const std::string& payload, const std::string& to);
PushRequest refusalRequest(const std::string& text, const std::string& to);

}  // namespace gr
