// An ads set-up for tests: one client on the virtual clock with its scene tree, both simulated networks
// (notices delivered inline unless a test asks for the notice thread) and the AdsManager over them, plus
// helpers to tap overlay buttons and to find what is on the ads layer.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/scene/scene_tree.h"
#include "promo/ad_notice_thread.h"
#include "promo/ad_overlay.h"
#include "promo/ads_manager.h"
#include "promo/simulated_first_network.h"
#include "promo/simulated_second_network.h"
#include "tests/app/test_client.h"

namespace gr::test {

// Settings whose loads all fill 1 s after they are asked for, 0.5 s after a 0.5 s start.
inline SimulatedAdSettings quickFills() {
    SimulatedAdSettings settings;
    for (SimulatedNetworkSettings* n : {&settings.first, &settings.second}) {
        n->initDelay = 0.5;
        n->fillDelay = 1.0;
        n->fillRate = 1.0;
        n->videoLength = 15.0;
    }
    return settings;
}

struct RecordedReward {
    bool completed;
    int reward;
    friend bool operator==(const RecordedReward&, const RecordedReward&) = default;
};

struct AdsRig {
    gr::testing::TestClient client;
    VirtualClock clock{client->scheduler};
    SceneTree tree;
    std::unique_ptr<AdNoticeThread> noticeThread;
    std::unique_ptr<SimulatedFirstNetwork> first;
    std::unique_ptr<SimulatedSecondNetwork> second;
    std::unique_ptr<AdsManager> ads;
    std::vector<RecordedReward> rewards;

    explicit AdsRig(SimulatedAdSettings settings = quickFills(), bool useNoticeThread = false,
                    AdsDevice device = {},
                    gr::GameSkinsSettings skins = gr::testing::skinsWith(GameMode::Online))
        : client(std::move(skins)) {
        NoticeDispatch dispatch = inlineDispatch();
        if (useNoticeThread) {
            noticeThread = std::make_unique<AdNoticeThread>();
            dispatch = noticeThread->dispatch();
        }
        const float perDp = canvasUnitsPerDp(device);
        first = std::make_unique<SimulatedFirstNetwork>(client->scheduler, tree, settings.first,
                                                        settings.seed, dispatch, perDp);
        second = std::make_unique<SimulatedSecondNetwork>(client->scheduler, tree, settings, dispatch,
                                                          Vec2{320, 50} * perDp);
        ads = std::make_unique<AdsManager>(*client, *first, *second, device);
    }
    ~AdsRig() {
        if (noticeThread) noticeThread->waitIdle();
        ads.reset();
        tree.clear();
    }

    ClientContext& ctx() { return *client; }

    // Starts the ads under a priority and runs until every first load has filled.
    void start(int priority) {
        ctx().Game.admobPriority = priority;
        ads->Start();
        run(3.0);
    }

    // Runs the clock; with the notice thread, lets it deliver between steps so results arrive in order.
    void run(double seconds) {
        if (!noticeThread) {
            clock.advance(seconds);
            return;
        }
        const int frames = static_cast<int>(seconds / clock.frameTime() + 0.5);
        for (int i = 0; i < frames; ++i) {
            noticeThread->waitIdle();
            clock.step();
        }
        noticeThread->waitIdle();
        clock.step();
    }

    AdsManager::RewardAdCallback recorder() {
        return [this](bool completed, int reward) { rewards.push_back({completed, reward}); };
    }

    Node* adsRoot() const { return tree.layer(kAdsLayer); }

    // The shown overlay whose name starts with prefix ("FirstBanner", "SecondAndroid_Rewarded").
    Node* overlay(std::string_view prefix) const {
        Node* root = adsRoot();
        if (!root) return nullptr;
        for (std::size_t i = 0; i < root->childCount(); ++i) {
            Node& node = root->child(i);
            if (node.name().starts_with(prefix) && node.activeInHierarchy()) return &node;
        }
        return nullptr;
    }
    bool firstNetworkShows() const {
        return overlay("FirstBanner") || overlay("FirstInterstitial") || overlay("FirstRewarded");
    }

    // Taps a node through the scene tree's pointer input, at the middle of its rectangle.
    void tap(Node* node) {
        ASSERT_NE(node, nullptr);
        ASSERT_TRUE(node->activeInHierarchy());
        const Rect box = node->worldBounds();
        const Vec2 centre{box.x + box.width / 2, box.y + box.height / 2};
        ASSERT_EQ(tree.hitTest(centre), node);
        tree.pointerDown(centre);
        tree.pointerUp(centre);
    }
    // A shown node of a shown overlay's panel.
    Node* button(std::string_view overlayPrefix, std::string_view name) const {
        Node* root = overlay(overlayPrefix);
        Node* node = root ? root->find("Panel/" + std::string(name)) : nullptr;
        return node && node->activeInHierarchy() ? node : nullptr;
    }
};

}  // namespace gr::test
