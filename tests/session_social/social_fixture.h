// Several players in one process: each with its own context, backend client over one in-process backend,
// chat and push clients over one in-process hub, its chat layer and push manager, all on one virtual time
// line. A player records the notifications, friend requests, dialogs and toasts its screens would show.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/inproc/inproc_hub.h"
#include "session/social/one_signal_manager.h"
#include "session/social/photon_chat.h"
#include "tests/backend/inproc_fixture.h"

namespace gr::testing {

// Each SocialPlayer wires a chat layer and a push manager to one shared hub and replaces the
// screens with recorders, so tests read plain lists instead of a user interface. SocialTest owns
// the backend, the hub and the players, and add() returns a player who is already signed in.
// Requests and messages move only when advance() steps the hub and then every player. A test
// therefore acts, advances, and then looks at the recorded lists.
struct SocialPlayer {
    struct Dialog {
        std::string title, body, yes, no;
        std::function<void(bool)> answer;
        bool open = true;
    };

    SocialPlayer(InProcessBackend& backend, inproc::InprocHub& hub) : player(backend) {
        ClientContext& ctx = player.context();
        chat = std::make_unique<PhotonChat>(ctx, player.manager(), [this, &hub](Scheduler& s) {
            // The hub returns a client and its link. The client goes to the chat layer, while the
            // link is kept so that a test can cut the connection. Every chat link is remembered,
            // but for push only the latest.
            auto c = hub.chatService(s);
            chatLinks.push_back(c.link);
            return std::unique_ptr<ChatService>(std::move(c.client));
        });
        push = std::make_unique<OneSignalManager>(ctx, player.manager(), [this, &hub](Scheduler& s) {
            auto c = hub.pushService(s);
            pushLink = c.link;
            return std::unique_ptr<PushService>(std::move(c.client));
        });
        PushView view;
        // Entries are marked closed rather than removed, so tests can still count every dialog
        // that was shown. Closing when none is open changes nothing.
        view.closeDialog = [this] {
            for (auto& d : dialogs)
                if (d.open) {
                    d.open = false;
                    ++closedDialogs;
                }
        };
        view.showTwoButton = [this](const std::string& t, const std::string& b, const std::string& y,
                                    const std::string& n, std::function<void(bool)> a) {
            dialogs.push_back({t, b, y, n, std::move(a)});
        };
        view.toast = [this](const std::string& text, double seconds) {
            toasts.push_back(text);
            toastSeconds.push_back(seconds);
        };
        view.showLoading = [this](const std::string& text) { loading.push_back(text); };
        view.hideLoading = [this] { loading.push_back("hidden"); };
        view.loadIntroScene = [this](std::function<void()> onLoaded) {
            ++introLoads;
            // The scene counts as loaded at once, so whatever follows the load runs within the
            // same call.
            onLoaded();
        };
        push->setView(view);
        subs.push_back(ctx.Game.onGameNotificationEvent.subscribe([this](const std::string& t) {
            notifications.push_back(t);
        }));
        subs.push_back(ctx.Game.onFriendRequestEvent.subscribe([this](const std::string& t) {
            friendRequests.push_back(t);
        }));
    }

    ClientContext& ctx() { return player.context(); }
    std::string id() { return ctx().PlayerProfile.playFabID; }
    std::string text(LKeys key) { return ctx().Game.GetLocTxt(key); }
    // Answers the newest open dialog.
    void answer(bool yes) {
        // A failed assertion leaves only this function, not the test that called it.
        ASSERT_FALSE(dialogs.empty());
        ASSERT_TRUE(dialogs.back().open);
        // Marked closed before the callback runs, so a closeDialog call made from inside it does
        // not count this dialog in closedDialogs.
        dialogs.back().open = false;
        dialogs.back().answer(yes);
    }
    int openDialogs() const {
        int n = 0;
        for (const auto& d : dialogs) n += d.open ? 1 : 0;
        return n;
    }

    // Declared first because chat and push are built from its context and manager, and so are
    // destroyed before it.
    Player player;
    std::vector<std::shared_ptr<inproc::InprocLink>> chatLinks;
    std::shared_ptr<inproc::InprocLink> pushLink;
    std::unique_ptr<PhotonChat> chat;
    std::unique_ptr<OneSignalManager> push;
    std::vector<Subscription> subs;
    std::vector<std::string> notifications, friendRequests, toasts, loading;
    std::vector<double> toastSeconds;
    std::vector<Dialog> dialogs;
    int closedDialogs = 0;
    int introLoads = 0;
};

class SocialTest : public ::testing::Test {
protected:
    SocialPlayer& add(const std::string& name, int avatar = 2) {
        // Players are held by pointer, so a reference returned earlier stays valid when a later
        // add() makes the vector grow.
        players.push_back(std::make_unique<SocialPlayer>(backend, hub));
        SocialPlayer& p = *players.back();
        p.player.m.signedUp(name, avatar);
        p.player.manager().Login(LoginType::Guest);
        // Gives the sign-in time to finish. Players added earlier are stepped as well.
        advance(1.0);
        return p;
    }
    // One frame of the hub, then of every client, for the given time.
    void advance(double seconds) {
        // Adding 0.5 before the cut rounds to the nearest whole frame: 4.7 frames become 5 and 4.2
        // become 4. At least one frame runs, even for 0 seconds.
        const int frames = std::max(1, static_cast<int>(seconds / VirtualClock::kDefaultFrameTime + 0.5));
        for (int i = 0; i < frames; ++i) {
            hubClock.step(1);
            for (auto& p : players) p->player.clock->step(1);
        }
    }
    // Makes a and b backend friends of each other and reloads both chat friend lists.
    void befriend(SocialPlayer& a, SocialPlayer& b) {
        a.player.manager().AddFriend(b.id());
        b.player.manager().AddFriend(a.id());
        // Both friendships must be stored before the chat lists are reloaded, or a list could be
        // read without the new friend.
        advance(0.2);
        a.chat->UpdatePlayfabFriends();
        b.chat->UpdatePlayfabFriends();
        advance(0.5);
    }
    std::vector<std::string> friendIds(SocialPlayer& p) {
        std::vector<std::string> ids;
        // The callback fills the local list during the advance below. Its success flag is ignored,
        // so a failure that brings no entries looks like having no friends.
        p.player.manager().GetFriendsList([&](bool, const std::vector<BackendFriend>& list) {
            for (const auto& f : list) ids.push_back(f.playFabId);
        });
        advance(0.2);
        return ids;
    }

    // The players come last and are therefore destroyed first, while the backend and the hub they
    // were built on still exist.
    InProcessBackend backend;
    Scheduler hubScheduler;
    VirtualClock hubClock{hubScheduler};
    inproc::InprocHub hub{hubScheduler};
    std::vector<std::unique_ptr<SocialPlayer>> players;
};

}  // namespace gr::testing
