/*
 * Wraps one blocking hiredis connection so that several threads can share it, opening it when
 * needed and reporting failures as results. The operations hold mutex_ for the whole exchange,
 * which keeps replies matched to their commands; the helpers ending in Locked expect it held
 * already. run and pipeline send and await the answers, while send and receive split those halves
 * for subscriptions, where replies arrive unasked. A failed exchange frees the context and sets
 * nextAttempt_, so callers get a quick failure until the pause is over.
 */
#include "server/cluster/redis_link.h"

#include <hiredis/hiredis.h>
#include <poll.h>
#include <sys/time.h>

#include <charconv>

namespace gr::server::cluster {

namespace {

// Splits into whole seconds and the rest in microseconds: 1500 ms becomes 1 s and 500000 us.
timeval toTimeval(std::chrono::milliseconds ms) {
    timeval tv{};
    tv.tv_sec = static_cast<decltype(tv.tv_sec)>(ms.count() / 1000);
    tv.tv_usec = static_cast<decltype(tv.tv_usec)>((ms.count() % 1000) * 1000);
    return tv;
}

// Copies the hiredis reply tree, nested arrays included, so that nothing in the result points into
// memory hiredis owns. Types without a case of their own become Nil.
RedisReply convert(const redisReply* raw) {
    RedisReply reply;
    switch (raw->type) {
        case REDIS_REPLY_STATUS: reply.type = RedisReply::Type::Status; break;
        case REDIS_REPLY_ERROR: reply.type = RedisReply::Type::Error; break;
        case REDIS_REPLY_INTEGER: reply.type = RedisReply::Type::Integer; break;
        case REDIS_REPLY_STRING: reply.type = RedisReply::Type::String; break;
        case REDIS_REPLY_ARRAY: reply.type = RedisReply::Type::Array; break;
        default: reply.type = RedisReply::Type::Nil; break;
    }
    // Taken by length, so a payload containing zero bytes arrives whole.
    if (raw->str != nullptr) reply.text.assign(raw->str, raw->len);
    reply.integer = raw->integer;
    for (std::size_t i = 0; i < raw->elements; ++i) reply.elements.push_back(convert(raw->element[i]));
    return reply;
}

// Takes ownership of raw and frees it once copied. An error answered by Redis sets both reply and
// error and leaves the connection open, whereas failure() gives an error without a reply.
RedisResult fromRaw(void* raw) {
    RedisResult result;
    result.reply = convert(static_cast<redisReply*>(raw));
    freeReplyObject(raw);
    if (result.reply->type == RedisReply::Type::Error) result.error = result.reply->text;
    return result;
}

RedisResult failure(std::string why) {
    RedisResult result;
    result.error = std::move(why);
    return result;
}

}  // namespace

std::optional<RedisAddress> parseRedisAddress(const std::string& text) {
    // The last colon divides host from port: "redis:6379" gives "redis" and 6379.
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return std::nullopt;
    int port = 0;
    const char* first = text.data() + colon + 1;
    const char* last = text.data() + text.size();
    const auto [end, ec] = std::from_chars(first, last, port);
    // The number must run to the end of the text, so "redis:63x" is refused, as is "redis:70000"
    // for its range.
    if (ec != std::errc{} || end != last || port < 1 || port > 65535) return std::nullopt;
    return RedisAddress{text.substr(0, colon), port};
}

RedisLink::RedisLink(Options options) : options_(std::move(options)) {}

RedisLink::~RedisLink() {
    std::lock_guard lock(mutex_);
    dropLocked();
}

bool RedisLink::connect(std::string* why) {
    std::lock_guard lock(mutex_);
    nextAttempt_ = {};  // an explicit connect always tries
    return connectLocked(why);
}

bool RedisLink::connected() const {
    std::lock_guard lock(mutex_);
    return context_ != nullptr;
}

bool RedisLink::connectLocked(std::string* why) {
    if (context_ != nullptr) return true;
    const auto now = std::chrono::steady_clock::now();
    // Within the pause the last error is answered again without touching the network.
    if (now < nextAttempt_) {
        if (why) *why = "Redis at " + options_.address.text() + " is unreachable: " + lastError_;
        return false;
    }
    redisContext* context =
        redisConnectWithTimeout(options_.address.host.c_str(), options_.address.port, toTimeval(options_.connectTimeout));
    if (context == nullptr || context->err != 0) {
        // The text must be copied before redisFree, because errstr lives inside the context.
        lastError_ = context ? context->errstr : "out of memory";
        if (context) redisFree(context);
        nextAttempt_ = now + options_.retryPause;
        if (why) *why = "Redis at " + options_.address.text() + " is unreachable: " + lastError_;
        return false;
    }
    // Bounds each blocking read and write on this connection; without it a hanging Redis would
    // hold mutex_, and every caller waiting for it, indefinitely.
    if (redisSetTimeout(context, toTimeval(options_.commandTimeout)) != REDIS_OK) {
        lastError_ = "cannot set the command timeout";
        redisFree(context);
        nextAttempt_ = now + options_.retryPause;
        if (why) *why = "Redis at " + options_.address.text() + ": " + lastError_;
        return false;
    }
    context_ = context;
    lastError_.clear();
    return true;
}

void RedisLink::dropLocked() {
    if (context_ != nullptr) redisFree(context_);
    context_ = nullptr;
}

void RedisLink::loseLocked() {
    // A Redis that failed one exchange (a timeout: it may hang) is not asked again for the retry pause, so
    // callers do not queue up behind one timeout after another.
    if (context_ != nullptr) lastError_ = context_->errstr;
    dropLocked();
    nextAttempt_ = std::chrono::steady_clock::now() + options_.retryPause;
}

// Only fills the output buffer of hiredis; the bytes leave with the next redisGetReply or
// redisBufferWrite. Passing lengths lets arguments hold spaces, zero bytes or binary data
// unchanged.
bool RedisLink::appendLocked(const RedisCommand& command) {
    std::vector<const char*> argv;
    std::vector<std::size_t> lengths;
    argv.reserve(command.size());
    lengths.reserve(command.size());
    for (const auto& item : command) {
        argv.push_back(item.data());
        lengths.push_back(item.size());
    }
    return redisAppendCommandArgv(context_, static_cast<int>(argv.size()), argv.data(), lengths.data()) == REDIS_OK;
}

RedisResult RedisLink::readLocked() {
    void* raw = nullptr;
    if (redisGetReply(context_, &raw) != REDIS_OK || raw == nullptr) {
        // The context is unusable after any error; the next command connects afresh.
        auto result = failure("Redis at " + options_.address.text() + ": " + context_->errstr);
        // Comes after the message is built, since it frees the context that holds errstr.
        loseLocked();
        return result;
    }
    return fromRaw(raw);
}

RedisResult RedisLink::run(const RedisCommand& command) {
    if (command.empty()) return failure("empty Redis command");
    std::lock_guard lock(mutex_);
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Remembers whether the connection predates this command. After a retry it is always
        // fresh, so a second failure goes to the caller and a command is tried twice at most.
        const bool fresh = context_ == nullptr;
        std::string why;
        if (!connectLocked(&why)) return failure(why);
        if (!appendLocked(command)) {
            loseLocked();
            return failure("Redis at " + options_.address.text() + ": cannot queue the command");
        }
        void* raw = nullptr;
        if (redisGetReply(context_, &raw) == REDIS_OK && raw != nullptr) return fromRaw(raw);
        // Only a connection Redis had already closed is retried: then the command never reached it. A
        // timeout or a loss on a fresh connection may have run it, so that is the caller's to judge.
        const bool closedBefore = !fresh && context_->err == REDIS_ERR_EOF;
        auto result = failure("Redis at " + options_.address.text() + ": " + context_->errstr);
        loseLocked();
        if (!closedBefore) return result;
        nextAttempt_ = {};  // the retry is immediate
    }
    return failure("Redis at " + options_.address.text() + ": connection lost");
}

// Answers one result per command, in the same order, and retries none of them. All commands are
// buffered first, and the first read sends them together, which saves a round trip for each.
std::vector<RedisResult> RedisLink::pipeline(const std::vector<RedisCommand>& commands) {
    std::vector<RedisResult> results;
    if (commands.empty()) return results;
    std::lock_guard lock(mutex_);
    std::string why;
    if (!connectLocked(&why)) return std::vector<RedisResult>(commands.size(), failure(why));
    for (const auto& command : commands) {
        if (command.empty() || !appendLocked(command)) {
            // Nothing has been sent yet; dropping the context also discards the commands already
            // buffered, so the whole batch fails as one.
            loseLocked();
            return std::vector<RedisResult>(commands.size(), failure("Redis: cannot queue a command"));
        }
    }
    results.reserve(commands.size());
    for (std::size_t i = 0; i < commands.size(); ++i) {
        // If the third of five reads fails, the first two keep their replies, the third carries
        // the error and the last two are filled in here. Redis may still have run those.
        if (context_ == nullptr) {
            results.push_back(failure("Redis at " + options_.address.text() + ": connection lost"));
            continue;
        }
        results.push_back(readLocked());
    }
    return results;
}

// Writes without waiting for an answer, as SUBSCRIBE needs: its confirmations are picked up by
// receive.
bool RedisLink::send(const RedisCommand& command, std::string* why) {
    if (command.empty()) {
        if (why) *why = "empty Redis command";
        return false;
    }
    std::lock_guard lock(mutex_);
    if (!connectLocked(why)) return false;
    // One write may take only part of the buffer; hiredis sets done once it is empty.
    int done = 0;
    bool ok = appendLocked(command);
    while (ok && done == 0) ok = redisBufferWrite(context_, &done) == REDIS_OK;
    if (!ok) {
        if (why) *why = "Redis at " + options_.address.text() + ": " + context_->errstr;
        loseLocked();
    }
    return ok;
}

RedisResult RedisLink::receive(std::chrono::milliseconds timeout) {
    std::lock_guard lock(mutex_);
    // Does not connect by itself, since a new connection would carry no subscriptions.
    if (context_ == nullptr) return failure("Redis at " + options_.address.text() + ": not connected");
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        void* raw = nullptr;
        // Parses only what is already buffered. One read can bring several replies, so this goes
        // before the poll; otherwise a reply already here would wait for more traffic.
        if (redisGetReplyFromReader(context_, &raw) != REDIS_OK) {
            auto result = failure("Redis at " + options_.address.text() + ": " + context_->errstr);
            loseLocked();
            return result;
        }
        if (raw != nullptr) return fromRaw(raw);
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // An empty result, with neither reply nor error, means the time ran out and the connection
        // is still good. Less than a whole millisecond left counts as none.
        if (left.count() <= 0) return {};
        pollfd fd{context_->fd, POLLIN, 0};
        const int ready = ::poll(&fd, 1, static_cast<int>(left.count()));
        if (ready == 0) return {};
        if (ready < 0) continue;  // interrupted; the deadline still holds
        // Runs only once poll reports the socket ready, so it does not sit out the command
        // timeout. It may bring just part of a reply, and the loop then waits for the rest under
        // the same deadline.
        if (redisBufferRead(context_) != REDIS_OK) {
            auto result = failure("Redis at " + options_.address.text() + ": " + context_->errstr);
            loseLocked();
            return result;
        }
    }
}

}  // namespace gr::server::cluster
