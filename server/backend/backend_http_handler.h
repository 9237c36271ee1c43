// The backend on HTTP/JSON: checks and parses each request on the calling (network) thread, which never
// blocks, and runs the storage work on its own worker pool, answering from there. docs/backend-api.md is
// the contract.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "server/backend/backend_service.h"
#include "server/backend/rate_limiter.h"
#include "server/backend/worker_pool.h"
#include "server/http_handler.h"

namespace gr::server::backend {

struct BackendHttpConfig {
    int workerThreads = 32;          // threads that wait on storage; the network threads never do
    std::size_t queueLimit = 10000;  // requests waiting for a worker; beyond it ServiceUnavailable at once
    std::size_t maxBodyBytes = 64 * 1024;
    double ticketRate = 20;  // requests per second per session ticket
    double ticketBurst = 40;
    double signInRate = 5;  // sign-ins per second per peer address
    double signInBurst = 20;
    // Operator log lines (server faults); never given a ticket or a body.
    std::function<void(const std::string&)> log;
};

class BackendHttpHandler final : public HttpHandler {
public:
    BackendHttpHandler(std::shared_ptr<BackendService> service, const BackendClock& clock,
                       BackendHttpConfig config = {});

    void handle(HttpRequest request, HttpReply reply) override;

    // The same checks and work on the calling thread (tests, fuzzing, the bench's own measure of the logic).
    HttpResponse handleNow(const HttpRequest& request);

    struct Route;

private:
    struct Prepared {
        const Route* route;
        nlohmann::json body;
        std::string ticket;
        // When the store counts the requests (several processes share it), the bucket to take from on the
        // worker, before the work; empty when the network thread already counted it.
        std::string sharedBucket;
    };
    std::optional<HttpResponse> takeShared(const Prepared& prepared);

    std::variant<HttpResponse, Prepared> prepare(const HttpRequest& request);
    HttpResponse execute(const Prepared& prepared);

    std::shared_ptr<BackendService> service_;
    BackendHttpConfig config_;
    RateLimiter ticketLimiter_;
    RateLimiter signInLimiter_;
    WorkerPool pool_;  // last: its threads stop before the rest goes
};

}  // namespace gr::server::backend
