#include "platform/http_client.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/scheduler.h"

namespace gr {
namespace {

TEST(HttpUrlProblem, AcceptsOnlyWebAddressesWithAHost) {
    struct Case {
        const char* url;
        bool ok;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8080/files/a.json", true},
        {"HTTPS://example.test/x?y=1#z", true},
        {"http://user@host/", true},
        {"http://", false},
        {"https:///path", false},
        {"http://:80/", false},
        {"http://host/a b", false},
        {"http://host/\r\nX: y", false},
        {"file:///etc/passwd", false},
        {"ftp://host/", false},
        {"javascript:alert(1)", false},
        {"//host/path", false},
        {"", false},
    };
    // The checker returns a problem or nothing, so an accepted URL is one with no value.
    for (const Case& c : cases) EXPECT_EQ(!httpUrlProblem(c.url).has_value(), c.ok) << c.url;
}

class ScriptedHttpClientTest : public testing::Test {
protected:
    // Sends one request and drives the scheduler once, returning what the callback stored, or
    // nothing if it did not run. The callback writes to a local of this function, so it must be
    // delivered before the return; do not use this helper while answers are held.
    std::optional<HttpClientResult> get(const std::string& url, std::size_t cap = 1 << 20) {
        std::optional<HttpClientResult> got;
        HttpClientRequest request;
        request.url = url;
        request.maxResponseBytes = cap;
        http.send(owner, request, [&](HttpClientResult r) { got = std::move(r); });
        EXPECT_FALSE(got.has_value()) << "never answered inside send";
        scheduler.update(0.0);
        return got;
    }

    Scheduler scheduler;
    Lifetime owner;
    // Declared after the scheduler it refers to, so it is built later and destroyed earlier.
    ScriptedHttpClient http{scheduler};
};

TEST_F(ScriptedHttpClientTest, AnswersInOrderAndRepeatsTheLast) {
    http.answer("http://h/a", 200, "one", {{"Content-Type", "text/plain"}});
    http.answer("http://h/a", 500, "two");
    auto first = get("http://h/a");
    ASSERT_TRUE(first && first->ok());
    EXPECT_EQ(first->response->body, "one");
    EXPECT_EQ(first->response->header("content-type"), "text/plain");
    // The first pass takes the second queued answer; the next finds no newer one and gets it
    // again.
    for (int i = 0; i < 2; ++i) {
        auto later = get("http://h/a");
        ASSERT_TRUE(later && later->ok());
        EXPECT_EQ(later->response->status, 500);
    }
    EXPECT_EQ(http.requestsTo("http://h/a"), 3u);
}

TEST_F(ScriptedHttpClientTest, RefusesAsTheRealClientDoes) {
    http.answer("http://h/big", 200, std::string(100, 'x'));
    // The cap is one byte below the 100-byte body, the smallest excess that must be refused.
    auto big = get("http://h/big", 99);
    ASSERT_TRUE(big.has_value());
    EXPECT_EQ(big->error.kind, HttpErrorKind::TooLarge);
    auto none = get("http://h/none");
    ASSERT_TRUE(none.has_value());
    EXPECT_EQ(none->error.kind, HttpErrorKind::Connect);
    auto file = get("file:///x");
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->error.kind, HttpErrorKind::InvalidUrl);
}

TEST_F(ScriptedHttpClientTest, HeldAnswersWaitForReleaseAndSkipDeadOwners) {
    http.answer("http://h/a", 200, "x");
    http.setHolding(true);
    int calls = 0;
    {
        Lifetime gone;
        HttpClientRequest request;
        request.url = "http://h/a";
        http.send(gone, request, [&](HttpClientResult) { ++calls; });
        http.send(owner, request, [&](HttpClientResult) { ++calls; });
    }
    scheduler.update(0.0);
    EXPECT_EQ(calls, 0);
    // Release counts both held answers, including the one whose owner has ended; the owner is what
    // decides whether the callback runs, hence one call below.
    EXPECT_EQ(http.release(), 2u);
    scheduler.update(0.0);
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace gr
