// The backend's rules where one call is not enough to see them: sessions, permissions, coins, boards,
// friends and the weekly reset, on both stores.
#include <algorithm>
#include <thread>

#include "tests/server_backend/backend_fixture.h"

namespace gr::server::backend::testing {
namespace {

// 86,400,000 ms; the LL suffix makes the multiplication 64-bit.
constexpr std::int64_t kDayMs = 24LL * 3600 * 1000;

using Service = BackendTest;

TEST_P(Service, ReturningSignInKeepsTheRecordAndGivesANewTicket) {
    const auto first = signIn("device-1");
    // These changes come before the second sign-in, so its answer has to show the stored record:
    // 1000 + 250 = 1250 coins and the chosen name.
    ASSERT_TRUE(
        service->changeCurrency(first.sessionTicket, {CurrencyOperation::Add, "CN", 250, "reward-0001"}));
    ASSERT_TRUE(service->setDisplayName(first.sessionTicket, "Robin"));
    const auto second = signIn("device-1");
    EXPECT_FALSE(second.newlyCreated);
    EXPECT_EQ(second.playerId, first.playerId);
    // The player stays the same while the ticket does not: a ticket stands for one sign-in, not
    // for the account.
    EXPECT_NE(second.sessionTicket, first.sessionTicket);
    EXPECT_EQ(second.accountData.currency.at("CN"), 1250);
    EXPECT_EQ(second.accountData.accountInfo.displayName, "Robin");
    // A second device with the same custom id holds a session of its own; the first stays valid.
    EXPECT_TRUE(service->getCurrency(first.sessionTicket));
    EXPECT_TRUE(service->getCurrency(second.sessionTicket));
}

TEST_P(Service, NewAccountsStartWithTheTitleBalanceAsALedgerRow) {
    TitleData title = defaultTitleData();
    // Differs from the 1000 that other tests start with, so the checks cannot pass on the default.
    title.initialCoins = 400;
    service->setTitleData(title);
    const auto a = signIn("fresh");
    EXPECT_TRUE(a.newlyCreated);
    EXPECT_EQ(a.accountData.currency.at("CN"), 400);
    // The starting coins are a ledger entry too. That is why the other tests can compare the
    // balance with the ledger sum without adding a starting amount.
    EXPECT_EQ(service->ledgerSum(a.playerId, "CN").value(), 400);
}

TEST_P(Service, TicketsExpireAndLogoutRevokes) {
    const auto a = signIn("p1");
    const auto b = signIn("p2");
    // Checks both sides of the limit: valid at one millisecond less than the lifetime, expired at
    // exactly the lifetime. The successful use in between must not extend the ticket.
    clock.advanceMs(service->limits().ticketLifetimeMs - 1);
    EXPECT_TRUE(service->getCurrency(a.sessionTicket));
    clock.advanceMs(1);
    const auto expired = service->getCurrency(a.sessionTicket);
    ASSERT_FALSE(expired);
    // An expired ticket is told apart from an unknown one, so a client can learn that signing in
    // again will help.
    EXPECT_EQ(expired.error().code, ErrorCode::SessionExpired);
    // Signing in again is the way back.
    const auto again = signIn("p1");
    EXPECT_TRUE(service->getCurrency(again.sessionTicket));

    ASSERT_TRUE(service->logout(again.sessionTicket));
    // After logout the ticket is answered like one that never existed, and a second logout with it
    // fails in the same way.
    EXPECT_EQ(service->getCurrency(again.sessionTicket).error().code, ErrorCode::NotAuthenticated);
    EXPECT_EQ(service->logout(again.sessionTicket).error().code, ErrorCode::NotAuthenticated);
    (void)b;
}

TEST_P(Service, ATicketNamesItsPlayerUntilItExpires) {
    const auto a = signIn("p1");
    EXPECT_EQ(service->authenticate(a.sessionTicket).value(), a.playerId);
    // A player id is no ticket: it gets the answer for an unknown one.
    EXPECT_EQ(service->authenticate(a.playerId).error().code, ErrorCode::NotAuthenticated);
    clock.advanceMs(service->limits().ticketLifetimeMs);
    EXPECT_EQ(service->authenticate(a.sessionTicket).error().code, ErrorCode::SessionExpired);
}

TEST_P(Service, ForgedTicketsAreRefused) {
    const auto a = signIn("p1");
    std::string altered = a.sessionTicket;
    // Makes sure the last character really changes: an A becomes B, anything else becomes A.
    altered.back() = altered.back() == 'A' ? 'B' : 'A';
    // Nothing at all, an invented text, a real ticket with one character changed, a player id, and
    // a text far too long: each must end in the same refusal.
    for (const std::string& forged :
         {std::string(), std::string(43, 'A'), altered, a.playerId, std::string(500, 'x')}) {
        const auto r = service->changeCurrency(forged, {CurrencyOperation::Add, "CN", 10, "forged-0001"});
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().code, ErrorCode::NotAuthenticated);
    }
    // Had the five forged additions of 10 been paid, this would be 1050.
    EXPECT_EQ(service->getCurrency(a.sessionTicket).value().at("CN"), 1000);
}

TEST_P(Service, AnotherPlayersPrivateDataCannotBeReadNorWritten) {
    const auto a = signIn("alice");
    const auto b = signIn("bob");
    ASSERT_TRUE(service->updateUserData(
        b.sessionTicket, {{{"achievements", "secret"}, {"gamesWon", "3"}}, Permission::Private}));
    ASSERT_TRUE(service->updateUserData(b.sessionTicket, {{{"pushid", "push-b"}}, Permission::Public}));

    const auto seen = service->getUserData(
        a.sessionTicket, {b.playerId, std::vector<std::string>{"achievements", "gamesWon", "pushid"}});
    ASSERT_TRUE(seen);
    // Three keys were asked for and one comes back. The private ones are left out without an
    // error, so the call succeeds.
    EXPECT_EQ(seen->data.size(), 1u);
    EXPECT_EQ(seen->data.at("pushid").value, "push-b");

    // Writes go to the caller's own record only, whatever it names.
    ASSERT_TRUE(service->updateUserData(a.sessionTicket, {{{"gamesWon", "99"}}, Permission::Private}));
    // An empty request reads the caller's own record, private entries included.
    const auto own = service->getUserData(b.sessionTicket, {});
    EXPECT_EQ(own->data.at("gamesWon").value, "3");
    EXPECT_EQ(own->data.at("achievements").value, "secret");
}

TEST_P(Service, MakingAnEntryPrivateHidesItAgain) {
    const auto a = signIn("alice");
    const auto b = signIn("bob");
    ASSERT_TRUE(service->updateUserData(b.sessionTicket, {{{"pushid", "p"}}, Permission::Public}));
    // The value is the same and only the permission differs, so the permission of the latest write
    // is the one that counts.
    ASSERT_TRUE(service->updateUserData(b.sessionTicket, {{{"pushid", "p"}}, Permission::Private}));
    EXPECT_TRUE(service->getUserData(a.sessionTicket, {b.playerId, std::nullopt})->data.empty());
}

TEST_P(Service, UserDataDeletesAndKeepsItsLimit) {
    const auto a = signIn("alice");
    ASSERT_TRUE(service->updateUserData(a.sessionTicket, {{{"a", "1"}, {"b", "2"}}, Permission::Private}));
    // A key without a value is a deletion.
    ASSERT_TRUE(service->updateUserData(a.sessionTicket, {{{"a", std::nullopt}}, Permission::Private}));
    auto data = service->getUserData(a.sessionTicket, {})->data;
    EXPECT_FALSE(data.contains("a"));
    EXPECT_TRUE(data.contains("b"));

    // The key b is still there from above, so 99 more bring the record to exactly 100 entries, and
    // the last of them must still be accepted.
    for (int i = 0; i < 99; i += 1) {
        const auto r =
            service->updateUserData(a.sessionTicket, {{{"k" + std::to_string(i), "v"}}, Permission::Private});
        ASSERT_TRUE(r) << i;
    }
    // One new key and one change to an existing key in the same update. The new key would be the
    // 101st entry, so the update is refused as a whole and k0 keeps its old value.
    const auto full = service->updateUserData(a.sessionTicket,
                                              {{{"one-more", "v"}, {"k0", "changed"}}, Permission::Private});
    ASSERT_FALSE(full);
    EXPECT_EQ(full.error().code, ErrorCode::DataLimitExceeded);
    // Nothing of the refused update was kept.
    data = service->getUserData(a.sessionTicket, {})->data;
    EXPECT_EQ(data.size(), 100u);
    EXPECT_EQ(data.at("k0").value, "v");
}

TEST_P(Service, ARetriedCoinRequestPaysOnce) {
    const auto a = signIn("alice");
    // The request id in the last field is what makes a second send recognisable as a retry.
    const CurrencyChange pot{CurrencyOperation::Add, "CN", 200, "pot-match-17"};
    const auto first = service->changeCurrency(a.sessionTicket, pot);
    const auto retry = service->changeCurrency(a.sessionTicket, pot);
    ASSERT_TRUE(first);
    ASSERT_TRUE(retry);
    // The whole answer is compared, not just its success, and the balance of 1200 shows that 200
    // was paid once.
    EXPECT_EQ(retry.value(), first.value());
    EXPECT_EQ(service->getCurrency(a.sessionTicket)->at("CN"), 1200);

    // A later change does not alter what the retried id answers.
    ASSERT_TRUE(
        service->changeCurrency(a.sessionTicket, {CurrencyOperation::Subtract, "CN", 50, "stake-match-18"}));
    // The balance is now 1150, yet the retry still gets the first answer: the reply belongs to the
    // request id and is not worked out anew.
    EXPECT_EQ(service->changeCurrency(a.sessionTicket, pot).value(), first.value());
    EXPECT_EQ(service->getCurrency(a.sessionTicket)->at("CN"), 1150);

    // The same id for another change is refused, and so is reusing it the other way round.
    const auto reused =
        service->changeCurrency(a.sessionTicket, {CurrencyOperation::Subtract, "CN", 200, "pot-match-17"});
    ASSERT_FALSE(reused);
    EXPECT_EQ(reused.error().code, ErrorCode::RequestIdReused);
    // 1000 + 200 - 50 = 1150: neither the retries nor the refused reuse added a ledger entry.
    EXPECT_EQ(service->ledgerSum(a.playerId, "CN").value(), 1150);

    // Request ids belong to one player: another may use the same text.
    const auto b = signIn("bob");
    EXPECT_EQ(service->changeCurrency(b.sessionTicket, pot)->balance, 1200);
}

TEST_P(Service, InsufficientFundsChangesNothingAndMayBeSentAgain) {
    const auto a = signIn("alice");
    // The same request object is sent twice, before and after there is enough money.
    const CurrencyChange stake{CurrencyOperation::Subtract, "CN", 1500, "stake-0001"};
    const auto refused = service->changeCurrency(a.sessionTicket, stake);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, ErrorCode::InsufficientFunds);
    EXPECT_EQ(service->getCurrency(a.sessionTicket)->at("CN"), 1000);
    ASSERT_TRUE(service->changeCurrency(a.sessionTicket, {CurrencyOperation::Add, "CN", 500, "reward-0001"}));
    // A refusal for lack of funds does not use up the request id. Once 500 has been added the
    // identical request goes through: 1000 + 500 - 1500 = 0.
    EXPECT_EQ(service->changeCurrency(a.sessionTicket, stake)->balance, 0);
    EXPECT_EQ(service->ledgerSum(a.playerId, "CN").value(), 0);
}

TEST_P(Service, ConcurrentCoinChangesEndWithTheLedgerSum) {
    const auto a = signIn("alice");
    constexpr int kThreads = 6;
    constexpr int kOps = 40;
    // Sized before the threads start, and each thread writes only to its own map, so no lock is
    // needed.
    std::vector<std::map<int, std::int64_t>> paid(kThreads);  // per thread: request -> change, once applied
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kOps; ++i) {
                // Every third request is a retry of the previous one, as a client does after a lost answer.
                const int id = i - (i % 3 == 2 ? 1 : 0);
                // Direction and amount depend only on id and thread, never on i, so a retry
                // repeats exactly the same change. Otherwise it would be refused as a reused id.
                const bool add = (id + t) % 2 == 0;
                const CurrencyChange c{add ? CurrencyOperation::Add : CurrencyOperation::Subtract, "CN",
                                       7 + id % 5,
                                       "t" + std::to_string(t) + "-op-" + std::to_string(1000 + id)};
                const auto r = service->changeCurrency(a.sessionTicket, c);
                if (r) {
                    // Keyed by id, so a retry overwrites its own entry and is counted once. If the
                    // first attempt lacked funds, the retry may be the one that pays.
                    paid[t][id] = r->change;
                } else {
                    // Running out of coins is an expected outcome here, as the threads subtract in
                    // no fixed order. Any other error, such as a conflict between transactions,
                    // fails the test.
                    EXPECT_EQ(r.error().code, ErrorCode::InsufficientFunds) << r.error().message;
                }
            }
        });
    }
    for (auto& t : threads) t.join();
    const std::int64_t balance = service->getCurrency(a.sessionTicket)->at("CN");
    std::int64_t applied = 0;
    for (const auto& changes : paid)
        for (const auto& [id, change] : changes) applied += change;
    // The changes are signed, so their sum plus the starting 1000 must equal the balance. The
    // ledger is then compared with the same figure, which catches an update lost on either side.
    EXPECT_EQ(balance, 1000 + applied);
    EXPECT_EQ(service->ledgerSum(a.playerId, "CN").value(), balance);
    EXPECT_GE(balance, 0);
}

TEST_P(Service, ConcurrentSubtractionsNeverGoBelowZero) {
    const auto a = signIn("alice");
    std::atomic<int> paid{0};
    std::vector<std::thread> threads;
    // Eight threads with five requests each ask for 4000 in all, against a balance of 1000.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 5; ++i)
                if (service->changeCurrency(a.sessionTicket,
                                            {CurrencyOperation::Subtract, "CN", 100,
                                             "sub-" + std::to_string(t) + "-" + std::to_string(i) + "-xx"}))
                    ++paid;
        });
    for (auto& t : threads) t.join();
    // Exactly ten subtractions of 100 fit. More would mean that two threads spent the same coins;
    // fewer, that one was refused while there was still money.
    EXPECT_EQ(paid.load(), 10);
    EXPECT_EQ(service->getCurrency(a.sessionTicket)->at("CN"), 0);
    EXPECT_EQ(service->ledgerSum(a.playerId, "CN").value(), 0);
}

TEST_P(Service, ConcurrentFirstSignInsMakeOneAccount) {
    // One slot per thread, allocated beforehand, so the threads never write to the same element.
    std::vector<std::string> ids(6);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < ids.size(); ++i)
        threads.emplace_back([&, i] {
            const auto r = service->login({"same-device", true});
            if (r) ids[i] = r->playerId;
        });
    for (auto& t : threads) t.join();
    // A failed sign-in leaves its slot empty and so differs from the others. The check after the
    // loop covers the case where all of them failed.
    for (const auto& id : ids) EXPECT_EQ(id, ids.front());
    EXPECT_FALSE(ids.front().empty());
    // The starting coins were booked once and not once for each competing sign-in.
    EXPECT_EQ(service->ledgerSum(ids.front(), "CN").value(), 1000);
}

// A row for the board tests, which also use the custom id as the display name.
struct BoardPlayer {
    const char* customId;
    std::int64_t wins;
};

TEST_P(Service, BoardsOrderByValueThenByWhoGotThereFirst) {
    std::vector<LoginAnswer> p;
    for (const BoardPlayer& bp : {BoardPlayer{"ann", 5}, {"ben", 9}, {"cid", 5}, {"dot", 1}, {"eve", 7}}) {
        p.push_back(signIn(bp.customId));
        ASSERT_TRUE(service->setDisplayName(p.back().sessionTicket, bp.customId));
        ASSERT_TRUE(service->updateStatistics(p.back().sessionTicket, {{"HighScoreLeaderboard", bp.wins}}));
        // Puts a second between the players, so that ann and cid, tied on 5, have a definite order
        // of arrival.
        clock.advanceMs(1000);
    }
    // ann resubmits the same value later: she still reached 5 before cid.
    ASSERT_TRUE(service->updateStatistics(p[0].sessionTicket, {{"HighScoreLeaderboard", 5}}));
    const auto names = [](const LeaderboardAnswer& a) {
        std::vector<std::string> out;
        for (const auto& e : a.entries) out.push_back(e.displayName + "@" + std::to_string(e.position));
        return out;
    };
    // The last two fields are the number of entries and the position to start from. Positions
    // count from 0, so the page of two from 2 below holds ann and cid.
    const auto top =
        service->getLeaderboard(p[3].sessionTicket, {LeaderboardKind::Top, "HighScoreLeaderboard", 10, 0});
    EXPECT_EQ(names(top.value()), (std::vector<std::string>{"ben@0", "eve@1", "ann@2", "cid@3", "dot@4"}));
    const auto page =
        service->getLeaderboard(p[3].sessionTicket, {LeaderboardKind::Top, "HighScoreLeaderboard", 2, 2});
    EXPECT_EQ(names(page.value()), (std::vector<std::string>{"ann@2", "cid@3"}));

    // cid is at position 3, so a window of three takes one neighbour on each side: positions 2 to
    // 4.
    const auto around = service->getLeaderboard(
        p[2].sessionTicket, {LeaderboardKind::AroundPlayer, "HighScoreLeaderboard", 3, 0});
    EXPECT_EQ(names(around.value()), (std::vector<std::string>{"ann@2", "cid@3", "dot@4"}));
    // Near the end the window shifts so that it stays full.
    const auto last = service->getLeaderboard(p[3].sessionTicket,
                                              {LeaderboardKind::AroundPlayer, "HighScoreLeaderboard", 3, 0});
    EXPECT_EQ(names(last.value()), (std::vector<std::string>{"ann@2", "cid@3", "dot@4"}));
    const auto own = service->getLeaderboard(p[4].sessionTicket,
                                             {LeaderboardKind::AroundPlayer, "HighScoreLeaderboard", 1, 0});
    EXPECT_EQ(names(own.value()), (std::vector<std::string>{"eve@1"}));

    // A player without a value is ranked after everyone who has one.
    const auto newcomer = signIn("zed");
    ASSERT_TRUE(service->setDisplayName(newcomer.sessionTicket, "zed"));
    // Five players have values and take positions 0 to 4, so zed comes at 5, shown with the value
    // 0.
    const auto unranked = service->getLeaderboard(
        newcomer.sessionTicket, {LeaderboardKind::AroundPlayer, "HighScoreLeaderboard", 1, 0});
    EXPECT_EQ(names(unranked.value()), (std::vector<std::string>{"zed@5"}));
    EXPECT_EQ(unranked->entries.at(0).value, 0);
    const auto unrankedWide = service->getLeaderboard(
        newcomer.sessionTicket, {LeaderboardKind::AroundPlayer, "HighScoreLeaderboard", 3, 0});
    EXPECT_EQ(names(unrankedWide.value()), (std::vector<std::string>{"cid@3", "dot@4", "zed@5"}));
}

TEST_P(Service, FriendsBoardRanksOnlyTheCallerAndWhomTheyFollow) {
    std::vector<LoginAnswer> p;
    for (const BoardPlayer& bp : {BoardPlayer{"ann", 5}, {"ben", 9}, {"cid", 3}, {"dot", 4}}) {
        p.push_back(signIn(bp.customId));
        ASSERT_TRUE(service->setDisplayName(p.back().sessionTicket, bp.customId));
        ASSERT_TRUE(service->updateStatistics(p.back().sessionTicket, {{"WeeklyLeaderboard", bp.wins}}));
    }
    // cid follows ann and dot but not ben, whose 9 is the highest value and must not appear.
    ASSERT_TRUE(service->addFriend(p[2].sessionTicket, p[0].playerId));
    ASSERT_TRUE(service->addFriend(p[2].sessionTicket, p[3].playerId));
    const auto board =
        service->getLeaderboard(p[2].sessionTicket, {LeaderboardKind::Friends, "WeeklyLeaderboard", 10, 0});
    ASSERT_EQ(board->entries.size(), 3u);
    EXPECT_EQ(board->entries[0].displayName, "ann");
    EXPECT_EQ(board->entries[1].displayName, "dot");
    EXPECT_EQ(board->entries[2].displayName, "cid");
    // Positions are counted within this board: cid is third here, though ben would push him to
    // fourth among all players.
    EXPECT_EQ(board->entries[2].position, 2);
    // Following is one-way: ann's board holds only ann.
    EXPECT_EQ(
        service->getLeaderboard(p[0].sessionTicket, {LeaderboardKind::Friends, "WeeklyLeaderboard", 10, 0})
            ->entries.size(),
        1u);
}

TEST_P(Service, WeeklyBoardResetsOnMondayAndTheHighScoreStays) {
    // Tickets last a day, so each look after the clock moved days on signs in again.
    const auto ticket = [&] { return signIn("alice").sessionTicket; };
    ASSERT_TRUE(service->updateStatistics(ticket(), {{"HighScoreLeaderboard", 6}, {"WeeklyLeaderboard", 6}}));
    // Noted before the clock moves, so the checks after the reset can expect exactly one week
    // more.
    const std::int64_t week = weeklyVersion(clock.nowMs());
    // kStartMs is a Thursday: the reset is on Monday 00:00 UTC, four days later.
    const std::int64_t reset = weeklyResetAfter(clock.nowMs());
    EXPECT_EQ(reset, kStartMs + 4 * kDayMs);
    // The last millisecond of the old week still shows both values. At the reset time itself the
    // weekly one is gone, so the new week includes its first instant.
    clock.setMs(reset - 1);
    EXPECT_EQ(service->getStatistics(ticket(), std::nullopt)->size(), 2u);
    clock.setMs(reset);
    const auto after = service->getStatistics(ticket(), std::nullopt).value();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].name, "HighScoreLeaderboard");
    // A new week with no results is an empty board and not an error.
    const auto board = service->getLeaderboard(ticket(), {LeaderboardKind::Top, "WeeklyLeaderboard", 10, 0});
    ASSERT_TRUE(board);
    EXPECT_TRUE(board->entries.empty());
    EXPECT_EQ(board->version, week + 1);
    EXPECT_EQ(board->nextReset, reset + 7 * kDayMs);

    // The first result of the new week is stored under the new version and shows up in the next
    // sign-in, with 1 in place of last week's 6.
    ASSERT_TRUE(service->updateStatistics(ticket(), {{"WeeklyLeaderboard", 1}}));
    const auto relogin = signIn("alice");
    ASSERT_EQ(relogin.accountData.statistics.size(), 2u);
    EXPECT_EQ(relogin.accountData.statistics[1].value, 1);
    EXPECT_EQ(relogin.accountData.statistics[1].version, week + 1);
}

TEST_P(Service, FriendsListCarriesNamesAndAvatarsInOrderAdded) {
    const auto me = signIn("me");
    const auto x = signIn("x");
    const auto y = signIn("y");
    ASSERT_TRUE(service->setDisplayName(x.sessionTicket, "Xena"));
    ASSERT_TRUE(service->setAvatarUrl(x.sessionTicket, "4"));
    ASSERT_TRUE(service->setDisplayName(y.sessionTicket, "Yuri"));
    // y is added before x although x signed in first, so the expected order can only come from the
    // time of adding.
    ASSERT_TRUE(service->addFriend(me.sessionTicket, y.playerId));
    clock.advanceMs(10);
    ASSERT_TRUE(service->addFriend(me.sessionTicket, x.playerId));
    // Adding the same friend twice is an error and leaves no second entry in the list.
    EXPECT_EQ(service->addFriend(me.sessionTicket, x.playerId).error().code, ErrorCode::UsersAlreadyFriends);
    // The avatar is an empty string for y, who never set one.
    EXPECT_EQ(service->getFriends(me.sessionTicket).value(),
              (std::vector<FriendInfo>{{y.playerId, "Yuri", ""}, {x.playerId, "Xena", "4"}}));
    ASSERT_TRUE(service->removeFriend(me.sessionTicket, y.playerId));
    EXPECT_EQ(service->removeFriend(me.sessionTicket, y.playerId).error().code, ErrorCode::NotFriends);
    EXPECT_EQ(service->getFriends(me.sessionTicket)->size(), 1u);
    // Following is one-way: x was added by another player and still has nobody in the list.
    EXPECT_TRUE(service->getFriends(x.sessionTicket)->empty());
}

TEST_P(Service, FriendListHasALimit) {
    BackendLimits limits;
    limits.friendsPerPlayer = 2;
    // The limits are given at construction, so a new service over the same store replaces the
    // fixture's before anyone signs in.
    service = std::make_shared<BackendService>(storage, clock, defaultTitleData(), limits);
    const auto me = signIn("me");
    for (const char* id : {"f1", "f2"})
        ASSERT_TRUE(service->addFriend(me.sessionTicket, signIn(id).playerId));
    // The sign-in of the third player works; it is following them that goes over the limit of two.
    EXPECT_EQ(service->addFriend(me.sessionTicket, signIn("f3").playerId).error().code,
              ErrorCode::DataLimitExceeded);
}

TEST_P(Service, TitleDataReloadReachesTheNextSignIn) {
    // Signed in before the reload. The ticket is used again after it, which shows that new title
    // data does not end sessions.
    const auto a = signIn("alice");
    TitleData title = defaultTitleData();
    title.values["photongameversion"] = "7";
    title.news = {{"n2", "Second", "b2", 20}, {"n1", "First", "b1", 10}};
    service->setTitleData(title);
    EXPECT_EQ(signIn("alice").accountData.titleData.at("photongameversion"), "7");
    // A count of 1 cuts the two news items down to the first.
    const auto news = service->getTitleNews(a.sessionTicket, 1);
    ASSERT_EQ(news->size(), 1u);
    EXPECT_EQ(news->at(0).title, "Second");
}

TEST_P(Service, TitleDataStoredByOneProcessReachesAnotherOverTheSameStore) {
    // A second service over the same store stands for another process.
    BackendService other(storage, clock, defaultTitleData());
    TitleData title = defaultTitleData();
    title.values["photongameversion"] = "9";
    // Takes the text to be stored as well as the parsed data; it is the stored text that the other
    // service can find.
    ASSERT_TRUE(other.publishTitleData(R"({"titleData":{"photongameversion":"9"}})", title).ok());
    // The fixture's service was built with the default data and never told of the change, so the 9
    // must have come to it through the store.
    EXPECT_EQ(signIn("bea").accountData.titleData.at("photongameversion"), "9");
    // A text in the store that no longer parses keeps what is in force.
    storage->write([&](StorageTxn& txn) {
        // Written straight into the store, past publishTitleData, so that the service meets
        // unreadable text when it next looks.
        txn.putTitleData("{broken", clock.nowMs());
        return true;
    });
    EXPECT_EQ(signIn("bea").accountData.titleData.at("photongameversion"), "9");
}

TEST_P(Service, RateBucketsInTheStoreRefillAtTheirRate) {
    // Two a second, bursts of three: three at once, then one each half second.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(service->takeRequest("k", 2, 3).value(), 0) << i;
    // The next token is 500 ms away, reported as one whole second.
    EXPECT_EQ(service->takeRequest("k", 2, 3).value(), 1);
    EXPECT_EQ(service->takeRequest("other", 2, 3).value(), 0);  // buckets are apart by key
    // 499 ms at two a second gives 0.998 of a token, still too little. The next millisecond
    // completes one, which the first call takes and the second misses.
    clock.advanceMs(499);
    EXPECT_EQ(service->takeRequest("k", 2, 3).value(), 1);
    clock.advanceMs(1);
    EXPECT_EQ(service->takeRequest("k", 2, 3).value(), 0);
    EXPECT_EQ(service->takeRequest("k", 2, 3).value(), 1);
    // A long rest fills the bucket to its burst, not beyond, whatever the rate.
    clock.advanceMs(365LL * 24 * 3600 * 1000);
    // A year at two a second would come to about 63 million tokens, yet only three can be taken
    // before the next refusal.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(service->takeRequest("k", 2, 3).value(), 0) << i;
    EXPECT_EQ(service->takeRequest("k", 2, 3).value(), 1);
    // A very high rate and burst must work in the same arithmetic: the first request on a new key
    // finds a full bucket.
    EXPECT_EQ(service->takeRequest("fast", 1e8, 2e8).value(), 0);
}

// Both stores have to keep the same rules, so each test above runs once on each.
INSTANTIATE_TEST_SUITE_P(Stores, Service, ::testing::Values(Store::Sqlite, Store::Postgres), storeName);

}  // namespace
}  // namespace gr::server::backend::testing
