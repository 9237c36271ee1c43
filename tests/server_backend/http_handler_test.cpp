// The HTTP side of the backend: paths, methods, sizes, rate limits on the test clock, answering from the
// worker pool exactly once, and what a busy or failing store answers.
#include <condition_variable>
#include <future>
#include <thread>

#include "tests/server_backend/backend_fixture.h"

namespace gr::server::backend::testing {
namespace {

using nlohmann::json;

class Http : public BackendHttpTest {
protected:
    // A test that changes config or service calls this afterwards, so that the handler under test
    // is built from the new values.
    void remake() { handler = std::make_unique<BackendHttpHandler>(service, clock, config); }
    std::string ticketFor(const std::string& customId) { return signIn(customId).sessionTicket; }
    // Compares names exactly, case included, and returns the first match. A header that is absent
    // and one with an empty value both give an empty string.
    static std::string header(const Answer& a, const std::string& name) {
        for (const auto& [k, v] : a.headers)
            if (k == name) return v;
        return {};
    }
};

TEST_P(Http, RefusesWhatIsNotARequestOfTheApi) {
    struct Row {
        const char* method;
        const char* target;
        std::string body;
        int status;
        const char* error;
    };
    // Every row carries this valid ticket, so no refusal below can be put down to the session.
    const std::string ticket = ticketFor("alice");
    // Each row isolates one reason. The large body is 65,537 spaces, one byte over 64 KiB. The
    // forty nested arrays are well-formed JSON, so their 400 is not about syntax. An empty body is
    // accepted where the text null is not, and a query string does not change which call is found.
    const std::vector<Row> rows = {
        {"GET", "/backend/currency/get", "", 405, "MethodNotAllowed"},
        {"POST", "/backend/no-such-call", "{}", 404, "NotFound"},
        {"POST", "/elsewhere/login", "{}", 404, "NotFound"},
        {"POST", "/backend/", "{}", 404, "NotFound"},
        {"POST", "/backend/currency/get?debug=1", "", 200, nullptr},
        {"POST", "/backend/currency/get", "", 200, nullptr},
        {"POST", "/backend/currency/get", std::string(64 * 1024 + 1, ' '), 413, "RequestTooLarge"},
        {"POST", "/backend/currency/get", std::string(40, '[') + std::string(40, ']'), 400,
         "InvalidParameters"},
        {"POST", "/backend/currency/get", "\xff\xfe{}", 400, "InvalidParameters"},
        {"POST", "/backend/currency/get", "null", 400, "InvalidParameters"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.method) + " " + row.target);
        HttpRequest request{row.method, row.target, {{"x-session-ticket", ticket}}, row.body, "127.0.0.1"};
        const HttpResponse response = handler->handleNow(request);
        EXPECT_EQ(response.status, row.status) << response.body;
        EXPECT_EQ(response.contentType, "application/json");
        // The false turns off exceptions: a malformed body comes back as a discarded value, which
        // the next line turns into a test failure.
        const auto body = json::parse(response.body, nullptr, false);
        ASSERT_FALSE(body.is_discarded());
        // A null error marks a row that is expected to succeed.
        if (row.error) {
            EXPECT_EQ(body.value("error", ""), row.error);
        }
        // A 405 has to tell the client which method would work, so the whole header list is
        // compared.
        if (row.status == 405) {
            EXPECT_EQ(response.headers, (decltype(response.headers){{"Allow", "POST"}}));
        }
    }
}

TEST_P(Http, LimitsRequestsPerTicketOnTheClock) {
    // Two requests a second means one token each 500 ms, and at most three can be saved up.
    config.ticketRate = 2;
    config.ticketBurst = 3;
    remake();
    const std::string a = ticketFor("alice");
    const std::string b = ticketFor("bob");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(post("/backend/currency/get", "{}", a).status, 200);
    const auto limited = post("/backend/currency/get", "{}", a);
    EXPECT_EQ(limited.status, 429);
    EXPECT_EQ(limited.body["error"], "TooManyRequests");
    // The real wait is half a second; the header carries whole seconds, so it is rounded up to 1.
    EXPECT_EQ(header(limited, "Retry-After"), "1");
    EXPECT_EQ(post("/backend/currency/get", "{}", b).status, 200);  // another session is not slowed
    // After 499 ms only 0.998 of a token is back, so the call is refused. One more millisecond
    // completes the token, and the call after that finds the bucket empty again. Refused calls
    // must cost nothing, or the one at 500 ms would fail.
    clock.advanceMs(499);
    EXPECT_EQ(post("/backend/currency/get", "{}", a).status, 429);
    clock.advanceMs(1);
    EXPECT_EQ(post("/backend/currency/get", "{}", a).status, 200);
    EXPECT_EQ(post("/backend/currency/get", "{}", a).status, 429);
}

TEST_P(Http, LimitsSignInsPerAddress) {
    config.signInRate = 1;
    config.signInBurst = 2;
    remake();
    // The same account signs in every time, so the address is the only thing that differs between
    // the calls. The second address still gets in while the first is refused.
    const std::string body = R"({"customId":"robin"})";
    EXPECT_EQ(post("/backend/login", body, "", "127.0.0.11").status, 200);
    EXPECT_EQ(post("/backend/login", body, "", "127.0.0.11").status, 200);
    EXPECT_EQ(post("/backend/login", body, "", "127.0.0.11").status, 429);
    EXPECT_EQ(post("/backend/login", body, "", "127.0.0.12").status, 200);
    // At one sign-in a second, 1000 ms gives back exactly one.
    clock.advanceMs(1000);
    EXPECT_EQ(post("/backend/login", body, "", "127.0.0.11").status, 200);
}

TEST_P(Http, AnswersEveryRequestOnceFromTheWorkers) {
    config.workerThreads = 3;
    remake();
    const std::string ticket = ticketFor("alice");
    constexpr int kRequests = 60;
    // Guards both maps, because the reply callbacks run on several worker threads.
    std::mutex mutex;
    std::map<int, int> replies;  // request -> replies received
    std::map<int, HttpResponse> answers;
    std::promise<void> all;
    std::vector<std::thread> senders;
    for (int s = 0; s < 3; ++s)
        senders.emplace_back([&, s] {
            // Sender s takes every third index starting at s (0, 3, 6 and so on for the first), so
            // the three threads cover 0 to 59 with no index sent twice.
            for (int i = s; i < kRequests; i += 3) {
                // The ids run from async-1000 to async-1059, all different, so no request counts
                // as a retry of another and the final balance shows how many were applied.
                const json body{
                    {"currency", "CN"}, {"amount", 1}, {"requestId", "async-" + std::to_string(1000 + i)}};
                HttpRequest request{"POST",
                                    "/backend/currency/add",
                                    {{"x-session-ticket", ticket}},
                                    body.dump(),
                                    "127.0.0.1"};
                // The index is captured by value, since the loop moves on before the reply
                // arrives.
                handler->handle(request, [&, i](HttpResponse response) {
                    std::lock_guard lock(mutex);
                    ++replies[i];
                    answers[i] = std::move(response);
                    // The map's size counts the requests answered, not the callbacks run, so the
                    // test wakes only when all 60 have at least one reply.
                    if (replies.size() == kRequests) all.set_value();
                });
            }
        });
    for (auto& t : senders) t.join();
    all.get_future().wait();
    handler.reset();  // joins the workers: any second reply would have arrived by now
    // The maps are read without the mutex from here on: the senders are joined and the workers are
    // gone.
    ASSERT_EQ(replies.size(), static_cast<std::size_t>(kRequests));
    for (const auto& [i, n] : replies) EXPECT_EQ(n, 1) << i;
    for (const auto& [i, r] : answers) EXPECT_EQ(r.status, 200) << r.body;
    // Starting coins plus 60 changes of 1 make 1060; a lost or doubled change would show here.
    EXPECT_EQ(service->getCurrency(ticket)->at("CN"), 1000 + kRequests);
}

// A store whose reads and writes wait at a gate until the test opens it, or fail on request.
class GatedStorage final : public Storage {
public:
    explicit GatedStorage(std::shared_ptr<Storage> inner) : inner_(std::move(inner)) {}
    // The gate comes before the inner store is called, so a held call has no inner transaction
    // open, and a failing one ends before any work has run.
    void read(const std::function<void(StorageTxn&)>& work) override {
        pass();
        inner_->read(work);
    }
    void write(const std::function<bool(StorageTxn&)>& work) override {
        pass();
        inner_->write(work);
    }
    std::string_view kind() const override { return inner_->kind(); }

    // Holds only calls that reach the gate from now on; one that has already passed it carries on.
    void close() {
        std::lock_guard lock(mutex_);
        open_ = false;
    }
    // One condition variable serves both the held calls and waitForWaiters, so everybody is woken
    // and each rechecks its own condition. The lock is released first so that a woken thread can
    // take it.
    void open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }
    // Returns once at least n calls are held. While the gate is open, a call raises and lowers the
    // count under one unbroken lock, so calls that merely pass through are not seen here.
    void waitForWaiters(int n) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return waiting_ >= n; });
    }
    // A plain flag that the test sets without the mutex, so change it only while no other thread
    // can be inside a call.
    bool failing = false;

private:
    void pass() {
        std::unique_lock lock(mutex_);
        ++waiting_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return open_; });
        --waiting_;
        // Thrown after the count has been lowered, so a failed call does not remain counted as
        // waiting.
        if (failing) throw StorageError("disk I/O error");
    }

    std::shared_ptr<Storage> inner_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = true;
    int waiting_ = 0;
};

TEST_P(Http, ABusyBackendAnswersAtOnceAndLosesNothingQueued) {
    auto gated = std::make_shared<GatedStorage>(storage);
    service = std::make_shared<BackendService>(gated, clock, defaultTitleData());
    // One worker and one queue place: the first request occupies the worker, the second the queue,
    // and the third has nowhere to go.
    config.workerThreads = 1;
    config.queueLimit = 1;
    remake();
    // Sign in while the gate is open. After close() the sign-in would wait at the gate too, on the
    // very thread that has to open it.
    const std::string ticket = ticketFor("alice");
    gated->close();
    std::vector<std::promise<HttpResponse>> replies(3);
    const auto send = [&](int i) {
        const json body{{"currency", "CN"}, {"amount", 5}, {"requestId", "busy-000" + std::to_string(i)}};
        handler->handle(
            {"POST", "/backend/currency/add", {{"x-session-ticket", ticket}}, body.dump(), "127.0.0.1"},
            [&, i](HttpResponse r) { replies[static_cast<std::size_t>(i)].set_value(std::move(r)); });
    };
    send(0);
    gated->waitForWaiters(1);  // the only worker is held inside the store
    send(1);                   // waits in the queue
    send(2);                   // finds the queue full
    // This answer arrives while the gate is still closed, so the refusal cannot have waited for
    // the store.
    const HttpResponse refused = replies[2].get_future().get();
    EXPECT_EQ(refused.status, 503);
    EXPECT_EQ(json::parse(refused.body)["error"], "ServiceUnavailable");
    gated->open();
    EXPECT_EQ(replies[0].get_future().get().status, 200);
    EXPECT_EQ(replies[1].get_future().get().status, 200);
    // 1000 plus two changes of 5: the refused request paid nothing.
    EXPECT_EQ(service->getCurrency(ticket)->at("CN"), 1010);
}

TEST_P(Http, AFailingStoreIsServiceUnavailableAndTheLogNeverHoldsTheTicket) {
    auto gated = std::make_shared<GatedStorage>(storage);
    service = std::make_shared<BackendService>(gated, clock, defaultTitleData());
    std::vector<std::string> lines;
    config.log = [&](const std::string& line) { lines.push_back(line); };
    remake();
    const std::string ticket = ticketFor("alice");
    // Set only after the sign-in, which needs a working store.
    gated->failing = true;
    const auto answer =
        post("/backend/currency/add", R"({"currency":"CN","amount":5,"requestId":"fail-0001"})", ticket);
    EXPECT_EQ(answer.status, 503);
    EXPECT_EQ(answer.body["error"], "ServiceUnavailable");
    EXPECT_EQ(answer.body["errorCode"], 1123);
    // An assertion rather than an expectation, because the next line reads the first element.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].find(ticket), std::string::npos);
    // The store has to work again before the balance can be read; 1000 shows that the failed
    // change left nothing behind.
    gated->failing = false;
    EXPECT_EQ(service->getCurrency(ticket)->at("CN"), 1000);
}

// Runs each test above once per store, with storeName supplying the suffix that tells the runs
// apart.
INSTANTIATE_TEST_SUITE_P(Stores, Http, ::testing::Values(Store::Sqlite, Store::Postgres), storeName);

}  // namespace
}  // namespace gr::server::backend::testing
