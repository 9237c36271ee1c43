// The room, chat and push services of ginrummy-server at an address, as the game uses them: the shared
// clients of platform/service_client over WebSocket transports.
#pragma once

#include <memory>

#include "platform/chat_service.h"
#include "platform/push_service.h"
#include "platform/room_service.h"
#include "platform/scheduler.h"
#include "platform/ws/ws_link.h"

namespace gr::ws {

std::unique_ptr<RoomService> makeRoomService(Scheduler& scheduler, const ServerAddress& address);
std::unique_ptr<ChatService> makeChatService(Scheduler& scheduler, const ServerAddress& address);
std::unique_ptr<PushService> makePushService(Scheduler& scheduler, const ServerAddress& address);

}  // namespace gr::ws
