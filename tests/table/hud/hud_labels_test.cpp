// The HUD's labels: the ping text, the round and points, the coin label counting on the virtual clock, the
// pot with its count, chips and jingle, the played-game and level-up achievements.
#include <gtest/gtest.h>

#include "tests/table/hud/hud_fixture.h"
#include "ui/ui_flash_animation.h"

namespace gr::test {
namespace {

// Checks that values pushed into the HUD come out as the right label text, animation, sound or
// achievement count. Data enters through a scripted event, a preference or profile setter, or a
// direct call on the controller, and the tests read the label nodes or the recorders afterwards.
// Timing runs on the fixture's virtual clock, so advance() decides how far a count or delay has
// got. The 0.6 s that start() consumes counts towards delays that begin when the HUD loads.
TEST_F(HudTest, PingShowsTheTextTheValueAndMs) {
    start();
    session.ping.raise(85);
    EXPECT_EQ(label(hud->pingLabel), loc(LKeys::PING) + ": 85ms");
}

TEST_F(HudTest, RoundAndPointsLabels) {
    start();
    hud->updateRound(3);
    EXPECT_EQ(label(hud->mRound), "#3");
    hud->updatePoints(47, 102);
    EXPECT_EQ(label(hud->mPointsYOU), "47");
    EXPECT_EQ(label(hud->mPointsOPPNT), "102");
}

// The first 0.1 s is a delay, so 0.35 s after the change is t = 0.25: 1 - 0.75^3 = 0.578, which
// gives 557.8 and shows as 557. At 0.6 s, t = 0.5 gives 587.5, shown as 587. Fractions are
// dropped, not rounded.
TEST_F(HudTest, TheCoinLabelCountsFrom500To600OverOneSecondAfterATenthOfASecond) {
    ctx().PlayerPreference.setCoins(500);
    start();
    ASSERT_EQ(label(hud->gamePlayScreenCoinsLabel), "500");
    ctx().PlayerPreference.setCoins(600);
    struct Step {
        double until;  // seconds since the change
        const char* shown;
    };
    // A cubic ease-out: 1 - (1 - t)^3 of the way after t of the second.
    double at = 0;
    for (const Step& s :
         {Step{0.09, "500"}, Step{0.35, "557"}, Step{0.6, "587"}, Step{0.85, "598"}, Step{1.11, "600"}}) {
        // The steps hold times since the change, so only the difference from the previous step is
        // advanced.
        advance(s.until - at);
        at = s.until;
        EXPECT_EQ(label(hud->gamePlayScreenCoinsLabel), s.shown) << "at " << s.until;
    }
    EXPECT_FALSE(hud->coinCounter().counting());
}

TEST_F(HudTest, TheBackendBalanceCountsTooAndANewChangeRestartsFromItsOldValue) {
    start();
    backend.coins.raise(1000, 900);
    advance(0.6);
    // This arrives 0.6 s into the first count, before its end at 1.1 s, so two counts would write
    // the same label if the first were not stopped.
    backend.coins.raise(300, 400);
    advance(0.05);
    EXPECT_NE(label(hud->gamePlayScreenCoinsLabel), "900") << "the first count has stopped";
    advance(1.1);
    EXPECT_EQ(label(hud->gamePlayScreenCoinsLabel), "400");
}

// Pings raised while the root is inactive are lost rather than queued: 40 never appears, and the
// label stays empty until 41 arrives after reactivation.
TEST_F(HudTest, AHiddenHudDoesNotListen) {
    start();
    root->setActive(false);
    session.ping.raise(40);
    EXPECT_EQ(label(hud->pingLabel), "");
    root->setActive(true);
    session.ping.raise(41);
    EXPECT_EQ(label(hud->pingLabel), loc(LKeys::PING) + ": 41ms");
}

TEST_F(HudTest, ThePotCountsFromZeroWithChipsAndJingleOrShowsAtOnce) {
    start();
    hud->updateBetAmount(300, false);
    EXPECT_EQ(label(hud->mBetAmount), "300");
    // Drops earlier sounds, so the jingle found below can only come from the animated update.
    client.audio.clear();
    hud->updateBetAmount(200, true);
    EXPECT_TRUE(hud->chipsAnimation->isPlaying());
    EXPECT_EQ(hud->chipsAnimation->sequenceName(), "collect");
    EXPECT_FALSE(client.audio.played().empty());
    EXPECT_EQ(client.audio.played().back().clip, "FX/CoinJingle");
    advance(0.6);
    // Halfway through, only the range is checked, so the test does not depend on the easing curve.
    const int mid = std::stoi(label(hud->mBetAmount));
    EXPECT_GT(mid, 0);
    EXPECT_LT(mid, 200);
    advance(0.6);
    EXPECT_EQ(label(hud->mBetAmount), "200");
}

TEST_F(HudTest, TwoSecondsAfterStartAPlayedGameIsCountedWithExperienceAndAchievements) {
    ctx().PlayerProfile.setGamesPlayed(4);
    const int xp = ctx().PlayerProfile.playerXP();
    // Activates the root directly instead of calling start(), whose 0.6 s would shift the
    // two-second mark being measured from both sides: 1.9 s is too early, 2.1 s is past it.
    root->setActive(true);
    advance(1.9);
    EXPECT_EQ(ctx().PlayerProfile.gamesPlayed(), 4);
    EXPECT_TRUE(achievements.counted.empty());
    advance(0.2);
    EXPECT_EQ(ctx().PlayerProfile.gamesPlayed(), 5);
    EXPECT_EQ(ctx().PlayerProfile.playerXP(), xp + 100);
    for (const char* id : {"play1game", "play25games", "play50games"})
        EXPECT_EQ(achievements.count(id), 1) << id;
    advance(10);
    EXPECT_EQ(ctx().PlayerProfile.gamesPlayed(), 5) << "once per load";
}

TEST_F(HudTest, AGainedLevelCountsTheLevelAchievements) {
    ctx().PlayerProfile.setPlayerXP(0);
    start();
    // With the 0.6 s from start() this reaches 2.6 s, past the two-second mark. The first report
    // sets the level that later ones are compared with, so it counts no achievement itself.
    advance(2.0);  // the played game: 100 experience, level 1, the run's first report
    EXPECT_EQ(achievements.count("completelevel2"), 0);
    ctx().PlayerProfile.UpdatePlayerXP(10, true);  // 110: still level 1
    EXPECT_EQ(achievements.count("completelevel2"), 0);
    ctx().PlayerProfile.UpdatePlayerXP(40, true);  // 150: level 2
    for (const char* id : {"completelevel2", "completelevel5", "completelevel10"})
        EXPECT_EQ(achievements.count(id), 1) << id;
}

}  // namespace
}  // namespace gr::test
