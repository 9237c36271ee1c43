/*
 * Carries messages between cluster nodes over Redis publish/subscribe, using two threads. The
 * subscriber thread keeps a connection listening on two channels, decodes what arrives, notes when
 * each other node was last heard and calls the handlers. publish only encodes and queues; the
 * publisher thread takes the whole queue and sends it as one pipeline. The threads meet in up_,
 * which gates publishing, in joins_, which tells the publisher to reconnect, and in the queue
 * under mutex_.
 */
#include "server/cluster/redis_bus.h"

#include <memory>
#include <utility>

namespace gr::server::cluster {

RedisBus::RedisBus(Options options, Handlers handlers)
    : options_(std::move(options)),
      handlers_(std::move(handlers)),
      allChannel_(options_.prefix + "all"),
      ownChannel_(options_.prefix + "node:" + options_.node) {}

RedisBus::~RedisBus() { stop(); }

void RedisBus::start() {
    // A second start is ignored, since assigning over a std::thread that is still joinable would
    // end the program.
    if (running_.exchange(true)) return;
    subscriber_ = std::thread([this] { listen(); });
    publisher_ = std::thread([this] { sendQueued(); });
}

// Not to be called from a handler: those run on the subscriber thread, which would then join
// itself.
void RedisBus::stop() {
    if (!running_.exchange(false)) return;
    wake_.notify_all();
    if (subscriber_.joinable()) subscriber_.join();
    if (publisher_.joinable()) publisher_.join();
    up_ = false;
}

bool RedisBus::publish(const BusMessage& message, const std::string& toNode) {
    if (!up_) return false;
    std::string payload = encodeBusMessage(message);
    if (payload.size() > kMaxBusMessageBytes) return false;
    {
        std::lock_guard lock(mutex_);
        // Only a full queue adds to dropped_ here; a bus that is down or an oversized message just
        // answers false.
        if (queue_.size() >= options_.maxQueued) {
            ++dropped_;
            return false;
        }
        queue_.emplace_back(toNode.empty() ? allChannel_ : options_.prefix + "node:" + toNode, std::move(payload));
    }
    wake_.notify_one();
    return true;
}

bool RedisBus::pause() {
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, options_.retryPause, [this] { return !running_.load(); });
    return running_.load();
}

void RedisBus::listen() {
    bool reported = false;  // one log line per outage, not one per attempt
    while (running_) {
        RedisLink link({options_.address, std::chrono::milliseconds(1000), std::chrono::milliseconds(1000),
                        options_.retryPause});
        std::string why;
        if (!link.connect(&why) || !link.send({"SUBSCRIBE", allChannel_, ownChannel_}, &why)) {
            if (!reported && handlers_.log) handlers_.log("bus: cannot reach Redis, retrying: " + why);
            reported = true;
            if (!pause()) break;
            continue;
        }
        int confirmed = 0;
        bool broken = false;
        while (running_ && !broken) {
            if (up_) beatAndExpire(std::chrono::steady_clock::now());
            // The short wait brings a quiet bus round about every 200 ms to beat, expire silent
            // nodes and see running_ turn false.
            RedisResult got = link.receive(std::chrono::milliseconds(200));
            if (!got.reply) {
                // Neither reply nor error is just a quiet interval; an error means the connection
                // is gone, and the subscription with it.
                if (!got.error.empty()) {
                    why = got.error;
                    broken = true;
                }
                continue;
            }
            const RedisReply& reply = *got.reply;
            // Confirmations and messages both have three elements: the kind, the channel, then a
            // count or the payload.
            if (reply.type != RedisReply::Type::Array || reply.elements.size() != 3) continue;
            const std::string& what = reply.elements[0].text;
            const std::string& channel = reply.elements[1].text;
            if (what == "subscribe") {
                // Redis confirms each channel separately, so the bus is up only at the second.
                // joins_ rises before up_, so the publisher sees the new count for any message
                // that publish lets in afterwards.
                if (++confirmed == 2) {
                    ++joins_;
                    up_ = true;
                    if (handlers_.log)
                        handlers_.log("bus: node " + options_.node + " listening on Redis at " + options_.address.text());
                    reported = false;
                    if (handlers_.joined) handlers_.joined();
                }
                continue;
            }
            if (what != "message") continue;
            if (channel != allChannel_ && channel != ownChannel_) {
                if (handlers_.log) handlers_.log("bus: dropped a message on a channel not ours");
                continue;
            }
            BusDecoded decoded = decodeBusMessage(reply.elements[2].text);
            if (!decoded.message) {
                if (handlers_.log) handlers_.log("bus: dropped a malformed message: " + decoded.error);
                continue;
            }
            if (decoded.message->origin == options_.node) continue;  // our own, back from Redis
            // Noted before the body is looked at: any message proves its sender alive, and met
            // runs ahead of message. A beat has then done its work and goes no further.
            heard(*decoded.message, std::chrono::steady_clock::now());
            if (std::holds_alternative<NodeBeat>(decoded.message->body)) continue;
            if (handlers_.message) handlers_.message(*decoded.message);
        }
        lastHeard_.clear();  // the owner forgets every other node on a loss
        // up_ is set only together with joined, so a connection that breaks before the second
        // confirmation reports no loss.
        if (up_.exchange(false)) {
            if (handlers_.log) handlers_.log("bus: lost Redis, reconnecting: " + why);
            reported = true;
            if (handlers_.lost) handlers_.lost();
        }
        if (running_ && !pause()) break;
    }
}

void RedisBus::heard(const BusMessage& message, std::chrono::steady_clock::time_point now) {
    const bool known = lastHeard_.contains(message.origin);
    lastHeard_[message.origin] = now;
    // A first hello does not call met, because it reaches the owner through message anyway.
    if (!known && !std::holds_alternative<NodeHello>(message.body) && handlers_.met) handlers_.met(message.origin);
}

void RedisBus::beatAndExpire(std::chrono::steady_clock::time_point now) {
    // nextBeat_ starts at the clock's epoch, so the first call beats at once. Counting on from
    // now, not from the time due, avoids a burst after a delay.
    if (now >= nextBeat_) {
        nextBeat_ = now + options_.beat;
        publish({options_.node, NodeBeat{}});
    }
    for (auto it = lastHeard_.begin(); it != lastHeard_.end();) {
        // With the defaults, beats sent at 1000 and 2000 ms may both be lost: the one at 3000 ms
        // still arrives within 3500.
        if (now - it->second < options_.silence) {
            ++it;
            continue;
        }
        // Copied first, since erase destroys the key it->first refers to.
        const std::string node = it->first;
        it = lastHeard_.erase(it);
        if (handlers_.log) handlers_.log("bus: node " + node + " went silent; forgetting what it told");
        if (handlers_.gone) handlers_.gone(node);
    }
}

void RedisBus::sendQueued() {
    std::unique_ptr<RedisLink> link;
    unsigned joins = 0;
    for (;;) {
        std::deque<std::pair<std::string, std::string>> batch;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return !queue_.empty() || !running_.load(); });
            // Tested before the swap, so messages still queued at a stop are not sent.
            if (!running_) return;
            batch.swap(queue_);
        }
        // A connection from before the subscriber last joined may have died with the Redis it went to:
        // publishing on it would lose the first messages after a return (the node's hello among them).
        if (!link || joins != joins_.load()) {
            joins = joins_.load();
            link = std::make_unique<RedisLink>(RedisLink::Options{options_.address, std::chrono::milliseconds(1000),
                                                                  std::chrono::milliseconds(1000), options_.retryPause});
        }
        std::vector<RedisCommand> commands;
        commands.reserve(batch.size());
        for (auto& [channel, payload] : batch) commands.push_back({"PUBLISH", channel, std::move(payload)});
        // A failed message is counted but not queued again.
        for (const RedisResult& result : link->pipeline(commands))
            if (!result.ok()) ++dropped_;
    }
}

}  // namespace gr::server::cluster
