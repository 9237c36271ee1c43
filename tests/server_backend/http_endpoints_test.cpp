// Every endpoint through the HTTP handler, main paths and errors, on both stores.
#include <functional>

#include "tests/server_backend/backend_fixture.h"

namespace gr::server::backend::testing {
namespace {

using nlohmann::json;

// Own sends alice's ticket, None sends no ticket header, and Forged sends 43 letters "A", a string
// as long as a real ticket that no sign-in handed out.
enum class Ticket { Own, None, Forged };

// Filled again by each SetUp, because every case gets new accounts. The checks therefore receive
// it as an argument and must not keep an id from an earlier case.
struct Players {
    std::string self;   // signed in as "alice", 1000 coins, private "playerXP", public "pushid"
    std::string other;  // "bob", with a private and a public entry, display name "Bob"
};

// One request and its expected answer. With error set, the test compares the error and field and
// does not run check; with error null, check looks at the body of a 200 answer and may itself be
// null when the status is all that matters.
struct Case {
    const char* name;
    const char* path;
    // The word SELF is replaced as well, by alice's id, but only at its first occurrence.
    std::string body;  // "$OTHER" stands for bob's player id
    Ticket ticket;
    int status;
    const char* error;  // expected "error", nullptr on success
    // On an error case null is a demand too: the answer must then have no "field" member at all.
    const char* field;  // expected "field", nullptr when none
    std::function<void(const json&, const Players&)> check;
};

// Replaces every "$OTHER", searching from the start each time; this ends because a player id does
// not contain the placeholder.
std::string substitute(std::string text, const Players& players) {
    for (std::size_t at; (at = text.find("$OTHER")) != std::string::npos;) text.replace(at, 6, players.other);
    return text;
}

// Used by DisplayNameTooLong, which expects a name of 26 letters to be refused.
const std::string kLong(26, 'x');
// Used by UpdateUserDataValueTooBig, which expects a value of 10001 characters to be refused with
// the field data.k.
const std::string kBigValue(10001, 'v');

// The table is built once, on the first call, and then shared by the runs on both stores. By that
// time kLong and kBigValue are initialised, but no player exists yet, which is why bodies carry
// placeholders instead of ids.
const std::vector<Case>& cases() {
    static const std::vector<Case> list = {
        // sign-in
        {"LoginCreatesAccount", "/backend/login", R"({"customId":"carol-1"})", Ticket::None, 200, nullptr,
         nullptr,
         [](const json& b, const Players&) {
             // SetUp signs in only alice and bob, so carol-1 is unknown here. The body leaves
             // createAccount out, and the case expects that to mean an account may be created.
             EXPECT_TRUE(b["newlyCreated"].get<bool>());
             // The forged ticket in the test body is made to this length; if the length of real
             // tickets changes, change both, or the forged one could be refused for its size
             // alone.
             EXPECT_EQ(b["sessionTicket"].get<std::string>().size(), 43u);
             // The coin cases below count from this opening balance of 1000.
             EXPECT_EQ(b["accountData"]["currency"]["CN"], 1000);
             // Title data values are text even where they look like numbers, so the comparison is
             // with "1" and not 1.
             EXPECT_EQ(b["accountData"]["titleData"]["photongameversion"], "1");
             // The id is given twice in the answer, at the top and inside the account data, and
             // the two must agree.
             EXPECT_EQ(b["accountData"]["accountInfo"]["playerId"], b["playerId"]);
         }},
        {"LoginReturning", "/backend/login", R"({"customId":"alice"})", Ticket::None, 200, nullptr, nullptr,
         [](const json& b, const Players& p) {
             // SetUp has already signed alice in, so the same custom id must lead back to her
             // account and not make a second one.
             EXPECT_FALSE(b["newlyCreated"].get<bool>());
             EXPECT_EQ(b["playerId"], p.self);
             // This entry was written by SetUp before the login under test, which shows that a
             // returning player's stored data comes with the sign-in answer.
             EXPECT_EQ(b["accountData"]["userData"]["playerXP"]["value"], "250");
             EXPECT_EQ(b["accountData"]["userData"]["playerXP"]["permission"], "private");
         }},
        {"LoginWithoutCustomId", "/backend/login", "{}", Ticket::None, 400, "InvalidParameters", "customId",
         nullptr},
        {"LoginCustomIdNotText", "/backend/login", R"({"customId":12})", Ticket::None, 400,
         "InvalidParameters", "customId", nullptr},
        {"LoginCustomIdBadLetters", "/backend/login", R"({"customId":"a b';--"})", Ticket::None, 400,
         "InvalidParameters", "customId", nullptr},
        {"LoginUnknownWithoutCreate", "/backend/login", R"({"customId":"nobody-here","createAccount":false})",
         Ticket::None, 404, "AccountNotFound", "customId", nullptr},
        {"LoginCreateNotBool", "/backend/login", R"({"customId":"dave","createAccount":"yes"})", Ticket::None,
         400, "InvalidParameters", "createAccount", nullptr},
        {"LoginMalformedJson", "/backend/login", R"({"customId":)", Ticket::None, 400, "InvalidParameters",
         nullptr, nullptr},
        {"LoginBodyNotObject", "/backend/login", R"(["alice"])", Ticket::None, 400, "InvalidParameters",
         nullptr, nullptr},
        // account and profile
        {"AccountOwn", "/backend/account/get", "{}", Ticket::Own, 200, nullptr, nullptr,
         [](const json& b, const Players& p) { EXPECT_EQ(b["accountInfo"]["playerId"], p.self); }},
        {"AccountOther", "/backend/account/get", R"({"playerId":"$OTHER"})", Ticket::Own, 200, nullptr,
         nullptr,
         [](const json& b, const Players&) {
             // The name was set by SetUp through bob's own ticket and is read here with alice's.
             EXPECT_EQ(b["accountInfo"]["displayName"], "Bob");
             // A custom id is what login takes to sign a player in, so an answer about somebody
             // else must leave it out.
             EXPECT_FALSE(b["accountInfo"].contains("customId"));
         }},
        {"AccountUnknown", "/backend/account/get", R"({"playerId":"0000000000000000"})", Ticket::Own, 404,
         "AccountNotFound", "playerId", nullptr},
        {"AccountMalformedId", "/backend/account/get", R"({"playerId":"x' OR 1=1"})", Ticket::Own, 400,
         "InvalidParameters", "playerId", nullptr},
        {"AccountNoTicket", "/backend/account/get", "{}", Ticket::None, 401, "NotAuthenticated", nullptr,
         nullptr},
        {"AccountForgedTicket", "/backend/account/get", "{}", Ticket::Forged, 401, "NotAuthenticated",
         nullptr, nullptr},
        {"DisplayName", "/backend/profile/display-name", R"({"displayName":"Alice Ä"})", Ticket::Own, 200,
         nullptr, nullptr, [](const json& b, const Players&) { EXPECT_EQ(b["displayName"], "Alice Ä"); }},
        {"DisplayNameEmpty", "/backend/profile/display-name", R"({"displayName":""})", Ticket::Own, 400,
         "InvalidParameters", "displayName", nullptr},
        {"DisplayNameBlank", "/backend/profile/display-name", R"({"displayName":"   "})", Ticket::Own, 400,
         "InvalidParameters", "displayName", nullptr},
        {"DisplayNameTooLong", "/backend/profile/display-name", R"({"displayName":")" + kLong + R"("})",
         Ticket::Own, 400, "InvalidParameters", "displayName", nullptr},
        {"DisplayNameControl", "/backend/profile/display-name", R"({"displayName":"a\nb"})", Ticket::Own, 400,
         "InvalidParameters", "displayName", nullptr},
        {"DisplayNameMissing", "/backend/profile/display-name", "{}", Ticket::Own, 400, "InvalidParameters",
         "displayName", nullptr},
        {"AvatarIndex", "/backend/profile/avatar-url", R"({"avatarUrl":"3"})", Ticket::Own, 200, nullptr,
         nullptr, [](const json& b, const Players&) { EXPECT_EQ(b["avatarUrl"], "3"); }},
        {"AvatarWebAddress", "/backend/profile/avatar-url",
         R"({"avatarUrl":"https://pics.example.org/a.png"})", Ticket::Own, 200, nullptr, nullptr, nullptr},
        {"AvatarScript", "/backend/profile/avatar-url", R"j({"avatarUrl":"javascript:alert(1)"})j",
         Ticket::Own, 400, "InvalidParameters", "avatarUrl", nullptr},
        {"AvatarTooLong", "/backend/profile/avatar-url",
         R"({"avatarUrl":"https://a.org/)" + std::string(600, 'a') + R"("})", Ticket::Own, 400,
         "InvalidParameters", "avatarUrl", nullptr},
        // user data
        {"UserDataOwn", "/backend/user-data/get", "{}", Ticket::Own, 200, nullptr, nullptr,
         [](const json& b, const Players&) {
             // The two entries were stored with different permissions; their owner sees both, each
             // with its own permission.
             EXPECT_EQ(b["data"]["playerXP"]["value"], "250");
             EXPECT_EQ(b["data"]["pushid"]["permission"], "public");
         }},
        {"UserDataOtherPublicOnly", "/backend/user-data/get", R"({"playerId":"$OTHER"})", Ticket::Own, 200,
         nullptr, nullptr,
         [](const json& b, const Players&) {
             // Alice has a "pushid" too, with the value "alice-push", so comparing the value
             // proves that the answer holds bob's data and not the caller's.
             EXPECT_EQ(b["data"]["pushid"]["value"], "bob-push");
             // The private entry is left out without an error. The next case asks for it by name
             // and still expects 200 with empty data, so the answer does not tell that the entry
             // exists.
             EXPECT_FALSE(b["data"].contains("achievements"));
         }},
        {"UserDataOtherPrivateAsked", "/backend/user-data/get",
         R"({"playerId":"$OTHER","keys":["achievements"]})", Ticket::Own, 200, nullptr, nullptr,
         [](const json& b, const Players&) { EXPECT_TRUE(b["data"].empty()); }},
        {"UserDataKeysFilter", "/backend/user-data/get", R"({"keys":["pushid"]})", Ticket::Own, 200, nullptr,
         nullptr,
         [](const json& b, const Players&) {
             // Alice holds three entries here: playerXP, pushid and the read-only facebookID. The
             // size check shows that the filter drops the others.
             EXPECT_EQ(b["data"].size(), 1u);
             EXPECT_TRUE(b["data"].contains("pushid"));
         }},
        {"UserDataUnknownPlayer", "/backend/user-data/get", R"({"playerId":"0000000000000000"})", Ticket::Own,
         404, "AccountNotFound", "playerId", nullptr},
        {"UserDataKeysNotList", "/backend/user-data/get", R"({"keys":"pushid"})", Ticket::Own, 400,
         "InvalidParameters", "keys", nullptr},
        {"UserDataKeyNotText", "/backend/user-data/get", R"({"keys":["a",3]})", Ticket::Own, 400,
         "InvalidParameters", "keys[1]", nullptr},
        {"UpdateUserData", "/backend/user-data/update", R"({"data":{"gamesWon":"3","gamesPlayed":"7"}})",
         Ticket::Own, 200, nullptr, nullptr,
         [](const json& b, const Players&) { EXPECT_EQ(b["dataVersion"], 3); }},
        {"UpdateUserDataValueNotText", "/backend/user-data/update", R"({"data":{"playerXP":5}})", Ticket::Own,
         400, "InvalidParameters", "data.playerXP", nullptr},
        {"UpdateUserDataBadPermission", "/backend/user-data/update",
         R"({"data":{"a":"1"},"permission":"secret"})", Ticket::Own, 400, "InvalidParameters", "permission",
         nullptr},
        {"UpdateUserDataReadOnlyPermission", "/backend/user-data/update",
         R"({"data":{"a":"1"},"permission":"readonly"})", Ticket::Own, 400, "InvalidParameters", "permission",
         nullptr},
        {"UpdateUserDataEmpty", "/backend/user-data/update", R"({"data":{}})", Ticket::Own, 400,
         "InvalidParameters", "data", nullptr},
        {"UpdateUserDataTooMany", "/backend/user-data/update",
         R"({"data":{"a":"1","b":"1","c":"1","d":"1","e":"1","f":"1","g":"1","h":"1","i":"1","j":"1","k":"1"}})",
         Ticket::Own, 400, "InvalidParameters", "data", nullptr},
        {"UpdateUserDataValueTooBig", "/backend/user-data/update", R"({"data":{"k":")" + kBigValue + R"("}})",
         Ticket::Own, 400, "InvalidParameters", "data.k", nullptr},
        {"UpdateUserDataReadOnlyEntry", "/backend/user-data/update", R"({"data":{"facebookID":"mine"}})",
         Ticket::Own, 403, "NotAllowed", "data.facebookID", nullptr},
        {"UpdateUserDataNoTicket", "/backend/user-data/update", R"({"data":{"a":"1"}})", Ticket::None, 401,
         "NotAuthenticated", nullptr, nullptr},
        // coins
        {"AddCoins", "/backend/currency/add", R"({"currency":"CN","amount":100,"requestId":"req-00001"})",
         Ticket::Own, 200, nullptr, nullptr,
         [](const json& b, const Players&) {
             // 1000 at the start plus 100. The request id is used by no other case, and each case
             // has its own store anyway, so no earlier change can be mistaken for this one.
             EXPECT_EQ(b["balance"], 1100);
             EXPECT_EQ(b["change"], 100);
         }},
        {"SubtractCoins", "/backend/currency/subtract",
         R"({"currency":"CN","amount":300,"requestId":"req-00002"})", Ticket::Own, 200, nullptr, nullptr,
         [](const json& b, const Players&) {
             // 1000 minus 300. SubtractBeyondBalance asks for 1001, one coin more than there is,
             // and must be refused.
             EXPECT_EQ(b["balance"], 700);
             // The amount is sent as a positive number, and the answer reports the change with its
             // sign.
             EXPECT_EQ(b["change"], -300);
         }},
        {"SubtractBeyondBalance", "/backend/currency/subtract",
         R"({"currency":"CN","amount":1001,"requestId":"req-00003"})", Ticket::Own, 400, "InsufficientFunds",
         "amount", nullptr},
        {"AddZero", "/backend/currency/add", R"({"currency":"CN","amount":0,"requestId":"req-00004"})",
         Ticket::Own, 400, "InvalidParameters", "amount", nullptr},
        {"AddNegative", "/backend/currency/add", R"({"currency":"CN","amount":-50,"requestId":"req-00005"})",
         Ticket::Own, 400, "InvalidParameters", "amount", nullptr},
        {"AddFraction", "/backend/currency/add", R"({"currency":"CN","amount":1.5,"requestId":"req-00006"})",
         Ticket::Own, 400, "InvalidParameters", "amount", nullptr},
        {"AddAmountText", "/backend/currency/add",
         R"({"currency":"CN","amount":"10","requestId":"req-00007"})", Ticket::Own, 400, "InvalidParameters",
         "amount", nullptr},
        {"AddHuge", "/backend/currency/add",
         R"({"currency":"CN","amount":18446744073709551615,"requestId":"req-00008"})", Ticket::Own, 400,
         "InvalidParameters", "amount", nullptr},
        {"AddOtherCurrency", "/backend/currency/add",
         R"({"currency":"GD","amount":10,"requestId":"req-00009"})", Ticket::Own, 400, "InvalidParameters",
         "currency", nullptr},
        {"AddShortRequestId", "/backend/currency/add", R"({"currency":"CN","amount":10,"requestId":"r1"})",
         Ticket::Own, 400, "InvalidParameters", "requestId", nullptr},
        {"AddWithoutRequestId", "/backend/currency/add", R"({"currency":"CN","amount":10})", Ticket::Own, 400,
         "InvalidParameters", "requestId", nullptr},
        {"AddForgedTicket", "/backend/currency/add",
         R"({"currency":"CN","amount":10,"requestId":"req-00010"})", Ticket::Forged, 401, "NotAuthenticated",
         nullptr, nullptr},
        {"GetCoins", "/backend/currency/get", "{}", Ticket::Own, 200, nullptr, nullptr,
         [](const json& b, const Players&) { EXPECT_EQ(b["balances"]["CN"], 1000); }},
        // statistics and leaderboards
        {"SubmitStatistics", "/backend/statistics/update",
         R"({"statistics":[{"name":"HighScoreLeaderboard","value":5},{"name":"WeeklyLeaderboard","value":2}]})",
         Ticket::Own, 200, nullptr, nullptr,
         [](const json& b, const Players&) {
             // Sizes are asserted before elements are read, since indexing a const JSON array past
             // its end is undefined behaviour; the ASSERT leaves the lambda first.
             ASSERT_EQ(b["statistics"].size(), 2u);
             // The answer keeps the order of the request: the high score comes first, with version
             // 0, and the weekly board second.
             EXPECT_EQ(b["statistics"][0]["version"], 0);
             // Nothing in this test advances the manual clock, so the week the handler works with
             // can be computed from the start time.
             EXPECT_EQ(b["statistics"][1]["version"], weeklyVersion(kStartMs));
         }},
        {"SubmitUnknownStatistic", "/backend/statistics/update",
         R"({"statistics":[{"name":"Gold","value":5}]})", Ticket::Own, 400, "InvalidParameters",
         "statistics[0].name", nullptr},
        {"SubmitNegativeStatistic", "/backend/statistics/update",
         R"({"statistics":[{"name":"WeeklyLeaderboard","value":-1}]})", Ticket::Own, 400, "InvalidParameters",
         "statistics[0].value", nullptr},
        {"SubmitStatisticWithoutValue", "/backend/statistics/update",
         R"({"statistics":[{"name":"WeeklyLeaderboard","value":1},{"name":"WeeklyLeaderboard"}]})",
         Ticket::Own, 400, "InvalidParameters", "statistics[1].value", nullptr},
        {"SubmitStatisticsNotList", "/backend/statistics/update", R"({"statistics":{}})", Ticket::Own, 400,
         "InvalidParameters", "statistics", nullptr},
        {"GetStatistics", "/backend/statistics/get", "{}", Ticket::Own, 200, nullptr, nullptr,
         [](const json& b, const Players&) {
             ASSERT_EQ(b["statistics"].size(), 1u);  // alice has only a high score
             EXPECT_EQ(b["statistics"][0]["name"], "HighScoreLeaderboard");
             // The value SetUp submitted for alice; the 5 sent by SubmitStatistics went to a
             // different store and cannot show up here.
             EXPECT_EQ(b["statistics"][0]["value"], 4);
         }},
        {"Top", "/backend/leaderboard/top",
         R"({"statisticName":"HighScoreLeaderboard","maxResultsCount":10})", Ticket::Own, 200, nullptr,
         nullptr,
         [](const json& b, const Players& p) {
             // Both players have a high score and nobody else has signed in, so the board holds
             // two rows although ten were asked for.
             ASSERT_EQ(b["entries"].size(), 2u);
             EXPECT_EQ(b["entries"][0]["playerId"], p.other);  // bob 9 before alice 4
             // Positions count from zero, so the leader is at 0.
             EXPECT_EQ(b["entries"][0]["position"], 0);
             EXPECT_EQ(b["entries"][0]["displayName"], "Bob");
             EXPECT_EQ(b["entries"][1]["value"], 4);
             // This board has no reset time, and the member is absent instead of null or zero. The
             // weekly board in the next case must have it.
             EXPECT_FALSE(b.contains("nextReset"));
         }},
        {"TopWeeklyHasReset", "/backend/leaderboard/top", R"({"statisticName":"WeeklyLeaderboard"})",
         Ticket::Own, 200, nullptr, nullptr,
         [](const json& b, const Players&) { EXPECT_EQ(b["nextReset"], weeklyResetAfter(kStartMs)); }},
        {"TopUnknownStatistic", "/backend/leaderboard/top", R"({"statisticName":"Gold"})", Ticket::Own, 400,
         "InvalidParameters", "statisticName", nullptr},
        {"TopZeroResults", "/backend/leaderboard/top",
         R"({"statisticName":"WeeklyLeaderboard","maxResultsCount":0})", Ticket::Own, 400,
         "InvalidParameters", "maxResultsCount", nullptr},
        {"TopTooManyResults", "/backend/leaderboard/top",
         R"({"statisticName":"WeeklyLeaderboard","maxResultsCount":101})", Ticket::Own, 400,
         "InvalidParameters", "maxResultsCount", nullptr},
        {"TopNegativeStart", "/backend/leaderboard/top",
         R"({"statisticName":"WeeklyLeaderboard","startPosition":-1})", Ticket::Own, 400, "InvalidParameters",
         "startPosition", nullptr},
        {"AroundPlayerOwnRank", "/backend/leaderboard/around-player",
         R"({"statisticName":"HighScoreLeaderboard","maxResultsCount":1})", Ticket::Own, 200, nullptr,
         nullptr,
         [](const json& b, const Players& p) {
             // With room for a single row, the window around the player has to be the player's own
             // row and not the leader's.
             ASSERT_EQ(b["entries"].size(), 1u);
             EXPECT_EQ(b["entries"][0]["playerId"], p.self);
             // The position is the rank on the whole board: bob's 9 is at 0, so alice's 4 is at 1
             // even though hers is the only row returned.
             EXPECT_EQ(b["entries"][0]["position"], 1);
         }},
        {"FriendsBoard", "/backend/leaderboard/friends",
         R"({"statisticName":"HighScoreLeaderboard","maxResultsCount":10})", Ticket::Own, 200, nullptr,
         nullptr,
         [](const json& b, const Players& p) {
             ASSERT_EQ(b["entries"].size(), 1u);  // alice follows nobody yet
             EXPECT_EQ(b["entries"][0]["playerId"], p.self);
             // Ranks here count only the players on this board, so alice is at 0, while the same
             // score gives her position 1 among all players.
             EXPECT_EQ(b["entries"][0]["position"], 0);
         }},
        {"AroundPlayerNoTicket", "/backend/leaderboard/around-player",
         R"({"statisticName":"HighScoreLeaderboard"})", Ticket::None, 401, "NotAuthenticated", nullptr,
         nullptr},
        // friends
        {"AddFriend", "/backend/friends/add", R"({"friendPlayerId":"$OTHER"})", Ticket::Own, 200, nullptr,
         nullptr, nullptr},
        {"AddSelf", "/backend/friends/add", R"({"friendPlayerId":"SELF"})", Ticket::Own, 400,
         "InvalidParameters", "friendPlayerId", nullptr},
        {"AddUnknownFriend", "/backend/friends/add", R"({"friendPlayerId":"0000000000000000"})", Ticket::Own,
         404, "AccountNotFound", "friendPlayerId", nullptr},
        {"AddFriendWithoutId", "/backend/friends/add", "{}", Ticket::Own, 400, "InvalidParameters",
         "friendPlayerId", nullptr},
        {"RemoveStranger", "/backend/friends/remove", R"({"friendPlayerId":"$OTHER"})", Ticket::Own, 404,
         "NotFriends", "friendPlayerId", nullptr},
        {"FriendsEmpty", "/backend/friends/list", "{}", Ticket::Own, 200, nullptr, nullptr,
         [](const json& b, const Players&) { EXPECT_TRUE(b["friends"].empty()); }},
        // title data, news, events
        {"TitleData", "/backend/title-data/get", "{}", Ticket::Own, 200, nullptr, nullptr,
         [](const json& b, const Players&) {
             // Checks that these keys are present and leaves their values open; a failure prints
             // the missing key.
             for (const char* key :
                  {"photongameversion", "crosspromotiondata", "admobpriority", "gameredirectconfig_2021",
                   "shareurl", "showinterstitialonlaunch", "interstitialonlaunchfrequency"})
                 EXPECT_TRUE(b["data"].contains(key)) << key;
             // This value is JSON stored as text, so it has to be parsed a second time. Malformed
             // text makes parse throw, which GoogleTest reports as a failure.
             const auto share = json::parse(b["data"]["shareurl"].get<std::string>());
             EXPECT_TRUE(share.contains("androidshareurl"));
         }},
        {"TitleDataKeys", "/backend/title-data/get", R"({"keys":["admobpriority","nope"]})", Ticket::Own, 200,
         nullptr, nullptr,
         [](const json& b, const Players&) {
             // Comparing the whole object shows two things at once: the unknown key "nope" is
             // dropped without an error, and no key that was not asked for comes along.
             EXPECT_EQ(b["data"], json({{"admobpriority", "0"}}));
         }},
        {"TitleDataNoTicket", "/backend/title-data/get", "{}", Ticket::None, 401, "NotAuthenticated", nullptr,
         nullptr},
        {"NewsOne", "/backend/news/get", R"({"count":1})", Ticket::Own, 200, nullptr, nullptr,
         [](const json& b, const Players&) {
             // The default title data must therefore contain at least one news item, or this case
             // fails.
             ASSERT_EQ(b["news"].size(), 1u);
             EXPECT_FALSE(b["news"][0]["title"].get<std::string>().empty());
         }},
        {"NewsZero", "/backend/news/get", R"({"count":0})", Ticket::Own, 400, "InvalidParameters", "count",
         nullptr},
        {"NewsTooMany", "/backend/news/get", R"({"count":21})", Ticket::Own, 400, "InvalidParameters",
         "count", nullptr},
        {"Event", "/backend/events/write", R"({"eventName":"Login","body":{"loginType":"Guest"}})",
         Ticket::Own, 200, nullptr, nullptr, nullptr},
        {"EventNumbers", "/backend/events/write",
         R"({"eventName":"RateUs","body":{"RateUs":true,"n":3,"x":0.5}})", Ticket::Own, 200, nullptr, nullptr,
         nullptr},
        {"EventBadName", "/backend/events/write", R"({"eventName":"Log in"})", Ticket::Own, 400,
         "InvalidParameters", "eventName", nullptr},
        {"EventNestedBody", "/backend/events/write", R"({"eventName":"Login","body":{"k":{"deep":1}}})",
         Ticket::Own, 400, "InvalidParameters", "body.k", nullptr},
        {"EventBodyTooBig", "/backend/events/write",
         R"({"eventName":"Login","body":{"k":")" + std::string(3000, 'a') + R"("}})", Ticket::Own, 400,
         "InvalidParameters", "body", nullptr},
        {"Logout", "/backend/logout", "{}", Ticket::Own, 200, nullptr, nullptr, nullptr},
        {"LogoutForged", "/backend/logout", "{}", Ticket::Forged, 401, "NotAuthenticated", nullptr, nullptr},
    };
    return list;
}

// Gives every case the same two players with known data. Many expected numbers in the table come
// from SetUp, so a change there has to be carried over to the table.
class Endpoints : public BackendHttpTest {
protected:
    void SetUp() override {
        BackendHttpTest::SetUp();
        // A failed ASSERT in the base SetUp leaves only that method. Without this check the
        // sign-ins below would run although no store was opened for this case.
        if (HasFatalFailure()) return;
        const auto alice = signIn("alice");
        const auto bob = signIn("bob");
        players = {alice.playerId, bob.playerId};
        // Cases marked Own act as alice; bob's ticket is needed only inside this method.
        ticket = alice.sessionTicket;
        ASSERT_TRUE(service->updateUserData(ticket, {{{"playerXP", "250"}}, Permission::Private}));
        // The second of alice's two updates through the service. UpdateUserData makes the third
        // and expects dataVersion 3, so one more update here would break that case.
        ASSERT_TRUE(service->updateUserData(ticket, {{{"pushid", "alice-push"}}, Permission::Public}));
        // Alice's 4 against bob's 9 below fixes the order on the high score board. Neither gets a
        // weekly score, which is why GetStatistics expects a single entry.
        ASSERT_TRUE(service->updateStatistics(ticket, {{"HighScoreLeaderboard", 4}}));
        const auto& bt = bob.sessionTicket;
        ASSERT_TRUE(service->setDisplayName(bt, "Bob"));
        ASSERT_TRUE(service->updateUserData(bt, {{{"achievements", "{}"}}, Permission::Private}));
        ASSERT_TRUE(service->updateUserData(bt, {{{"pushid", "bob-push"}}, Permission::Public}));
        ASSERT_TRUE(service->updateStatistics(bt, {{"HighScoreLeaderboard", 9}}));
        // A read-only entry only the operator writes.
        storage->write([&](StorageTxn& txn) {
            // Goes to the storage directly because the service refuses "readonly" as a permission
            // from a player. UpdateUserDataReadOnlyEntry then tries to overwrite this entry and
            // expects 403.
            txn.putUserData(players.self, "facebookID", {"fb-1", Permission::ReadOnly, kStartMs});
            return true;
        });
    }

    Players players;
    std::string ticket;
};

// Runs the whole table within one test per store. GoogleTest has already called SetUp once before
// the body starts, so the first case sets up a second time.
TEST_P(Endpoints, AnswerEveryCaseAsDocumented) {
    for (const Case& c : cases()) {
        // Adds the case name to each failure message in this round, since all cases share the same
        // EXPECT lines.
        SCOPED_TRACE(c.name);
        // Every case starts from the same record.
        TearDown();
        // Opens another empty store, in memory or in a new schema, and replaces the service,
        // handler, ids and ticket. Coins spent or friends added by one case therefore cannot
        // change the next.
        SetUp();
        // HasFatalFailure covers the whole test so far, so a failed ASSERT inside an earlier check
        // also ends the loop here. Failed EXPECTs do not, and the remaining cases still run.
        if (HasFatalFailure()) return;
        std::string body = substitute(c.body, players);
        // AddSelf needs alice's id, which is known only after SetUp, so it is put in here after
        // bob's.
        if (const auto at = body.find("SELF"); at != std::string::npos) body.replace(at, 4, players.self);
        const std::string t = c.ticket == Ticket::Own      ? ticket
                              : c.ticket == Ticket::Forged ? std::string(43, 'A')
                                                           : "";
        // An empty ticket makes post leave the header out, so None tests a missing ticket and not
        // an empty one.
        const auto answer = post(c.path, body, t);
        EXPECT_EQ(answer.status, c.status) << answer.body.dump();
        if (c.error) {
            // Falls back to an empty string when the member is absent, so a missing error shows up
            // as a plain mismatch instead of an exception.
            EXPECT_EQ(answer.body.value("error", ""), c.error);
            EXPECT_TRUE(answer.body.contains("errorCode"));
            EXPECT_TRUE(answer.body.contains("errorMessage"));
            if (c.field)
                EXPECT_EQ(answer.body.value("field", ""), c.field);
            else
                EXPECT_FALSE(answer.body.contains("field")) << answer.body.dump();
        } else if (c.check && answer.status == 200) {
            // Reached only with status 200, because the checks index the body without testing for
            // the members first. On another status the EXPECT above has already reported the
            // failure.
            c.check(answer.body, players);
        }
    }
}

// Makes two tests out of the one above, with storeName supplying the endings Sqlite and Postgres,
// so that a single store can be picked with a test filter.
INSTANTIATE_TEST_SUITE_P(Stores, Endpoints, ::testing::Values(Store::Sqlite, Store::Postgres), storeName);

}  // namespace
}  // namespace gr::server::backend::testing
