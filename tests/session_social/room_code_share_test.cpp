// The room-code share texts carry the code between quotes after the body texts, in the order players read.
#include <gtest/gtest.h>

#include "table/hud/room_code_share.h"
#include "tests/app/test_client.h"

namespace gr::testing {
namespace {

TEST(RoomCodeShare, TextsHoldTheCodeAndTheLinksInOrder) {
    TestClient client;
    const Game& game = client->Game;
    auto t = [&](LKeys k) { return game.GetLocTxt(k); };
    const ShareText panel = inviteShareText(game, "LINKS", "0412");
    EXPECT_EQ(panel.title, t(LKeys::SHARESUB));
    EXPECT_EQ(panel.text, t(LKeys::SHAREBODY1) + "\n\nLINKS\n\n" + t(LKeys::SHAREBODY4) + " \"0412\"\n\n\n" +
                              t(LKeys::SHAREBODY5));
    const ShareText dialog = dialogShareText(game, "LINKS", "0412");
    EXPECT_EQ(dialog.text, t(LKeys::SHAREBODY1) + "\n\n" + t(LKeys::SHAREBODY2) + "\n LINKS\n\n\n" +
                               t(LKeys::SHAREBODY4) + " \"0412\"\n\n\n" + t(LKeys::SHAREBODY5));
    EXPECT_NE(roomCodeDialogBody(game, "0412").find("<size=55>"), std::string::npos);
    EXPECT_NE(waitingForFriendsText(game, "0412").find("ROOM CODE: "), std::string::npos);
}

}  // namespace
}  // namespace gr::testing
