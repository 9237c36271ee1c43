// Publish/subscribe between the nodes of a cluster over Redis. Each node listens on two channels only, the
// one for all nodes and its own ("<prefix>all", "<prefix>node:<name>"); a message arriving on any other
// channel, one that does not read (bus_message.h) or one the node sent itself is dropped, with a log line for
// the first two. A dedicated subscriber connection runs on a thread of its own; after a loss it connects and
// subscribes again, and `joined` tells the owner (who then says hello and tells its presence again).
// Publishing queues for a publisher thread with its own connection, so callers (the chat and push strands)
// never wait on Redis; while the bus is down publish answers false and nothing is kept for later.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "server/cluster/bus_message.h"
#include "server/cluster/redis_link.h"

namespace gr::server::cluster {

class RedisBus {
public:
    struct Options {
        RedisAddress address;
        std::string node;                  // this node's name (isNodeName)
        std::string prefix = "gr:bus:";
        std::size_t maxQueued = 10000;     // messages waiting for the publisher; more are refused
        std::chrono::milliseconds retryPause{500};
        std::chrono::milliseconds beat{1000};     // how often this node says it is alive
        std::chrono::milliseconds silence{3500};  // another node silent this long is taken for dead
    };
    struct Handlers {
        std::function<void(const BusMessage&)> message;  // on the subscriber thread
        std::function<void()> joined;                    // subscribed (again); publishing works
        std::function<void()> lost;                      // the subscription broke
        // Another node heard from for the first time by other than its hello (it was taken for dead, or
        // this node missed its hello), and another node silent too long: on the subscriber thread.
        std::function<void(const std::string& node)> met;
        std::function<void(const std::string& node)> gone;
        std::function<void(const std::string&)> log;
    };

    RedisBus(Options options, Handlers handlers);
    ~RedisBus();  // stops
    RedisBus(const RedisBus&) = delete;
    RedisBus& operator=(const RedisBus&) = delete;

    void start();
    void stop();

    // Queues the message for every other node, or for the node named; false when the bus is down or full.
    bool publish(const BusMessage& message, const std::string& toNode = {});
    bool up() const { return up_.load(); }
    const std::string& node() const { return options_.node; }

    // Counters for tests and the operator.
    std::size_t dropped() const { return dropped_.load(); }

private:
    void listen();
    void sendQueued();
    bool pause();  // waits the retry pause; false when stopping
    // The subscriber's bookkeeping of the other nodes' liveness (its thread only).
    void heard(const BusMessage& message, std::chrono::steady_clock::time_point now);
    void beatAndExpire(std::chrono::steady_clock::time_point now);
    std::map<std::string, std::chrono::steady_clock::time_point> lastHeard_;
    std::chrono::steady_clock::time_point nextBeat_{};

    Options options_;
    Handlers handlers_;
    std::string allChannel_;
    std::string ownChannel_;
    std::atomic<bool> running_{false};
    std::atomic<bool> up_{false};
    std::atomic<std::size_t> dropped_{0};
    std::atomic<unsigned> joins_{0};  // subscriptions made; the publisher reconnects after each
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::pair<std::string, std::string>> queue_;  // channel, payload
    std::thread subscriber_;
    std::thread publisher_;
};

}  // namespace gr::server::cluster
