// The texts that share a private table's room code: the invite panel's share, the room-code dialog and its
// share variant, and the waiting overlay after it. shareLinks is the backend's text of store links.
#pragma once

#include <string>

#include "app/game.h"

namespace gr {

struct ShareText {
    std::string title;  // also the subject
    std::string text;
};

// The invite panel's Share.
ShareText inviteShareText(const Game& game, const std::string& shareLinks, const std::string& roomCode);
// The room-code dialog's Share.
ShareText dialogShareText(const Game& game, const std::string& shareLinks, const std::string& roomCode);
// The room-code dialog's body: the code large and yellow.
std::string roomCodeDialogBody(const Game& game, const std::string& roomCode);
// The overlay while the creator waits for friends.
std::string waitingForFriendsText(const Game& game, const std::string& roomCode);

}  // namespace gr
