// The simulated networks on their own: settings, start and fill, failure injection, overlays and the
// notice thread.
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "tests/promo/ads_rig.h"

namespace gr::test {
namespace {

// The text sets only some members of each network, so the test can tell values that were read from
// values that kept their default.
TEST(SimulatedAdSettingsParse, ReadsMembersAndKeepsDefaults) {
    auto parsed = parseSimulatedAdSettings(R"({"seed": 9, "first": {"fillRate": 0.25, "failLoad": ["banner"],
        "failShow": ["rewarded", "interstitial"]}, "second": {"videoLength": 5, "initDelay": 0, "failInit": true},
        "rewardedPlacements": ["A", "B"], "legacyFinishNotice": true})");
    ASSERT_TRUE(parsed.settings) << parsed.error;
    const SimulatedAdSettings& s = *parsed.settings;
    EXPECT_EQ(s.seed, 9u);
    EXPECT_EQ(s.first.fillRate, 0.25);
    EXPECT_TRUE(s.first.failsLoad(AdKind::Banner));
    EXPECT_FALSE(s.first.failsLoad(AdKind::Rewarded));
    EXPECT_TRUE(s.first.failsShow(AdKind::Rewarded));
    EXPECT_TRUE(s.first.failsShow(AdKind::Interstitial));
    // The text leaves this member out of first, so it is compared with a default-built object
    // instead of a number, and the check holds even if the default changes.
    EXPECT_EQ(s.first.fillDelay, SimulatedNetworkSettings{}.fillDelay);
    EXPECT_EQ(s.second.videoLength, 5);
    EXPECT_EQ(s.second.initDelay, 0);
    EXPECT_TRUE(s.second.failInit);
    EXPECT_EQ(s.rewardedPlacements, (std::vector<std::string>{"A", "B"}));
    EXPECT_TRUE(s.legacyFinishNotice);

    // An empty object is valid and leaves every member alone, while empty text is refused in the
    // next test. Together with the check on A and B above, this shows that a given list replaces
    // the default placement and is not added to it.
    auto empty = parseSimulatedAdSettings("{}");
    ASSERT_TRUE(empty.settings);
    EXPECT_EQ(empty.settings->rewardedPlacements, (std::vector<std::string>{"Android_Rewarded"}));
}

TEST(SimulatedAdSettingsParse, RefusesBadInputNamingTheMember) {
    struct Case {
        const char* json;
        const char* error;
    };
    // Each error is a fragment that must occur somewhere in the message, so the wording around it
    // may change. Members inside a network are named by their path, such as first.fillRate. Names
    // are matched by case, which is why fillrate counts as unknown, and videoLength is refused on
    // both sides of its range, at 0 and at 601.
    const Case cases[] = {
        {"", "ad settings: line 1"},
        {"[]", "expected an object"},
        {R"({"seed": -1})", "seed"},
        {R"({"seed": 1.5})", "seed"},
        {R"({"first": 3})", "first: expected an object"},
        {R"({"first": {"fillRate": 1.5}})", "first.fillRate: must lie between 0 and 1"},
        {R"({"second": {"fillRate": "half"}})", "second.fillRate: expected a number"},
        {R"({"first": {"fillDelay": -0.1}})", "first.fillDelay: must not be negative"},
        {R"({"first": {"videoLength": 0}})", "first.videoLength"},
        {R"({"first": {"videoLength": 601}})", "first.videoLength"},
        {R"({"first": {"failInit": 1}})", "first.failInit: expected true or false"},
        {R"({"first": {"failLoad": ["video"]}})", "first.failLoad: unknown ad kind"},
        {R"({"first": {"failShow": "banner"}})", "first.failShow: expected a list"},
        {R"({"first": {"fillrate": 1}})", "first.fillrate: unknown member"},
        {R"({"rewardedPlacements": [""]})", "rewardedPlacements"},
        {R"({"legacyFinishNotice": "yes"})", "legacyFinishNotice"},
        {R"({"colour": 1})", "colour: unknown member"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        auto parsed = parseSimulatedAdSettings(c.json);
        EXPECT_FALSE(parsed.settings);
        EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
    }
}

TEST(SimulatedNetworks, FillRateAndSeedDecideWhichLoadsFill) {
    // Returns one character for each of 40 loads, 1 for filled and 0 for not. Every call builds
    // its own rig, so two calls with the same seed and rate start from the same state and can be
    // compared as strings.
    auto fills = [](std::uint64_t seed, double rate) {
        SimulatedAdSettings settings = quickFills();
        settings.seed = seed;
        settings.second.fillRate = rate;
        AdsRig rig(settings);
        std::string pattern;
        // The network is started directly, without the rig's start, so the loads in the loop are
        // the ones this test asks for itself.
        rig.second->Initialize("app", false, nullptr);
        rig.run(1.0);
        for (int i = 0; i < 40; ++i) {
            rig.second->Load("P");
            rig.run(1.1);
            pattern += rig.second->isLoaded("P") ? '1' : '0';
            // A filled ad is shown and closed before the next round, so that the next character
            // reports its own load and not an ad left over from this one.
            if (rig.second->isLoaded("P")) {
                rig.second->Show("P");
                rig.tap(rig.button("SecondP", kAdCloseButton));
            }
        }
        return pattern;
    };
    EXPECT_EQ(fills(3, 1.0), std::string(40, '1'));
    EXPECT_EQ(fills(3, 0.0), std::string(40, '0'));
    const std::string half = fills(3, 0.5);
    EXPECT_EQ(half, fills(3, 0.5));  // the same seed fills the same way
    EXPECT_NE(half, fills(4, 0.5));
    // At a rate of 0.5 about 20 of the 40 loads should fill. The bounds accept 9 to 31, wide
    // enough for an uneven seed but not for a rate that is ignored.
    const auto filled = std::count(half.begin(), half.end(), '1');
    EXPECT_GT(filled, 8);
    EXPECT_LT(filled, 32);
}

TEST(SimulatedNetworks, ASecondNetworkThatCannotStartFailsEveryLoad) {
    SimulatedAdSettings settings = quickFills();
    settings.second.failInit = true;
    AdsRig rig(settings);
    rig.start(0);
    EXPECT_TRUE(
        rig.client.logger.has("Vidra ads Init Failed: [INTERNAL_ERROR]: The network could not start"));
    EXPECT_TRUE(rig.client.logger.contains(
        "OnVidraAdsFailedToLoad Load Failed: [INITIALIZE_FAILED:Android_Rewarded]"));
    EXPECT_FALSE(rig.ads->rewardVideoReady());
    EXPECT_FALSE(rig.ads->vidraBannerLoaded());  // its banner waits for a start that never comes
    // The rewarded load was asked for and refused, but the banner load was never asked for. The
    // count separates the two, since both leave nothing loaded.
    EXPECT_EQ(rig.second->loadsRequested("Banner_Android"), 0);
}

TEST(SimulatedNetworks, AFirstNetworkThatCannotStartNeverLoads) {
    SimulatedAdSettings settings = quickFills();
    settings.first.failInit = true;
    AdsRig rig(settings);
    rig.start(1);
    EXPECT_FALSE(rig.first->initialized());
    EXPECT_FALSE(rig.ads->admobBannerLoaded());
    // Zero requests shows that the failed start stops the loads from being made, not just from
    // filling.
    EXPECT_EQ(rig.first->loadsRequested(), 0);
}

TEST(SimulatedNetworks, FrontOverlaysCatchTapsMeantForThePageBelow) {
    AdsRig rig;
    Node& page = rig.tree.addLayer("Scene", 0);
    // The button covers the whole canvas and takes raycasts, so a tap anywhere reaches it unless
    // something in front catches the tap first.
    Node& pageButton = page.createChild("Button");
    pageButton.setPivot({0, 0});
    pageButton.setSize(SceneTree::kCanvasSize);
    pageButton.setRaycastTarget(true);
    int pageTaps = 0;
    pageButton.pointer.onTap = [&](const PointerEvent&) { ++pageTaps; };
    rig.start(0);
    rig.ads->ShowInterstitial(false);
    rig.tree.pointerDown({100, 600});
    rig.tree.pointerUp({100, 600});
    EXPECT_EQ(pageTaps, 0);
    // The ad is still showing after the tap, so the tap was caught by the overlay without closing
    // it.
    EXPECT_EQ(rig.second->showing(), "Interstitial_Android");
    Node* title = rig.overlay("SecondInterstitial_Android")->find("Panel/Title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text()->text, "TEST AD");
    rig.tap(rig.button("SecondInterstitial_Android", kAdCloseButton));
    // The same tap now counts, which proves that the button worked all along and that the zero
    // above was the overlay's doing.
    rig.tree.pointerDown({100, 600});
    rig.tree.pointerUp({100, 600});
    EXPECT_EQ(pageTaps, 1);
}

// Rounding up keeps a second on show until it has fully passed: 14.2 still reads 15 and 0.01 reads
// 1, so the earned text appears only when nothing is left.
TEST(SimulatedNetworks, CountdownTextRoundsUpToWholeSeconds) {
    EXPECT_EQ(videoCountdownText(15), "Reward in 15 s");
    EXPECT_EQ(videoCountdownText(14.2), "Reward in 15 s");
    EXPECT_EQ(videoCountdownText(0.01), "Reward in 1 s");
    EXPECT_EQ(videoCountdownText(0), "Reward earned");
}

TEST(AdNoticeThread, RunsNoticesInOrderOffTheCallersThread) {
    AdNoticeThread thread;
    std::vector<int> order;
    // Starts true and is cleared by any notice that finds itself on the caller's thread, so one
    // wrong notice among the hundred is enough to fail.
    std::atomic<bool> elsewhere{true};
    const auto caller = std::this_thread::get_id();
    for (int i = 0; i < 100; ++i)
        thread.send([&, i] {
            order.push_back(i);
            if (std::this_thread::get_id() == caller) elsewhere = false;
        });
    // The vector has no lock, so it may be read only after the last notice has run. The notices
    // also refer to locals declared after the thread object, which are destroyed before it, so
    // none may still be pending when the test ends.
    thread.waitIdle();
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
    EXPECT_TRUE(elsewhere);
}

}  // namespace
}  // namespace gr::test
