// Leaderboards, friends, news and the title data switches through the backend client, several clients on
// one in-process backend.
#include <gtest/gtest.h>

#include "backend/backend_ports.h"
#include "server/backend/title_data.h"
#include "tests/backend/inproc_fixture.h"

namespace gr {
namespace {

using testing::InProcessTest;
using testing::Player;

// The players share one in-process backend, so what one submits can be read by another. Tests call
// threePlayers() first, issue calls through a player's manager, then advance time before looking
// at what the callbacks stored.
class SocialTest : public InProcessTest {
  protected:
    // Three players with games won 5, 9 and 2.
    void threePlayers() {
        // Places in this list are the indexes that player() and id() take, and also the avatar
        // numbers: Alice 0, Bobby 1, Carol 2. The wins are out of joining order, so a ranking
        // (Bobby, Alice, Carol) cannot be mistaken for it.
        const std::pair<const char*, int> who[] = {{"Alice", 5}, {"Bobby", 9}, {"Carol", 2}};
        int avatar = 0;
        for (auto [name, won] : who) {
            Player& p = add();
            signIn(p, name, avatar++);
            p.manager().SubmitStatistic("HighScoreLeaderboard", won);
            p.manager().SubmitStatistic("WeeklyLeaderboard", won);
        }
        advance(0.3);
    }
    // at() throws on an index with no player, so a test that forgot threePlayers() stops here.
    Player& player(int i) { return *players.at(static_cast<std::size_t>(i)); }
    std::string id(int i) { return player(i).context().PlayerProfile.playFabID; }
};

TEST_F(SocialTest, TopListIsInTheBackendsOrderAndTheLeaderShowsAsOne) {
    threePlayers();
    // Being optional, it tells a callback that never ran from one that brought an empty list.
    std::optional<std::vector<BackendLeaderboardEntry>> rows;
    player(0).manager().GetTopPlayersLeaderboard("HighScoreLeaderboard", 100, [&](bool ok, const auto& r) {
        EXPECT_TRUE(ok);
        rows = r;
    });
    advance(0.2);
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 3u);
    std::vector<LeaderboardItem> items;
    for (const auto& r : *rows) items.push_back(PlayFabManager::toLeaderboardItem(r));
    EXPECT_EQ(items[0].name, "Bobby");
    EXPECT_EQ(items[0].position, 1);
    EXPECT_EQ(items[0].score, 9);
    // The picture is the avatar number Bobby signed in with, kept as text.
    EXPECT_EQ(items[0].pictureURL, "1");
    EXPECT_EQ(items[2].name, "Carol");
    EXPECT_EQ(items[2].position, 3);
    EXPECT_TRUE(player(0).m.client.logger.contains("GetTopPlayersLeaderboard HighScoreLeaderboard"));
}

TEST_F(SocialTest, LobbyRankIsThePlayersOwnRowAroundThem) {
    threePlayers();
    PlayFabLobbyBackend lobby(player(0).manager());
    std::vector<int> positions;
    lobby.GetLeaderboardAroundPlayer("HighScoreLeaderboard", 1, [&](std::vector<int> p) { positions = std::move(p); });
    advance(0.2);
    // Alice's 5 is second among 9, 5 and 2, and her position comes back as 1. The lobby therefore
    // counts from zero, unlike the leaderboard items above, where the leader is 1.
    EXPECT_EQ(positions, std::vector<int>{1});
}

TEST_F(SocialTest, FriendsAreFollowedListedAndRemoved) {
    threePlayers();
    PlayFabManager& alice = player(0).manager();
    alice.AddFriend(id(1));
    // Puts one second of the backend's time between the two adds; the list is expected to hold
    // Bobby before Carol.
    shared.clock().advanceMs(1000);
    bool tableAdd = false;
    // The form with a callback hands the result to the caller, while the form without one, used
    // for Bobby, is checked through the log.
    alice.AddFriend(id(2), [&](bool ok, const std::string& text) {
        tableAdd = ok;
        EXPECT_EQ(text, "success");
    });
    advance(0.2);
    EXPECT_TRUE(tableAdd);
    EXPECT_TRUE(player(0).m.client.logger.contains("Friend added successfully!"));
    std::vector<BackendFriend> friends;
    alice.GetFriendsList([&](bool ok, const auto& list) {
        EXPECT_TRUE(ok);
        friends = list;
    });
    advance(0.2);
    ASSERT_EQ(friends.size(), 2u);
    EXPECT_EQ(friends[0].displayName, "Bobby");
    EXPECT_EQ(friends[0].avatarUrl, "1");
    EXPECT_EQ(friends[1].playFabId, id(2));

    // The table's seam sees the same list, and the friends leaderboard ranks among them.
    PlayFabTableBackend table(alice);
    std::vector<FriendRecord> records;
    table.getFriendList([&](std::vector<FriendRecord> r) { records = std::move(r); });
    std::vector<BackendLeaderboardEntry> board;
    alice.GetFriendsLeaderboardAroundCurrentUser("HighScoreLeaderboard", 10, [&](bool, const auto& r) { board = r; });
    advance(0.2);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].name, "Bobby");
    // Two friends plus Alice herself make three rows, with Bobby's 9 on top.
    ASSERT_EQ(board.size(), 3u);
    EXPECT_EQ(board[0].displayName, "Bobby");

    std::optional<std::pair<bool, std::string>> removed, again;
    alice.RemoveFriend(id(1), [&](bool ok, const std::string& t) { removed.emplace(ok, t); });
    advance(0.2);
    // The first removal has been answered by now, so this one meets a friend who is already gone.
    // It must still be answered, with false and some text.
    alice.RemoveFriend(id(1), [&](bool ok, const std::string& t) { again.emplace(ok, t); });
    advance(0.2);
    EXPECT_EQ(removed, (std::pair<bool, std::string>{true, "success"}));
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->first);
    EXPECT_FALSE(again->second.empty());
}

TEST_F(SocialTest, AddingAFriendFromTheTableNeedsOnlyTheNetwork) {
    threePlayers();
    Player& p = player(0);
    p.restart();  // not signed in this run
    std::optional<bool> answered;
    p.manager().AddFriend(id(1), [&](bool ok, const std::string&) { answered = ok; });
    p.manager().AddFriend(id(1));  // needs the session: dropped
    advance(0.2);
    // Of the two adds only the one with a callback reached the backend.
    EXPECT_EQ(p.backend->callsMade, 1);
    ASSERT_TRUE(answered);
    EXPECT_FALSE(*answered);  // the backend asks for a session
    p.m.client.network.setReachable(false);
    // The earlier answer, false, is still stored. Without the reset the last check would find a
    // value even if no new callback came.
    answered.reset();
    p.manager().AddFriend(id(1), [&](bool ok, const std::string&) { answered = ok; });
    advance(0.2);
    // This tests that the optional is empty, not that the answer was false: with the network off
    // the callback is not run at all.
    EXPECT_FALSE(answered);
}

// The given values replace the default ones as a whole, so a key left out is missing from the
// title. News is numbered up to `news` and stored newest first: 3 gives Title 3, 2, 1, each a
// second older than the one before; 0 gives none.
server::backend::TitleData titleWith(std::map<std::string, std::string> values, int news = 0) {
    server::backend::TitleData data = server::backend::defaultTitleData();
    data.values = std::move(values);
    data.news.clear();
    for (int i = news; i >= 1; --i)
        data.news.push_back({"n" + std::to_string(i), "Title " + std::to_string(i), "Body " + std::to_string(i),
                             1766966400000LL + i * 1000});
    return data;
}

// start() must come first in a test, since clock() and game() reach through the player it makes.
// The player is built on the shared backend and declared after it, so it is destroyed before it.
class TitleDataTest : public ::testing::Test {
  protected:
    Player& start(server::backend::TitleData data) {
        shared.emplace(std::move(data));
        player.emplace(*shared);
        // The local record has to be filled in before Login, which then runs as a returning guest;
        // the half second that follows covers the sign-in and the reading of the title data.
        player->m.signedUp("Robin", 1);
        player->manager().Login(LoginType::Guest);
        clock().advance(0.5);
        return *player;
    }
    VirtualClock& clock() { return *player->clock; }
    Game& game() { return player->context().Game; }

    std::optional<InProcessBackend> shared;
    std::optional<Player> player;
};

TEST_F(TitleDataTest, SwitchesAreReadAtSignIn) {
    // Title values are all text. Numbers and the flag are converted, the promotion and redirect
    // settings are kept as raw JSON, and the share entry is split into two addresses and a
    // message.
    start(titleWith({{"photongameversion", "7"},
                     {"admobpriority", "2"},
                     {"showinterstitialonlaunch", "true"},
                     {"interstitialonlaunchfrequency", "3"},
                     {"crosspromotiondata", R"({"showad":true})"},
                     {"gameredirectconfig_2021", R"({"android":{"suspended":false}})"},
                     {"shareurl", R"({"androidshareurl":"https://a.test","iosshareurl":"https://i.test","message":"Join me"})"}}));
    EXPECT_EQ(game().photonRemoteGameVersion, 7);
    EXPECT_EQ(game().admobPriority, 2);
    EXPECT_TRUE(game().showInterstitialOnLaunch);
    EXPECT_EQ(game().interstitialLaunchFrequncy, 3);
    PlayFabManager& m = player->manager();
    EXPECT_EQ(m.crossPromotionDataJSON, R"({"showad":true})");
    EXPECT_EQ(game().crossPromotionDataJSON, R"({"showad":true})");
    EXPECT_EQ(m.gameRedirectConfig, R"({"android":{"suspended":false}})");
    EXPECT_EQ(m.androidShareURL, "https://a.test");
    EXPECT_EQ(m.iosShareURL, "https://i.test");
    EXPECT_EQ(m.shareMessage(), "Join me");
    EXPECT_TRUE(player->m.client.logger.contains("Game.SHOWINTERSTITIALONLAUNCH True"));
    EXPECT_TRUE(player->m.client.logger.contains("Game.INTERSTITIALONLAUNCHFREQUNCY 3"));
}

TEST_F(TitleDataTest, UnparsableNumbersGiveZeroAndMissingKeysLeaveTheDefaults) {
    // Three ways of not being a number: no digits, empty, and digits with something after them.
    // "3x" gives 0, not 3.
    start(titleWith({{"photongameversion", "new"}, {"admobpriority", ""}, {"interstitialonlaunchfrequency", "3x"}}));
    EXPECT_EQ(game().photonRemoteGameVersion, 0);
    EXPECT_EQ(game().admobPriority, 0);
    EXPECT_EQ(game().interstitialLaunchFrequncy, 0);
    EXPECT_FALSE(game().showInterstitialOnLaunch);
    EXPECT_TRUE(player->manager().androidShareURL.empty());
    EXPECT_TRUE(player->manager().shareMessage().empty());
    EXPECT_TRUE(player->manager().gameRedirectConfig.empty());
}

TEST_F(TitleDataTest, NewsGivesOnlyTheNewestItem) {
    start(titleWith({}, 3));
    std::optional<std::tuple<bool, std::string, std::string>> got;
    player->manager().FetchTitleNews([&](bool ok, const std::string& t, const std::string& b) { got.emplace(ok, t, b); });
    clock().advance(0.2);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, std::make_tuple(true, std::string("Title 3"), std::string("Body 3")));
    // The logged count is 1 although the title holds three items.
    EXPECT_TRUE(player->m.client.logger.contains("Got latest news! 1"));
}

TEST_F(TitleDataTest, NoNewsOrAFailureGivesNothing) {
    start(titleWith({}, 0));
    std::vector<std::tuple<bool, std::string, std::string>> got;
    auto record = [&](bool ok, const std::string& t, const std::string& b) { got.emplace_back(ok, t, b); };
    player->manager().FetchTitleNews(record);
    clock().advance(0.2);
    // Set only after the sign-in and the first fetch are done, so that just the second fetch
    // fails.
    player->backend->failure = InProcessFailure::ServiceUnavailable;
    player->manager().FetchTitleNews(record);
    clock().advance(0.2);
    // Both fetches must call back exactly once; the caller cannot tell an empty news list from a
    // failed call.
    ASSERT_EQ(got.size(), 2u);
    for (const auto& g : got) EXPECT_EQ(g, std::make_tuple(false, std::string(), std::string()));
}

}  // namespace
}  // namespace gr

namespace gr {
namespace {

TEST_F(SocialTest, AvatarAddressesResolveToTheBuiltInPictures) {
    threePlayers();
    PlayFabManager& m = player(0).manager();
    const auto& avatars = player(0).context().currentGameData().guestAvatars;
    // The cases index up to avatars[2], so a shorter list has to stop the test here.
    ASSERT_GE(avatars.size(), 3u);
    struct Case {
        std::string url;
        std::optional<std::string> picture;  // nothing: no call back
    };
    // A number picks that picture, while empty or unreadable text falls back to the first. A web
    // address does call back, but with an empty string, which is not the same as no callback. Only
    // "-1" makes the player id matter.
    const Case cases[] = {
        {"2", avatars[2]},
        {"", avatars[0]},
        {"abc", avatars[0]},
        {"https://pictures.example.org/p.png", std::string()},
        {"-1", avatars[1]},  // Bobby's own address, read from his account
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // Declared inside the loop so that one case's picture cannot pass for the next one's.
        std::optional<std::string> got;
        m.GetProfileImage(id(1), c.url, [&](const std::string& p) { got = p; });
        advance(0.2);
        EXPECT_EQ(got, c.picture);
    }
}

}  // namespace
}  // namespace gr
