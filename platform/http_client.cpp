/*
 * Checks requests before they are sent, looks up answer headers, and plays scripted answers in
 * place of a network. A scripted send() settles its result at once through resultFor(), records
 * the request, and then either posts the callback to the scheduler or keeps it in held_ until
 * release(). Whichever way it goes, the callback runs from the task posted by deliver(), which
 * looks at the owner again just before calling.
 */
#include "platform/http_client.h"

#include <algorithm>
#include <cctype>

#include "platform/scheduler.h"

namespace gr {

namespace {

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal reads as many characters of b as a has. The
    // casts keep bytes above 0x7f from reaching tolower as negative values, which is undefined.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool startsWithIgnoreCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && equalsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace

// The view points into this response's headers and must not outlive them.
std::string_view HttpClientResponse::header(std::string_view name) const {
    for (const auto& [key, value] : headers)
        if (equalsIgnoreCase(key, name)) return value;
    return {};
}

std::string_view httpErrorName(HttpErrorKind kind) {
    switch (kind) {
        case HttpErrorKind::InvalidUrl:
            return "InvalidUrl";
        case HttpErrorKind::InvalidRequest:
            return "InvalidRequest";
        case HttpErrorKind::Connect:
            return "Connect";
        case HttpErrorKind::Timeout:
            return "Timeout";
        case HttpErrorKind::TooLarge:
            return "TooLarge";
        case HttpErrorKind::Transport:
            return "Transport";
        case HttpErrorKind::Cancelled:
            return "Cancelled";
    }
    return "Transport";
}

std::string HttpClientError::text() const {
    std::string out(httpErrorName(kind));
    if (!message.empty()) out += ": " + message;
    return out;
}

HttpClientResult HttpClientResult::answer(HttpClientResponse response) {
    HttpClientResult result;
    result.response = std::move(response);
    return result;
}

HttpClientResult HttpClientResult::failure(HttpErrorKind kind, std::string message) {
    HttpClientResult result;
    result.error = HttpClientError{kind, std::move(message)};
    return result;
}

std::optional<std::string> httpUrlProblem(std::string_view url) {
    std::string_view rest;
    if (startsWithIgnoreCase(url, "http://"))
        rest = url.substr(7);
    else if (startsWithIgnoreCase(url, "https://"))
        rest = url.substr(8);
    else
        return "only http and https addresses are fetched";
    // The whole address is checked, path and query included; bytes from 0x80 up pass.
    for (char c : url) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7f) return "the address holds a blank or a control character";
    }
    const std::size_t hostEnd = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, hostEnd);
    // Drops a user part, up to the last @: of the authority name@:80 only :80 is left, which
    // starts with a colon and so names no host.
    if (const auto at = authority.rfind('@'); at != std::string_view::npos)
        authority = authority.substr(at + 1);
    if (authority.empty() || authority.front() == ':') return "the address names no host";
    return std::nullopt;
}

std::optional<HttpClientError> httpRequestProblem(const HttpClientRequest& request) {
    if (auto problem = httpUrlProblem(request.url))
        return HttpClientError{HttpErrorKind::InvalidUrl, *problem};
    // A line break in a name or value would start a new header line; a tab is allowed.
    const auto badText = [](std::string_view text) {
        return std::any_of(text.begin(), text.end(), [](char c) {
            const auto u = static_cast<unsigned char>(c);
            return (u < 0x20 && c != '\t') || u == 0x7f;
        });
    };
    for (const auto& [name, value] : request.headers) {
        if (name.empty() || badText(name) || name.find_first_of(" :") != std::string::npos)
            return HttpClientError{HttpErrorKind::InvalidRequest, "bad header name \"" + name + "\""};
        if (badText(value))
            return HttpClientError{HttpErrorKind::InvalidRequest,
                                   "the header " + name + " holds a control character"};
    }
    return std::nullopt;
}

void ScriptedHttpClient::answer(const std::string& url, int status, std::string body,
                                std::vector<std::pair<std::string, std::string>> headers) {
    HttpClientResponse response;
    response.status = status;
    response.body = std::move(body);
    for (auto& [name, value] : headers) {
        std::string lower = name;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        response.headers.emplace_back(std::move(lower), std::move(value));
    }
    answer(url, HttpClientResult::answer(std::move(response)));
}

void ScriptedHttpClient::answer(const std::string& url, HttpClientResult result) {
    answers_[url].push_back(std::move(result));
}

HttpClientResult ScriptedHttpClient::resultFor(const HttpClientRequest& request) {
    if (auto problem = httpRequestProblem(request))
        return HttpClientResult::failure(problem->kind, problem->message);
    auto it = answers_.find(request.url);
    if (it == answers_.end() || it->second.empty())
        return HttpClientResult::failure(HttpErrorKind::Connect, "no answer from " + request.url);
    // Copied, not moved, because the last answer stays in the queue. With A and B queued, the
    // first request gets A and later ones get B until more is queued.
    HttpClientResult result = it->second.front();
    if (it->second.size() > 1) it->second.pop_front();
    // A body of exactly maxResponseBytes still passes. An oversized answer has used its turn in
    // the queue like any other.
    if (result.ok() && result.response->body.size() > request.maxResponseBytes)
        return HttpClientResult::failure(
            HttpErrorKind::TooLarge,
            "the answer passed " + std::to_string(request.maxResponseBytes) + " bytes");
    return result;
}

void ScriptedHttpClient::send(const Lifetime& owner, HttpClientRequest request, HttpCallback done) {
    // The result is fixed here, before request is moved away below, so answers added or cleared
    // while this one is held no longer change it. Refused requests are recorded too and count in
    // requestsTo().
    Held held{owner.watch(), std::move(done), resultFor(request)};
    requests_.push_back(std::move(request));
    // A request refused before sending is answered at once, even while answers are held.
    const bool refused = !held.result.ok() && (held.result.error.kind == HttpErrorKind::InvalidUrl ||
                                               held.result.error.kind == HttpErrorKind::InvalidRequest);
    if (holding_ && !refused) {
        held_.push_back(std::move(held));
        return;
    }
    deliver(std::move(held));
}

void ScriptedHttpClient::deliver(Held held) {
    // The owner is checked when the task runs, not when it is posted, since it may end in between.
    scheduler_.post([h = std::move(held)]() mutable {
        if (h.owner.alive() && h.done) h.done(std::move(h.result));
    });
}

std::size_t ScriptedHttpClient::release() {
    // The list is taken out first, so held_ is empty before anything is posted. The holding flag
    // stays as it was: while it is set, requests sent after this are held again.
    std::vector<Held> held = std::move(held_);
    held_.clear();
    for (auto& h : held) deliver(std::move(h));
    return held.size();
}

std::size_t ScriptedHttpClient::requestsTo(std::string_view url) const {
    return static_cast<std::size_t>(std::count_if(requests_.begin(), requests_.end(),
                                                  [&](const HttpClientRequest& r) { return r.url == url; }));
}

}  // namespace gr
