// Stakes and payouts: the stake taken once per match at its first deal, the pot paid to the winner once,
// the refund when the room breaks up during the deal, and the free-coins offers when the balance is low.
#include "table/game_scene.h"

namespace gr {

namespace {
std::vector<Player*> seatList(const std::vector<std::unique_ptr<Player>>& players) {
    std::vector<Player*> list;
    for (const auto& p : players) list.push_back(p.get());
    return list;
}
}  // namespace

int GameScene::getCollectiveBetAmount() const {
    const auto seats = seatList(mPlayers);
    return gr::getCollectiveBetAmount(seats, ctx_.GameConsts.NUM_OF_PLAYERS);
}

void GameScene::invokeUpdateBetAmount() {
    for (int i = 0; i < numSeats(); ++i) profile(i).showBetAmount(!replay_);
    // A repeated first deal of the same match (a deck order received twice) takes nothing more.
    if (!mStakeTaken && !replay_) {
        ctx_.PlayerProfile.SubtractCoins(ctx_.GameConsts.PLAYER_BET_AMOUNT);
        mStakeTaken = true;
        mPotPaid = false;
    }
    ctx_.playSound(AudioClips::coinSlide, 1);
    hud_.updateBetAmount(getCollectiveBetAmount(), true);
    hud_.updateRound(mRound);
    dealCards(0);
}

void GameScene::updatePlayerStats(bool meWin) {
    if (!meWin || mPotPaid || replay_) return;
    mPotPaid = true;
    // The win is counted on every table; what needs the backend (achievements, statistics) is skipped there
    // when it is absent, but the pot is paid either way.
    updateWinAchievements();
    ctx_.PlayerProfile.AddCoins(getCollectiveBetAmount());
}

void GameScene::onPlayerLeftWhileDealing() {
    // The stake comes back once, and only if it was taken; a deal still waiting to take it takes none.
    cancelLater("invokeDeal");
    if (mStakeTaken && mRefunds == 0 && !mPlayers.empty()) {
        ++mRefunds;
        ctx_.PlayerProfile.AddCoins(local().mBetAmount);
    }
    if (refundDialogShown_) return;
    refundDialogShown_ = true;
    LifetimeWatch watch = lifetime_.watch();
    dialogs_.showOneButtonDialog(text(LKeys::PLAYERLEFT), text(LKeys::PLAYERLEFTWHILEDEALING),
                                 text(LKeys::OK), [this, watch](bool, bool) {
                                     if (!watch.alive()) return;
                                     mPhotonMgr->disconnectFormPhoton();
                                     hud_.QuitToMainMenu();
                                 });
}

int GameScene::onlineBetAmount() const {
    return ctx_.PlayerPreference.store().getInt("onlineBetAmount", 100);
}

int GameScene::PWFbetAmount() const {
    return ctx_.PlayerPreference.store().getInt("PWFbetAmount", 100);
}

int GameScene::getMinimumCoinsReqToPlay(PlayMode mode) {
    int amount = 100;
    if (mode == PlayMode::Online) amount = onlineBetAmount();
    if (mode == PlayMode::PlayWithFriends) amount = PWFbetAmount();
    ctx_.GameConsts.PLAYER_BET_AMOUNT = amount;
    return amount;
}

int GameScene::totalCoins() const {
    return ctx_.PlayerProfile.totalCoins();
}

int GameScene::minimumCoinsToPlay() {
    return getMinimumCoinsReqToPlay(ctx_.GameConsts.PLAY_MODE);
}

void GameScene::RetryGame() {
    if (ctx_.PlayerProfile.totalCoins() >= ctx_.GameConsts.PLAYER_BET_AMOUNT) {
        if (ctx_.GameConsts.PLAY_MODE == PlayMode::PlayWithFriends) {
            mPhotonMgr->onRematch(ctx_.PlayerProfile.playerName());
            showGamePlayScreen();
        } else {
            mPhotonMgr->onNewMatch();
        }
        return;
    }
    showNoCoinsOffer(true);
}

void GameScene::showNoCoinsOffer(bool viaContinueToMenu) {
    LifetimeWatch watch = lifetime_.watch();
    auto toMenu = [this, watch, viaContinueToMenu] {
        if (!watch.alive()) return;
        if (viaContinueToMenu)
            hud_.ContinueToMenu();
        else
            hud_.QuitToMainMenu();
    };
    if (!ads_.isRewardedVideoReady()) {
        dialogs_.showOneButtonDialog(text(LKeys::NOCOINS), text(LKeys::NOCOINSMSG), text(LKeys::OK),
                                     [toMenu](bool, bool) { toMenu(); });
        return;
    }
    dialogs_.showTwoButtonDialog(
        text(LKeys::NOCOINS), text(LKeys::NOCOINSMSG) + "\n\n" + text(LKeys::WATCHVIDEOAD), text(LKeys::YES),
        text(LKeys::NO), [this, watch, toMenu](bool yes, bool) {
            if (!watch.alive()) return;
            if (!yes) {
                toMenu();
                return;
            }
            ads_.showRewardedVideo([this, watch](bool completed, int reward) {
                if (!watch.alive() || !completed || reward <= 0) return;
                ctx_.PlayerProfile.AddCoins(reward);
                dialogs_.showOneButtonDialog(
                    text(LKeys::COMPLETED),
                    text(LKeys::YOUGOT) + " " + std::to_string(reward) + " " + text(LKeys::COINS),
                    text(LKeys::OK), [](bool, bool) {});
            });
        });
}

}  // namespace gr
