// What arrives from the other seats and the session: a deck order, draws and discards replayed on the
// seats that made them, and the new game, rematch and all-declined paths.
#include <algorithm>

#include "platform/scene/text_markup.h"
#include "table/game_scene.h"

namespace gr {

// Puts the stock in the received order and queues the deal. If the order is refused, the caller
// gets false and no deal is started.
bool GameScene::updateDeck(const std::vector<std::string>& cards) {
    if (!mCardsDeck.setDeck(cards)) {
        ctx_.Game.Log("updateDeck: the received order is not one pack", LogType::Error);
        return false;
    }
    // With false, onDeal counts the round and queues invokeDeal a second later; it does not reset
    // the seats' flags.
    onDeal(false);
    return true;
}

// Replays another seat's draw. The card's name is ignored: the card comes off this table's own
// stock or pile, so both must be in the same order as the sender's.
void GameScene::onAddNewCardToPlayer(int playerID, const std::string& /*card*/, int fromWhere) {
    ctx_.playSound(AudioClips::CardDraw, 1);
    Player* p = seatById(playerID);
    // Draws are replayed for the other seats only; our own draw was dealt when we made it.
    if (!p || p->mSeatID == YOU) return;
    // The first pick is over for both players as soon as one of them draws.
    p->mIsFirstPick = false;
    local().mIsFirstPick = false;
    Card* card = nullptr;
    if (fromWhere == GameConsts::CARD_FROM_DECK) {
        card = mCardsDeck.getCard();
    } else if (!mDiscardPile.empty()) {
        card = mDiscardPile.back();
        mDiscardPile.pop_back();
    }
    // Reached when the stock or the pile is empty. The seat is then not marked as having drawn.
    if (!card) {
        ctx_.Game.Log("onAddNewCardToPlayer: nothing to draw from", LogType::Error);
        return;
    }
    local().mCanTakeDiscard = true;
    p->mIsCardTaken = true;
    // A source other than CARD_FROM_DECK counts as the pile, as in the choice above.
    noteMove(fromWhere == GameConsts::CARD_FROM_DECK ? TableMoveKind::DrawStock : TableMoveKind::TakeDiscard,
             p->mSeatID, card);
    dealToPlayer(p->mSeatID, card, 0.3, false, mWasPaused);
}

// Replays another seat's discard. The knock flag is set before the throw, because discardACard
// notes it with the move and the round's end is decided when the card lands.
void GameScene::dropACard(int playerID, const std::string& card, bool isOppntKnocked) {
    ctx_.playSound(AudioClips::CardDraw, 1);
    if (Player* left = seat(LEFT)) left->mIsKnocked = isOppntKnocked;
    Player* p = seatById(playerID);
    if (!p || p->mSeatID == YOU) return;
    timer(p->mSeatID).stopTimer();
    p->mIsCardTaken = false;
    // When the seat does not hold the card, its timer is already stopped and its draw cleared, but
    // nothing goes to the pile and no turn change follows from here.
    Card* c = p->getCard(card);
    if (!c) {
        ctx_.Game.Log("dropACard: the seat does not hold " + card, LogType::Warning);
        return;
    }
    discardCard(*p, c, false, true);
}

// Leaves the session first, then reloads the table after a second if the player can pay the bet;
// exactly the bet is enough. Otherwise the offer for players without coins appears.
void GameScene::onNewGame() {
    mPhotonMgr->disconnect();
    if (ctx_.PlayerProfile.totalCoins() >= ctx_.GameConsts.PLAYER_BET_AMOUNT) {
        later("InvokeReload", 1.0, [this] { InvokeReload(); });
        return;
    }
    showNoCoinsOffer(false);
}

void GameScene::InvokeReload() {
    if (mPhotonMgr->isPlayingWithAi()) ctx_.GameConsts.PLAY_MODE = PlayMode::Online;
    resetResultScreen();
    hud_.reloadTable();
    ads_.requestInterstitial();
}

void GameScene::onRematchRequested() {
    resetForNewRound();
    showProgressOverlay(text(ctx_.GameConsts.PLAY_MODE == PlayMode::PlayWithFriends ? LKeys::WAITFRNDRESP
                                                                                    : LKeys::WAITFOROTHERS));
}

void GameScene::showFriendsChallenge(int fromPlayerID, const std::string& fromName) {
    isShowingRmatchDlg = true;
    // The dialog's answer may come after the scene is gone. The watch is captured by value and
    // asked before the callback touches any member.
    LifetimeWatch watch = lifetime_.watch();
    // The name comes from another player, so its markup is escaped before it is joined to the
    // dialog's text.
    dialogs_.showTwoButtonDialog(
        text(LKeys::REMATCH), escapeMarkup(fromName) + " " + text(LKeys::PLAYAGAINMSG), text(LKeys::YES), text(LKeys::NO),
        [this, watch, fromPlayerID](bool yes, bool) {
            if (!watch.alive()) return;
            isShowingRmatchDlg = false;
            if (yes) {
                showProgressOverlay(text(LKeys::WAITFOROTHERS));
                showGamePlayScreen();
                resetForNewRound();
                resetForReMatch();
                TriggerPlayGameAchievements();
                // Accepting is sent last, once this table has been reset for the new round.
                mPhotonMgr->acceptRematchReq();
            } else {
                mPhotonMgr->declineRematchReq(ctx_.PlayerProfile.playerName(), fromPlayerID);
            }
        });
}

void GameScene::onAllFriendsDeclinedChallenge() {
    LifetimeWatch watch = lifetime_.watch();
    dialogs_.showOneButtonDialog(text(LKeys::PLAYERLEFT), text(LKeys::ALLPLAYERSLEFT), text(LKeys::OK),
                                 [this, watch](bool, bool) {
                                     // Both ways of closing the dialog lead out to the main menu,
                                     // so the two answers are ignored, but the scene must still
                                     // exist.
                                     if (!watch.alive()) return;
                                     mPhotonMgr->disconnectFormPhoton();
                                     hud_.QuitToMainMenu();
                                 });
}

// True when the table is connected and at least one seat has no connected player. An offline game
// gives false although its opponent is played by the computer, so this does not answer for offline
// play.
bool GameScene::isPlayingWitAI() const {
    if (!mPhotonMgr->isConnected()) return false;
    return std::any_of(mPlayers.begin(), mPlayers.end(), [](const auto& p) { return !p->mIsConnected; });
}

}  // namespace gr
