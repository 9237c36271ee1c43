// The seam between the server's HTTP listener and the services that answer plain HTTP requests on the same
// port as the WebSocket rooms (the backend, the served files). The listener reads and limits the request,
// calls the handler, and writes whatever reply comes back; a handler may answer from another thread.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace gr::server {

struct HttpRequest {
    std::string method;                         // "GET", "POST", ...
    std::string target;                         // path and query as sent, e.g. "/backend/Client/LoginWithCustomID"
    std::map<std::string, std::string> headers; // names in lower case
    std::string body;
    std::string peerAddress;                    // the remote address without the port, for per-address limits
};

struct HttpResponse {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;  // extra headers
};

using HttpReply = std::function<void(HttpResponse)>;

class HttpHandler {
  public:
    virtual ~HttpHandler() = default;
    // Answers exactly once through reply, on any thread.
    virtual void handle(HttpRequest request, HttpReply reply) = 0;
};

// Dispatches by the longest matching path prefix; a request no prefix matches gets a 404.
class HttpRouter final : public HttpHandler {
  public:
    void route(std::string prefix, std::shared_ptr<HttpHandler> handler) {
        routes_.emplace_back(std::move(prefix), std::move(handler));
    }

    void handle(HttpRequest request, HttpReply reply) override {
        const std::pair<std::string, std::shared_ptr<HttpHandler>>* best = nullptr;
        for (const auto& r : routes_) {
            if (request.target.compare(0, r.first.size(), r.first) == 0 &&
                (best == nullptr || r.first.size() > best->first.size()))
                best = &r;
        }
        if (best == nullptr) {
            reply(HttpResponse{404, "application/json", R"({"error":"NotFound","errorMessage":"no such path"})", {}});
            return;
        }
        best->second->handle(std::move(request), std::move(reply));
    }

  private:
    std::vector<std::pair<std::string, std::shared_ptr<HttpHandler>>> routes_;
};

}  // namespace gr::server
