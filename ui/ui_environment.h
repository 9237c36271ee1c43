// What the interface framework's pages, buttons and dialogs reach outside themselves: the run-wide game
// state, the skin table, the scheduler their animations run on, the localization, the random generator,
// the effect sounds and the banner and dialog ads. One lives next to each client's scene; components keep a
// reference to it, so it must outlive the scene tree they sit in.
#pragma once

#include <functional>

#include "app/audio_clips.h"
#include "app/ui_states.h"

namespace gr {

class ClientContext;
class Game;
class GameSkins;
class Localization;
class Random;
class Scheduler;

namespace LumoUiFramework {

using gr::UIScreens;
using gr::UIWindows;

// The ad entry points the interface switches: the banner per page, the native ad inside dialogs and the
// exit interstitial before the quit question. The ad manager implements it; without one nothing shows.
class UIAds {
public:
    virtual ~UIAds() = default;
    virtual void ShowBanner() = 0;
    virtual void HideBanner() = 0;
    virtual void ShowNativeAd() = 0;
    virtual void HideNativeAd() = 0;
    virtual bool isExitInterstitialReady() const = 0;
    virtual void ShowExitInterstitial() = 0;
};

struct UIEnvironment {
    Game& game;
    const GameSkins& skins;
    Scheduler& scheduler;
    Localization& localization;
    Random& random;
    // An effect at a volume; empty while there is no sound manager (then pages stay silent).
    std::function<void(AudioClips, float)> playSound;
    // The ad manager, when there is one.
    UIAds* ads = nullptr;
    // The backend session flag; empty counts as not logged in.
    std::function<bool()> loggedInToCurrentSession;
    // Ends the application (the quit question's answer).
    std::function<void()> quitApplication;

    // Everything from one client; sounds go through the context's effect switch.
    static UIEnvironment forClient(ClientContext& context);

    void sound(AudioClips clip, float volume = 1.0f) const {
        if (playSound) playSound(clip, volume);
    }
    bool isLoggedIn() const { return loggedInToCurrentSession && loggedInToCurrentSession(); }
};

}  // namespace LumoUiFramework
}  // namespace gr
