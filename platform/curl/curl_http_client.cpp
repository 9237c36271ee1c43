/*
 * Runs HTTP requests on one background thread with libcurl's multi interface and posts the answers
 * back through the scheduler. send queues a Transfer and wakes the thread; run starts queued
 * transfers, drives them together and passes the completed ones to finish, which turns the outcome
 * into a result for deliver. A Transfer has one owner at a time, moving from the queue to the
 * running list to deliver, where it ends. The queue and the stop flag are the state shared under
 * the mutex, and stopping answers whatever is left as cancelled.
 */
#include "platform/curl/curl_http_client.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <curl/curl.h>

#include "platform/scheduler.h"

namespace gr {

namespace {

// Global set-up must happen once per process, however many clients are constructed and on
// whichever threads.
void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string lowerCase(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() &&
           (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

// One transfer: the request, what came back so far and where the answer goes.
struct Transfer {
    // Kept for the whole transfer, because libcurl reads the POST body from here without copying
    // it.
    HttpClientRequest request;
    LifetimeWatch owner;
    HttpCallback done;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    HttpClientResponse response;
    bool tooLarge = false;
    // libcurl writes into this array and holds pointers to the Transfer, so the object must stay
    // at one address; only the unique_ptr to it is moved.
    char errorText[CURL_ERROR_SIZE] = {};

    // The handle goes before the header list it refers to. It must already have been removed from
    // the multi handle.
    ~Transfer() {
        if (easy != nullptr) curl_easy_cleanup(easy);
        if (headerList != nullptr) curl_slist_free_all(headerList);
    }
};

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    // Checked before appending, so the body never exceeds the limit; an answer of exactly the
    // limit passes. This also covers answers that announce no length.
    if (t->response.body.size() + bytes > t->request.maxResponseBytes) {
        t->tooLarge = true;
        return 0;  // makes libcurl abort the transfer
    }
    t->response.body.append(data, bytes);
    return bytes;
}

std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    std::string_view line(data, bytes);
    if (line.starts_with("HTTP/")) {
        // A new status line: the headers of a redirect or a 100 Continue before it are not the answer's.
        t->response.headers.clear();
        return bytes;
    }
    // Names are stored in lower case, and repeated headers stay as separate entries in order of
    // arrival. The blank line that ends the headers has no colon and is skipped.
    const auto colon = line.find(':');
    if (colon != std::string_view::npos && colon > 0)
        t->response.headers.emplace_back(lowerCase(trim(line.substr(0, colon))),
                                         std::string(trim(line.substr(colon + 1))));
    return bytes;
}

HttpClientResult resultOf(Transfer& t, CURLcode code) {
    // Any HTTP status counts as an answer, so a 404 arrives here too; failures are only transfers
    // that did not complete.
    if (code == CURLE_OK) {
        long status = 0;
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
        t.response.status = static_cast<int>(status);
        return HttpClientResult::answer(std::move(t.response));
    }
    std::string message =
        t.errorText[0] != '\0' ? std::string(t.errorText) : std::string(curl_easy_strerror(code));
    // Tested before the switch because an abort from onBody reaches here as a write error, which
    // would otherwise be reported as Transport.
    if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
        return HttpClientResult::failure(
            HttpErrorKind::TooLarge,
            "the answer passed " + std::to_string(t.request.maxResponseBytes) + " bytes");
    switch (code) {
        case CURLE_OPERATION_TIMEDOUT:
            return HttpClientResult::failure(HttpErrorKind::Timeout, message);
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT:
            return HttpClientResult::failure(HttpErrorKind::InvalidUrl, message);
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
            return HttpClientResult::failure(HttpErrorKind::Connect, message);
        default:
            return HttpClientResult::failure(HttpErrorKind::Transport, message);
    }
}

}  // namespace

// The multi handle is used by the worker thread alone while it runs, except for curl_multi_wakeup,
// which libcurl allows from other threads. The list of running transfers is local to run and so
// needs no lock.
struct CurlHttpClient::Worker {
    Poster poster;
    std::mutex mutex;
    std::vector<std::unique_ptr<Transfer>> incoming;  // guarded by mutex
    bool stopping = false;                            // guarded by mutex
    CURLM* multi = nullptr;
    std::thread thread;

    void deliver(std::unique_ptr<Transfer> t, HttpClientResult result) {
        // The owner is checked when the posted job runs, not now, so an owner that ends in between
        // gets no call. The Transfer itself is freed when deliver returns; the job holds only the
        // callback, the watch and the result.
        poster.post([owner = t->owner, done = std::move(t->done), r = std::move(result)]() mutable {
            if (owner.alive() && done) done(std::move(r));
        });
    }

    void start(std::unique_ptr<Transfer> t, std::vector<std::unique_ptr<Transfer>>& running) {
        CURL* easy = curl_easy_init();
        if (easy == nullptr) {
            deliver(std::move(t), HttpClientResult::failure(HttpErrorKind::Transport, "no transfer handle"));
            return;
        }
        // Stored at once, so that the destructor frees the handle on the failure path below as
        // well.
        t->easy = easy;
        const HttpClientRequest& r = t->request;
        curl_easy_setopt(easy, CURLOPT_URL, r.url.c_str());
        // Redirects may not lead to file:, ftp: or anything else than the web.
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
        // Keeps libcurl from using signals for timeouts, which does not work well in a program
        // with several threads.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1");
        // The lower bound matters because libcurl takes a timeout of 0 as no limit: 0 seconds
        // becomes 1 ms, and 10000 seconds is cut to 3600000 ms.
        const auto timeoutMs = static_cast<long>(std::clamp(r.timeoutSeconds, 0.001, 3600.0) * 1000.0);
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeoutMs);
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
        // Refuses an answer whose announced length is too large before its body is read; onBody
        // counts the bytes that do arrive.
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(r.maxResponseBytes));
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &onBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, t.get());
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &onHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, t.get());
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t->errorText);
        curl_easy_setopt(easy, CURLOPT_PRIVATE, t.get());
        if (r.method == HttpMethod::Post) {
            curl_easy_setopt(easy, CURLOPT_POST, 1L);
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, r.body.data());
            // With an explicit size the body may be empty or contain zero bytes.
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
        } else {
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        }
        for (const auto& [name, value] : r.headers) {
            // "Name;" is libcurl's form for a header with an empty value.
            const std::string line = value.empty() ? name + ";" : name + ": " + value;
            // libcurl copies the text, so the local line may go away.
            t->headerList = curl_slist_append(t->headerList, line.c_str());
        }
        // No "Expect: 100-continue" pause before a POST body.
        t->headerList = curl_slist_append(t->headerList, "Expect:");
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t->headerList);
        if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
            deliver(std::move(t),
                    HttpClientResult::failure(HttpErrorKind::Transport, "the transfer did not start"));
            return;
        }
        running.push_back(std::move(t));
    }

    void finish(CURL* easy, CURLcode code, std::vector<std::unique_ptr<Transfer>>& running) {
        auto it =
            std::find_if(running.begin(), running.end(), [&](const auto& t) { return t->easy == easy; });
        if (it == running.end()) return;
        std::unique_ptr<Transfer> t = std::move(*it);
        running.erase(it);
        curl_multi_remove_handle(multi, easy);
        // The status is read from the easy handle, so the result has to be built before deliver
        // destroys the Transfer.
        HttpClientResult result = resultOf(*t, code);
        deliver(std::move(t), std::move(result));
    }

    void run() {
        std::vector<std::unique_ptr<Transfer>> running;
        for (;;) {
            std::vector<std::unique_ptr<Transfer>> fresh;
            bool stop = false;
            {
                std::lock_guard lock(mutex);
                // Taking the whole queue in one swap keeps the lock short; send is not held up
                // while transfers are started or driven.
                fresh.swap(incoming);
                stop = stopping;
            }
            if (stop) {
                // Transfers not yet started join the running ones, with a null handle, so that the
                // loop at the end answers them too.
                for (auto& t : fresh) running.push_back(std::move(t));
                break;
            }
            for (auto& t : fresh) start(std::move(t), running);
            int stillRunning = 0;
            curl_multi_perform(multi, &stillRunning);
            int queued = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
                // Both values are passed by copy, since removing the handle in finish invalidates
                // the message.
                if (msg->msg == CURLMSG_DONE) finish(msg->easy_handle, msg->data.result, running);
            }
            // Sleeps until there is network activity, a wakeup or one second has passed. A wakeup
            // sent before the call is remembered, so a request queued just after the swap does not
            // wait.
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        for (auto& t : running) {
            // A handle must leave the multi handle before deliver destroys it.
            if (t->easy != nullptr) curl_multi_remove_handle(multi, t->easy);
            deliver(std::move(t),
                    HttpClientResult::failure(HttpErrorKind::Cancelled, "the HTTP client stopped"));
        }
    }
};

CurlHttpClient::CurlHttpClient(Scheduler& scheduler) : worker_(std::make_unique<Worker>()) {
    initCurlOnce();
    worker_->poster = scheduler.poster();
    worker_->multi = curl_multi_init();
    // The thread starts last because run reads the poster and the multi handle without a lock.
    worker_->thread = std::thread([w = worker_.get()] { w->run(); });
}

CurlHttpClient::~CurlHttpClient() {
    // Joining first means that no transfer is attached and no thread uses the multi handle when it
    // is cleaned up.
    stop();
    curl_multi_cleanup(worker_->multi);
}

void CurlHttpClient::stop() {
    {
        std::lock_guard lock(worker_->mutex);
        worker_->stopping = true;
    }
    curl_multi_wakeup(worker_->multi);
    // The joinable test lets the destructor call this again after an explicit stop. The call
    // blocks until the worker has posted its cancellations.
    if (worker_->thread.joinable()) worker_->thread.join();
}

void CurlHttpClient::send(const Lifetime& owner, HttpClientRequest request, HttpCallback done) {
    auto t = std::make_unique<Transfer>();
    t->owner = owner.watch();
    t->done = std::move(done);
    if (auto problem = httpRequestProblem(request)) {
        // Refused before anything is sent, but still answered in a later frame like every other request.
        worker_->deliver(std::move(t), HttpClientResult::failure(problem->kind, problem->message));
        return;
    }
    t->request = std::move(request);
    {
        std::lock_guard lock(worker_->mutex);
        // The flag is tested under the same lock as the push. Otherwise a request could enter the
        // queue after the worker took its last batch, and its callback would not be called.
        if (worker_->stopping) {
            worker_->deliver(std::move(t),
                             HttpClientResult::failure(HttpErrorKind::Cancelled, "the HTTP client stopped"));
            return;
        }
        worker_->incoming.push_back(std::move(t));
    }
    curl_multi_wakeup(worker_->multi);
}

}  // namespace gr
