// The WebSocket transport of the room, chat and push clients: each connect of a client opens one WsLink to
// its service path on ginrummy-server ("/rooms", "/chat", "/push").
#pragma once

#include <memory>
#include <string>

#include "platform/scheduler.h"
#include "platform/service_client/room_client.h"
#include "platform/service_client/transport.h"
#include "platform/ws/ws_link.h"

namespace gr::ws {

inline constexpr const char* kRoomsPath = "/rooms";
inline constexpr const char* kChatPath = "/chat";
inline constexpr const char* kPushPath = "/push";

class WsTransport final : public ServiceTransport {
public:
    WsTransport(Scheduler& scheduler, ServerAddress address, std::string path);
    ~WsTransport() override;

    void open(TransportSink& sink) override;
    void send(std::string frame) override;
    void close() override;

private:
    struct Relay;
    Scheduler& scheduler_;
    ServerAddress address_;
    std::string path_;
    std::shared_ptr<Relay> relay_;
    std::unique_ptr<WsLink> link_;
};

// Makes a WsTransport per connect, for RoomClient, ChatClient and PushClient.
TransportFactory wsTransportFactory(Scheduler& scheduler, ServerAddress address, std::string path);

}  // namespace gr::ws
