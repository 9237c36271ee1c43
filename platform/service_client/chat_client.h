// The chat service client over any transport: authenticates, subscribes, publishes, follows users and sends
// private messages, raising ChatService events on the client's Scheduler.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/chat_service.h"
#include "platform/lifetime.h"
#include "platform/scheduler.h"
#include "platform/service_client/room_client.h"
#include "platform/service_client/transport.h"

namespace gr {

// Holds one connection to the chat service. Callers drive it through the ChatService methods,
// while the transport reports back through TransportSink, inherited privately so that outside code
// cannot pass the client off as a sink. state_ records how far the connection has come, and it
// also decides whether the user id is shown. The scheduler is held by reference, so it must
// outlive the client.
class ChatClient final : public ChatService, private TransportSink {
public:
    ChatClient(Scheduler& scheduler, TransportFactory makeTransport);
    ~ChatClient() override;

    bool connect(const ChatConnectSettings& settings) override;
    void disconnect() override;
    ChatClientState state() const override { return state_; }
    // Outside Connected the answer is an empty string, whatever userId_ holds at that moment.
    std::string userId() const override { return state_ == ChatClientState::Connected ? userId_ : ""; }

    bool subscribe(const std::vector<std::string>& channels) override;
    bool unsubscribe(const std::vector<std::string>& channels) override;
    bool publish(const std::string& channel, const std::string& message) override;
    bool sendPrivateMessage(const std::string& toUserId, const std::string& message) override;
    bool setOnlineStatus(int status) override;
    bool setOnlineStatus(int status, const std::string& message) override;
    bool addFriends(const std::vector<std::string>& userIds) override;
    bool removeFriends(const std::vector<std::string>& userIds) override;

private:
    void transportOpened() override;
    void transportFrame(std::string_view frame) override;
    void transportClosed(TransportEnd end) override;
    bool send(const protocol::ClientMessage& message);
    void setState(ChatClientState state);
    void end();
    void sendPing();

    Scheduler& scheduler_;
    TransportFactory makeTransport_;
    std::unique_ptr<ServiceTransport> transport_;
    ChatConnectSettings settings_;
    ChatClientState state_ = ChatClientState::Disconnected;
    std::string userId_;
    // Declared last and so destroyed first: work tied to it ends before the transport and settings
    // go.
    Lifetime lifetime_;
};

}  // namespace gr
