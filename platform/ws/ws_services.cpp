/*
 * Puts each service's client together with a factory for WebSocket transports on that service's
 * own path. The room client also gets a function that opens a transport to another address.
 */
#include "platform/ws/ws_services.h"

#include "platform/service_client/chat_client.h"
#include "platform/service_client/push_client.h"
#include "platform/service_client/room_client.h"
#include "platform/ws/ws_transport.h"

namespace gr::ws {

std::unique_ptr<RoomService> makeRoomService(Scheduler& scheduler, const ServerAddress& address) {
    // The factory and the move function below both keep a reference to the scheduler, so it must
    // outlive the returned client.
    auto client = std::make_unique<RoomClient>(scheduler, wsTransportFactory(scheduler, address, kRoomsPath));
    // Another room node may hold the room a join asks for; the client follows it there.
    client->setMoveTransport([&scheduler](const std::string& to) -> std::unique_ptr<ServiceTransport> {
        auto parsed = parseServerAddress(to);
        // An address that doesn't parse gives a null transport, so no link is tried.
        if (!parsed) return nullptr;
        return std::make_unique<WsTransport>(scheduler, *parsed, kRoomsPath);
    });
    return client;
}

std::unique_ptr<ChatService> makeChatService(Scheduler& scheduler, const ServerAddress& address) {
    return std::make_unique<ChatClient>(scheduler, wsTransportFactory(scheduler, address, kChatPath));
}

std::unique_ptr<PushService> makePushService(Scheduler& scheduler, const ServerAddress& address) {
    return std::make_unique<PushClient>(scheduler, wsTransportFactory(scheduler, address, kPushPath));
}

}  // namespace gr::ws
