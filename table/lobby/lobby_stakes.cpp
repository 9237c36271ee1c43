/*
 * Keeps one stored stake per online mode, with 100 as the value when none is stored, and turns a
 * play mode into the balance it requires. It also loads the two scenes that make up a table.
 */
#include "table/lobby/lobby_stakes.h"

#include "table/lobby/scene_loader.h"

namespace gr {

namespace {
constexpr int kDefaultStake = 100;
}

int onlineBetAmount(const ClientContext& context) {
    return context.preferenceStore.getInt(kOnlineBetAmountKey, kDefaultStake);
}

int PWFbetAmount(const ClientContext& context) {
    return context.preferenceStore.getInt(kPWFBetAmountKey, kDefaultStake);
}

void setOnlineBetAmount(ClientContext& context, int amount) {
    context.preferenceStore.setInt(kOnlineBetAmountKey, amount);
}

void setPWFbetAmount(ClientContext& context, int amount) {
    context.preferenceStore.setInt(kPWFBetAmountKey, amount);
}

// Not a pure query: each call overwrites the local stake. With 500 stored for online play, Online
// sets and returns 500, while Offline ignores the store and gives 100.
int getMinimumCoinsReqToPlay(ClientContext& context, PlayMode mode) {
    int amount = kOfflineMinimumCoins;
    if (mode == PlayMode::Online) amount = onlineBetAmount(context);
    if (mode == PlayMode::PlayWithFriends) amount = PWFbetAmount(context);
    context.GameConsts.PLAYER_BET_AMOUNT = amount;
    return amount;
}

void loadTableScenes(SceneLoader& loader) {
    loader.LoadScene(std::string(Game::GAMESCENENAME), LoadSceneMode::Single);
    loader.LoadScene(std::string(Game::GAMESCENEHUDNAME), LoadSceneMode::Additive);
}

}  // namespace gr
