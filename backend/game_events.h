// The analytics events written to the backend as title events; the name written is the member's name. An
// event carries at most one body entry.
#pragma once

#include <string>
#include <string_view>

namespace gr {

enum class GameEvents : int {
    None = 0,
    ButtonClick = 1,
    LaunchGame = 2,
    Login = 3,
    OpenStore = 4,
    InviteFrindsFromMainMenu = 5,
    InviteFrindsFromGame = 6,
    MakePurchase = 7,
    PlayGameMode = 8,
    WonGame = 9,
    OpenDailyReward = 10,
    GameError = 11,
    GameCompleted = 12,
    RateUs = 13,
    ChangeLanguage = 14,
    LocalNotificationFired = 15,
    LocalNotificationTapped = 16,
    ShareGame = 17,
    FBShareGame = 18,
    VisitPebbleAdLink = 19,
};

std::string_view toString(GameEvents event);

struct EventBody {
    std::string key;
    std::string value;
};

}  // namespace gr
