// The client's HTTP seam: GET and POST to an http or https address, with headers and a body, a cap on the
// size of the answer and a timeout. The answer (or the reason there is none) always comes back on the
// client's Scheduler thread, in a later frame, never from inside send(); a caller whose owner is gone by
// then is not called at all. The window uses the libcurl client (platform/curl/); tests use
// ScriptedHttpClient below.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/lifetime.h"

namespace gr {

class Scheduler;

enum class HttpMethod { Get, Post };

struct HttpClientRequest {
    HttpMethod method = HttpMethod::Get;
    std::string url;                                           // "http://..." or "https://..." only
    std::vector<std::pair<std::string, std::string>> headers;  // sent as given
    std::string body;                                          // sent with a POST
    std::size_t maxResponseBytes = std::size_t{1} << 20;       // a longer body fails with TooLarge
    double timeoutSeconds = 20.0;                              // the whole exchange, connecting included
};

struct HttpClientResponse {
    int status = 0;
    std::vector<std::pair<std::string, std::string>> headers;  // names in lower case, in arrival order
    std::string body;

    // The first header of that name (any case); empty when there is none.
    std::string_view header(std::string_view name) const;
    bool success() const { return status >= 200 && status < 300; }
};

enum class HttpErrorKind {
    InvalidUrl,      // not an http or https address: refused before anything is sent
    InvalidRequest,  // a header name or value with a line break or a control character: refused as well
    Connect,         // no connection (name lookup, refused, TLS)
    Timeout,
    TooLarge,   // the answer's body passed maxResponseBytes
    Transport,  // the exchange broke off or the answer was not HTTP
    Cancelled,  // the client stopped before the answer came
};

std::string_view httpErrorName(HttpErrorKind kind);

struct HttpClientError {
    HttpErrorKind kind = HttpErrorKind::Transport;
    std::string message;

    // "Timeout: ..." for logs.
    std::string text() const;
};

// An answer of any status (a 404 is an answer), or the error that left no answer.
struct HttpClientResult {
    std::optional<HttpClientResponse> response;
    HttpClientError error;  // meaningful only when response is empty

    bool ok() const { return response.has_value(); }
    explicit operator bool() const { return ok(); }

    static HttpClientResult answer(HttpClientResponse response);
    static HttpClientResult failure(HttpErrorKind kind, std::string message);
};

using HttpCallback = std::function<void(HttpClientResult)>;

class HttpClient {
public:
    virtual ~HttpClient() = default;
    // Starts the request; done runs once on the scheduler's thread while owner lives.
    virtual void send(const Lifetime& owner, HttpClientRequest request, HttpCallback done) = 0;
};

// Why url is not an address the client may fetch ("http://" or "https://", any case, then a host of
// printable characters without blanks), or empty when it is one.
std::optional<std::string> httpUrlProblem(std::string_view url);
// The first refusal of request before anything is sent (its address, then its headers), or empty.
std::optional<HttpClientError> httpRequestProblem(const HttpClientRequest& request);

// Answers from a script, for tests: each address gets its answer from answer(), in the order given
// (the last one repeats), or a Connect error when none was set. Addresses are refused and size caps applied
// as the real client does. Answers are handed to the scheduler when sent, or kept until release() while
// holding() is set, so a test can look at the state while a request is under way.
class ScriptedHttpClient final : public HttpClient {
public:
    explicit ScriptedHttpClient(Scheduler& scheduler) : scheduler_(scheduler) {}

    void send(const Lifetime& owner, HttpClientRequest request, HttpCallback done) override;

    // Queues the next answer for url; a status with a body, or a whole result (an error).
    void answer(const std::string& url, int status, std::string body,
                std::vector<std::pair<std::string, std::string>> headers = {});
    void answer(const std::string& url, HttpClientResult result);
    // Forgets every scripted answer: later requests fail to connect, like a lost network.
    void clearAnswers() { answers_.clear(); }

    void setHolding(bool holding) { holding_ = holding; }
    bool holding() const { return holding_; }
    // Delivers every held answer (in the scheduler's next frame); returns how many.
    std::size_t release();

    const std::vector<HttpClientRequest>& requests() const { return requests_; }
    // How many requests went to url.
    std::size_t requestsTo(std::string_view url) const;

private:
    struct Held {
        LifetimeWatch owner;
        HttpCallback done;
        HttpClientResult result;
    };
    HttpClientResult resultFor(const HttpClientRequest& request);
    void deliver(Held held);

    Scheduler& scheduler_;
    std::map<std::string, std::deque<HttpClientResult>, std::less<>> answers_;
    std::vector<HttpClientRequest> requests_;
    std::vector<Held> held_;
    bool holding_ = false;
};

}  // namespace gr
