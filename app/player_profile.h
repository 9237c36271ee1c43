// The player record facade: coins, name, experience and game counters, read from and written to the backend
// record while the build plays online and the network is reachable, and to the local store otherwise. Every
// write also lands in the local store, so an offline run continues from the last known values.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "app/audio_clips.h"
#include "app/game.h"
#include "app/player_preference.h"
#include "app/player_record_backend.h"
#include "platform/event.h"

namespace gr {

class PlayerProfile {
  public:
    // Plays a sound effect at a volume (the sound player, which honours the effects setting).
    using PlaySound = std::function<void(AudioClips clip, float volume)>;

    static constexpr std::string_view kAchievementsXP[] = {"score2000xp", "score5000xp", "score10000xp"};

    PlayerProfile(Game& game, PlayerPreference& preferences, PlaySound playSound);
    PlayerProfile(const PlayerProfile&) = delete;
    PlayerProfile& operator=(const PlayerProfile&) = delete;

    // The backend client attaches itself when it starts and detaches (nullptr) when it goes; not owned.
    void attachBackend(PlayerRecordBackend* backend) { backend_ = backend; }
    PlayerRecordBackend* backend() const { return backend_; }
    // What the server connections present to say who the player is (empty when not signed in).
    std::string sessionTicket() const { return backend_ != nullptr ? backend_->sessionTicket() : std::string(); }

    // The build plays online and the network is reachable. With no backend attached the record is offline.
    bool isOnline() const;

    // Online with a currency object: its balance; otherwise the local coins.
    int totalCoins() const;
    // Online: the values held from the backend; otherwise the local store's.
    std::string playerName() const;
    int playerXP() const;
    int gamesPlayed() const;
    int gamesWon() const;

    // Online: memory only; otherwise the store. Then onPlayerNameUpdatedEvent.
    void setPlayerName(std::string_view name);
    // Keeps the value (XP below 0 becomes 0), logs it, writes it to the backend user data (private) when
    // online and always to the store. XP changes then raise onPlayerXPModifiedEvent.
    void setPlayerXP(int xp);
    void setGamesPlayed(int count);
    void setGamesWon(int count);

    // Makes the backend currency object with balance (when a backend is attached) and copies it to the
    // local coins, which may announce the change.
    void InitCurrency(int balance);
    // Online with a currency object: the backend operation. Otherwise the local coins change by amount (no
    // lower bound) and the coin sound plays at volume 1.
    void AddCoins(int amount);
    void SubtractCoins(int amount);
    // XP + amount when increase, else XP - amount, through setPlayerXP; an increase also advances the
    // three XP achievements by amount.
    void UpdatePlayerXP(int amount, bool increase);

    // The backend account id of the local player, set at sign-in.
    std::string playFabID;

    Event<int> onPlayerXPModifiedEvent;
    Event<const std::string&> onPlayerNameUpdatedEvent;

  private:
    bool useBackend() const { return backend_ != nullptr && isOnline(); }
    void changeLocalCoins(int delta);
    void writeCounter(std::string_view key, int value);

    Game& game_;
    PlayerPreference& preferences_;
    PlaySound playSound_;
    PlayerRecordBackend* backend_ = nullptr;
    // The values last loaded from or written to the backend.
    std::string mPlayerName;
    int mPlayerXP = 0;
    int mGamesPlayed = 0;
    int mGamesWon = 0;
};

}  // namespace gr
