/*
 * Carries a service client's connection over a WebSocket link, whose events reach the client's
 * sink through a shared relay. Clearing the relay's sink cuts the client off, so events that come
 * after a close, a reopen or destruction are dropped.
 */
#include "platform/ws/ws_transport.h"

#include <utility>

namespace gr::ws {

// Forwards the link's calls to the sink until the client closes the transport.
struct WsTransport::Relay final : LinkReceiver {
    TransportSink* sink = nullptr;

    void onLinkOpen() override {
        if (sink) sink->transportOpened();
    }
    void onLinkMessage(std::string bytes) override {
        if (sink) sink->transportFrame(bytes);
    }
    void onLinkEnd(const LinkEnd& end) override {
        TransportSink* s = sink;
        // Dropped before the sink is told, so one open reports at most one end, even if the sink
        // reopens the transport from inside the call.
        sink = nullptr;
        if (!s) return;
        if (!end.wasOpen) {
            s->transportClosed(TransportEnd::CannotConnect);
        } else if (end.closeCode != 0) {
            // An opened link that ends with code 0 counts as lost instead.
            s->transportClosed(TransportEnd::ClosedByPeer);
        } else {
            s->transportClosed(TransportEnd::Lost);
        }
    }
};

WsTransport::WsTransport(Scheduler& scheduler, ServerAddress address, std::string path)
    : scheduler_(scheduler), address_(std::move(address)), path_(std::move(path)) {}

WsTransport::~WsTransport() {
    if (relay_) relay_->sink = nullptr;
}

void WsTransport::open(TransportSink& sink) {
    // The old relay is silenced first, so a late end of the previous link can't be taken for the
    // new one's.
    if (relay_) relay_->sink = nullptr;
    link_.reset();
    relay_ = std::make_shared<Relay>();
    relay_->sink = &sink;
    link_ = std::make_unique<WsLink>(scheduler_.poster(), relay_);
    link_->open(address_, path_);
}

void WsTransport::send(std::string frame) {
    if (link_) link_->send(std::move(frame));
}

void WsTransport::close() {
    if (relay_) relay_->sink = nullptr;
    if (link_) link_->close();
}

TransportFactory wsTransportFactory(Scheduler& scheduler, ServerAddress address, std::string path) {
    return [&scheduler, address = std::move(address), path = std::move(path)]() -> std::unique_ptr<ServiceTransport> {
        return std::make_unique<WsTransport>(scheduler, address, path);
    };
}

}  // namespace gr::ws
