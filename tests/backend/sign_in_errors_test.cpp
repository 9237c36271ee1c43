// Sign-in failures as the backend reports them over HTTP: which reason is logged, which dialog shows, and
// whether the run goes on with the local record.
#include <gtest/gtest.h>

#include <algorithm>

#include "backend/http_backend_client.h"
#include "tests/backend/manager_fixture.h"

namespace gr {
namespace {

using testing::ManagedClient;

// This is the base address given to HttpBackendClient in make() plus the login path. Answers are
// scripted by full address, so changing one means changing the other.
constexpr const char* kLoginUrl = "http://127.0.0.1:1/backend/login";

// Each test calls make() first, then scripts an answer, then calls login(): answer() and login()
// use objects that exist only once make() has run. The outcome is read from what the returned
// client recorded, namely its log, sign-in results, dialogs, setups and login screens.
class SignInErrorTest : public ::testing::Test {
  protected:
    ManagedClient& make() {
        // The backend client was built on the HTTP client, and that and the clock on the old
        // client's scheduler, so they are dropped in this order before emplace() destroys the old
        // client.
        backend.reset();
        http.reset();
        clock.reset();
        // Every call gives a newly built client, which lets the loops below expect exactly one
        // sign-in result or setup per case. A reference returned by an earlier make() is dead from
        // here on.
        c.emplace();
        clock.emplace(c->client->scheduler);
        http.emplace(c->client->scheduler);
        backend.emplace(*http, "http://127.0.0.1:1");
        c->start(*backend);
        return *c;
    }
    void answer(int status, const std::string& body) { http->answer(kLoginUrl, status, body); }
    void login() {
        c->manager->Login(LoginType::Guest);
        // Time moves only when the test moves it, so the answer has to be scripted before this
        // step and the checks come after it.
        clock->advance(0.1);
    }

    // Made over each client's scheduler; the manager goes before its backend client.
    std::optional<ManagedClient> c;
    std::optional<VirtualClock> clock;
    std::optional<ScriptedHttpClient> http;
    std::optional<HttpBackendClient> backend;
};

TEST_F(SignInErrorTest, EachErrorLogsItsReasonAndShowsNoDialogOnANewDevice) {
    struct Case {
        int status;
        const char* body;
        const char* reason;
    };
    // The error code alone does not settle the reason. Code 1000 gives "Invalid Username" or
    // "Invalid Password" by its field, while "customId" falls through to the general form, as 1429
    // does. That form carries the HTTP status, not the error code: 429 with 1429 logs "Error 429:
    // slow down".
    const Case cases[] = {
        {404, R"({"errorCode":1001,"errorMessage":"no account"})",
         "OnLoginError : Account Not Found, you must have a linked PlayFab account. Start by registering a new "
         "account or using your device id"},
        {403, R"({"errorCode":1002,"errorMessage":"banned"})", "OnLoginError : Account Banned"},
        {400, R"({"errorCode":1000,"errorMessage":"bad","field":"Username"})", "OnLoginError : Invalid Username"},
        {400, R"({"errorCode":1000,"errorMessage":"bad","field":"Password"})", "OnLoginError : Invalid Password"},
        {400, R"({"errorCode":1000,"errorMessage":"bad id","field":"customId"})", "OnLoginError : Error 400: bad id"},
        {429, R"({"errorCode":1429,"errorMessage":"slow down"})", "OnLoginError : Error 429: slow down"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.reason);
        ManagedClient& m = make();
        answer(k.status, k.body);
        login();
        EXPECT_TRUE(m.client.logger.contains(k.reason));
        ASSERT_EQ(m.logins.size(), 1u);
        EXPECT_FALSE(m.logins[0].success);
        // A guest sign-in was asked for, yet a failed one reports None as its type.
        EXPECT_EQ(m.logins[0].type, LoginType::None);
        EXPECT_TRUE(m.dialogs.shown.empty());
        EXPECT_TRUE(m.setups.empty());
        EXPECT_FALSE(m.manager->loggedInToCurrentSession());
    }
}

TEST_F(SignInErrorTest, ServiceUnavailableOnANewDeviceShowsTheNetworkErrorThenTheLoginScreen) {
    ManagedClient& m = make();
    answer(503, R"({"errorCode":1123,"errorMessage":"storage"})");
    login();
    ASSERT_EQ(m.dialogs.shown.size(), 1u);
    const Game& game = m.client->Game;
    EXPECT_EQ(m.dialogs.shown[0].title, game.GetLocTxt(LKeys::NETWORKERROR));
    EXPECT_EQ(m.dialogs.shown[0].body, game.GetLocTxt(LKeys::CONNECTFAILED));
    EXPECT_EQ(m.dialogs.loadingHidden, 1);
    // The login screen waits for the dialog: the count is still 0 while the dialog is up and
    // becomes 1 only after the press.
    EXPECT_EQ(m.loginScreens, 0);
    m.dialogs.press(true);
    EXPECT_EQ(m.loginScreens, 1);
    EXPECT_TRUE(m.setups.empty());
    // The failed sign-in's error event would need the session, so nothing more went out.
    EXPECT_EQ(http->requests().size(), 1u);
}

TEST_F(SignInErrorTest, AnyFailureOnADeviceThatSignedInBeforeContinuesWithTheLocalRecord) {
    // 503 and 404 carry the same codes, 1123 and 1001, that lead to a dialog or a logged reason on
    // a new device. Here the saved sign-in flag outweighs them.
    for (int status : {503, 404, 500}) {
        SCOPED_TRACE(status);
        ManagedClient& m = make();
        // Both values must be in the local record before login(), since the flag decides how the
        // failure is handled. The 740 coins are checked at the end to show that the record was
        // kept.
        m.client->PlayerPreference.setIsLoggedIn(true);
        m.client->PlayerPreference.setCoins(740);
        answer(status, R"({"errorCode":)" + std::to_string(status == 404 ? 1001 : status == 503 ? 1123 : 1500) +
                           R"(,"errorMessage":"x"})");
        login();
        EXPECT_TRUE(m.client.logger.contains("Already logged in allow player to play the game"));
        // One setup, flagged false; a good sign-in gives true, as in the GameError test below.
        EXPECT_EQ(m.setups, std::vector<bool>{false});
        EXPECT_TRUE(m.dialogs.shown.empty());
        // This fails only if both hold at once. A profile that is marked online but has no
        // currency still passes.
        EXPECT_FALSE(m.client->PlayerProfile.isOnline() && m.manager->hasCurrency());
        EXPECT_EQ(m.client->PlayerProfile.totalCoins(), 740);
    }
}

TEST_F(SignInErrorTest, AnUnreachableServerCountsAsUnavailable) {
    ManagedClient& m = make();
    // There is no status or body to read here, only a transport failure, and it must end in the
    // same dialog title as a 503.
    http->answer(kLoginUrl, HttpClientResult::failure(HttpErrorKind::Connect, "Cannot resolve host"));
    login();
    EXPECT_TRUE(m.client.logger.contains("Not able to connect to playfab"));
    ASSERT_EQ(m.dialogs.shown.size(), 1u);
    EXPECT_EQ(m.dialogs.shown[0].title, m.client->Game.GetLocTxt(LKeys::NETWORKERROR));
}

}  // namespace
}  // namespace gr

namespace gr {
namespace {

// After a good sign-in every failed call of the record is reported as a GameError event named after it.
TEST_F(SignInErrorTest, FailedCallsAreReportedAsGameErrorEventsNamedAfterTheOperation) {
    ManagedClient& m = make();
    m.signedUp("Robin", 2);
    const std::string base = "http://127.0.0.1:1/backend/";
    // The user data values are all strings, even the flag and the number. The achievements are a
    // JSON text inside such a string, hence the escaped quotes.
    answer(200, R"({"playerId":"P1","sessionTicket":"t1","newlyCreated":false,
                    "accountData":{"accountInfo":{"displayName":"Robin","avatarUrl":"2"},"currency":{"CN":5},
                                   "userData":{"adsRemoved":{"value":"false"},"playerXP":{"value":"1"},
                                               "achievements":{"value":"{\"achievements\":[{\"achievementID\":\"rateus\"}]}"}}}})");
    http->answer(base + "profile/display-name", 400, R"({"errorCode":1000,"errorMessage":"name too long","field":"displayName"})");
    http->answer(base + "statistics/update", 503, R"({"errorCode":1123,"errorMessage":"busy"})");
    http->answer(base + "events/write", 200, "{}");
    // These calls succeed so that they add no GameError events to the two expected below.
    for (const char* ok : {"profile/avatar-url", "user-data/get", "user-data/update"}) http->answer(base + ok, 200, "{}");
    login();
    // The error events need a session, so the rest means nothing unless the sign-in came through.
    ASSERT_EQ(m.setups, std::vector<bool>{true});
    m.manager->SubmitStatistic("WeeklyLeaderboard", 4);
    clock->advance(0.2);
    std::vector<std::pair<std::string, std::string>> errors;
    for (const auto& r : http->requests()) {
        if (r.url != base + "events/write") continue;
        const JsonResult body = parseJson(r.body);
        // The Login event goes to the same address, so the name has to be checked as well as the
        // URL.
        if (!body || getString(*body.value, "eventName") != "GameError") continue;
        for (const auto& [key, value] : body.value->at("body").items()) errors.emplace_back(key, value.get<std::string>());
    }
    // The comparison includes the order: the display name fails during sign-in, the statistic
    // after it. The second text is the backend's "busy" joined directly to the key and value that
    // were submitted.
    EXPECT_EQ(errors, (std::vector<std::pair<std::string, std::string>>{
                          {"UpdateUserTitleDisplayNameError", "name too long"},
                          {"SubmitStatsError", "busykey WeeklyLeaderboard value 4"}}));
    // The sign-in's own event went out too.
    EXPECT_TRUE(std::any_of(http->requests().begin(), http->requests().end(), [&](const HttpClientRequest& r) {
        // This searches the raw body, so it relies on the JSON being written without spaces after
        // the colons.
        return r.url == base + "events/write" && r.body.find(R"("eventName":"Login")") != std::string::npos &&
               r.body.find(R"("loginType":"Guest")") != std::string::npos;
    }));
}

}  // namespace
}  // namespace gr
