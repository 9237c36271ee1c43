// A client with the interface framework around it for tests: the environment, a scene tree with the page
// and dialog layers, the built-in styles, recorded ads, and a virtual clock to step the animations.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/scene/node.h"
#include "platform/scene/scene_tree.h"
#include "tests/app/test_client.h"
#include "ui/dialog.h"
#include "ui/dialog_box.h"
#include "ui/ui_data.h"
#include "ui/ui_environment.h"

namespace gr::LumoUiFramework::testing {

class RecordingAds final : public UIAds {
public:
    std::vector<std::string> calls;
    bool exitReady = false;

    void ShowBanner() override { calls.emplace_back("ShowBanner"); }
    void HideBanner() override { calls.emplace_back("HideBanner"); }
    void ShowNativeAd() override { calls.emplace_back("ShowNativeAd"); }
    void HideNativeAd() override { calls.emplace_back("HideNativeAd"); }
    bool isExitInterstitialReady() const override { return exitReady; }
    void ShowExitInterstitial() override { calls.emplace_back("ShowExitInterstitial"); }

    std::string lastBanner() const {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (*it == "ShowBanner" || *it == "HideBanner") return *it;
        return "";
    }
};

class UiTest : public ::testing::Test {
protected:
    explicit UiTest(GameSkinsSettings skins = gr::testing::skinsWith(GameMode::Online))
        : client(std::move(skins)) {
        env.ads = &ads;
        env.loggedInToCurrentSession = [this] { return loggedIn; };
        env.quitApplication = [this] { ++quits; };
    }
    ~UiTest() override { tree.clear(); }

    // Runs the frames of this many seconds.
    void advance(double seconds) { clock.advance(seconds); }
    Game& game() { return client->Game; }
    bool logged(std::string_view line) const { return client.logger.has("Game_" + std::string(line)); }

    // A dialog facade on the dialog layer, with the standard layer.
    DialogBox& makeDialogBox() {
        Node& host = dialogLayer.createChild("DialogBox");
        return host.addComponent<DialogBox>(env, DialogBox::standardTemplate(env, *styles));
    }

    gr::testing::TestClient client;
    UIEnvironment env = UIEnvironment::forClient(*client);
    VirtualClock clock{client->scheduler};
    RecordingAds ads;
    bool loggedIn = false;
    int quits = 0;
    std::unique_ptr<UIData> styles = makeBuiltInUIData();
    SceneTree tree;
    Node& pageLayer = tree.addLayer("pages", 0);
    Node& dialogLayer = tree.addLayer("dialogs", 10);
};

// What a dialog callback was called with, in order.
struct Reports {
    struct Report {
        bool response;
        bool didCancel;
        double at;
        friend bool operator==(const Report& a, const Report& b) {
            return a.response == b.response && a.didCancel == b.didCancel;
        }
    };
    std::vector<Report> list;
    Dialog::Callback callback(const Scheduler& scheduler) {
        return [this, &scheduler](bool r, bool c) { list.push_back({r, c, scheduler.now()}); };
    }
};

inline std::string textOf(const Node* n) {
    return n != nullptr && n->text() != nullptr ? n->text()->text : std::string();
}

}  // namespace gr::LumoUiFramework::testing
