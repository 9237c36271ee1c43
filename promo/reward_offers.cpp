/*
 * Runs the coin offers around a rewarded video as a chain of callbacks: a dialog asks, the video
 * plays, and a second dialog pays. Each entry point first asks the ads manager whether a video is
 * ready. The steps that use this object hold a watch on lifetime_ and stop if it has gone. The
 * menu and wheel offers finish in onMenuVideoDone, while the not-enough-coins offer has its own
 * ending.
 */
#include "promo/reward_offers.h"

#include <memory>
#include <utility>

namespace gr {

RewardOffers::RewardOffers(ClientContext& context, AdsManager& ads, RewardDialogs& dialogs,
                           PlayFreeChips playFreeChips)
    : context_(context), ads_(ads), dialogs_(dialogs), playFreeChips_(std::move(playFreeChips)) {}

void RewardOffers::tapSound() {
    context_.playSound(AudioClips::ButtonTap, 1.0f);
}

void RewardOffers::playFreeChips(std::string_view sequence) {
    // The loop flag is fixed to true, so both sequences repeat until another one is played.
    if (playFreeChips_) playFreeChips_(sequence, true);
}

void RewardOffers::grantWithDialog(int reward) {
    PlayerProfile& profile = context_.PlayerProfile;
    if (dialogs_.showingDialog()) {
        profile.AddCoins(reward);
        return;
    }
    // The dialog layer keeps a callback after it reported and may call it again on a later forced cancel;
    // the coins go in once.
    auto granted = std::make_shared<bool>(false);
    // The callback captures the profile instead of this object, so closing the dialog still pays
    // after the offers are destroyed. It ignores both arguments, which makes a cancel pay like OK.
    dialogs_.showOneButtonDialog(
        text(LKeys::FREECOINS), text(LKeys::YOUGOT) + " " + std::to_string(reward) + " " + text(LKeys::COINS),
        text(LKeys::OK), [&profile, reward, granted](bool, bool) {
            // exchange returns the old value: false on the first call, which pays, and true on
            // later calls, which return here.
            if (std::exchange(*granted, true)) return;
            profile.AddCoins(reward);
        });
}

void RewardOffers::ShowNotEnoughCoinsOffer(int minCoins) {
    const std::string needed = text(LKeys::NOTENOUGHCOINS) + "\n" + text(LKeys::MINCOINSREQ) +
                               " <size=40> <color=#FFFF00>" + std::to_string(minCoins) + "</color></size>";
    if (!ads_.rewardVideoReady()) {
        dialogs_.showOneButtonDialog(text(LKeys::ALERT), needed + " Coins\n", text(LKeys::OK), {});
        return;
    }
    dialogs_.showTwoButtonDialog(
        text(LKeys::ALERT), needed + "\n" + text(LKeys::CHANCETOEARNCOINS), text(LKeys::GET),
        text(LKeys::LATER), [this, watch = lifetime_.watch()](bool get, bool) {
            // The watch is tested before any member is touched, and declining ends the offer
            // without a further dialog.
            if (!watch.alive() || !get) return;
            ads_.ShowRewardVideo([this, watch](bool completed, int reward) {
                if (!watch.alive() || !completed) return;
                grantWithDialog(reward);
                // Played directly, without the main-menu screen test of OnRewardAdLoaded.
                // Readiness is asked afresh because it concerns the next video, not the one just
                // watched.
                playFreeChips(ads_.rewardVideoReady() ? kFreeChipsSequence : kDisableFreeChipsSequence);
            });
        });
}

void RewardOffers::OnRewardAdLoaded(bool loaded) {
    if (context_.Game.uiScreen() != UIScreens::MainMenuScreen) return;
    playFreeChips(loaded ? kFreeChipsSequence : kDisableFreeChipsSequence);
}

void RewardOffers::onShowRewardAd() {
    tapSound();
    if (!context_.Game.isConnectedToInternet()) {
        dialogs_.showOneButtonDialog(text(LKeys::NONET), text(LKeys::CHECKCONNECTION), text(LKeys::OK), {});
        return;
    }
    if (!ads_.rewardVideoReady()) return;
    const std::string body = text(LKeys::WATCHVIDEOMSG) + " " +
                             std::to_string(context_.currentGameData().rewardAdCoins) + " " +
                             text(LKeys::COINS) + ".";
    dialogs_.showTwoButtonDialog(text(LKeys::FREECOINS), body, text(LKeys::OK), text(LKeys::CANCEL),
                                 [this, watch = lifetime_.watch()](bool ok, bool) {
                                     if (watch.alive() && ok) ShowRewardAd();
                                 });
}

void RewardOffers::ShowRewardAd() {
    tapSound();
    // Readiness is asked again because the player may have taken any time over the confirming
    // dialog, and the video may no longer be available.
    const bool ready = ads_.rewardVideoReady();
    context_.logger.log(std::string("ShowRewardAd ") + (ready ? "True" : "False"));
    if (!ready) {
        playFreeChips(kDisableFreeChipsSequence);
        return;
    }
    ads_.ShowRewardVideo([this, watch = lifetime_.watch()](bool completed, int reward) {
        if (watch.alive()) onMenuVideoDone(completed, reward);
    });
}

void RewardOffers::onMenuVideoDone(bool completed, int reward) {
    if (completed) grantWithDialog(reward);
    // Runs for an abandoned video too, so the button's animation is refreshed whether or not coins
    // were earned.
    OnRewardAdLoaded(ads_.rewardVideoReady());
}

void RewardOffers::OfferVideoForWheel() {
    if (!ads_.rewardVideoReady()) return;
    dialogs_.showTwoButtonDialog(text(LKeys::FREECOINS), text(LKeys::CHANCETOEARNCOINS), text(LKeys::GET),
                                 text(LKeys::LATER), [this, watch = lifetime_.watch()](bool get, bool) {
                                     if (!watch.alive() || !get) return;
                                     ads_.ShowRewardVideo([this, watch](bool completed, int reward) {
                                         if (watch.alive()) onMenuVideoDone(completed, reward);
                                     });
                                 });
}

}  // namespace gr
