/*
 * Exercises object lifetimes and the events built on them. A Lifetime hands out watches that turn
 * dead when it ends, and an Event can tie a handler either to such an owner or to a returned
 * Subscription. The fixture records calls as strings in a shared log, so one comparison checks
 * which handlers ran, in what order and with which arguments. Later tests change the event from
 * inside its own handlers, by adding, removing, raising again, destroying or throwing.
 */
#include "platform/event.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/lifetime.h"

namespace gr {
namespace {

// --- Lifetime ---

TEST(Lifetime, WatchSeesTheOwnerEnd) {
    // A watch that was never attached to an owner reads as dead, not as unknown.
    LifetimeWatch watch;
    EXPECT_FALSE(watch.alive());
    const void* key = nullptr;
    {
        Lifetime owner;
        watch = owner.watch();
        key = owner.key();
        EXPECT_TRUE(watch.alive());
        EXPECT_EQ(watch.key(), key);
        EXPECT_NE(key, nullptr);
    }
    EXPECT_FALSE(watch.alive());
}

TEST(Lifetime, ACopyIsAnotherOwnerAndAssignmentKeepsIdentity) {
    // Held in an optional so that the original can be ended halfway through, while the survivor
    // copied from it lives on.
    std::optional<Lifetime> original(std::in_place);
    const LifetimeWatch originalWatch = original->watch();
    {
        Lifetime copy(*original);
        EXPECT_NE(copy.key(), original->key());
        const void* copyKey = copy.key();
        copy = *original;
        EXPECT_EQ(copy.key(), copyKey);  // assigning state must not adopt the other's identity
    }
    EXPECT_TRUE(originalWatch.alive());  // the copy's end is not the original's
    Lifetime survivor(*original);
    const LifetimeWatch survivorWatch = survivor.watch();
    original.reset();
    EXPECT_FALSE(originalWatch.alive());
    EXPECT_TRUE(survivorWatch.alive());
}

// --- Event ---

class EventTest : public testing::Test {
public:
    Event<int, const std::string&> event;
    std::vector<std::string> log;
    std::function<void(int, const std::string&)> logAs(std::string who) {
        // The handler takes its own copy of the label but reaches the log through the fixture, so
        // it must not be called after the fixture is gone.
        return [this, who](int n, const std::string& s) { log.push_back(who + ":" + std::to_string(n) + s); };
    }
};

TEST_F(EventTest, HandlersRunInSubscriptionOrderUntilTheirSubscriptionGoes) {
    auto a = event.subscribe(logAs("a"));
    auto b = event.subscribe(logAs("b"));
    EXPECT_TRUE(event.hasSubscribers());
    event.raise(1, "x");
    EXPECT_EQ(log, (std::vector<std::string>{"a:1x", "b:1x"}));

    log.clear();
    a.reset();
    EXPECT_FALSE(a.active());
    event.raise(2, "y");
    EXPECT_EQ(log, (std::vector<std::string>{"b:2y"}));

    log.clear();
    Subscription c = event.subscribe(logAs("c"));
    // The event now holds one handler, reached through c. That is why the later c.reset() leaves
    // it without subscribers, a having been dropped earlier.
    c = std::move(b);  // c's own handler goes; b's now lives in c
    EXPECT_FALSE(b.active());
    event.raise(3, "");
    EXPECT_EQ(log, (std::vector<std::string>{"b:3"}));
    c.reset();
    EXPECT_FALSE(event.hasSubscribers());
}

TEST_F(EventTest, LifetimeBoundHandlerEndsWithItsOwner) {
    std::optional<Lifetime> owner(std::in_place);
    // No Subscription is kept here; the owner's lifetime alone decides how long the handler stays.
    event.subscribe(*owner, logAs("owned"));
    EXPECT_TRUE(event.hasSubscribers());
    event.raise(1, "");
    owner.reset();
    EXPECT_FALSE(event.hasSubscribers());
    event.raise(2, "");
    EXPECT_EQ(log, (std::vector<std::string>{"owned:1"}));
}

TEST_F(EventTest, ChangesDuringARaiseFollowTheRules) {
    // Declared ahead of the handlers because these capture them by reference and act on them
    // during a raise.
    Subscription late, victim, self;
    auto first = event.subscribe([&](int n, const std::string&) {
        log.push_back("first:" + std::to_string(n));
        if (!late.active()) late = event.subscribe(logAs("late"));  // waits for the next raise
        victim.reset();                                             // removed before its turn: not called
    });
    victim = event.subscribe(logAs("victim"));
    self = event.subscribe([&](int n, const std::string&) {
        log.push_back("self:" + std::to_string(n));
        self.reset();  // a handler may drop itself
    });
    event.raise(1, "");
    // The order is first, victim, self. In this raise first adds late and drops victim, then self
    // runs and drops itself, which leaves first and late for the next raise.
    EXPECT_EQ(log, (std::vector<std::string>{"first:1", "self:1"}));
    log.clear();
    event.raise(2, "");
    EXPECT_EQ(log, (std::vector<std::string>{"first:2", "late:2"}));
}

TEST_F(EventTest, NestedRaiseReachesEveryHandler) {
    int depth = 0;
    auto a = event.subscribe([&](int n, const std::string&) {
        log.push_back("a" + std::to_string(n));
        // The counter lets just the first call raise again; without it the handler would recurse
        // without end.
        if (depth++ == 0) event.raise(n + 1, "");
    });
    auto b = event.subscribe(logAs("b"));
    event.raise(1, "");
    // The inner raise completes before the outer one moves on, so b sees 2 before 1.
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "a2", "b:2", "b:1"}));
}

TEST(Event, SubscriptionMayOutliveTheEvent) {
    Subscription sub;
    {
        Event<> e;
        // The event ends at the close of this block while sub still refers to it, so the reset
        // below must cope with an event that no longer exists.
        sub = e.subscribe([] {});
    }
    sub.reset();
    EXPECT_FALSE(sub.active());
}

TEST(Event, AHandlerMayDestroyTheEventItIsRaisedFrom) {
    auto e = std::make_unique<Event<>>();
    int later = 0;
    Subscription first = e->subscribe([&] { e.reset(); });
    Subscription second = e->subscribe([&] { ++later; });
    e->raise();
    EXPECT_EQ(e, nullptr);
    EXPECT_EQ(later, 1);  // the raise in progress finishes on its own copy of the handlers
    first.reset();        // and the subscriptions are still safe to drop
    second.reset();
}

TEST_F(EventTest, AThrowingHandlerLeavesTheEventWorking) {
    // Wrapped in a unique_ptr so that the reset below destroys the Subscription object itself,
    // which must remove the handler.
    auto thrower = std::make_unique<Subscription>(
        event.subscribe([](int, const std::string&) { throw std::runtime_error("handler failed"); }));
    auto after = event.subscribe(logAs("after"));
    // The exception leaves raise and ends that round, so the handler after the thrower is not
    // reached.
    EXPECT_THROW(event.raise(1, ""), std::runtime_error);
    EXPECT_TRUE(log.empty());
    thrower.reset();
    event.raise(2, "");
    EXPECT_EQ(log, (std::vector<std::string>{"after:2"}));
    after.reset();
    EXPECT_FALSE(event.hasSubscribers());
}

}  // namespace
}  // namespace gr
