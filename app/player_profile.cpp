/*
 * Presents one player profile over two sources, the backend session and the local preferences.
 * Name, XP and game counts are read from members while isOnline() holds and from the preferences
 * otherwise, chosen anew at each call. The counter setters write the member, the backend when in
 * use, and the preferences, so both sources agree afterwards. Coins follow a different test, the
 * backend's currency, and a change goes to one balance only.
 */
#include "app/player_profile.h"

#include <limits>

namespace gr {
namespace {

// Coin arithmetic saturates instead of wrapping: a wrapped balance would turn a rich player broke.
int saturatingAdd(int a, int b) {
    // Widened before adding, since int overflow is undefined: 2147483647 + 500 is held exactly,
    // then cut back to 2147483647.
    const long long sum = static_cast<long long>(a) + b;
    if (sum > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (sum < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(sum);
}

}  // namespace

PlayerProfile::PlayerProfile(Game& game, PlayerPreference& preferences, PlaySound playSound)
    : game_(game), preferences_(preferences), playSound_(std::move(playSound)) {}

bool PlayerProfile::isOnline() const {
    return backend_ != nullptr && game_.currentGameData().gameMode == GameMode::Online &&
           game_.isConnectedToInternet();
}

int PlayerProfile::totalCoins() const {
    if (useBackend() && backend_->hasCurrency()) return backend_->currencyBalance();
    return preferences_.coins();
}

std::string PlayerProfile::playerName() const {
    return isOnline() ? mPlayerName : preferences_.playerName();
}
int PlayerProfile::playerXP() const {
    return isOnline() ? mPlayerXP : preferences_.playerXP();
}
int PlayerProfile::gamesPlayed() const {
    return isOnline() ? mGamesPlayed : preferences_.gamesPlayed();
}
int PlayerProfile::gamesWon() const {
    return isOnline() ? mGamesWon : preferences_.gamesWon();
}

void PlayerProfile::setPlayerName(std::string_view name) {
    // Unlike the counters, a name goes to one place only: one set while online does not reach the
    // preferences.
    if (isOnline())
        mPlayerName = std::string(name);
    else
        preferences_.setPlayerName(name);
    onPlayerNameUpdatedEvent.raise(std::string(name));
}

void PlayerProfile::writeCounter(std::string_view key, int value) {
    if (useBackend()) backend_->UpdateUserData(key, std::to_string(value), true);
}

void PlayerProfile::setPlayerXP(int xp) {
    // Clamped first, so the member, the backend, the preferences and the listeners all get the
    // same value.
    if (xp < 0) xp = 0;
    mPlayerXP = xp;
    game_.Log("Player XP Modified : " + std::to_string(xp));
    writeCounter(Game::PLAYERDATA_PLAYERXP, xp);
    preferences_.setPlayerXP(xp);
    onPlayerXPModifiedEvent.raise(xp);
}

void PlayerProfile::setGamesPlayed(int count) {
    mGamesPlayed = count;
    game_.Log("Games Played count modified : " + std::to_string(count));
    writeCounter(Game::PLAYERDATA_GAMESPLAYEDCOUNT, count);
    preferences_.setGamesPlayed(count);
}

void PlayerProfile::setGamesWon(int count) {
    mGamesWon = count;
    game_.Log("Games Won count modified : " + std::to_string(count));
    writeCounter("gamesWon", count);
    preferences_.setGamesWon(count);
}

// Sets both balances, so the local one starts from the same figure if the backend currency is not
// available later.
void PlayerProfile::InitCurrency(int balance) {
    if (backend_ != nullptr) backend_->InitCurrency(balance);
    preferences_.setCoins(balance);
}

void PlayerProfile::changeLocalCoins(int delta) {
    preferences_.setCoins(saturatingAdd(preferences_.coins(), delta));
    // The jingle plays for coins added and coins taken, after setCoins has raised its event.
    if (playSound_) playSound_(AudioClips::CoinJingle, 1.0f);
}

void PlayerProfile::AddCoins(int amount) {
    if (useBackend() && backend_->hasCurrency())
        backend_->AddCoins(amount);
    else
        changeLocalCoins(amount);
}

void PlayerProfile::SubtractCoins(int amount) {
    if (useBackend() && backend_->hasCurrency()) {
        backend_->SubtractCoins(amount);
    } else {
        // The lowest int has no positive counterpart, so negating it would overflow; the largest
        // int stands in for it.
        changeLocalCoins(amount == std::numeric_limits<int>::min() ? std::numeric_limits<int>::max()
                                                                   : -amount);
    }
}

void PlayerProfile::UpdatePlayerXP(int amount, bool increase) {
    const int current = playerXP();
    // Taking 50 from 30 gives -20 here, which setPlayerXP then stores as 0.
    setPlayerXP(increase ? saturatingAdd(current, amount)
                         : saturatingAdd(current, amount == std::numeric_limits<int>::min()
                                                      ? std::numeric_limits<int>::max()
                                                      : -amount));
    // Achievements only count gains, and they receive the amount itself, not the new total.
    if (increase && backend_ != nullptr)
        for (std::string_view id : kAchievementsXP) backend_->IncrementAchievement(id, amount);
}

}  // namespace gr
