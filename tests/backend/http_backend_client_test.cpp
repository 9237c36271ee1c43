/*
 * Drives one HttpBackendClient against scripted HTTP answers, with no server or socket behind it.
 * A test queues an answer for a URL, starts a call through run(), and then checks both the decoded
 * result and the requests the HTTP double recorded, such as the ticket header or the JSON body.
 * The client, the HTTP double and the virtual clock share one scheduler, so an answer is delivered
 * only when the clock advances. The sign-in comes first wherever a test needs a session, because
 * later calls take their ticket from it.
 */
#include "backend/http_backend_client.h"

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/scheduler.h"

namespace gr {
namespace {

constexpr const char* kBase = "http://127.0.0.1:7350";

std::string url(const char* path) {
    return std::string(kBase) + "/backend/" + path;
}

// The user data holds one entry for each of the permissions private, public and readonly, so their
// spellings can be checked after decoding. The renewal test makes its second answer by replacing
// the text "ticket-abc" in this one, so a changed ticket has to be changed there too.
const char* kLoginAnswer = R"({
  "playerId": "3F2A9C01D4E5B6A7", "sessionTicket": "ticket-abc", "ticketExpiresAt": 1767052800000,
  "newlyCreated": true,
  "accountData": {
    "accountInfo": {"playerId": "3F2A9C01D4E5B6A7", "created": 1, "displayName": "Robin", "avatarUrl": "3"},
    "profile": {"displayName": "Robin", "avatarUrl": "3"},
    "currency": {"CN": 1000},
    "userData": {"playerXP": {"value": "40", "permission": "private", "lastUpdated": 1},
                 "pushid": {"value": "p1", "permission": "public", "lastUpdated": 1},
                 "facebookID": {"value": "f", "permission": "readonly", "lastUpdated": 1}},
    "statistics": [{"name": "HighScoreLeaderboard", "value": 4, "version": 0}],
    "titleData": {"photongameversion": "2", "admobpriority": "1"}
  }})";

class HttpBackendTest : public ::testing::Test {
  protected:
    // Returns what arrived within 0.1 s of virtual time, or nullopt when nothing did. An answer
    // given before start() returns fails the test, since callers may count on their callback
    // running later. T cannot be deduced from a lambda, so each use names it, as in run<int>.
    template <class T>
    std::optional<BackendResult<T>> run(const std::function<void(BackendCallback<T>)>& start) {
        std::optional<BackendResult<T>> got;
        start([&](BackendResult<T> r) { got = std::move(r); });
        EXPECT_FALSE(got.has_value()) << "answered inside the call";
        clock.advance(0.1);
        return got;
    }
    std::optional<BackendResult<BackendLogin>> login() {
        return run<BackendLogin>([&](auto done) { client.LoginWithCustomID("device-1", true, std::move(done)); });
    }
    // Needs at least one recorded request, and means the newest one, so after a renewed sign-in it
    // is the repeated call and not the login.
    const HttpClientRequest& last() { return http.requests().back(); }
    // Names are compared exactly, case included. An absent header gives an empty string, which is
    // how the tests tell that no ticket was sent.
    std::string header(const HttpClientRequest& r, std::string_view name) {
        for (const auto& [k, v] : r.headers)
            if (k == name) return v;
        return {};
    }

    // Each member is built from an earlier one and destroyed in the reverse order, so the client
    // goes before the HTTP double and the scheduler it refers to.
    Scheduler scheduler;
    VirtualClock clock{scheduler};
    ScriptedHttpClient http{scheduler};
    HttpBackendClient client{http, kBase};
};

TEST_F(HttpBackendTest, SignInReadsTheCombinedAccountDataAndLaterCallsCarryTheTicket) {
    http.answer(url("login"), 200, kLoginAnswer);
    auto r = login();
    ASSERT_TRUE(r && r->ok()) << (r ? r->error.text() : "no answer");
    const BackendLogin& l = *r->value;
    EXPECT_EQ(l.playFabId, "3F2A9C01D4E5B6A7");
    EXPECT_TRUE(l.newlyCreated);
    EXPECT_TRUE(l.hasVirtualCurrency);
    EXPECT_EQ(l.virtualCurrency.at("CN"), 1000);
    EXPECT_EQ(l.profile.displayName, "Robin");
    EXPECT_EQ(l.profile.avatarUrl, "3");
    EXPECT_EQ(l.userData.at("playerXP").value, "40");
    EXPECT_EQ(l.userData.at("pushid").permission, UserDataPermission::Public);
    EXPECT_EQ(l.userData.at("facebookID").permission, UserDataPermission::ReadOnly);
    EXPECT_EQ(l.statistics.at("HighScoreLeaderboard"), 4);
    EXPECT_EQ(l.titleData.at("photongameversion"), "2");
    const JsonResult sent = parseJson(http.requests()[0].body);
    ASSERT_TRUE(sent);
    EXPECT_EQ(getString(*sent.value, "customId"), "device-1");
    // No ticket is held before the first sign-in, so the login request has to go out without the
    // header.
    EXPECT_TRUE(header(http.requests()[0], "X-Session-Ticket").empty());
    EXPECT_TRUE(client.hasSession());

    http.answer(url("currency/add"), 200, R"({"currency":"CN","balance":1100,"change":100})");
    auto coins = run<int>([&](auto done) { client.AddUserVirtualCurrency("CN", 100, "req-00000001", std::move(done)); });
    ASSERT_TRUE(coins && coins->ok());
    EXPECT_EQ(*coins->value, 1100);
    EXPECT_EQ(header(last(), "X-Session-Ticket"), "ticket-abc");
    const JsonResult body = parseJson(last().body);
    ASSERT_TRUE(body);
    // The request id is the caller's own and must reach the server unchanged, because a repeated
    // currency change can only be recognised by it.
    EXPECT_EQ(getString(*body.value, "requestId"), "req-00000001");
    EXPECT_EQ(getInt(*body.value, "amount"), 100);
}

TEST_F(HttpBackendTest, FailuresBecomeTheBackendsErrors) {
    // When result is set, it is a transport failure and status and body are not used; otherwise
    // the two are scripted as the server's answer. The code and field are what the caller should
    // see.
    struct Case {
        const char* name;
        std::optional<HttpClientResult> result;
        int status;
        const char* body;
        int code;
        const char* field;
    };
    // An error code in a JSON body is passed on as it is. Without one the HTTP status decides: a
    // plain 503 page becomes 1123, a 502 page 0. A 200 that lacks a ticket or is not JSON counts
    // as a failure with 1500, and a transport failure gives 2 whether it was a refusal or a
    // timeout.
    const Case cases[] = {
        {"service unavailable", std::nullopt, 503,
         R"({"error":"ServiceUnavailable","errorCode":1123,"errorMessage":"storage"})", 1123, ""},
        {"bad parameter", std::nullopt, 400,
         R"({"error":"InvalidParameters","errorCode":1000,"errorMessage":"x","field":"customId"})", 1000, "customId"},
        {"a proxy's 503 page", std::nullopt, 503, "<html>busy</html>", 1123, ""},
        {"a proxy's 502 page", std::nullopt, 502, "<html>bad gateway</html>", 0, ""},
        {"success without a ticket", std::nullopt, 200, R"({"playerId":"A"})", 1500, ""},
        {"success that is not JSON", std::nullopt, 200, "ok", 1500, ""},
        {"no connection", HttpClientResult::failure(HttpErrorKind::Connect, "refused"), 0, "", 2, ""},
        {"timeout", HttpClientResult::failure(HttpErrorKind::Timeout, "slow"), 0, "", 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one client and one HTTP double, so the previous case's answer has to go
        // before the next is scripted.
        http.clearAnswers();
        if (c.result)
            http.answer(url("login"), *c.result);
        else
            http.answer(url("login"), c.status, c.body);
        auto r = login();
        ASSERT_TRUE(r.has_value());
        ASSERT_FALSE(r->ok());
        EXPECT_EQ(r->error.code, c.code);
        EXPECT_EQ(r->error.field, c.field);
        EXPECT_FALSE(client.hasSession());
    }
}

// The ticket is dropped even though the second sign-in failed with a 503 and not with a refusal.
// The friends call after it therefore carries no header, and its 401 with code 1074 reaches the
// caller.
TEST_F(HttpBackendTest, AFailedSignInDropsTheEarlierTicket) {
    http.answer(url("login"), 200, kLoginAnswer);
    ASSERT_TRUE(login()->ok());
    EXPECT_TRUE(client.hasSession());
    http.clearAnswers();
    http.answer(url("login"), 503, R"({"errorCode":1123,"errorMessage":"down"})");
    EXPECT_FALSE(login()->ok());
    EXPECT_FALSE(client.hasSession());
    http.answer(url("friends/list"), 401, R"({"errorCode":1074,"errorMessage":"no ticket"})");
    auto r = run<std::vector<BackendFriend>>([&](auto done) { client.GetFriendsList(std::move(done)); });
    EXPECT_TRUE(header(last(), "X-Session-Ticket").empty());
    ASSERT_TRUE(r && !r->ok());
    EXPECT_TRUE(r->error.is(BackendErrorCode::NotAuthenticated));
}

// Positions come from the answer and not from the row's index: the first row is at position 4, the
// second at 5.
TEST_F(HttpBackendTest, ListsAreReadInTheServersOrder) {
    http.answer(url("login"), 200, kLoginAnswer);
    ASSERT_TRUE(login()->ok());
    http.answer(url("leaderboard/around-player"), 200,
                R"({"statisticName":"HighScoreLeaderboard","version":0,"entries":[
                    {"playerId":"B","displayName":"Bo","avatarUrl":"1","position":4,"value":9},
                    {"playerId":"A","displayName":"Al","avatarUrl":"2","position":5,"value":7}]})");
    auto rows = run<std::vector<BackendLeaderboardEntry>>([&](auto done) {
        client.GetLeaderboard(LeaderboardScope::AroundPlayer, "HighScoreLeaderboard", 2, std::move(done));
    });
    ASSERT_TRUE(rows && rows->ok());
    ASSERT_EQ(rows->value->size(), 2u);
    EXPECT_EQ((*rows->value)[0].playFabId, "B");
    EXPECT_EQ((*rows->value)[0].position, 4);
    EXPECT_EQ((*rows->value)[1].statValue, 7);

    // Two items are scripted although one is asked for; the check is that the front item is the
    // newest and that the count went out as 1.
    http.answer(url("news/get"), 200,
                R"({"news":[{"newsId":"n2","title":"New","body":"Newest","timestamp":2000},
                            {"newsId":"n1","title":"Old","body":"Older","timestamp":1000}]})");
    auto news = run<std::vector<BackendNewsItem>>([&](auto done) { client.GetTitleNews(1, std::move(done)); });
    ASSERT_TRUE(news && news->ok());
    EXPECT_EQ(news->value->front().title, "New");
    const JsonResult body = parseJson(last().body);
    EXPECT_EQ(getInt(*body.value, "count"), 1);
}

// Four requests are expected: the login, the friends call refused with 1075, a second login, and
// the friends call again with the new ticket. The caller gets a single successful answer and does
// not see the refusal.
TEST_F(HttpBackendTest, AnExpiredTicketIsRenewedWithTheLastCustomIdAndTheCallSentAgain) {
    std::string renewed = kLoginAnswer;
    renewed.replace(renewed.find("ticket-abc"), 10, "ticket-new");
    http.answer(url("login"), 200, kLoginAnswer);
    http.answer(url("login"), 200, renewed);
    ASSERT_TRUE(login()->ok());
    http.answer(url("friends/list"), 401, R"({"errorCode":1075,"errorMessage":"expired"})");
    http.answer(url("friends/list"), 200, R"({"friends":[{"playerId":"B","displayName":"Bo","avatarUrl":"1"}]})");
    auto r = run<std::vector<BackendFriend>>([&](auto done) { client.GetFriendsList(std::move(done)); });
    ASSERT_TRUE(r && r->ok()) << (r ? r->error.text() : "no answer");
    EXPECT_EQ(r->value->size(), 1u);
    ASSERT_EQ(http.requests().size(), 4u);
    const JsonResult relogin = parseJson(http.requests()[2].body);
    EXPECT_EQ(getString(*relogin.value, "customId"), "device-1");
    // The renewal must not create an account. The fallback value is true, so a request that left
    // the field out would fail here as well.
    EXPECT_FALSE(getBool(*relogin.value, "createAccount", true));
    EXPECT_EQ(header(http.requests()[3], "X-Session-Ticket"), "ticket-new");

    // A ticket refused for another reason is not renewed.
    http.clearAnswers();
    http.answer(url("friends/list"), 401, R"({"errorCode":1074,"errorMessage":"revoked"})");
    r = run<std::vector<BackendFriend>>([&](auto done) { client.GetFriendsList(std::move(done)); });
    ASSERT_TRUE(r && !r->ok());
    // Only the refused call itself was added to the earlier four; a renewal would have made it
    // more.
    EXPECT_EQ(http.requests().size(), 5u);
}

// The client is destroyed while its login is still held back, and the answer is released
// afterwards. The callback may refer to things that died with the client's owner, so it must not
// run.
TEST_F(HttpBackendTest, NoAnswerArrivesOnceTheClientIsGone) {
    http.setHolding(true);
    bool called = false;
    {
        HttpBackendClient shortLived{http, kBase};
        shortLived.LoginWithCustomID("d", true, [&](BackendResult<BackendLogin>) { called = true; });
    }
    http.answer(url("login"), 200, kLoginAnswer);
    http.release();
    clock.advance(0.1);
    EXPECT_FALSE(called);
}

}  // namespace
}  // namespace gr
