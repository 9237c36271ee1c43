/*
 * Maps each event to the text written for it, through a table indexed by the enum's number.
 */
#include "backend/game_events.h"

#include <array>

namespace gr {

std::string_view toString(GameEvents event) {
    // The order must follow the enum's values, so a new event needs its name at the same position.
    static constexpr std::array<std::string_view, 20> kNames = {
        "None",         "ButtonClick",    "LaunchGame",
        "Login",        "OpenStore",      "InviteFrindsFromMainMenu",
        "InviteFrindsFromGame",           "MakePurchase",
        "PlayGameMode", "WonGame",        "OpenDailyReward",
        "GameError",    "GameCompleted",  "RateUs",
        "ChangeLanguage",                 "LocalNotificationFired",
        "LocalNotificationTapped",        "ShareGame",
        "FBShareGame",  "VisitPebbleAdLink"};
    const auto i = static_cast<std::size_t>(event);
    // A negative value becomes a huge index in the cast and also gives "None".
    return i < kNames.size() ? kNames[i] : std::string_view("None");
}

}  // namespace gr
