/*
 * Holds the menu's decisions and text clean-up as functions of their arguments alone, so the
 * caller gathers the connection, login and launch state and acts on the result. Names take two
 * paths: CleanGuestName prepares typed input for storing, while HeaderName and then LiteralText
 * prepare a stored name for display.
 */
#include "ui/menu/menu_rules.h"

#include <regex>

#include "app/extension_utils.h"
#include "platform/scene/text_markup.h"

namespace gr::LumoUiFramework {

StartStep decideStart(GameMode mode, bool reachable, bool sessionLoggedIn, bool storedLoggedIn) {
    if (mode == GameMode::Online) {
        if (reachable) {
            // A live session wins over a stored login, so a player already signed in is not logged
            // in again.
            if (sessionLoggedIn) return StartStep::CloseSplashAndContinue;
            if (storedLoggedIn) return StartStep::LoginWithStoredType;
            return StartStep::ShowLoginScreen;
        }
        if (!storedLoggedIn) return StartStep::NoNetworkQuit;
        return StartStep::ContinueToMainMenu;
    }
    if (!storedLoggedIn) return StartStep::ShowGuestLoginWindow;
    return StartStep::ContinueToMainMenu;
}

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

// Trims, folds blank runs to one space, then drops other characters: "  Ann  B-3 " becomes "Ann
// B3".
std::string CleanGuestName(std::string_view name) {
    static const std::regex kBlanks("\\s+");
    static const std::regex kOthers("[^0-9a-zA-Z ]+");
    const std::string trimmed(trim(name));
    const std::string folded = std::regex_replace(trimmed, kBlanks, " ");
    return std::regex_replace(folded, kOthers, "");
}

std::string HeaderName(std::string_view playerName) {
    std::string_view rest = trim(playerName);
    std::size_t end = 0;
    while (end < rest.size() && !isBlank(rest[end])) ++end;
    return ExtensionUtils::Truncate(rest.substr(0, end), kHeaderNameLength);
}

std::string LiteralText(std::string_view text) {
    if (text.find('<') == std::string_view::npos) return std::string(text);
    return escapeMarkup(text);
}

bool ShouldShowLaunchInterstitial(bool shownThisRun, bool switchedOn, int launchCount, bool adReady,
                                  int frequency) {
    if (shownThisRun || !switchedOn || launchCount < 2 || !adReady) return false;
    if (frequency == -1) return true;
    // Zero switches the advert off and must be caught before the modulo below, which would divide
    // by zero.
    if (frequency == 0) return false;
    return launchCount % frequency == 0;
}

bool ShouldAskToRate(int launchCount, bool reachable, bool didRate, bool askedThisRun) {
    // The lower bound matters for launch 0, which would pass the modulo test.
    return launchCount >= 2 && launchCount % 5 == 0 && reachable && !didRate && !askedThisRun;
}

}  // namespace gr::LumoUiFramework
