// The profile widget of one seat: picture, name, stake label, status and win-type frames, turn indicator,
// the win and gin animations and the add-friend button. Plain named nodes; the window draws them.
#pragma once

#include <string>

#include "platform/scene/node.h"
#include "platform/scheduler.h"

namespace gr {

class Profile {
public:
    // Builds the widget's nodes under root.
    Profile(Scheduler& scheduler, Node& root, bool hasAddFriendButton = true);
    Profile(const Profile&) = delete;
    Profile& operator=(const Profile&) = delete;

    Node& root() const { return *root_; }

    // The name is shown exactly as given: a player's name is never read as markup.
    void setName(const std::string& name);
    const std::string& name() const { return name_; }
    void setAvatar(const std::string& picture);
    std::string avatar() const;
    // The stake label shows "-" followed by the amount.
    void setBetAmount(int amount);
    std::string betAmountText() const;
    void showBetAmount(bool shown);
    bool betAmountShown() const;

    void updatePlayerStatus(const std::string& status);
    void hidePlayerStatus();
    bool playerStatusShown() const;
    std::string playerStatus() const;
    // Shows the short label (such as "PASS") for 2 s.
    void updateWinType(const std::string& type);
    void hidePassState();
    bool winTypeShown() const;
    std::string winType() const;

    void showTurnIndicator(bool shown);
    bool turnIndicatorShown() const;

    void playWinAnim();
    void stopWinAnim();
    void showGinAnim();
    void showBigGinAnim();
    void showUndercutAnim();
    void hideAllAnims();
    bool animPlaying(const std::string& animName) const;

    void showAddFriendBtn();
    void hideAddFriendBtn();
    bool addFriendBtnShown() const;

    void show(bool shown);
    void showNameFrame(bool shown);

    std::string mPlayfabId;

private:
    Node* child(const char* name) const;
    void setText(const char* node, const std::string& text);
    std::string textOf(const char* node) const;

    Scheduler& scheduler_;
    Node* root_;
    std::string name_;
    Lifetime lifetime_;
};

}  // namespace gr
