/*
 * Builds one client from borrowed services and ties its parts together, partly through callbacks
 * that read the context at the time they are called. Construction lends the sound bank to the
 * audio output, loads the texts and selects the stored language; destruction takes the bank back.
 * Pause and quit both flush the preferences.
 */
#include "app/context.h"

#include <cstdio>
#include <cstdlib>

#include "app/localization_data.h"

namespace gr {

GameSkinsSettings ClientContext::builtInGameSkins() {
    GameSkinsParse parsed = parseGameSkins(builtInGameSkinsJson());
    if (!parsed.settings) {
        std::fprintf(stderr, "built-in game settings are broken: %s\n", parsed.error.c_str());
        std::abort();
    }
    return std::move(*parsed.settings);
}

// Members are built in the order the class declares them, whatever the order here, so one that
// reads another, as soundBank reads GameSkins, must be declared after it. The lambdas capture this
// and name members that are built later, such as Game inside the one for GameSkins, so they must
// not be called before those members exist.
ClientContext::ClientContext(const ClientServices& services)
    : preferenceStore(services.preferences),
      logger(services.logger),
      network(services.network),
      audio(services.audio),
      random(services.randomSeed),
      displaySize(services.displaySize),
      GameSkins(services.gameSkins ? *services.gameSkins : builtInGameSkins(),
                [this] { return Game.useGameSkinCleaner; }),
      Game(localization, logger, network, GameSkins, displaySize,
           [this] { return PlayerProfile.playerXP(); }),
      PlayerPreference(preferenceStore, logger, [this] { return announceOfflineCoins(); }),
      PlayerProfile(Game, PlayerPreference,
                    [this](AudioClips clip, float volume) { playSound(clip, volume); }),
      GameManager(PlayerPreference, logger),
      ExtensionUtils(scheduler, random),
      soundBank(currentGameData().backgroundMusicClip),
      soundNames(currentGameData().backgroundMusicClip),
      SoundManager(audio, PlayerPreference, soundNames, logger, currentGameData().backgroundMusicClip) {
    audio.setSoundSource(&soundBank);
    // The table is loaded before a language is chosen. A failure in either step is only logged,
    // and the client still starts.
    if (auto error = localization.load(builtInLocalizationJson()))
        logger.log("Built-in localization table refused: " + *error);
    const LanguageCode language = PlayerPreference.defaultSelectedLangCode();
    if (auto error = localization.setLanguage(toString(language)))
        logger.log("Stored language not available: " + *error);
}

ClientContext::~ClientContext() {
    // Another client on the same output may have lent it its own bank since.
    if (audio.soundSource() == &soundBank) audio.setSoundSource(nullptr);
}

// False is left for one case: online mode with a backend logged in to the current session. The
// null test has to stay ahead of the login question.
bool ClientContext::announceOfflineCoins() const {
    if (currentGameData().gameMode == GameMode::Offline) return true;
    const PlayerRecordBackend* backend = PlayerProfile.backend();
    return backend == nullptr || !backend->loggedInToCurrentSession();
}

void ClientContext::playSound(AudioClips clip, float volume) {
    SoundManager.PlayOneShot(clip, volume);
}

void ClientContext::OnApplicationPause(bool) {
    PlayerPreference.save();
}

void ClientContext::OnApplicationQuit() {
    PlayerPreference.save();
}

}  // namespace gr
