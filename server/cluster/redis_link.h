// One blocking connection to Redis through hiredis. Commands go as separate argv items, so no value (a room
// name, a property) can ever change what a command does. A lost connection is dropped at once and made again
// by the next command, no more often than the retry pause, so a Redis that is away costs callers little.
//
// Thread-safe: every call takes the link's lock for the length of one exchange.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct redisContext;

namespace gr::server::cluster {

// A Redis address "HOST:PORT"; nullopt when it is not one (no port, port out of range, empty host).
struct RedisAddress {
    std::string host;
    int port = 0;
    std::string text() const { return host + ":" + std::to_string(port); }
};
std::optional<RedisAddress> parseRedisAddress(const std::string& text);

struct RedisReply {
    enum class Type { Nil, Status, Error, Integer, String, Array };
    Type type = Type::Nil;
    std::string text;        // Status, Error, String
    long long integer = 0;   // Integer
    std::vector<RedisReply> elements;  // Array

    bool isNil() const { return type == Type::Nil; }
    bool isOk() const { return type == Type::Status && text == "OK"; }
};

// A reply, or why there is none: the link is down, the exchange failed, or Redis answered with an error
// (then `error` holds Redis's own text and `reply` its Error reply).
struct RedisResult {
    std::optional<RedisReply> reply;
    std::string error;

    bool ok() const { return reply.has_value() && reply->type != RedisReply::Type::Error; }
};

using RedisCommand = std::vector<std::string>;

class RedisLink {
public:
    struct Options {
        RedisAddress address;
        std::chrono::milliseconds connectTimeout{1000};
        std::chrono::milliseconds commandTimeout{1000};
        // After a failed connect or exchange, commands fail at once for this long rather than each waiting
        // a timeout.
        std::chrono::milliseconds retryPause{250};
    };

    explicit RedisLink(Options options);
    ~RedisLink();
    RedisLink(const RedisLink&) = delete;
    RedisLink& operator=(const RedisLink&) = delete;

    // Connects now (or confirms the connection); false with the reason when Redis cannot be reached.
    bool connect(std::string* why = nullptr);
    bool connected() const;
    const RedisAddress& address() const { return options_.address; }

    // One command and its reply. A lost connection is reconnected once before the command is given up.
    RedisResult run(const RedisCommand& command);
    // Several commands sent together and their replies in order (one round trip). On a lost connection every
    // result carries the error; none is retried, since some may have been applied.
    std::vector<RedisResult> pipeline(const std::vector<RedisCommand>& commands);

    // For a subscriber connection: sends without waiting for a reply, and reads the next pushed reply,
    // waiting at most `timeout` (nullopt reply and empty error on a plain timeout).
    bool send(const RedisCommand& command, std::string* why = nullptr);
    RedisResult receive(std::chrono::milliseconds timeout);

private:
    bool connectLocked(std::string* why);
    void dropLocked();
    void loseLocked();
    RedisResult readLocked();
    bool appendLocked(const RedisCommand& command);

    Options options_;
    mutable std::mutex mutex_;
    redisContext* context_ = nullptr;
    std::chrono::steady_clock::time_point nextAttempt_{};
    std::string lastError_;
};

}  // namespace gr::server::cluster
