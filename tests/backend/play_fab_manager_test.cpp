// The backend client over the in-process backend: sign-in paths, the record's loading, coins, statistics
// and the title data switches, with one or several clients on one time line.
#include "backend/play_fab_manager.h"

#include <gtest/gtest.h>

#include "app/achievements.h"
#include "tests/backend/inproc_fixture.h"

namespace gr {
namespace {

using testing::InProcessTest;
using testing::LoginSeen;
using testing::Player;

// Follows a first sign-in from the login event to the entries it leaves at the service. The events
// are checked on the client and the stored values through record(), which asks the service
// directly and so does not depend on what the client believes.
TEST_F(InProcessTest, NewAccountSignsInLoadsTheRecordAndWritesItsFirstEntries) {
    // The fixture holds each player through its own pointer, so this reference stays valid when
    // further players are added.
    Player& p = add();
    signIn(p, "Robin", 3);
    ASSERT_EQ(p.m.logins.size(), 1u);
    EXPECT_TRUE(p.m.logins[0].success);
    EXPECT_EQ(p.m.logins[0].type, LoginType::Guest);
    EXPECT_TRUE(p.m.logins[0].isNew);
    EXPECT_EQ(p.m.setups, std::vector<bool>{true});
    EXPECT_TRUE(p.manager().loggedInToCurrentSession());
    EXPECT_TRUE(p.manager().isNewAccount);
    PlayerPreference& prefs = p.context().PlayerPreference;
    EXPECT_TRUE(prefs.isLoggedIn());
    EXPECT_EQ(prefs.loginType(), LoginType::Guest);
    const Game& game = p.context().Game;
    // The order of the two messages is part of the check: the login text stands until the account
    // is known, then the one for fetching its data.
    EXPECT_EQ(p.m.splashStatus,
              (std::vector<std::string>{game.GetLocTxt(LKeys::LOGGINGIN) + "...", game.GetLocTxt(LKeys::FETCHINGUSERDATA)}));
    // The starting balance is the backend's, mirrored into the local coins.
    EXPECT_EQ(p.context().PlayerProfile.totalCoins(), 1000);
    EXPECT_EQ(prefs.coins(), 1000);
    ASSERT_FALSE(p.m.coinEvents.empty());
    // The local coins start at 0, so taking over the backend's balance is itself a change from 0
    // to 1000 and raises the event.
    EXPECT_EQ(p.m.coinEvents.front(), (std::pair<int, int>{0, 1000}));
    EXPECT_EQ(p.manager().profileURL, "3");
    EXPECT_EQ(p.context().PlayerProfile.playFabID, record(p).playerId);

    const auto stored = record(p).accountData;
    EXPECT_EQ(stored.accountInfo.displayName, "Robin");
    EXPECT_EQ(stored.accountInfo.avatarUrl, "3");
    EXPECT_EQ(stored.userData.at("adsRemoved").value, "false");
    EXPECT_EQ(stored.userData.at("playerXP").value, "0");
    // Only the number of achievements is compared, which shows that the full built-in set was
    // written and not an empty one.
    const AchievementsData achievements = achievementsFromJson(stored.userData.at("achievements").value);
    EXPECT_EQ(achievements.achievements.size(), builtInAchievements().size());
    EXPECT_EQ(p.context().PlayerProfile.playerName(), "Robin");
}

// The half second before the restart lets both writes reach the service, since the restart
// destroys the client that sends them. Afterwards 1000 + 250 = 1250 coins must come back under the
// same account id.
TEST_F(InProcessTest, ReturningAccountKeepsItsCoinsExperienceAndAchievementsAcrossARestart) {
    Player& p = add();
    signIn(p);
    p.context().PlayerProfile.AddCoins(250);
    p.context().PlayerProfile.setPlayerXP(420);
    advance(0.5);
    const auto firstId = p.context().PlayerProfile.playFabID;
    const std::string achievementsBefore = record(p).accountData.userData.at("achievements").value;

    p.restart();
    p.manager().Login(LoginType::Guest);
    advance(0.5);
    // The restart cleared the recorded events, so the one login counted here is the second
    // sign-in.
    ASSERT_EQ(p.m.logins.size(), 1u);
    EXPECT_TRUE(p.m.logins[0].success);
    EXPECT_FALSE(p.m.logins[0].isNew);
    EXPECT_EQ(p.context().PlayerProfile.playFabID, firstId);
    EXPECT_EQ(p.context().PlayerProfile.totalCoins(), 1250);
    EXPECT_EQ(p.context().PlayerProfile.playerXP(), 420);
    // Compared as parsed data and not as text, so the formatting of the stored JSON does not
    // matter.
    EXPECT_EQ(p.manager().achievements.achievementsData(), achievementsFromJson(achievementsBefore));
    EXPECT_EQ(balance(p), 1250);
}

// The second client starts with a store of its own, so the 900 coins (1000 - 100) and the four
// games won can only have come from the shared record.
TEST_F(InProcessTest, ASecondClientWithTheSameCustomIdSeesTheSameRecord) {
    Player& a = add();
    signIn(a, "Robin", 2);
    a.context().PlayerProfile.SubtractCoins(100);
    a.context().PlayerProfile.setGamesWon(4);
    advance(0.5);

    Player& b = add();
    // The id has to be in the store before Login, which would otherwise sign in to an account of
    // the client's own.
    b.m.client.store.setString(kCustomIdKey, a.customId());
    b.context().PlayerPreference.setIsLoggedIn(true);
    b.context().PlayerPreference.setPlayerName("Robin");
    b.manager().Login(LoginType::Guest);
    advance(0.5);
    EXPECT_FALSE(b.m.logins.at(0).isNew);
    EXPECT_EQ(b.context().PlayerProfile.playFabID, a.context().PlayerProfile.playFabID);
    EXPECT_EQ(b.context().PlayerProfile.totalCoins(), 900);
    EXPECT_EQ(b.context().PlayerPreference.coins(), 900);
    // Stays empty when no answer comes, which keeps that case apart from an answer that found no
    // entry.
    std::optional<std::string> won;
    b.manager().GetUserData("gamesWon", [&](bool ok, const std::string& v) { won = ok ? v : "missing"; });
    advance(0.2);
    EXPECT_EQ(won, "4");
}

// The missing network is noticed before the backend is asked, so no call is counted and no login
// event is raised. Quitting waits for the button: the count is 0 while the dialog is open and 1
// after the press.
TEST_F(InProcessTest, WithoutNetworkTheSignInAsksToCheckTheConnectionAndQuits) {
    Player& p = add();
    p.m.client.network.setReachable(false);
    p.manager().Login(LoginType::Guest);
    advance(0.5);
    EXPECT_EQ(p.backend->callsMade, 0);
    ASSERT_EQ(p.m.dialogs.shown.size(), 1u);
    EXPECT_EQ(p.m.dialogs.shown[0].title, p.context().Game.GetLocTxt(LKeys::NONET));
    EXPECT_EQ(p.m.dialogs.shown[0].body, p.context().Game.GetLocTxt(LKeys::CHECKCONNECTION));
    EXPECT_EQ(p.m.quits, 0);
    p.m.dialogs.press(true);
    EXPECT_EQ(p.m.quits, 1);
    EXPECT_TRUE(p.m.logins.empty());
}

// The call is dropped silently: no request, no event and no dialog, so a caller cannot wait for an
// outcome.
TEST_F(InProcessTest, SocialSignInDoesNothing) {
    Player& p = add();
    p.manager().Login(LoginType::Facebook);
    advance(0.5);
    EXPECT_EQ(p.backend->callsMade, 0);
    EXPECT_TRUE(p.m.logins.empty());
    EXPECT_TRUE(p.m.dialogs.shown.empty());
}

// The kind of failure makes no difference here; what decides is whether the device had signed in
// before. If it had, the setup completes with false and the local balance is used, 1000 - 200 =
// 800. If not, a dialog leads to the login screen and the setup event stays away.
TEST_F(InProcessTest, AnUnreachableBackendEndsInTheDialogOrTheLocalRecord) {
    struct Case {
        const char* name;
        InProcessFailure failure;
        bool signedInBefore;
    };
    const Case cases[] = {
        {"service unavailable, new device", InProcessFailure::ServiceUnavailable, false},
        {"service unavailable, signed in before", InProcessFailure::ServiceUnavailable, true},
        {"no route to the server, new device", InProcessFailure::NoNetwork, false},
        {"no route to the server, signed in before", InProcessFailure::NoNetwork, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Player& p = add();
        if (c.signedInBefore) {
            signIn(p);
            p.context().PlayerProfile.AddCoins(-200);
            advance(0.5);
            p.restart();
        }
        // Set only after the restart, because the restart builds a new backend client and a
        // failure set on the old one would be lost. It belongs to this client alone, so the next
        // case can still sign in over the shared backend.
        p.backend->failure = c.failure;
        p.manager().Login(LoginType::Guest);
        advance(0.5);
        ASSERT_EQ(p.m.logins.size(), 1u);
        EXPECT_FALSE(p.m.logins[0].success);
        EXPECT_FALSE(p.manager().loggedInToCurrentSession());
        if (c.signedInBefore) {
            EXPECT_EQ(p.m.setups, std::vector<bool>{false});
            EXPECT_TRUE(p.m.dialogs.shown.empty());
            // The run goes on with the last known local balance.
            EXPECT_FALSE(p.manager().hasCurrency());
            EXPECT_EQ(p.context().PlayerProfile.totalCoins(), 800);
        } else {
            EXPECT_TRUE(p.m.setups.empty());
            ASSERT_EQ(p.m.dialogs.shown.size(), 1u);
            EXPECT_EQ(p.m.dialogs.shown[0].title, p.context().Game.GetLocTxt(LKeys::NETWORKERROR));
            p.m.dialogs.press(true);
            EXPECT_EQ(p.m.loginScreens, 1);
        }
    }
}

// The two balances part on purpose. After 970 of 1000 coins are spent both stand at 30; taking 50
// more brings the local one to 0, while the service refuses the whole change and keeps 30.
TEST_F(InProcessTest, CoinChangesApplyAtOnceAndTheBackendNeverGoesBelowZero) {
    Player& p = add();
    signIn(p);
    PlayerProfile& profile = p.context().PlayerProfile;
    profile.SubtractCoins(970);
    advance(0.2);
    EXPECT_EQ(balance(p), 30);
    // Drops the events of the sign-in and the first change, so that the single step from 30 to 0
    // can be compared exactly.
    p.m.coinEvents.clear();
    const auto soundsBefore = p.m.client.audio.played().size();
    profile.AddCoins(-50);
    EXPECT_EQ(profile.totalCoins(), 0);
    EXPECT_EQ(p.context().PlayerPreference.coins(), 0);
    EXPECT_EQ(p.m.coinEvents, (std::vector<std::pair<int, int>>{{30, 0}}));
    EXPECT_GT(p.m.client.audio.played().size(), soundsBefore);
    advance(0.2);
    // The backend was asked for the change and refused it; the local balance stays as changed.
    EXPECT_EQ(balance(p), 30);
    EXPECT_TRUE(p.m.client.logger.contains("InsufficientFunds"));
    EXPECT_EQ(profile.totalCoins(), 0);
}

// The service carries out the change but its answer never arrives, so the client cannot know and
// has to send it again. The balance must then be 1100 and not 1200, which works only if the repeat
// is recognised as the same request.
TEST_F(InProcessTest, ACoinChangeWhoseAnswerWasLostIsSentAgainAndPaysOnce) {
    Player& p = add();
    signIn(p);
    p.backend->failure = InProcessFailure::LoseAnswers;
    p.context().PlayerProfile.AddCoins(100);
    advance(0.2);
    EXPECT_EQ(balance(p), 1100);
    p.backend->failure = InProcessFailure::None;
    // Passes the retry delay with half a second to spare for the repeated request and its answer.
    advance(PlayFabManager::kCurrencyRetryDelay + 0.5);
    EXPECT_EQ(balance(p), 1100);
    // The ledger is summed as well, since a second booking could be missed by looking at the
    // balance alone.
    EXPECT_EQ(shared.service().ledgerSum(record(p).playerId, "CN").value(), 1100);
    EXPECT_TRUE(p.m.client.logger.contains("backend balance 1100"));
}

// Each round adds 7 - 3 + 11 = 15 coins, so ten rounds bring 1000 to 1150. The short advance
// between rounds lets the clients' requests overlap in time. Only the service's balance and ledger
// are compared, not what each client shows locally.
TEST_F(InProcessTest, CoinChangesFromSeveralClientsOfOneAccountEndAtTheLedgerSum) {
    Player& a = add();
    signIn(a);
    Player& b = add();
    b.m.client.store.setString(kCustomIdKey, a.customId());
    signIn(b);
    Player& c = add();
    c.m.client.store.setString(kCustomIdKey, a.customId());
    signIn(c);
    for (int i = 0; i < 10; ++i) {
        a.context().PlayerProfile.AddCoins(7);
        b.context().PlayerProfile.SubtractCoins(3);
        c.context().PlayerProfile.AddCoins(11);
        advance(0.05);
    }
    advance(0.5);
    const std::int64_t expected = 1000 + 10 * (7 - 3 + 11);
    EXPECT_EQ(balance(a), expected);
    EXPECT_EQ(shared.service().ledgerSum(record(a).playerId, "CN").value(), expected);
}

TEST_F(InProcessTest, AUserDataWriteThatKeepsFailingIsSentSixTimesWhileConnected) {
    Player& p = add();
    signIn(p);
    p.backend->failure = InProcessFailure::ServiceUnavailable;
    // Taken after the sign-in, which makes calls of its own; the tests count only the difference.
    const int before = p.backend->callsMade;
    p.manager().UpdateUserData("gamesWon", "3", true);
    advance(1.0);
    // The first attempt and five repeats, all within one second; after that the write is given up
    // and the failure is logged.
    EXPECT_EQ(p.backend->callsMade - before, 6);
    EXPECT_TRUE(p.m.client.logger.contains("Got error setting user data ServiceUnavailable"));

    // Once the device is offline the writer gives up after the failed attempt.
    const int second = p.backend->callsMade;
    p.manager().UpdateUserData("gamesWon", "4", true);
    // The network goes only after the write was issued, so exactly one attempt is counted and its
    // failure leads to no repeat.
    p.m.client.network.setReachable(false);
    advance(1.0);
    EXPECT_EQ(p.backend->callsMade - second, 1);
}

// No player has signed in, so each operation returns without a request and without running its
// callback. Callers must not wait for an answer here, not even a failed one.
TEST_F(InProcessTest, OperationsNeedingTheSessionDoNothingWithoutIt) {
    Player& p = add();
    int callbacks = 0;
    p.manager().GetTopPlayersLeaderboard("HighScoreLeaderboard", 10, [&](bool, const auto&) { ++callbacks; });
    p.manager().GetFriendsList([&](bool, const auto&) { ++callbacks; });
    p.manager().RemoveFriend("X", [&](bool, const std::string&) { ++callbacks; });
    p.manager().GetPlayerTitleData("X", "pushid", [&](bool, const std::string&) { ++callbacks; });
    p.manager().UpdateUserData("k", "v", true);
    p.manager().SubmitStatistic("HighScoreLeaderboard", 3);
    p.manager().LogEvent(GameEvents::ShareGame, EventBody{"ShareGame", "true"});
    advance(0.5);
    EXPECT_EQ(callbacks, 0);
    EXPECT_EQ(p.backend->callsMade, 0);
}

// The push id is written with the last argument false and can then be read by the other player;
// the experience entry cannot, and its read answers with false instead of staying silent.
TEST_F(InProcessTest, AnotherPlayersPrivateDataCannotBeReadButThePushIdCan) {
    Player& a = add();
    signIn(a, "Alice", 1);
    a.manager().UpdateUserData("pushid", "push-a", false);
    a.context().PlayerProfile.setPlayerXP(77);
    advance(0.3);
    Player& b = add();
    signIn(b, "Bobby", 2);
    const std::string aliceId = a.context().PlayerProfile.playFabID;
    std::optional<std::pair<bool, std::string>> xp, push;
    b.manager().GetPlayerTitleData(aliceId, "playerXP", [&](bool ok, const std::string& v) { xp.emplace(ok, v); });
    b.manager().GetOneSignalId(aliceId, [&](bool ok, const std::string& v) { push.emplace(ok, v); });
    advance(0.3);
    ASSERT_TRUE(xp && push);
    EXPECT_FALSE(xp->first);
    EXPECT_TRUE(push->first);
    EXPECT_EQ(push->second, "push-a");
    // The own push id is read back at sign-in.
    a.restart();
    // The restart made a new manager, so the push id it holds afterwards has to come from the
    // stored record.
    a.manager().Login(LoginType::Guest);
    advance(0.5);
    EXPECT_EQ(a.manager().oneSignalID, "push-a");
}

}  // namespace
}  // namespace gr

namespace gr {
namespace {

// Separates three outcomes of a read: a failed read of the own data gives no callback, a stored
// entry gives true with its value, and an entry that was never written gives false with an empty
// string. Callers take false as permission to write a first value, so a failure must not look like
// that.
TEST_F(InProcessTest, AFailedReadOfTheOwnCountersIsNotTakenForAMissingEntry) {
    Player& p = add();
    signIn(p);
    p.context().PlayerProfile.setGamesPlayed(12);
    advance(0.2);
    std::vector<std::pair<bool, std::string>> answers;
    // Hides the fixture's record() within this test; here the name only collects answers in the
    // order they arrive.
    auto record = [&](bool ok, const std::string& v) { answers.emplace_back(ok, v); };
    p.backend->failure = InProcessFailure::ServiceUnavailable;
    p.manager().GetUserData("gamesPlayed", record);
    advance(0.2);
    EXPECT_TRUE(answers.empty());  // no (false): the menu would write "0" over the twelve games
    p.backend->failure = InProcessFailure::None;
    p.manager().GetUserData("gamesPlayed", record);
    p.manager().GetUserData("neverWritten", record);
    advance(0.2);
    // Exactly two answers also shows that the earlier failed read did not report late, once the
    // backend was back.
    EXPECT_EQ(answers, (std::vector<std::pair<bool, std::string>>{{true, "12"}, {false, ""}}));
    // Another player's entry reports the failure as the read's answer.
    p.backend->failure = InProcessFailure::ServiceUnavailable;
    p.manager().GetPlayerTitleData("X", "pushid", record);
    advance(0.2);
    // The third answer is the failed read itself: for another player's entry the callback does
    // run, unlike for the own data above.
    EXPECT_EQ(answers.size(), 3u);
}

}  // namespace
}  // namespace gr
