/*
 * Composes the room-code texts from localized phrases, the code and the store links. The two share
 * texts end in the same quoted code from quotedCode() and carry it as it is, while the two
 * on-screen texts contain size and colour tags and therefore escape it.
 */
#include "table/hud/room_code_share.h"

#include "platform/scene/text_markup.h"

namespace gr {

namespace {

std::string quotedCode(const Game& game, const std::string& roomCode) {
    return game.GetLocTxt(LKeys::SHAREBODY4) + " \"" + roomCode + "\"\n\n\n" + game.GetLocTxt(LKeys::SHAREBODY5);
}

}  // namespace

ShareText inviteShareText(const Game& game, const std::string& shareLinks, const std::string& roomCode) {
    return {game.GetLocTxt(LKeys::SHARESUB),
            game.GetLocTxt(LKeys::SHAREBODY1) + "\n\n" + shareLinks + "\n\n" + quotedCode(game, roomCode)};
}

ShareText dialogShareText(const Game& game, const std::string& shareLinks, const std::string& roomCode) {
    return {game.GetLocTxt(LKeys::SHARESUB), game.GetLocTxt(LKeys::SHAREBODY1) + "\n\n" +
                                                 game.GetLocTxt(LKeys::SHAREBODY2) + "\n " + shareLinks + "\n\n\n" +
                                                 quotedCode(game, roomCode)};
}

std::string roomCodeDialogBody(const Game& game, const std::string& roomCode) {
    // Escaping keeps characters in the code from being read as markup. The tags are not closed, so
    // they apply to the end of the text.
    return game.GetLocTxt(LKeys::SHAREROOMCODE) + "\n<size=55><color=#FFFF00>" + escapeMarkup(roomCode);
}

std::string waitingForFriendsText(const Game& game, const std::string& roomCode) {
    return game.GetLocTxt(LKeys::WAITINGFORFRND2) + "\n<size=22>ROOM CODE: " + escapeMarkup(roomCode);
}

}  // namespace gr
