// The HTTP client of the window and the tools, on libcurl. One worker thread drives every transfer through
// a curl multi handle; finished transfers are posted to the scheduler with its poster(), so callers see
// their answers on the client's thread. Destroying the client (or stop()) ends the worker: transfers under
// way are abandoned and answered with Cancelled.
#pragma once

#include <memory>

#include "platform/http_client.h"

namespace gr {

class Scheduler;

class CurlHttpClient final : public HttpClient {
public:
    explicit CurlHttpClient(Scheduler& scheduler);
    CurlHttpClient(const CurlHttpClient&) = delete;
    CurlHttpClient& operator=(const CurlHttpClient&) = delete;
    ~CurlHttpClient() override;

    void send(const Lifetime& owner, HttpClientRequest request, HttpCallback done) override;

    // Ends the worker and waits for it; later requests are answered with Cancelled. Idempotent.
    void stop();

private:
    struct Worker;
    std::unique_ptr<Worker> worker_;
};

}  // namespace gr
