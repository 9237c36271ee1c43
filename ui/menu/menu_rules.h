// The menu's decisions as plain functions, so each branch can be checked without pages: where the start
// goes after the splash, guest-name cleaning, the header's name cut, the launch interstitial's frequency
// and when the rate request may ask.
#pragma once

#include <string>
#include <string_view>

#include "app/app_enums.h"

namespace gr::LumoUiFramework {

enum class StartStep {
    ContinueToMainMenu,      // local values, or a session that is already signed in
    CloseSplashAndContinue,  // online and signed in this run
    LoginWithStoredType,     // the splash stays until the backend answers
    ShowLoginScreen,
    NoNetworkQuit,         // the no-connection dialog; closing it ends the application
    ShowGuestLoginWindow,  // offline first start
};

// After the splash: mode is the build mode, reachable the network, sessionLoggedIn the backend session
// of this run, storedLoggedIn the stored isLoggedIn flag.
StartStep decideStart(GameMode mode, bool reachable, bool sessionLoggedIn, bool storedLoggedIn);

// Trims, folds every run of white space to one space, then drops every character that is not an ASCII
// letter, digit or space.
std::string CleanGuestName(std::string_view name);
// Guest names need at least this many characters after cleaning.
inline constexpr std::size_t kMinGuestNameLength = 3;

// The menu header's name: the first white-space-separated word, cut to eight characters.
inline constexpr int kHeaderNameLength = 8;
std::string HeaderName(std::string_view playerName);

// Text for a label that reads markup, drawn exactly as given: unchanged when it has no '<' (so it holds no
// tag), else escaped. For what players type and names from their records.
std::string LiteralText(std::string_view text);

// Whether the launch interstitial shows: not yet shown in this run, switched on by the backend, from the
// second launch on, an interstitial ready, and the frequency f allows it (-1 every launch, 0 never,
// otherwise every f-th launch).
bool ShouldShowLaunchInterstitial(bool shownThisRun, bool switchedOn, int launchCount, bool adReady,
                                  int frequency);

// Whether the rate request asks: from the second launch on, on every fifth launch, reachable, never rated
// and not yet asked in this run.
bool ShouldAskToRate(int launchCount, bool reachable, bool didRate, bool askedThisRun);

}  // namespace gr::LumoUiFramework
