// The table's no-coins offer played with a real rewarded video: the table scene over the ads manager
// through the table's ad seam.
#include <gtest/gtest.h>

#include "promo/table_ads_adapter.h"
#include "table/game_scene.h"
#include "table/headless_ports.h"
#include "tests/promo/ads_rig.h"

namespace gr::test {
namespace {

// Stands in for the dialogs by recording each request with its callback, so the test can answer a
// dialog by calling it. Closing removes nothing, which makes the list a history: index 0 is the
// offer and index 1 the notice after the reward.
class TableDialogsRecord final : public TableDialogs {
public:
    struct Shown {
        std::string title, text;
        std::size_t buttons;
        DialogCallback callback;
    };
    void showOneButtonDialog(const std::string& title, const std::string& text, const std::string&,
                             DialogCallback callback) override {
        shown.push_back({title, text, 1, std::move(callback)});
    }
    void showTwoButtonDialog(const std::string& title, const std::string& text, const std::string&,
                             const std::string&, DialogCallback callback) override {
        shown.push_back({title, text, 2, std::move(callback)});
    }
    void closeDialog() override {}
    void showToast(const std::string&, double) override {}
    std::vector<Shown> shown;
};

TEST(TableNoCoinsOffer, AWatchedVideoRaisesTheBalanceByTheGamesReward) {
    AdsRig rig;
    rig.start(0);
    TableAdsAdapter adapter(*rig.ads);
    TableDialogsRecord dialogs;
    HeadlessTableHud hud;
    auto table = std::make_unique<GameScene>(
        TableServices{rig.ctx(), rig.tree.addLayer("Scene", 0), dialogs, hud, adapter, nullptr});
    // A balance this low makes the new game below open the offer instead of dealing.
    rig.ctx().PlayerPreference.setCoins(20);

    table->onNewGame();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].buttons, 2u);  // a video is ready
    // Answering with true first accepts the offer, and the video starts from inside this call.
    dialogs.shown[0].callback(true, false);
    EXPECT_EQ(rig.second->showing(), "Android_Rewarded");
    // The video has to run to its reward before it is closed, or there would be nothing to pay
    // out.
    rig.run(15.5);
    rig.tap(rig.button("SecondAndroid_Rewarded", kAdCloseButton));
    rig.run(0.5);
    // The 20 coins from before plus a reward of 250.
    EXPECT_EQ(rig.ctx().PlayerProfile.totalCoins(), 270);
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[1].title, rig.ctx().Game.GetLocTxt(LKeys::COMPLETED));
    EXPECT_EQ(hud.quits, 0);
    table.reset();
}

}  // namespace
}  // namespace gr::test
