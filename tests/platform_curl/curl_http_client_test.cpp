/*
 * Exercises the curl-based HTTP client against a small server on a real loopback socket. Each
 * server runs its own thread, records requests and answers with whatever the test's reply function
 * returns. The client transfers on its worker, and results reach the test when the scheduler is
 * updated, so the fixture's fetch() keeps running frames until one arrives or a real-time deadline
 * passes. Request records shared between the server and test threads are guarded by a mutex, and
 * the counters by atomics. Cases range from plain answers to size caps, timeouts, refused
 * addresses, cancellation and owners that are gone.
 */
#include "platform/curl/curl_http_client.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/scheduler.h"

namespace gr {
namespace {

// What the loopback server saw of one request.
struct SeenRequest {
    std::string head;  // request line and headers
    // Empty when the connection ended before the blank line after the headers; head then holds
    // whatever was received.
    std::string body;
};

// A one-thread HTTP server on an ephemeral loopback port. Each connection is read up to the end of its
// body and answered with what reply() returns for it (the raw bytes, status line included); an empty
// reply holds the connection open without answering until the server stops.
class LoopbackServer {
public:
    using Reply = std::function<std::string(const SeenRequest&)>;

    // The listener is bound before the thread starts, so a test can use url() as soon as the
    // constructor returns.
    explicit LoopbackServer(Reply reply) : reply_(std::move(reply)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system choose a free port; getsockname() below reads back which one it
        // chose.
        addr.sin_port = 0;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(listener_, 8) != 0)
            throw std::runtime_error("loopback server did not start");
        socklen_t len = sizeof addr;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        // Started last, in the constructor body, when the members that serve() uses are
        // constructed and the listener is ready.
        thread_ = std::thread([this] { serve(); });
    }
    ~LoopbackServer() {
        // Set before the listener is shut down, so the loop in serve() ends whether it is waiting
        // in accept() or busy with a connection.
        stopping_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        thread_.join();
        // held_ has no lock: the server thread alone touches it until the join above, and only
        // then may this thread read it.
        for (int fd : held_) ::close(fd);
    }

    std::string url(std::string_view path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
    }
    // Returns a copy made under the lock, so the caller can inspect it while the server thread
    // goes on appending.
    std::vector<SeenRequest> seen() {
        std::lock_guard lock(mutex_);
        return seen_;
    }
    // Requests answered and closed so far.
    int answered() const { return answered_; }

private:
    // Handles one connection at a time, and one request on each. A connection being answered must
    // finish before the next is accepted, while one that is held does not block the loop.
    void serve() {
        while (!stopping_) {
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0) return;
            SeenRequest request = readRequest(fd);
            {
                // Recorded before the reply is made, so a test can see that a request arrived even
                // if it is never answered. The lock is released before reply_ runs.
                std::lock_guard lock(mutex_);
                seen_.push_back(request);
            }
            const std::string answer = reply_(request);
            if (answer.empty()) {
                // Kept open on purpose so the client sees silence and not a closed connection; the
                // destructor closes it.
                held_.push_back(fd);
                continue;
            }
            std::size_t sent = 0;
            while (sent < answer.size()) {
                // send() may take only part of the data, hence the loop. MSG_NOSIGNAL turns a
                // client that has hung up into an error return, where SIGPIPE would end the whole
                // test process.
                const ssize_t n = ::send(fd, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += static_cast<std::size_t>(n);
            }
            ::shutdown(fd, SHUT_WR);
            // The write side is already shut, which marks the end of an answer sent without a
            // length. Reading on until the client closes avoids closing with unread input, which
            // could reset the connection and lose answer bytes still on their way.
            char drain[256];
            while (::recv(fd, drain, sizeof drain, 0) > 0) {
            }
            ::close(fd);
            // Counted after the close, so a test that waits for this number knows the exchange is
            // over.
            ++answered_;
        }
    }

    // Collects bytes until the head and the announced body are complete. With the blank line at
    // offset 100 and Content-Length 7 it reads until it has 100 + 4 + 7 = 111 bytes. A request
    // without that header counts as having no body.
    static SeenRequest readRequest(int fd) {
        std::string data;
        char buf[4096];
        std::size_t headEnd = std::string::npos;
        std::size_t bodyLength = 0;
        for (;;) {
            // Checked before recv(), because a client waiting for its answer sends nothing more
            // and another read would block.
            if (headEnd != std::string::npos && data.size() >= headEnd + 4 + bodyLength) break;
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            data.append(buf, static_cast<std::size_t>(n));
            // Searches all data so far, so a separator split across two reads is still found. Once
            // headEnd is set, the headers are not parsed again.
            if (headEnd == std::string::npos && (headEnd = data.find("\r\n\r\n")) != std::string::npos) {
                std::string lower = data.substr(0, headEnd);
                // Header names are case-insensitive, so the search runs on a lower-case copy and
                // the recorded head keeps its original spelling.
                for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                if (auto at = lower.find("content-length:"); at != std::string::npos)
                    bodyLength = std::stoul(lower.substr(at + 15));
            }
        }
        if (headEnd == std::string::npos) return {data, {}};
        return {data.substr(0, headEnd), data.substr(headEnd + 4)};
    }

    Reply reply_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> answered_{0};
    std::thread thread_;
    std::mutex mutex_;
    std::vector<SeenRequest> seen_;
    std::vector<int> held_;
};

// Builds a complete answer whose length matches the body. Each extra header must bring its own
// line end, because the next line break closes the head. Connection: close fits a server that
// reads one request per connection.
std::string answer(int status, std::string_view body, std::string_view extraHeaders = {}) {
    return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n" + std::string(extraHeaders) + "\r\n" + std::string(body);
}

class CurlHttpClientTest : public testing::Test {
protected:
    // Runs frames until the answer came; the transfer itself runs on the client's worker in real time.
    HttpClientResult fetch(HttpClientRequest request) {
        // Empty until the callback runs, which makes it the loop's exit condition as well as the
        // result.
        std::optional<HttpClientResult> got;
        std::thread::id deliveredOn;
        client.send(owner, std::move(request), [&](HttpClientResult r) {
            deliveredOn = std::this_thread::get_id();
            got = std::move(r);
        });
        // Real time, since the transfer does not follow the scheduler's frames. It keeps a lost
        // answer from hanging the test run.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!got && std::chrono::steady_clock::now() < deadline) {
            scheduler.update(1.0 / 60.0);
            std::this_thread::yield();
        }
        if (!got) return HttpClientResult::failure(HttpErrorKind::Transport, "test: no answer within 10 s");
        EXPECT_EQ(deliveredOn, std::this_thread::get_id()) << "answers come on the scheduler's thread";
        return std::move(*got);
    }

    // Declared before the client that is built on it, so the client is destroyed first.
    Scheduler scheduler;
    Lifetime owner;
    CurlHttpClient client{scheduler};
};

TEST_F(CurlHttpClientTest, GetReturnsStatusHeadersAndBody) {
    // The header value carries a trailing space, which must be trimmed: "a b " is expected back as
    // "a b".
    LoopbackServer server([](const SeenRequest&) { return answer(200, "hello", "X-Thing: a b \r\n"); });
    HttpClientRequest request;
    request.url = server.url("/list.json?x=1");
    request.headers = {{"Accept", "application/json"}};
    const HttpClientResult result = fetch(request);
    ASSERT_TRUE(result.ok()) << result.error.text();
    EXPECT_EQ(result.response->status, 200);
    EXPECT_EQ(result.response->body, "hello");
    EXPECT_EQ(result.response->header("x-thing"), "a b");
    EXPECT_EQ(result.response->header("X-THING"), "a b");
    const auto seen = server.seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].head.starts_with("GET /list.json?x=1 HTTP/1.1\r\n")) << seen[0].head;
    EXPECT_NE(seen[0].head.find("Accept: application/json"), std::string::npos);
}

TEST_F(CurlHttpClientTest, PostSendsItsBodyAndAnErrorStatusIsAnAnswer) {
    LoopbackServer server([](const SeenRequest& r) { return answer(404, "missing:" + r.body); });
    HttpClientRequest request;
    request.method = HttpMethod::Post;
    request.url = server.url("/backend/x");
    request.headers = {{"Content-Type", "application/json"}};
    request.body = R"({"a":1})";
    const HttpClientResult result = fetch(request);
    ASSERT_TRUE(result.ok()) << result.error.text();
    EXPECT_EQ(result.response->status, 404);
    // ok() says that an answer came at all, success() judges its status, so a 404 is ok but no
    // success.
    EXPECT_FALSE(result.response->success());
    EXPECT_EQ(result.response->body, R"(missing:{"a":1})");
    const auto seen = server.seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].head.starts_with("POST /backend/x ")) << seen[0].head;
    EXPECT_EQ(seen[0].body, R"({"a":1})");
}

// Both ways a long answer arrives: announced by its length, and streamed without one.
TEST_F(CurlHttpClientTest, AnswersOverTheSizeCapAreRefused) {
    // At 5000 bytes it exceeds the cap of 4096 used first and exactly meets the cap of 5000 used
    // last, which shows that the limit itself is still allowed.
    const std::string big(5000, 'x');
    LoopbackServer server([&](const SeenRequest& r) {
        if (r.head.find("/chunked") != std::string::npos)
            return "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + big;  // no length: read to the close
        return answer(200, big);
    });
    for (const char* path : {"/sized", "/chunked"}) {
        HttpClientRequest request;
        request.url = server.url(path);
        request.maxResponseBytes = 4096;
        const HttpClientResult result = fetch(request);
        ASSERT_FALSE(result.ok()) << path;
        EXPECT_EQ(result.error.kind, HttpErrorKind::TooLarge) << path << " " << result.error.text();
    }
    HttpClientRequest fits;
    fits.url = server.url("/sized");
    fits.maxResponseBytes = 5000;
    const HttpClientResult result = fetch(fits);
    ASSERT_TRUE(result.ok()) << result.error.text();
    EXPECT_EQ(result.response->body.size(), 5000u);
}

TEST_F(CurlHttpClientTest, ASilentServerTimesOut) {
    // An empty reply makes the server hold the connection without answering.
    LoopbackServer server([](const SeenRequest&) { return std::string(); });
    HttpClientRequest request;
    request.url = server.url("/slow");
    // Far below the 10 s that fetch() waits, so the failure seen is the client's own timeout.
    request.timeoutSeconds = 0.3;
    const HttpClientResult result = fetch(request);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error.kind, HttpErrorKind::Timeout) << result.error.text();
}

TEST_F(CurlHttpClientTest, AClosedPortFailsToConnect) {
    int port = 0;
    {
        // Started only to obtain a port number; when the block ends the listener is closed and
        // nothing accepts there.
        LoopbackServer gone([](const SeenRequest&) { return answer(200, ""); });
        // Cutting the fixed prefix off the address leaves just the port digits.
        port = std::stoi(gone.url("").substr(std::string("http://127.0.0.1:").size()));
    }
    HttpClientRequest request;
    request.url = "http://127.0.0.1:" + std::to_string(port) + "/";
    const HttpClientResult result = fetch(request);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error.kind, HttpErrorKind::Connect) << result.error.text();
}

// Another scheme is refused before any connection, and a redirect may not lead to one either.
TEST_F(CurlHttpClientTest, OnlyWebAddressesAreFetched) {
    for (const char* url :
         {"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://127.0.0.1/", "", "127.0.0.1/x"}) {
        HttpClientRequest request;
        request.url = url;
        const HttpClientResult result = fetch(request);
        ASSERT_FALSE(result.ok()) << url;
        EXPECT_EQ(result.error.kind, HttpErrorKind::InvalidUrl) << url;
    }
    // Three routes: a redirect to a file address, a relative redirect on the same server, and a
    // plain answer as its target.
    LoopbackServer server([](const SeenRequest& r) {
        if (r.head.find("/to-file") != std::string::npos)
            return answer(302, "", "Location: file:///etc/passwd\r\n");
        if (r.head.find("/moved") != std::string::npos) return answer(301, "", "Location: /here\r\n");
        return answer(200, "here");
    });
    HttpClientRequest toFile;
    toFile.url = server.url("/to-file");
    const HttpClientResult refused = fetch(toFile);
    // Either outcome passes, an error or the bare redirect answer, as long as no content of the
    // local file comes back.
    EXPECT_FALSE(refused.ok() && refused.response->body.find("root:") != std::string::npos);
    HttpClientRequest moved;
    moved.url = server.url("/moved");
    const HttpClientResult followed = fetch(moved);
    ASSERT_TRUE(followed.ok()) << followed.error.text();
    EXPECT_EQ(followed.response->status, 200);
    EXPECT_EQ(followed.response->body, "here");
}

TEST_F(CurlHttpClientTest, AHeaderWithALineBreakIsRefusedUnsent) {
    LoopbackServer server([](const SeenRequest&) { return answer(200, ""); });
    HttpClientRequest request;
    request.url = server.url("/");
    // Sent as it stands, this value would end its line and start a second header.
    request.headers = {{"X-A", "1\r\nX-Injected: 2"}};
    const HttpClientResult result = fetch(request);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error.kind, HttpErrorKind::InvalidRequest);
    EXPECT_TRUE(server.seen().empty());
}

TEST_F(CurlHttpClientTest, StoppingAnswersTransfersUnderWayWithCancelled) {
    LoopbackServer server([](const SeenRequest&) { return std::string(); });
    std::optional<HttpClientResult> got;
    HttpClientRequest request;
    request.url = server.url("/held");
    client.send(owner, request, [&](HttpClientResult r) { got = std::move(r); });
    // Wait until the server holds the request, so the transfer is really under way.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (server.seen().empty() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    client.stop();
    // The result is handed over in a scheduler update; 0.0 delivers it without moving time.
    scheduler.update(0.0);
    ASSERT_TRUE(got.has_value());
    ASSERT_FALSE(got->ok());
    EXPECT_EQ(got->error.kind, HttpErrorKind::Cancelled);
    std::optional<HttpClientResult> late;
    // A request sent after stop() still gets its callback, with the same error, so callers are not
    // left waiting.
    client.send(owner, request, [&](HttpClientResult r) { late = std::move(r); });
    scheduler.update(0.0);
    ASSERT_TRUE(late.has_value());
    EXPECT_EQ(late->error.kind, HttpErrorKind::Cancelled);
}

TEST_F(CurlHttpClientTest, AnOwnerGoneBeforeTheAnswerIsNotCalled) {
    LoopbackServer server([](const SeenRequest&) { return answer(200, "late"); });
    bool called = false;
    {
        // Ends before the scheduler is updated again, so the result can only come up for delivery
        // once its owner is gone.
        Lifetime shortLived;
        HttpClientRequest request;
        request.url = server.url("/");
        client.send(shortLived, request, [&](HttpClientResult) { called = true; });
    }
    // Once the first is answered, a second request from a living owner marks when the first one's result
    // must have been handed over: the worker hands results over in the order they complete.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (server.answered() < 1 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    ASSERT_EQ(server.answered(), 1);
    HttpClientRequest marker;
    marker.url = server.url("/marker");
    ASSERT_TRUE(fetch(marker).ok());
    // One more update after the marker's answer, to give a wrongly delivered first result a last
    // chance to show.
    scheduler.update(0.0);
    EXPECT_FALSE(called);
}

}  // namespace
}  // namespace gr
