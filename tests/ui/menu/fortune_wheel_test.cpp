// The fortune wheel: its draw, angles, rotation curve, tick format and countdown, and turns on the
// virtual clock (free turn timing, paid turns at the cost boundary, the reward after the spin).
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "platform/random.h"
#include "tests/ui/menu/menu_fixture.h"
#include "ui/menu/fortune_wheel_manager.h"

namespace gr::LumoUiFramework {
namespace {

using testing::textOf;
using testing::UiTest;
using namespace std::chrono_literals;

// Checks the fortune wheel in two layers: its calculations as static functions with no window,
// then whole turns on a wheel built from bare nodes. The turn tests set coins or a stored time,
// call Init, advance a few frames so that the buttons and timer catch up, then press the turn
// button and follow the spin to its reward. The time of the last free turn lives in the preference
// store and decides between a free and a paid turn. Coins are taken at the press and paid out only
// when the wheel stops.
TEST(FortuneWheelRules, WeightsOneAndOneAlwaysPickTheFirstSector) {
    // The draw r runs from 1 to one less than the sum of the weights. With 1 and 1 the sum is 2,
    // so r can only be 1, which the first sector covers; no seed changes that.
    for (std::uint64_t seed = 1; seed <= 50; ++seed) {
        Random random(seed);
        for (int i = 0; i < 20; ++i) ASSERT_EQ(FortuneWheelManager::DrawSector({1, 1}, random), 0) << seed;
    }
}

TEST(FortuneWheelRules, DrawFollowsTheRunningSum) {
    Random random(3);
    int counts[3] = {0, 0, 0};
    // Sum 6: r in 1..5; sector 0 takes 1, sector 1 takes 2..4, sector 2 only 5.
    for (int i = 0; i < 5000; ++i) ++counts[FortuneWheelManager::DrawSector({1, 3, 2}, random)];
    // Five equally likely values split 1, 3 and 1, so 5000 draws should give about 1000, 3000 and
    // 1000. The seed is fixed, so the counts repeat from run to run.
    EXPECT_NEAR(counts[0], 1000, 150);
    EXPECT_NEAR(counts[1], 3000, 200);
    EXPECT_NEAR(counts[2], 1000, 150);
    // With no sectors there is nothing to pick and the result is -1, which a caller must not use
    // as an index.
    EXPECT_EQ(FortuneWheelManager::DrawSector({}, random), -1);
    EXPECT_EQ(FortuneWheelManager::DrawSector({5}, random), 0);
}

TEST(FortuneWheelRules, SectorAnglesUseWholeNumberDivision) {
    EXPECT_EQ(FortuneWheelManager::SectorAngle(8, 1), 45);
    EXPECT_EQ(FortuneWheelManager::SectorAngle(8, 8), 360);
    // 360 is divided before the multiplication: 360 / 7 is 51, and 7 times 51 is 357, so the last
    // sector stops 3 degrees short of a full circle. Zero sectors give 0 instead of a division by
    // zero.
    EXPECT_EQ(FortuneWheelManager::SectorAngle(7, 7), 357);
    EXPECT_EQ(FortuneWheelManager::SectorAngle(0, 1), 0);
}

TEST(FortuneWheelRules, SmoothstepRotation) {
    EXPECT_FLOAT_EQ(FortuneWheelManager::RotationAt(0, 1845, 0), 0);
    // The spin lasts 4 s, so 2 s is the middle and covers half the way: 1845 / 2 = 922.5. At the
    // end the final angle is reached whatever the start angle was.
    EXPECT_FLOAT_EQ(FortuneWheelManager::RotationAt(0, 1845, 2), 922.5f);
    EXPECT_FLOAT_EQ(FortuneWheelManager::RotationAt(0, 1845, 4), 1845);
    EXPECT_FLOAT_EQ(FortuneWheelManager::RotationAt(45, 1845, 4), 1845);
    // Slow at both ends: the first tenth of the time covers less than a tenth of the way.
    EXPECT_LT(FortuneWheelManager::RotationAt(0, 1000, 0.4), 10.0f);
}

TEST(FortuneWheelRules, CountdownText) {
    EXPECT_EQ(FortuneWheelManager::RemainingText(1h), "01:00:00");
    EXPECT_EQ(FortuneWheelManager::RemainingText(1s), "00:00:01");
    EXPECT_EQ(FortuneWheelManager::RemainingText(23h + 59min + 59s), "23:59:59");
    // Hours are not wrapped into days, so a period longer than a day reads 26 and not 02. Zero or
    // negative time has no text at all, which leaves the caller to show something else.
    EXPECT_EQ(FortuneWheelManager::RemainingText(26h + 3min + 4s), "26:03:04");
    EXPECT_EQ(FortuneWheelManager::RemainingText(0s), std::nullopt);
    EXPECT_EQ(FortuneWheelManager::RemainingText(-5s), std::nullopt);
}

TEST(FortuneWheelRules, TickFormat) {
    const WallTime epoch{};
    // Ticks are 100-nanosecond units counted from the start of year 1, so the Unix epoch is
    // already a large number. The second argument is an offset in seconds: 3600 s times 10,000,000
    // ticks adds 36,000,000,000.
    EXPECT_EQ(FortuneWheelManager::ToTicks(epoch, 0), 621355968000000000);
    EXPECT_EQ(FortuneWheelManager::ToTicks(epoch, 3600), 621355968000000000 + 36000000000);
    const WallTime t = epoch + 24h * 20000 + 123ms;
    // Going there and back with the same offset must keep the 123 milliseconds; a conversion
    // through whole seconds would lose them.
    EXPECT_EQ(FortuneWheelManager::FromTicks(FortuneWheelManager::ToTicks(t, 7200), 7200), t);
    EXPECT_EQ(FortuneWheelManager::ParseTicks("637500000000000000"), 637500000000000000);
    // Only plain digits that fit are accepted. A sign, a leading space, trailing letters and the
    // empty text are refused, and the last entry has 20 digits, more than a signed 64-bit number
    // can hold.
    for (const char* bad : {"", "abc", "12x", "-5", " 12", "99999999999999999999"})
        EXPECT_EQ(FortuneWheelManager::ParseTicks(bad), std::nullopt) << bad;
}

class FortuneWheelTest : public UiTest {
protected:
    // The offset function returns 0, so stored ticks can be worked out by hand in the tests. The
    // nodes are made directly and assigned one by one, in place of a loaded window.
    FortuneWheelTest() : UiTest(gr::testing::skinsWith(GameMode::Offline)) {
        dialogs = &makeDialogBox();
        Node& window = pageLayer.createChild("DailyRewardWindow");
        wheel = std::make_unique<FortuneWheelManager>(env, *client, dialogs, &ads,
                                                      [](WallTime) { return std::int64_t{0}; });
        wheel->fortuneWheelWindow = &window;
        wheel->Circle = &window.createChild("Circle");
        wheel->CurrentCoinsText = &window.createChild("CurrentCoins");
        wheel->DeltaCoinsText = &window.createChild("DeltaCoins");
        wheel->NextFreeTurnTimerText = &window.createChild("Timer");
        wheel->FreeTurnButton = &window.createChild("Free");
        wheel->PaidTurnButton = &window.createChild("Paid");
        wheel->TurnCost = 100;
        wheel->TimerMaxHours = 1;
        // Equal weights of 1 make the draw certain: the first sector wins and pays 50. The 500 of
        // the second would be noticed at once in the coin count.
        wheel->Sectors = {{nullptr, 50, 1, {}}, {nullptr, 500, 1, {}}};
        wheel->playRewardVideo = [this] { ++videosAsked; };
    }
    // The wheel keeps raw pointers to nodes of the tree, so it is destroyed before the tree is
    // cleared.
    ~FortuneWheelTest() override {
        wheel.reset();
        tree.clear();
    }
    void setCoins(int coins) { client->PlayerPreference.setCoins(coins); }
    int coins() { return client->PlayerProfile.totalCoins(); }

    DialogBox* dialogs = nullptr;
    testing::ScriptedMenuAds ads;
    std::unique_ptr<FortuneWheelManager> wheel;
    int videosAsked = 0;
};

// The cost itself is enough: 100 coins pay for a turn that costs 100 and leave 0.
TEST_F(FortuneWheelTest, PaidTurnWithExactlyTheCostIsAllowed) {
    setCoins(100);
    wheel->Init();
    advance(0.1);
    EXPECT_TRUE(wheel->paidButtonShown());
    EXPECT_TRUE(wheel->paidButtonEnabled());
    EXPECT_FALSE(wheel->freeButtonShown());
    wheel->TurnWheelButtonClick();
    EXPECT_TRUE(wheel->_isStarted);
    // The cost is gone as soon as the button is pressed, before the wheel has moved.
    EXPECT_EQ(coins(), 0);
    EXPECT_EQ(textOf(wheel->DeltaCoinsText), "-100");
    advance(0.2);
    EXPECT_FALSE(wheel->paidButtonEnabled()) << "no second turn while the wheel spins";
    advance(4.0);
    // Weights 1 and 1: the first sector, at its angle plus five turns, paying 50.
    EXPECT_FALSE(wheel->_isStarted);
    // Two sectors make 180 degrees each, and five full turns add 1800, so the wheel stops at 1980.
    // The next spin starts from the same place written as 180.
    EXPECT_FLOAT_EQ(wheel->Circle->rotation(), 180.0f + 1800.0f);
    EXPECT_FLOAT_EQ(wheel->_startAngle, 180.0f);
    EXPECT_EQ(coins(), 50);
    // The coins are already credited above, while the displayed number is given another second to
    // count up to them.
    advance(1.0);
    EXPECT_EQ(textOf(wheel->CurrentCoinsText), "50");
    EXPECT_FALSE(wheel->_isReady);
    // The stop comes 4 s after the press. At 5.2 s the wheel is not ready yet, and at 6.7 s the 2
    // s pause is over.
    advance(1.5);
    EXPECT_TRUE(wheel->_isReady) << "ready again 2 s after the stop";
}

TEST_F(FortuneWheelTest, OneCoinShortDisablesThePaidTurnAndExplains) {
    setCoins(99);
    wheel->Init();
    advance(0.1);
    EXPECT_TRUE(wheel->paidButtonShown());
    EXPECT_FALSE(wheel->paidButtonEnabled());
    // The press is made although the button is disabled: the method checks the coins itself, so no
    // turn starts and nothing is taken, and the player gets an explanation.
    wheel->TurnWheelButtonClick();
    EXPECT_FALSE(wheel->_isStarted);
    EXPECT_EQ(coins(), 99);
    advance(1.0);
    ASSERT_TRUE(dialogs->showingDialog());
    EXPECT_EQ(textOf(dialogs->messageBox()->body), game().GetLocTxt(LKeys::NOTENOUGHCOINS));
    // Closing it offers a video when one is ready.
    dialogs->messageBox()->OnOkButton();
    advance(1.5);
    ASSERT_TRUE(dialogs->showingDialog());
    EXPECT_EQ(textOf(dialogs->messageBox()->body), game().GetLocTxt(LKeys::CHANCETOEARNCOINS));
    dialogs->messageBox()->OnYesButton();
    advance(1.5);
    EXPECT_EQ(videosAsked, 1) << "GET plays the video through the menu's free-coins flow";

    // Without a ready video the alert is all.
    ads.rewardReady = false;
    wheel->TurnWheelButtonClick();
    advance(1.0);
    ASSERT_TRUE(dialogs->showingDialog());
    dialogs->messageBox()->OnOkButton();
    advance(1.5);
    // The closed alert is not followed by an offer this time, so the video count stays at the one
    // from before.
    EXPECT_FALSE(dialogs->showingDialog());
    EXPECT_EQ(videosAsked, 1);
}

TEST_F(FortuneWheelTest, FreeTurnCountsDownToReady) {
    // The first opening starts the period: the first free turn is one full period later.
    const WallTime start = clock.wallNow();
    wheel->Init();
    ASSERT_TRUE(client->PlayerPreference.store().hasKey(FortuneWheelManager::kLastFreeTurnTimeTicks));
    // One frame back, so the first frame runs at exactly one hour before the free turn.
    clock.setWallTime(start - std::chrono::duration_cast<WallTime::duration>(
                                  std::chrono::duration<double>(clock.frameTime())));
    clock.step(1);
    EXPECT_EQ(textOf(wheel->NextFreeTurnTimerText), "01:00:00");
    EXPECT_FALSE(wheel->freeButtonShown());
    // 3599 s later one second of the hour is left, and 1.1 s after that the due time has passed
    // and the text changes.
    advance(3599.0);
    EXPECT_EQ(textOf(wheel->NextFreeTurnTimerText), "00:00:01");
    advance(1.1);
    EXPECT_EQ(textOf(wheel->NextFreeTurnTimerText), game().GetLocTxt(LKeys::READY));
    // A few more frames run before the button is checked, since its state is refreshed by frames
    // and may follow the text.
    advance(0.05);
    EXPECT_TRUE(wheel->freeButtonShown());
    EXPECT_TRUE(wheel->freeButtonEnabled());
    const int before = coins();
    wheel->TurnWheelButtonClick();
    EXPECT_EQ(coins(), before) << "a free turn costs nothing";
    advance(4.1);
    EXPECT_EQ(coins(), before + 50);
    EXPECT_FALSE(wheel->freeButtonShown()) << "the next free turn is a period away";
    // The new period begins at the press, not at the stop. After 4.1 s of spinning 3595.9 s
    // remain, shown without the fraction as 59 minutes and 55 seconds.
    EXPECT_EQ(textOf(wheel->NextFreeTurnTimerText), "00:59:55");
}

// Opened, or opened again, when the free turn is already due: the timer reads READY beside the enabled
// free button, neither blank nor the countdown it showed before.
TEST_F(FortuneWheelTest, OpenedWithAFreeTurnDueTheTimerReadsReady) {
    const std::string ready = game().GetLocTxt(LKeys::READY);
    PreferenceStore& store = client->PlayerPreference.store();
    // The stored time lies 2 hours back and the period is 1 hour, so the free turn is due before
    // the window is first opened.
    store.setString(FortuneWheelManager::kLastFreeTurnTimeTicks,
                    std::to_string(FortuneWheelManager::ToTicks(clock.wallNow() - 2h, 0)));
    wheel->Init();
    advance(0.1);
    EXPECT_TRUE(wheel->freeButtonEnabled());
    EXPECT_EQ(textOf(wheel->NextFreeTurnTimerText), ready) << "a due turn on the first opening";

    // A countdown shown, the window closed, the period passes, the window opens again.
    store.deleteKey(FortuneWheelManager::kLastFreeTurnTimeTicks);
    // With the key deleted, Init stores the present time again and a full period starts. After 0.1
    // s the remaining 3599.9 s read 00:59:59.
    wheel->Init();
    advance(0.1);
    ASSERT_EQ(textOf(wheel->NextFreeTurnTimerText), "00:59:59");
    wheel->fortuneWheelWindow->setActive(false);
    // The clock jumps past the period while the window is closed, so the second opening has to
    // work out the timer anew from the stored time.
    clock.setWallTime(clock.wallNow() + 2h);
    advance(0.1);
    wheel->fortuneWheelWindow->setActive(true);
    wheel->Init();
    advance(0.1);
    EXPECT_TRUE(wheel->freeButtonShown());
    EXPECT_TRUE(wheel->freeButtonEnabled());
    EXPECT_EQ(textOf(wheel->NextFreeTurnTimerText), ready) << "the old countdown stayed";
}

TEST_F(FortuneWheelTest, StoredTicksSurviveARestartAndBadTextCountsAsNow) {
    PreferenceStore& store = client->PlayerPreference.store();
    const WallTime now = clock.wallNow();
    store.setString(FortuneWheelManager::kLastFreeTurnTimeTicks,
                    std::to_string(FortuneWheelManager::ToTicks(now - 2h, 0)));
    wheel->Init();
    EXPECT_TRUE(wheel->freeSpinIsReady());
    // Text that cannot be parsed is treated as the present time, so a damaged entry costs the
    // player a wait of one period and does not hand out a free turn.
    store.setString(FortuneWheelManager::kLastFreeTurnTimeTicks, "garbage");
    wheel->Init();
    EXPECT_FALSE(wheel->freeSpinIsReady());
    wheel->ResetTimer();
    EXPECT_FALSE(store.hasKey(FortuneWheelManager::kLastFreeTurnTimeTicks));
}

}  // namespace
}  // namespace gr::LumoUiFramework
