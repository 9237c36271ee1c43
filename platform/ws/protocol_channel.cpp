/*
 * Carries typed protocol messages over one WebSocket link and passes the link's calls on to the
 * handlers given to open. Each link gets its own Relay, which it knows only weakly, and clearing
 * the relay's owner pointer cuts that link off from the channel. A closed link moves with its
 * Relay into closing_ and stays there until its end is reported, while open can already start the
 * next one.
 */
#include "platform/ws/protocol_channel.h"

#include <algorithm>
#include <utility>

#include "protocol/codec.h"

namespace gr::ws {

struct ProtocolChannel::Relay final : LinkReceiver {
    ProtocolChannel* owner = nullptr;  // cleared when the channel goes
    Handlers handlers;                 // emptied once the link is closed by us
    bool closing = false;

    void onLinkOpen() override {
        if (owner && !closing && handlers.onOpen) handlers.onOpen();
    }
    void onLinkMessage(std::string bytes) override {
        if (!owner || closing) return;
        protocol::Decoded<protocol::ServerMessage> decoded =
            protocol::decodeServerMessage(bytes, protocol::DecodeLimits{.maxFrameBytes = 4 << 20});
        if (!decoded) {
            // Nothing after a frame this client cannot read can be trusted; end the link.
            Handlers h = std::move(handlers);
            // The handlers were moved out first because close empties the relay's copy, and onEnd
            // is still owed.
            owner->close();
            if (h.onEnd) h.onEnd(LinkEnd{true, 0, 1002, "undecodable message from the server: " + decoded.error()});
            return;
        }
        if (handlers.onMessage) handlers.onMessage(decoded.value());
    }
    void onLinkEnd(const LinkEnd& end) override {
        if (!owner) return;
        // The posted call holds this relay, so it outlives the link dropped here.
        ProtocolChannel* o = owner;
        owner = nullptr;
        if (closing) {
            std::erase_if(o->closing_, [this](const auto& p) { return p.first.get() == this; });
            return;
        }
        Handlers h = std::move(handlers);
        // Link and relay go before onEnd runs, so active() is false by then and the handler can
        // open the channel again.
        o->link_.reset();
        o->relay_.reset();
        if (h.onEnd) h.onEnd(end);
    }
};

ProtocolChannel::ProtocolChannel(Scheduler& scheduler, ServerAddress address, std::string path)
    : scheduler_(scheduler), address_(std::move(address)), path_(std::move(path)) {}

ProtocolChannel::~ProtocolChannel() {
    if (relay_) relay_->owner = nullptr;
    for (auto& entry : closing_) entry.first->owner = nullptr;
}

void ProtocolChannel::open(Handlers handlers) {
    if (relay_) relay_->owner = nullptr;
    link_.reset();
    relay_ = std::make_shared<Relay>();
    relay_->owner = this;
    relay_->handlers = std::move(handlers);
    link_ = std::make_unique<WsLink>(scheduler_.poster(), relay_);
    link_->open(address_, path_);
}

void ProtocolChannel::send(const protocol::ClientMessage& message) {
    if (link_) link_->send(protocol::encode(message));
}

void ProtocolChannel::close() {
    if (!link_) return;
    link_->close();
    relay_->handlers = {};
    relay_->closing = true;
    // Moving both out makes active() false at once. They stay paired because onLinkEnd finds the
    // link to drop by its relay.
    closing_.emplace_back(std::move(relay_), std::move(link_));
}

}  // namespace gr::ws
