/*
 * Checks how the achievements handler keeps its records: fresh ones, their stored JSON form,
 * loading, saving, and what reporting progress does to them. The fixture replaces login and
 * storage with a flag and a list of saved texts, so a test can see when a save happened and what
 * it held. A last test goes over the built-in definitions without a handler.
 */
#include "app/achievements.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/json.h"
#include "tests/app/test_client.h"

namespace gr {
namespace {

using testing::TestClient;

class AchievementsTest : public ::testing::Test {
  protected:
    TestClient client;
    bool loggedIn = true;
    std::vector<std::string> saved;
    // Declared last because it takes client's Game and its callbacks use loggedIn and saved, which
    // therefore exist before it and outlive it. The callbacks read the members through this, so a
    // test can log in or out halfway.
    AchievementsHandler handler{client->Game, builtInAchievements(), [this] { return loggedIn; },
                                [this](const std::string& json) { saved.push_back(json); }};
};

TEST_F(AchievementsTest, NewProgressHasOneZeroRecordPerDefinitionInOrderAndIsSaved) {
    handler.CreateNewAchievementsData();
    const auto& defs = handler.achievements();
    const auto& records = handler.achievementsData().achievements;
    // Stops the test on a size mismatch, since the loop below indexes records with positions of
    // defs.
    ASSERT_EQ(records.size(), defs.size());
    for (std::size_t i = 0; i < defs.size(); ++i) {
        EXPECT_EQ(records[i].achievementID, defs[i].achievementID);
        EXPECT_EQ(records[i].completedSteps, 0);
        EXPECT_EQ(records[i].stepsToComplete, defs[i].stepsToComplete);
        EXPECT_FALSE(records[i].completed);
    }
    ASSERT_EQ(saved.size(), 1u);
    // Reading the saved text back ties writer, reader and the data in memory together, beyond the
    // fact that something was saved.
    EXPECT_EQ(achievementsFromJson(saved[0]), handler.achievementsData());
}

// The exact text is compared, so a changed field order or added spacing fails even where the JSON
// would mean the same.
TEST_F(AchievementsTest, StoredFormKeepsTheFieldOrder) {
    AchievementsData data{{{"play1game", 0, 1, false}, {"rateus", 1, 1, true}}};
    EXPECT_EQ(achievementsToJson(data),
              R"({"achievements":[{"achievementID":"play1game","completedSteps":0,"stepsToComplete":1,)"
              R"("completed":false},{"achievementID":"rateus","completedSteps":1,"stepsToComplete":1,)"
              R"("completed":true}]})");
}

// Four kinds of unusable text lead to the same fallback: an empty list, a list field of the wrong
// type, text that is no JSON, and an array at the top level.
TEST_F(AchievementsTest, LoadKeepsAStoredRecordAndReplacesAnEmptyOrBrokenOne) {
    struct Case {
        const char* stored;
        bool kept;
    };
    const Case cases[] = {
        {R"({"achievements":[{"achievementID":"win5games","completedSteps":3,"stepsToComplete":5,"completed":false}]})", true},
        {R"({"achievements":[]})", false},
        {R"({"achievements":"none"})", false},
        {"not json at all", false},
        {R"([1,2,3])", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // One handler serves all cases, so a save left over from the case before would spoil the
        // counts below.
        saved.clear();
        handler.LoadAchievementsData(c.stored);
        if (c.kept) {
            ASSERT_EQ(handler.achievementsData().achievements.size(), 1u);
            EXPECT_EQ(handler.achievementsData().achievements[0],
                      (AchievementData{"win5games", 3, 5, false}));
            // A usable record is taken as read: it is not written back, and the definitions it
            // lacks are not added.
            EXPECT_TRUE(saved.empty());
        } else {
            // The fallback is a full new set, one record per definition, saved once straight away.
            EXPECT_EQ(handler.achievementsData().achievements.size(), handler.achievements().size());
            EXPECT_EQ(saved.size(), 1u);
        }
    }
}

TEST_F(AchievementsTest, SavingWithoutTheSessionWritesAndLogsNothing) {
    loggedIn = false;
    handler.CreateNewAchievementsData();
    handler.OnApplicationPause(true);
    EXPECT_TRUE(saved.empty());
    EXPECT_FALSE(client.logger.contains("SaveAchievementsData"));
    loggedIn = true;
    // Being logged in again is not enough: the resume saves nothing, and the next pause writes
    // once.
    handler.OnApplicationPause(false);
    EXPECT_TRUE(saved.empty());
    handler.OnApplicationPause(true);
    EXPECT_EQ(saved.size(), 1u);
}

TEST_F(AchievementsTest, ReportingProgressChangesNoRecord) {
    handler.CreateNewAchievementsData();
    const AchievementsData before = handler.achievementsData();
    int completions = 0;
    auto sub = handler.onAchievementComplete.subscribe([&](const Achievement&) { ++completions; });
    for (const Achievement& a : handler.achievements()) {
        // Ten steps beyond the target, so progress that counted at all would show as a changed
        // record or as a completion event.
        handler.IncrementAchievement(a.achievementID, a.stepsToComplete + 10);
        handler.MarkAchievementAsCompleted(a.achievementID);
    }
    EXPECT_EQ(handler.achievementsData(), before);
    EXPECT_EQ(completions, 0);
}

TEST(AchievementDefinitions, CoverEveryIdTheGameReports) {
    const char* reported[] = {"play1game",   "play25games",  "play50games",  "win5games",      "win10games",
                              "win20games",  "score2000xp",  "score5000xp",  "score10000xp",   "add1friend",
                              "add10friends", "add25friends", "rateus",      "likefacebookpage",
                              "shareonfacebook", "loginwithfacebook"};
    const auto defs = builtInAchievements();
    for (const char* id : reported) {
        SCOPED_TRACE(id);
        // Exactly one match: 0 would be a reported id without a definition, 2 a duplicate.
        // Definitions outside the list are not noticed.
        EXPECT_EQ(std::count_if(defs.begin(), defs.end(), [&](const Achievement& a) { return a.achievementID == id; }), 1);
    }
}

}  // namespace
}  // namespace gr
