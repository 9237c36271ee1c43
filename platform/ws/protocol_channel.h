// The part the room, chat and push clients share: one link to a service path of the server, carrying
// protocol messages. Received frames are decoded on the client's thread; a frame the client cannot decode
// is reported and ends the link (the server sent something this client does not speak).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/scheduler.h"
#include "platform/ws/ws_link.h"
#include "protocol/messages.h"

namespace gr::ws {

class ProtocolChannel {
public:
    struct Handlers {
        std::function<void()> onOpen;
        std::function<void(const protocol::ServerMessage&)> onMessage;
        std::function<void(const LinkEnd&)> onEnd;  // the last call of an opened channel
    };

    ProtocolChannel(Scheduler& scheduler, ServerAddress address, std::string path);
    ProtocolChannel(const ProtocolChannel&) = delete;
    ProtocolChannel& operator=(const ProtocolChannel&) = delete;
    ~ProtocolChannel();

    // Starts a new link (dropping any earlier one without its calls).
    void open(Handlers handlers);
    void send(const protocol::ClientMessage& message);
    // Closes after what is queued; no handler runs any more for this link.
    void close();
    bool active() const { return link_ != nullptr; }
    const ServerAddress& address() const { return address_; }

private:
    struct Relay;
    Scheduler& scheduler_;
    ServerAddress address_;
    std::string path_;
    std::shared_ptr<Relay> relay_;
    std::unique_ptr<WsLink> link_;
    // Closed links finishing their close frame; dropped once they end.
    std::vector<std::pair<std::shared_ptr<Relay>, std::unique_ptr<WsLink>>> closing_;
};

}  // namespace gr::ws
