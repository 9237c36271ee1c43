// The layers the table reaches that arrive with other parts of the game: the dialog layer, the gameplay
// HUD and screens, the ad networks and the game backend. Each is a small interface; the window, the HUD,
// the ads and the backend implement them, and tests script them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/ui_states.h"

namespace gr {

// (response, didCancel): response is true for OK / YES.
using DialogCallback = std::function<void(bool response, bool didCancel)>;

class TableDialogs {
public:
    virtual ~TableDialogs() = default;
    virtual void showOneButtonDialog(const std::string& title, const std::string& text,
                                     const std::string& button, DialogCallback callback) = 0;
    virtual void showTwoButtonDialog(const std::string& title, const std::string& text,
                                     const std::string& yes, const std::string& no,
                                     DialogCallback callback) = 0;
    // Closes an open dialog through its cancel path (its callback gets didCancel true).
    virtual void closeDialog() = 0;
    virtual void showToast(const std::string& text, double duration) = 0;
};

// The gameplay HUD and the screen layer over the table.
class TableHud {
public:
    virtual ~TableHud() = default;
    virtual void updateRound(int round) = 0;
    virtual void updatePoints(int pointsYou, int pointsOppnt) = 0;
    // The pot label; with isAnimate it counts up from 0.
    virtual void updateBetAmount(int totalBet, bool isAnimate) = 0;
    // Shows a screen; onShown runs once it has appeared.
    virtual void showScreen(UIScreens screen, std::function<void()> onShown) = 0;
    virtual UIScreens currentScreen() const = 0;
    virtual void showChatButton() = 0;
    virtual void hideChatWindow() = 0;
    virtual void hideInvitePanel() = 0;
    // Leave the table for the main menu.
    virtual void QuitToMainMenu() = 0;
    virtual void ContinueToMenu() = 0;
    // Loads the table scene alone and adds the HUD scene to it (a fresh table).
    virtual void reloadTable() = 0;
};

class TableAds {
public:
    virtual ~TableAds() = default;
    virtual bool isRewardedVideoReady() const = 0;
    // completed false: the video did not finish and gives nothing.
    virtual void showRewardedVideo(std::function<void(bool completed, int reward)> onDone) = 0;
    virtual void requestInterstitial() = 0;
};

struct FriendRecord {
    std::string FriendPlayFabId;
    std::string name;
};

class TableBackend {
public:
    virtual ~TableBackend() = default;
    virtual void getFriendList(std::function<void(std::vector<FriendRecord>)> onDone) = 0;
    // The picture of another player; onLoaded gets the picture's name, or nothing when it failed.
    virtual void requestProfilePicture(const std::string& playfabID, const std::string& avatarUrl,
                                       std::function<void(const std::string& picture)> onLoaded) = 0;
    virtual std::string profileURL() const = 0;
    virtual void submitStatistic(const std::string& name, int value) = 0;
};

}  // namespace gr
