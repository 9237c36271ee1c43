// The coin offers over a rewarded video: the lobby's not-enough-coins offer, the main menu's free-coins
// button and the fortune wheel's video offer, headless over a recording dialog layer.
#include <gtest/gtest.h>

#include "promo/reward_offers.h"
#include "tests/promo/ads_rig.h"

namespace gr::test {
namespace {

// Stands in for the dialog layer. At most one dialog is open at a time, and it stays open until
// the test calls answer. Each dialog that did open is kept in shown, oldest first, even after it
// closes, so a test can still read its texts or call its callback again.
class RecordingRewardDialogs final : public RewardDialogs {
public:
    struct Shown {
        std::string title, text;
        std::vector<std::string> buttons;
        // Takes the response and whether the dialog was cancelled. It may be empty, as for a
        // dialog whose answer interests nobody.
        Callback callback;
    };

    bool showingDialog() const override { return open; }
    void showOneButtonDialog(const std::string& title, const std::string& text, const std::string& button,
                             Callback callback) override {
        show({title, text, {button}, std::move(callback)});
    }
    void showTwoButtonDialog(const std::string& title, const std::string& text, const std::string& yes,
                             const std::string& no, Callback callback) override {
        show({title, text, {yes, no}, std::move(callback)});
    }

    // Closes the open dialog: by a button (response) or through the cancel path (the back key).
    void answer(bool response, bool didCancel = false) {
        ASSERT_TRUE(open);
        // Cleared before the callback runs, because a callback may open the next dialog, and show
        // would drop that one while open is still true.
        open = false;
        if (shown.back().callback) shown.back().callback(response, didCancel);
    }
    // Needs at least one dialog in shown. The reference holds only until another dialog opens,
    // since push_back may move the entries.
    const Shown& last() const { return shown.back(); }

    std::vector<Shown> shown;
    bool open = false;

private:
    // A dropped dialog leaves no entry in shown, and its callback is never called. Offers
    // therefore have to check showingDialog themselves if they need an answer.
    void show(Shown dialog) {
        if (open) return;  // a second dialog is dropped, as the dialog layer does
        open = true;
        shown.push_back(std::move(dialog));
    }
};

// Adds the offers and their dialogs to the ads rig. The order of the members matters: offers is
// built from dialogs and its lambda writes to freeChips, so both are declared before it and
// outlive it.
struct OffersRig : AdsRig {
    RecordingRewardDialogs dialogs;
    std::vector<std::string> freeChips;
    // Records the animation sequences asked for on the free-coins button, and checks on each call
    // that the sequence is to loop.
    RewardOffers offers{ctx(), *ads, dialogs, [this](std::string_view sequence, bool loop) {
                            EXPECT_TRUE(loop);
                            freeChips.emplace_back(sequence);
                        }};

    explicit OffersRig(SimulatedAdSettings settings = quickFills()) : AdsRig(std::move(settings)) {}

    // Expected texts are looked up by key like the offers' own, so the tests don't depend on the
    // wording of a translation.
    std::string text(LKeys key) { return ctx().Game.GetLocTxt(key); }
    int coins() { return ctx().PlayerProfile.totalCoins(); }
    // Plays the video on screen to its end and closes it.
    void watchVideo() {
        // The video lasts 15 seconds and its close button appears only after that. The half second
        // after the tap gives the completion notice time to reach the offers.
        run(15.5);
        tap(button("SecondAndroid_Rewarded", kAdCloseButton));
        run(0.5);
    }
};

// Rewarded loads fail on both networks, because one network that still fills would be enough to
// make a video ready.
SimulatedAdSettings withoutVideos() {
    SimulatedAdSettings settings = quickFills();
    settings.first.failLoad = {AdKind::Rewarded};
    settings.second.failLoad = {AdKind::Rewarded};
    return settings;
}

TEST(LobbyOffer, VideoThenDialogThenCoinsWhenTheDialogCloses) {
    OffersRig rig;
    // The argument is the ad priority. With 0 the video comes from the second network, which is
    // why the tests look at rig.second and tap the buttons of its overlay.
    rig.start(0);
    const int before = rig.coins();
    rig.offers.ShowNotEnoughCoinsOffer(500);
    ASSERT_EQ(rig.dialogs.shown.size(), 1u);
    EXPECT_EQ(rig.dialogs.last().title, rig.text(LKeys::ALERT));
    EXPECT_EQ(rig.dialogs.last().text, rig.text(LKeys::NOTENOUGHCOINS) + "\n" + rig.text(LKeys::MINCOINSREQ) +
                                           " <size=40> <color=#FFFF00>500</color></size>\n" +
                                           rig.text(LKeys::CHANCETOEARNCOINS));
    EXPECT_EQ(rig.dialogs.last().buttons,
              (std::vector<std::string>{rig.text(LKeys::GET), rig.text(LKeys::LATER)}));

    // True stands for the first button, GET here, and it starts the video at once.
    rig.dialogs.answer(true);
    EXPECT_EQ(rig.second->showing(), "Android_Rewarded");
    rig.watchVideo();
    ASSERT_EQ(rig.dialogs.shown.size(), 2u);
    EXPECT_EQ(rig.dialogs.last().title, rig.text(LKeys::FREECOINS));
    // The reward is the game's fixed 250 coins, whatever sum was missing: the 500 asked for above
    // appears only in the first dialog's text.
    EXPECT_EQ(rig.dialogs.last().text, rig.text(LKeys::YOUGOT) + " 250 " + rig.text(LKeys::COINS));
    EXPECT_EQ(rig.dialogs.last().buttons, (std::vector<std::string>{rig.text(LKeys::OK)}));
    EXPECT_EQ(rig.freeChips, (std::vector<std::string>{"FreeChips"}));  // the flag stays set after a show
    EXPECT_EQ(rig.coins(), before);                                     // not before the dialog closes

    rig.dialogs.answer(true);
    EXPECT_EQ(rig.coins(), before + 250);
    // The dialog layer may call a stored callback again on a later forced cancel: paid once.
    rig.dialogs.last().callback(false, true);
    EXPECT_EQ(rig.coins(), before + 250);
}

TEST(LobbyOffer, ClosingTheRewardDialogWithTheBackKeyStillPays) {
    OffersRig rig;
    rig.start(0);
    const int before = rig.coins();
    rig.offers.ShowNotEnoughCoinsOffer(500);
    rig.dialogs.answer(true);
    rig.watchVideo();
    // A cancel also carries a false response. The coins are already earned by now, so the offer
    // must pay on any closing and not look at the response.
    rig.dialogs.answer(false, true);
    EXPECT_EQ(rig.coins(), before + 250);
}

TEST(LobbyOffer, WithoutAVideoThePlainDialog) {
    OffersRig rig(withoutVideos());
    rig.start(0);
    const int before = rig.coins();
    rig.offers.ShowNotEnoughCoinsOffer(100);
    ASSERT_EQ(rig.dialogs.shown.size(), 1u);
    EXPECT_EQ(rig.dialogs.last().title, rig.text(LKeys::ALERT));
    EXPECT_EQ(rig.dialogs.last().text, rig.text(LKeys::NOTENOUGHCOINS) + "\n" + rig.text(LKeys::MINCOINSREQ) +
                                           " <size=40> <color=#FFFF00>100</color></size> Coins\n");
    EXPECT_EQ(rig.dialogs.last().buttons, (std::vector<std::string>{rig.text(LKeys::OK)}));
    rig.dialogs.answer(true);
    // OK on the plain dialog only closes it: no video starts, no second dialog follows and no
    // coins are added.
    EXPECT_TRUE(rig.second->showing().empty());
    EXPECT_EQ(rig.dialogs.shown.size(), 1u);
    EXPECT_EQ(rig.coins(), before);
}

TEST(LobbyOffer, LaterOrASkippedVideoGivesNothing) {
    {
        OffersRig rig;
        rig.start(0);
        rig.offers.ShowNotEnoughCoinsOffer(500);
        rig.dialogs.answer(false);
        EXPECT_TRUE(rig.second->showing().empty());
        EXPECT_EQ(rig.dialogs.shown.size(), 1u);
    }
    OffersRig rig;
    rig.start(0);
    const int before = rig.coins();
    rig.offers.ShowNotEnoughCoinsOffer(500);
    rig.dialogs.answer(true);
    // Two seconds in, the video still shows its skip button, so closing it now counts as not
    // watched.
    rig.run(2.0);
    rig.tap(rig.button("SecondAndroid_Rewarded", kAdSkipButton));
    rig.run(0.5);
    EXPECT_EQ(rig.dialogs.shown.size(), 1u);
    EXPECT_TRUE(rig.freeChips.empty());
    EXPECT_EQ(rig.coins(), before);
}

// The reward dialog cannot open over another dialog; the coins the player watched for are not lost.
TEST(LobbyOffer, AnotherDialogOpenWhenTheVideoEndsAddsTheCoinsAtOnce) {
    OffersRig rig;
    rig.start(0);
    const int before = rig.coins();
    rig.offers.ShowNotEnoughCoinsOffer(500);
    rig.dialogs.answer(true);
    rig.run(15.5);
    // Opened while the finished video is still on screen, so that the reward dialog finds the
    // layer busy when the close arrives.
    rig.dialogs.showOneButtonDialog("Other", "dialog", "OK", {});
    rig.tap(rig.button("SecondAndroid_Rewarded", kAdCloseButton));
    rig.run(0.5);
    EXPECT_EQ(rig.coins(), before + 250);
    // The offer and the other dialog. The reward dialog is not among them, which shows that the
    // coins came without one.
    EXPECT_EQ(rig.dialogs.shown.size(), 2u);
}

TEST(MenuFreeCoins, AsksThenPlaysThenPaysWhenTheDialogCloses) {
    OffersRig rig;
    rig.start(0);
    rig.ctx().Game.SetUIState(UIScreens::MainMenuScreen);
    const int before = rig.coins();
    // Sounds from the start-up are dropped, so that the count below covers this offer alone.
    rig.client.audio.clear();
    rig.offers.onShowRewardAd();
    ASSERT_EQ(rig.dialogs.shown.size(), 1u);
    EXPECT_EQ(rig.dialogs.last().title, rig.text(LKeys::FREECOINS));
    EXPECT_EQ(rig.dialogs.last().text,
              rig.text(LKeys::WATCHVIDEOMSG) + " 250 " + rig.text(LKeys::COINS) + ".");
    EXPECT_EQ(rig.dialogs.last().buttons,
              (std::vector<std::string>{rig.text(LKeys::OK), rig.text(LKeys::CANCEL)}));
    rig.dialogs.answer(true);
    EXPECT_TRUE(rig.client.logger.has("ShowRewardAd True"));
    EXPECT_EQ(rig.client.audio.played().size(), 2u);  // the button, then OK
    EXPECT_EQ(rig.client.audio.played().front().clip, "FX/ButtonTap");
    rig.watchVideo();
    EXPECT_EQ(rig.freeChips, (std::vector<std::string>{"FreeChips"}));
    rig.dialogs.answer(false, true);  // the back key
    EXPECT_EQ(rig.coins(), before + 250);
}

TEST(MenuFreeCoins, NeedsTheNetworkAndAReadyVideo) {
    {
        OffersRig rig;
        rig.start(0);
        // A video has already loaded by now, so the lost connection alone decides that the player
        // gets the message instead of the offer.
        rig.client.network.setReachable(false);
        rig.offers.onShowRewardAd();
        ASSERT_EQ(rig.dialogs.shown.size(), 1u);
        EXPECT_EQ(rig.dialogs.last().title, rig.text(LKeys::NONET));
        EXPECT_EQ(rig.dialogs.last().text, rig.text(LKeys::CHECKCONNECTION));
        rig.dialogs.answer(true);
        EXPECT_TRUE(rig.second->showing().empty());
    }
    OffersRig rig(withoutVideos());
    rig.start(0);
    rig.ctx().Game.SetUIState(UIScreens::MainMenuScreen);
    rig.offers.onShowRewardAd();
    EXPECT_TRUE(rig.dialogs.shown.empty());
    // Called directly, past the question to the player: with no video it logs False and switches
    // the button's animation off.
    rig.offers.ShowRewardAd();
    EXPECT_TRUE(rig.client.logger.has("ShowRewardAd False"));
    EXPECT_EQ(rig.freeChips, (std::vector<std::string>{"DisableFreeChips"}));
}

TEST(MenuFreeCoins, ButtonAnimationFollowsReadinessOnlyOnTheMainMenu) {
    OffersRig rig;
    rig.offers.OnRewardAdLoaded(true);  // splash screen: untouched
    EXPECT_TRUE(rig.freeChips.empty());
    rig.ctx().Game.SetUIState(UIScreens::MainMenuScreen);
    rig.offers.OnRewardAdLoaded(true);
    rig.offers.OnRewardAdLoaded(false);
    EXPECT_EQ(rig.freeChips, (std::vector<std::string>{"FreeChips", "DisableFreeChips"}));
    // Wired to the manager's event, a loaded video lights the button.
    Subscription wired =
        rig.ads->onRewardAdLoadedEvent.subscribe([&](bool ready) { rig.offers.OnRewardAdLoaded(ready); });
    rig.start(1);
    // Only the newest entry is compared, since several loads may report during the start.
    EXPECT_EQ(rig.freeChips.back(), "FreeChips");
}

TEST(WheelOffer, GetPlaysTheVideoWithTheFreeCoinsReward) {
    OffersRig rig;
    rig.start(0);
    const int before = rig.coins();
    rig.offers.OfferVideoForWheel();
    ASSERT_EQ(rig.dialogs.shown.size(), 1u);
    EXPECT_EQ(rig.dialogs.last().title, rig.text(LKeys::FREECOINS));
    EXPECT_EQ(rig.dialogs.last().text, rig.text(LKeys::CHANCETOEARNCOINS));
    EXPECT_EQ(rig.dialogs.last().buttons,
              (std::vector<std::string>{rig.text(LKeys::GET), rig.text(LKeys::LATER)}));
    rig.dialogs.answer(true);
    rig.watchVideo();
    rig.dialogs.answer(true);
    EXPECT_EQ(rig.coins(), before + 250);

    // Without a video the wheel stays silent, unlike the lobby's offer, which falls back to a
    // plain dialog.
    OffersRig none(withoutVideos());
    none.start(0);
    none.offers.OfferVideoForWheel();
    EXPECT_TRUE(none.dialogs.shown.empty());
}

TEST(RewardOffersLifetime, AnOfferWhoseMenuIsGoneDoesNothingMore) {
    OffersRig rig;
    rig.start(0);
    auto offers = std::make_unique<RewardOffers>(rig.ctx(), *rig.ads, rig.dialogs, PlayFreeChips{});
    offers->ShowNotEnoughCoinsOffer(500);
    // The dialog is still open and keeps a callback made by the destroyed object. The callback has
    // to notice that before it touches any member, or GET below would reach freed memory.
    offers.reset();
    rig.dialogs.answer(true);
    EXPECT_TRUE(rig.second->showing().empty());
}

}  // namespace
}  // namespace gr::test
