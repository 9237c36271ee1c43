// The coin offers that hang on a rewarded video outside the table: the lobby's offer when the balance is
// below a table's minimum, the main menu's free-coins button with its readiness animation, and the fortune
// wheel's video offer when a paid turn cannot be afforded. The menu page owns one RewardOffers; the dialog
// step goes through RewardDialogs so the offers run headless in tests and over the dialog layer in the game.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "app/context.h"
#include "platform/lifetime.h"
#include "promo/ads_manager.h"

namespace gr {

// The dialog layer as the offers need it. Callbacks get (response, didCancel): response is true for OK /
// yes / GET; didCancel is true when the dialog was closed through its cancel path (the back key).
class RewardDialogs {
public:
    using Callback = std::function<void(bool response, bool didCancel)>;
    virtual ~RewardDialogs() = default;
    // A dialog is open; a new one would be dropped.
    virtual bool showingDialog() const = 0;
    virtual void showOneButtonDialog(const std::string& title, const std::string& text,
                                     const std::string& button, Callback callback) = 0;
    virtual void showTwoButtonDialog(const std::string& title, const std::string& text,
                                     const std::string& yes, const std::string& no, Callback callback) = 0;
};

// Sequences of the free-coins button's animation on the main menu.
inline constexpr std::string_view kFreeChipsSequence = "FreeChips";
inline constexpr std::string_view kDisableFreeChipsSequence = "DisableFreeChips";
// Plays a sequence of the free-coins button's animation, looping or once.
using PlayFreeChips = std::function<void(std::string_view sequence, bool loop)>;

class RewardOffers {
public:
    // Everything is borrowed and must outlive this object; playFreeChips may be empty (no menu yet).
    RewardOffers(ClientContext& context, AdsManager& ads, RewardDialogs& dialogs,
                 PlayFreeChips playFreeChips);
    RewardOffers(const RewardOffers&) = delete;
    RewardOffers& operator=(const RewardOffers&) = delete;

    // Lobby, balance below minCoins. With a video ready: ALERT / not enough coins, the minimum in large
    // yellow and the chance to earn coins / GET, LATER. GET plays the video; when it completes, FREECOINS /
    // "you got r coins" / OK, and closing that dialog in any way adds r coins once; the free-coins button
    // follows the readiness of the next video. Without a video: the plain not-enough-coins dialog.
    void ShowNotEnoughCoinsOffer(int minCoins);

    // Main menu: the free-coins button shows FreeChips while a video is loaded, else DisableFreeChips,
    // looping; only while the main menu screen is the current screen.
    void OnRewardAdLoaded(bool loaded);
    // The free-coins button: needs the network (else the no-connection dialog) and a ready video (else
    // nothing); asks FREECOINS / watch a video for rewardAdCoins coins / OK, CANCEL; OK runs ShowRewardAd.
    void onShowRewardAd();
    // Plays the video with the free-coins reward; without a ready video the button shows DisableFreeChips.
    void ShowRewardAd();

    // Fortune wheel, after its not-enough-coins dialog closed: with a video ready, FREECOINS / the chance to
    // earn coins / GET, LATER; GET plays the video with the same reward as the free-coins button.
    void OfferVideoForWheel();

    const Lifetime& lifetime() const { return lifetime_; }

private:
    std::string text(LKeys key) const { return context_.Game.GetLocTxt(key); }
    void tapSound();
    void playFreeChips(std::string_view sequence);
    // The video's answer on the menu: a completed video opens the reward dialog; then the button follows
    // readiness.
    void onMenuVideoDone(bool completed, int reward);
    // FREECOINS / "you got r coins" / OK; r coins are added once when it closes by any path. When another
    // dialog is open (so this one would be dropped) the coins are added at once instead of being lost.
    void grantWithDialog(int reward);

    ClientContext& context_;
    AdsManager& ads_;
    RewardDialogs& dialogs_;
    PlayFreeChips playFreeChips_;
    Lifetime lifetime_;
};

}  // namespace gr
