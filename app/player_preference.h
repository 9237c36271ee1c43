// The local store of settings, name, avatar, offline coins and counters, over the platform's preference
// store. Every property reads or writes the store directly (nothing cached); booleans are kept as 1/0 and
// enumerations by member name. Created at start, it runs the first-launch set-up once per store.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/app_enums.h"
#include "app/lkeys.h"
#include "cards/computer_level.h"
#include "platform/event.h"
#include "platform/log.h"
#include "platform/preference_store.h"

namespace gr {

class PlayerPreference {
  public:
    // The key that marks a store as set up by the first launch.
    static constexpr std::string_view kInitialisedKey = "1";
    static constexpr int kFirstLaunchCoins = 1000;
    static constexpr std::string_view kDefaultPlayerName = "Player";

    // announceOfflineCoins says whether a coins change is this store's to announce: true when the build
    // plays offline or the backend session is not signed in (the backend currency announces its own).
    // Runs the first-launch set-up: a store without the key "1" is wiped, then given its starting values.
    PlayerPreference(PreferenceStore& store, Logger& logger, std::function<bool()> announceOfflineCoins);
    PlayerPreference(const PlayerPreference&) = delete;
    PlayerPreference& operator=(const PlayerPreference&) = delete;

    std::string playerName() const;
    void setPlayerName(std::string_view name);
    int avatarIndex() const;
    void setAvatarIndex(int index);
    int coins() const;
    // Writes the balance, then raises OnPlayerOfflineCoinsUpdatedEvent(old, new) when it has subscribers and
    // announceOfflineCoins holds, also when the balance did not change.
    void setCoins(int coins);
    int playerXP() const;
    void setPlayerXP(int xp);
    int gamesPlayed() const;
    void setGamesPlayed(int count);
    int gamesWon() const;
    void setGamesWon(int count);
    int launchCount() const;
    void setLaunchCount(int count);
    bool didRate() const;
    void setDidRate(bool value);
    bool defaultLangSelected() const;
    void setDefaultLangSelected(bool value);
    // A stored text that is no language code is logged and read as English, so a damaged store cannot stop
    // the game from starting; tryDefaultSelectedLangCode tells the two apart.
    LanguageCode defaultSelectedLangCode() const;
    std::optional<LanguageCode> tryDefaultSelectedLangCode() const;
    void setDefaultSelectedLangCode(LanguageCode code);
    bool isSFXEnabled() const;
    void setIsSFXEnabled(bool value);
    bool isMusicEnabled() const;
    void setIsMusicEnabled(bool value);
    bool isLoggedIn() const;
    void setIsLoggedIn(bool value);
    // A stored text that is no LoginType name is logged and read as None (the device signs up again).
    LoginType loginType() const;
    std::optional<LoginType> tryLoginType() const;
    void setLoginType(LoginType type);

    // The offline computer's level, the card faces and the table's pace. A stored text that is no member
    // name reads as the default (Basic, Normal): a damaged store never changes how the game plays.
    ComputerLevel computerLevel() const;
    void setComputerLevel(ComputerLevel level);
    bool fourColourDeck() const;
    void setFourColourDeck(bool value);
    bool largeCards() const;
    void setLargeCards(bool value);
    AnimationSpeed animationSpeed() const;
    void setAnimationSpeed(AnimationSpeed speed);
    // Raised after any of the four above changes, so a table on screen redraws or re-paces at once.
    Event<> OnTableLookChangedEvent;

    // Flushes the store (at first launch, on going to or returning from the background, and at quit).
    bool save() { return store_.save(); }

    PreferenceStore& store() { return store_; }

    Event<int, int> OnPlayerOfflineCoinsUpdatedEvent;  // (old balance, new balance)

  private:
    void runFirstLaunch();
    bool getBool(std::string_view key) const { return store_.getInt(key, 0) == 1; }
    void setBool(std::string_view key, bool value) { store_.setInt(key, value ? 1 : 0); }

    PreferenceStore& store_;
    Logger& logger_;
    std::function<bool()> announceOfflineCoins_;
};

}  // namespace gr
