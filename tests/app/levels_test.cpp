/*
 * Checks the conversion of experience points into a level, its bounds and the progress within it,
 * and then the level-up report built on top. FindMyLevel is a pure calculation, while
 * GetPlayerLevel reads the stored points and keeps the last level in Game, so the order of calls
 * decides whether a rise is reported.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>

#include "app/game.h"
#include "tests/app/test_client.h"

namespace gr {
namespace {

using testing::TestClient;

struct LevelCase {
    int xp;
    int level;
    int min;
    int max;
    float fraction;
};

TEST(FindMyLevel, MapsExperienceToTheLevelTable) {
    // Level n starts at 25 * n * (n + 3) / 2 points and ends where the next begins: level 9 starts
    // at 1350 and level 10 at 1625. The fraction is (xp - min) / (max - min), so 1624 points give
    // 274 / 275, and -10 points give -10 / 50 = -0.2.
    const LevelCase cases[] = {
        {0, 0, 0, 50, 0.0f},          {49, 0, 0, 50, 0.98f},
        {50, 1, 50, 125, 0.0f},       {124, 1, 50, 125, 74 / 75.0f},
        {125, 2, 125, 225, 0.0f},     {224, 2, 125, 225, 0.99f},
        {225, 3, 225, 350, 0.0f},     {350, 4, 350, 500, 0.0f},
        {500, 5, 500, 675, 0.0f},     {1624, 9, 1350, 1625, 274 / 275.0f},
        {1625, 10, 1625, 1925, 0.0f}, {-10, 0, 0, 50, -0.2f},
    };
    for (const auto& c : cases) {
        // Starts from a value no case expects, so a bound left unwritten is noticed.
        int min = -1;
        int max = -1;
        EXPECT_EQ(Game::FindMyLevel(c.xp, min, max), c.level) << "xp " << c.xp;
        EXPECT_EQ(min, c.min) << "xp " << c.xp;
        EXPECT_EQ(max, c.max) << "xp " << c.xp;

        TestClient client;
        client->PlayerProfile.setPlayerXP(c.xp);
        client.store.setInt("playerXP",
                            c.xp);  // negative XP is never stored; put it there to see the formula
        client->Game.GetPlayerLevel();
        EXPECT_NEAR(client->Game.normalizedXP, c.fraction, 1e-5) << "xp " << c.xp;
    }
}

TEST(FindMyLevel, StaysConsistentUpToTheLargestExperience) {
    int previous = 0;
    for (int xp : {1'000'000, 100'000'000, INT_MAX - 1, INT_MAX}) {
        int min = 0;
        int max = 0;
        const int level = Game::FindMyLevel(xp, min, max);
        EXPECT_GE(level, previous);
        EXPECT_LE(min, xp);
        // Not a strict comparison: INT_MAX falls in level 13105, whose successor would start at
        // 2147581925, beyond the range of int. The upper bound can then be INT_MAX at most, equal
        // to xp.
        EXPECT_GE(max, xp);
        // 25LL makes the product 64-bit; at level 13105 it is 4294508500 before halving, too large
        // for int.
        EXPECT_EQ(min, 25LL * level * (level + 3) / 2);
        previous = level;
    }
}

struct Report {
    int level;
    float fraction;
    bool levelUp;
    // Lets ElementsAre compare whole reports. The floats are compared exactly, which works because
    // each step lands on the start of a level, where the fraction is 0.
    friend bool operator==(const Report&, const Report&) = default;
};

TEST(GetPlayerLevel, ReportsOnlyRisesAfterTheFirstNonZeroLevel) {
    TestClient client;
    std::vector<Report> reports;
    auto record = [&](int level, float fraction, bool up) { reports.push_back({level, fraction, up}); };
    auto& profile = client->PlayerProfile;

    client->Game.GetPlayerLevel(record);  // 0 XP
    profile.UpdatePlayerXP(50, true);     // level 0 -> 1: the cache adopts 1 as its start
    client->Game.GetPlayerLevel(record);
    profile.UpdatePlayerXP(75, true);  // 125: level 2
    client->Game.GetPlayerLevel(record);
    client->Game.GetPlayerLevel(record);  // no change: no second report of the same rise
    EXPECT_THAT(reports, ::testing::ElementsAre(Report{0, 0.0f, false}, Report{1, 0.0f, false},
                                                Report{2, 0.0f, true}, Report{2, 0.0f, false}));
    EXPECT_EQ(client->Game.curLevel, 2);
    EXPECT_EQ(client->Game.prevLevel, 2);
}

TEST(GetPlayerLevel, FirstRequestOfARunIsNeverALevelUp) {
    TestClient client;
    client->PlayerProfile.setPlayerXP(1000);  // level 7 from an earlier run
    client.start();
    // Starting values are the opposite of what is expected, so a callback that never runs fails
    // the test.
    bool levelUp = true;
    int level = -1;
    client->Game.GetPlayerLevel([&](int l, float, bool up) {
        level = l;
        levelUp = up;
    });
    // 1000 points lie between 875, where level 7 starts, and 1100, where level 8 does.
    EXPECT_EQ(level, 7);
    EXPECT_FALSE(levelUp);
    client->Game.GetPlayerLevel();  // no callback given: the cache still updates
    EXPECT_EQ(client->Game.curLevel, 7);
}

}  // namespace
}  // namespace gr
