// One running client: the scheduler, the random generator, the localization table, and the client-wide
// state under the names the game uses for it (Game, GameConsts, PlayerPreference, PlayerProfile,
// GameManager, GameSkins). Everything that would be process-wide lives here, so two clients in one test
// process never see each other. Objects get references to the parts they need when they are made.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/audio_clips.h"
#include "app/extension_utils.h"
#include "app/game.h"
#include "app/game_data.h"
#include "app/game_manager.h"
#include "app/match_history.h"
#include "app/player_preference.h"
#include "app/player_profile.h"
#include "app/sound/sound_bank.h"
#include "app/sound/sound_manager.h"
#include "cards/game_consts.h"
#include "platform/audio.h"
#include "platform/geometry.h"
#include "platform/localization.h"
#include "platform/log.h"
#include "platform/network.h"
#include "platform/preference_store.h"
#include "platform/random.h"
#include "platform/scheduler.h"

namespace gr {

// The outside services a client runs on; all are borrowed and must outlive the context.
struct ClientServices {
    PreferenceStore& preferences;
    Logger& logger;
    NetworkReachability& network;
    Audio& audio;
    std::uint64_t randomSeed = 1;  // the same seed replays the same shuffles and choices
    // The main camera's size in pixels; none until a window exists.
    std::optional<Vec2> displaySize = std::nullopt;
    // Build settings in place of the compiled-in ones (tests, other skins).
    std::optional<GameSkinsSettings> gameSkins = std::nullopt;
};

class ClientContext {
  public:
    explicit ClientContext(const ClientServices& services);
    ClientContext(const ClientContext&) = delete;
    ClientContext& operator=(const ClientContext&) = delete;
    ClientContext(ClientContext&&) = delete;
    ClientContext& operator=(ClientContext&&) = delete;
    // Takes the sound bank back from the audio output.
    ~ClientContext();

    // The compiled-in build settings. They are part of the program, so a failure to read them is a build
    // fault and stops the program with the reason.
    static GameSkinsSettings builtInGameSkins();

    PreferenceStore& preferenceStore;
    Logger& logger;
    NetworkReachability& network;
    Audio& audio;

    Scheduler scheduler;
    Random random;
    Localization localization;
    std::optional<Vec2> displaySize;

    gr::GameSkins GameSkins;
    gr::Game Game;
    gr::GameConsts GameConsts;
    gr::PlayerPreference PlayerPreference;
    gr::PlayerProfile PlayerProfile;
    gr::GameManager GameManager;
    gr::ExtensionUtils ExtensionUtils;
    // The client's sounds. The bank synthesises samples only when the audio output asks (it is the
    // output's sound source while the context lives); the sound player names clips from the same
    // catalogue without making them, so a client on a silent or recording output never synthesises.
    SoundBank soundBank;
    SoundNames soundNames;
    gr::SoundManager SoundManager;
    // The device's match history, when the program keeps one (the game does, beside the preferences);
    // every finished match goes there and the menu's history window lists it. Borrowed.
    MatchHistory* matchHistory = nullptr;

    const GameData& currentGameData() const { return GameSkins.currentGameData(); }
    const UIData& currentUIData() const { return GameSkins.currentUIData(); }
    // The application store's address from the build settings, for the menu's rate and developer links.
    const std::string& storeHost() const { return currentGameData().storeHost; }

    // A sound effect at volume over any playing effect, through the sound player (SoundManager), so its
    // effect switch and rules apply: nothing plays while effects are off.
    void playSound(AudioClips clip, float volume);

    // The store is flushed whenever the application goes to the background or comes back, and at quit.
    void OnApplicationPause(bool paused);
    void OnApplicationQuit();

  private:
    bool announceOfflineCoins() const;
};

}  // namespace gr
