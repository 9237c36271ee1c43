// Chat and push over the hub: channels, followed users' status, private messages with the sender stamped
// by the server; push ids, delivery now or on the next connect, the queue's bounds.
#include "tests/platform_inproc/hub_fixture.h"

namespace gr::inproc::testing {
namespace {

// One chat user with a scheduler, clock and client of its own, recording events as short strings
// that tests compare whole. The callbacks capture this, so an object must stay where it was built.
// The scheduler is declared above the chat client because it is passed to the service that creates
// it.
struct Chatter {
    Chatter(World& w, const std::string& userId) : id(userId), chat(w.hub.chatService(scheduler)) {
        // Joins the world's clocks so that settling or advancing the world also runs this user's
        // scheduler.
        w.clocks.add(clock);
        chat->onChannelMessages.subscribe(life, [this](const std::string& channel, const auto& senders,
                                                       const auto& messages) {
            // Senders and messages are parallel lists, the same index belonging together. One
            // entry reads "friends_7 PF-A: hello".
            for (std::size_t i = 0; i < senders.size(); ++i) channelLog.push_back(channel + " " + senders[i] + ": " + messages[i]);
        });
        chat->onPrivateMessage.subscribe(life, [this](const std::string& sender, const std::string& message,
                                                      const std::string&) {
            privates.push_back(sender + ": " + message);
        });
        chat->onStatusUpdate.subscribe(life, [this](const std::string& user, int status, bool, const std::string&) {
            statuses.push_back(user + "=" + std::to_string(status));
        });
        chat->onSubscribed.subscribe(life, [this](const auto&, const std::vector<bool>& results) {
            // One result for each requested channel, in the order asked, so a partial refusal
            // stays visible.
            for (bool r : results) subscribed.push_back(r);
        });
        chat->onError.subscribe(life, [this](const ChatError& e) { errors.push_back(e.code); });
    }
    // Returns void because the ASSERT macros need it. A failure leaves this helper but does not by
    // itself stop the calling test.
    void connect(World& w) {
        ASSERT_TRUE(chat->connect({"chat-app", "1", {id, {{"username", "name-" + id}, {"Token", id}}}}));
        w.settle();
        ASSERT_EQ(chat->state(), ChatClientState::Connected);
        ASSERT_EQ(chat->userId(), id);
    }

    std::string id;
    Scheduler scheduler;
    VirtualClock clock{scheduler};
    InprocClient<ChatClient> chat;
    Lifetime life;
    std::vector<std::string> channelLog, privates, statuses;
    std::vector<bool> subscribed;
    std::vector<ChatErrorCode> errors;
};

TEST(Chat, ChannelMessagesReachEverySubscriberStampedWithTheSender) {
    World w;
    Chatter a(w, "PF-A"), b(w, "PF-B"), c(w, "PF-C");
    for (Chatter* x : {&a, &b, &c}) x->connect(w);
    a.chat->subscribe({"friends_7"});
    b.chat->subscribe({"friends_7"});
    // Lets both subscriptions reach the hub before anything is published.
    w.settle();
    a.chat->publish("friends_7", "hello");
    // Connected but not a subscriber: the message reaches nobody, and the sender gets an error
    // instead.
    c.chat->publish("friends_7", "not subscribed");
    w.settle();
    EXPECT_EQ(a.channelLog, std::vector<std::string>{"friends_7 PF-A: hello"});
    EXPECT_EQ(b.channelLog, std::vector<std::string>{"friends_7 PF-A: hello"});
    EXPECT_TRUE(c.channelLog.empty());
    EXPECT_EQ(c.errors, std::vector<ChatErrorCode>{ChatErrorCode::InvalidRequest});

    b.chat->unsubscribe({"friends_7"});
    w.settle();
    a.chat->publish("friends_7", "again");
    w.settle();
    EXPECT_EQ(b.channelLog.size(), 1u) << "no messages after leaving the channel";
    // Only the first user is left after the second unsubscribed.
    EXPECT_EQ(w.hub.chat().subscribers("friends_7"), 1u);
}

TEST(Chat, PrivateMessagesReachTheAddresseeAndTheSenderWithTheSenderStamped) {
    World w;
    Chatter a(w, "PF-A"), b(w, "PF-B"), c(w, "PF-C");
    for (Chatter* x : {&a, &b, &c}) x->connect(w);
    // The text names someone else; the stamp is still the connection's own user id.
    a.chat->sendPrivateMessage("PF-B", "PF-C|FRIENDREQUEST");
    // Nobody has this id, yet the sender still gets its own copy back, as the expected list below
    // shows.
    a.chat->sendPrivateMessage("PF-NOBODY", "lost");
    w.settle();
    EXPECT_EQ(b.privates, std::vector<std::string>{"PF-A: PF-C|FRIENDREQUEST"});
    EXPECT_EQ(a.privates, (std::vector<std::string>{"PF-A: PF-C|FRIENDREQUEST", "PF-A: lost"}));
    EXPECT_TRUE(c.privates.empty());
}

TEST(Chat, FollowersSeeTheStatusAtOnceAndEveryChangeIncludingGoingOffline) {
    World w;
    Chatter a(w, "PF-A"), b(w, "PF-B");
    a.connect(w);
    a.chat->addFriends({"PF-B", "PF-UNKNOWN"});
    w.settle();
    // An id that the hub has never seen is reported just like a user who is offline, with status
    // 0.
    EXPECT_EQ(a.statuses, (std::vector<std::string>{"PF-B=0", "PF-UNKNOWN=0"}));
    b.connect(w);
    b.chat->setOnlineStatus(kChatStatusOnline);
    w.settle();
    // Only the last entry is compared, so intermediate updates during the connect do not matter.
    EXPECT_EQ(a.statuses.back(), "PF-B=2");
    b.chat->disconnect();
    w.settle();
    EXPECT_EQ(a.statuses.back(), "PF-B=0");
    // Unfollowed while the other user is offline, so the later connect and status change must
    // leave the last entry at 0.
    a.chat->removeFriends({"PF-B"});
    b.connect(w);
    b.chat->setOnlineStatus(kChatStatusOnline);
    w.settle();
    EXPECT_EQ(a.statuses.back(), "PF-B=0") << "no updates once unfollowed";
}

TEST(Chat, StateChangesComeInOrderAndNeverInsideTheOperation) {
    World w;
    Chatter a(w, "PF-A");
    std::vector<ChatClientState> states;
    a.chat->onStateChanged.subscribe(a.life, [&](ChatClientState s) { states.push_back(s); });
    ASSERT_TRUE(a.chat->connect({"chat-app", "1", {"PF-A", {}}}));
    // connect() has returned true, but the state events arrive only when the world settles.
    EXPECT_TRUE(states.empty());
    EXPECT_FALSE(a.chat->connect({"chat-app", "1", {"PF-A", {}}})) << "already connecting";
    w.settle();
    a.chat->disconnect();
    // Connecting and Connected are already recorded; Disconnected must not appear until the next
    // settle.
    EXPECT_EQ(states.size(), 2u);
    w.settle();
    EXPECT_EQ(states, (std::vector<ChatClientState>{ChatClientState::Connecting, ChatClientState::Connected,
                                                    ChatClientState::Disconnected}));
}

TEST(Chat, ChannelsPerConnectionAreBounded) {
    HubSettings settings;
    settings.chat.maxChannelsPerConnection = 2;
    World w(settings);
    Chatter a(w, "PF-A");
    a.connect(w);
    // The first two channels fill the limit of 2 and "three" is refused. The repeated "one"
    // succeeds because it is already subscribed and needs no further place.
    a.chat->subscribe({"one", "two", "three", "one"});
    w.settle();
    EXPECT_EQ(a.subscribed, (std::vector<bool>{true, true, false, true}));
}

TEST(Chat, OperationsNeedAConnection) {
    World w;
    Chatter a(w, "PF-A");
    EXPECT_FALSE(a.chat->publish("c", "m"));
    EXPECT_FALSE(a.chat->sendPrivateMessage("PF-B", "m"));
    EXPECT_FALSE(a.chat->subscribe({"c"}));
    // Accepted at first, since the refusal of the empty id comes back later as an error event and
    // a Disconnected state.
    ASSERT_TRUE(a.chat->connect({"chat-app", "1", {"", {}}}));
    w.settle();
    EXPECT_EQ(a.chat->state(), ChatClientState::Disconnected) << "an empty user id is refused";
    // Exactly one error: the three calls made before connecting only returned false and raised no
    // event.
    EXPECT_EQ(a.errors, std::vector<ChatErrorCode>{ChatErrorCode::InvalidRequest});
}

// ---- Push

struct Device {
    // The key stands for the device itself; a second object with the same key acts as the same
    // device starting its application again.
    Device(World& w, std::string deviceKey) : key(std::move(deviceKey)), push(w.hub.pushService(scheduler)) {
        w.clocks.add(clock);
        // Two separate logs: tests expect notices that arrive while connected in shown, and those
        // kept for an absent device in opened. at() throws if a notice has no "data" entry, so
        // each delivered post has to include one.
        push->onNotificationWillShow.subscribe(life, [this](const PushNotice& n) { shown.push_back(n.data.at("data")); });
        push->onNotificationOpened.subscribe(life, [this](const PushNotice& n) { opened.push_back(n.data.at("data")); });
    }
    void start(World& w) {
        push->initialize({"push-app", key});
        w.settle();
        ASSERT_FALSE(push->pushSubscriptionId().empty());
    }
    // The application quits: the client goes, the device stays.
    void quit() { push.client.reset(); }
    // Posts to one recipient and waits for the verdict. The callback writes to a local variable,
    // so the world is settled before returning. A missing verdict fails the test and is then
    // reported as false.
    bool post(World& w, const std::string& to, const std::string& data) {
        std::optional<bool> result;
        push->postNotification({{{"en", "Robin inviting you to play"}}, {{"data", data}}, {to}},
                               [&](bool accepted) { result = accepted; });
        w.settle();
        EXPECT_TRUE(result.has_value());
        return result.value_or(false);
    }

    std::string key;
    Scheduler scheduler;
    VirtualClock clock{scheduler};
    InprocClient<PushClient> push;
    Lifetime life;
    std::vector<std::string> shown, opened;
};

TEST(Push, AConnectedDeviceGetsANotificationAtOnce) {
    World w;
    Device a(w, "key-of-device-a-0001"), b(w, "key-of-device-b-0001");
    a.start(w);
    b.start(w);
    EXPECT_NE(a.push->pushSubscriptionId(), b.push->pushSubscriptionId());
    EXPECT_TRUE(a.post(w, b.push->pushSubscriptionId(), "{ roomName :\"1234\"}"));
    EXPECT_EQ(b.shown, std::vector<std::string>{"{ roomName :\"1234\"}"});
    // Delivery to a running application only shows the notice; it does not count as opened.
    EXPECT_TRUE(b.opened.empty());
    EXPECT_FALSE(a.post(w, "push-unknown", "x")) << "no such push id";
}

TEST(Push, AnAbsentDeviceGetsItsNotificationsOnItsNextConnectUnderTheSamePushId) {
    World w;
    Device a(w, "key-of-device-a-0001");
    a.start(w);
    Device b(w, "key-of-device-b-0001");
    b.start(w);
    const std::string bId = b.push->pushSubscriptionId();
    b.quit();
    w.settle();
    // Accepted although the device is away: true means taken for delivery, not yet delivered.
    EXPECT_TRUE(a.post(w, bId, "first"));
    EXPECT_TRUE(a.post(w, bId, "second"));
    EXPECT_EQ(w.hub.push().waiting(bId), 2u);

    // A new client with the old key, which must get the old push id back and with it the waiting
    // notices in the order they were posted.
    Device again(w, "key-of-device-b-0001");
    again.start(w);
    EXPECT_EQ(again.push->pushSubscriptionId(), bId);
    EXPECT_EQ(again.opened, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(w.hub.push().waiting(bId), 0u);
}

TEST(Push, TheQueueIsBoundedInSizeAndAge) {
    HubSettings settings;
    settings.push.maxQueuedPerDevice = 2;
    settings.push.maxQueuedSeconds = 60;
    World w(settings);
    Device a(w, "key-of-device-a-0001");
    a.start(w);
    Device b(w, "key-of-device-b-0001");
    b.start(w);
    const std::string bId = b.push->pushSubscriptionId();
    b.quit();
    w.settle();
    // With room for two, the third post pushes out "1" and leaves "2" and "3". The sender is told
    // true in all three cases.
    for (const char* data : {"1", "2", "3"}) EXPECT_TRUE(a.post(w, bId, data));
    EXPECT_EQ(w.hub.push().waiting(bId), 2u) << "the oldest gave way";
    Device second(w, "key-of-device-b-0001");
    second.start(w);
    EXPECT_EQ(second.opened, (std::vector<std::string>{"2", "3"}));
    second.quit();
    w.settle();
    EXPECT_TRUE(a.post(w, bId, "old"));
    // One second beyond the 60 that a notice may wait, so it expires before the device returns.
    w.advance(61);
    EXPECT_EQ(w.hub.push().waiting(bId), 0u);
    Device third(w, "key-of-device-b-0001");
    third.start(w);
    EXPECT_TRUE(third.opened.empty());
}

TEST(Push, ADeviceReconnectsByItselfAfterItsConnectionBreaks) {
    World w;
    Device a(w, "key-of-device-a-0001"), b(w, "key-of-device-b-0001");
    a.start(w);
    b.start(w);
    const std::string bId = b.push->pushSubscriptionId();
    // Breaks the connection while the client object lives on, unlike quit(), so the client itself
    // has to reconnect.
    b.push.link->cut();
    w.settle();
    EXPECT_FALSE(b.push->connected());
    EXPECT_TRUE(a.post(w, bId, "while away"));
    // Gives the client time to reconnect without another call to start().
    w.advance(6);
    EXPECT_TRUE(b.push->connected());
    // The notice was queued during the gap, so it arrives as opened and not as shown.
    EXPECT_EQ(b.opened, std::vector<std::string>{"while away"});
}

TEST(Push, PostsAreCheckedBeforeAnythingIsDelivered) {
    HubSettings settings;
    settings.push.maxRecipients = 2;
    World w(settings);
    Device a(w, "key-of-device-a-0001"), b(w, "key-of-device-b-0001");
    Device unregistered(w, "key-of-device-c-0001");
    // Refused because the sender never called start(), whatever the recipient id is.
    EXPECT_FALSE(unregistered.post(w, "push-1", "x")) << "a device that has not registered cannot post";
    a.start(w);
    b.start(w);
    const std::string bId = b.push->pushSubscriptionId();
    std::optional<bool> tooMany;
    // The same id three times still counts as three recipients, over the limit of 2.
    a.push->postNotification({{{"en", "x"}}, {{"data", "x"}}, {bId, bId, bId}}, [&](bool ok) { tooMany = ok; });
    std::optional<bool> noContents;
    // Has a valid recipient and data, so the empty contents are the reason for the refusal.
    a.push->postNotification({{}, {{"data", "x"}}, {bId}}, [&](bool ok) { noContents = ok; });
    w.settle();
    EXPECT_EQ(tooMany, false);
    EXPECT_EQ(noContents, false);
    // Neither refused post may reach the recipient, even in part.
    EXPECT_TRUE(b.shown.empty());
}

}  // namespace
}  // namespace gr::inproc::testing
