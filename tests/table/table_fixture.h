// A table for tests: one offline client on the virtual clock with its scene tree, recording dialog, HUD and
// ads layers, a scriptable session for online-facing paths, and deck orders written as card text so a test
// decides every hand ("Ad 2d 3d").
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/scene/scene_tree.h"
#include "table/game_scene.h"
#include "tests/app/test_client.h"
#include "tests/cards/hand_text.h"
#include "tests/table/fake_ports.h"

namespace gr::test {

struct ShownDialog {
    std::string title, text;
    std::vector<std::string> buttons;
    DialogCallback callback;
};

class RecordingDialogs final : public TableDialogs {
public:
    void showOneButtonDialog(const std::string& title, const std::string& text, const std::string& button,
                             DialogCallback callback) override {
        dialogs.push_back({title, text, {button}, std::move(callback)});
    }
    void showTwoButtonDialog(const std::string& title, const std::string& text, const std::string& yes,
                             const std::string& no, DialogCallback callback) override {
        dialogs.push_back({title, text, {yes, no}, std::move(callback)});
    }
    void closeDialog() override { ++closed; }
    void showToast(const std::string& text, double duration) override { toasts.push_back({text, duration}); }

    // Answers the last dialog.
    void answer(bool yes) {
        ASSERT_FALSE(dialogs.empty());
        auto cb = dialogs.back().callback;
        if (cb) cb(yes, false);
    }

    std::vector<ShownDialog> dialogs;
    std::vector<std::pair<std::string, double>> toasts;
    int closed = 0;
};

class RecordingHud final : public TableHud {
public:
    void updateRound(int round) override { rounds.push_back(round); }
    void updatePoints(int you, int oppnt) override { points.push_back({you, oppnt}); }
    void updateBetAmount(int totalBet, bool isAnimate) override { pots.push_back({totalBet, isAnimate}); }
    void showScreen(UIScreens screen, std::function<void()> onShown) override {
        current = screen;
        screens.push_back(screen);
        if (onShown) onShown();
    }
    UIScreens currentScreen() const override { return current; }
    void showChatButton() override { ++chatButton; }
    void hideChatWindow() override {}
    void hideInvitePanel() override {}
    void QuitToMainMenu() override { ++quits; }
    void ContinueToMenu() override { ++continues; }
    void reloadTable() override { ++reloads; }

    UIScreens current = UIScreens::GameplayScreen;
    std::vector<UIScreens> screens;
    std::vector<int> rounds;
    std::vector<std::pair<int, int>> points, pots;
    int chatButton = 0, quits = 0, continues = 0, reloads = 0;
};

// A result panel that records when the table opened it.
class RecordingPanel final : public ResultPanel {
public:
    void Init(bool, bool, int round) override {
        inits.push_back(round);
        if (onInit) onInit();
    }
    void resetResItems() override { ++resets; }
    const Lifetime& panelLifetime() const override { return lifetime; }
    std::vector<int> inits;
    int resets = 0;
    std::function<void()> onInit;
    Lifetime lifetime;
};

// A pack order from card text: the two hands are dealt alternately from seat 0, then the upcard, then the
// stock's next cards; every other card follows in pack order.
inline std::vector<std::string> dealOrder(const std::string& hand0, const std::string& hand1,
                                          const std::string& upcard, const std::string& stock = "") {
    auto codes = [](const std::string& textValue) {
        std::vector<std::string> out;
        std::istringstream in(textValue);
        std::string token;
        while (in >> token) out.push_back(codeOf(token));
        return out;
    };
    const auto a = codes(hand0), b = codes(hand1), top = codes(upcard + " " + stock);
    std::vector<std::string> order;
    for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        if (i < a.size()) order.push_back(a[i]);
        if (i < b.size()) order.push_back(b[i]);
    }
    order.insert(order.end(), top.begin(), top.end());
    for (const std::string& code : packCodes())
        if (std::find(order.begin(), order.end(), code) == order.end()) order.push_back(code);
    return order;
}

struct TableFixture {
    gr::testing::TestClient client{gr::testing::skinsWith(GameMode::Offline)};
    VirtualClock clock{client->scheduler};
    SceneTree tree;
    RecordingDialogs dialogs;
    RecordingHud hud;
    ScriptedAds ads;
    FakeSession session;
    RecordingPanel panel;
    std::unique_ptr<GameScene> table;

    TableFixture() { make(); }

    void make() {
        table = std::make_unique<GameScene>(
            TableServices{*client.context, tree.addLayer("Scene", 0), dialogs, hud, ads, nullptr});
        table->setResultPanel(&panel);
    }

    GameScene& t() { return *table; }
    Player& seat(int i) { return *table->seat(i); }
    void advance(double seconds) { clock.advance(seconds); }
    int coins() { return client->PlayerProfile.totalCoins(); }

    // Offline start with the given order; the first turn has begun when it returns (5.5 s later).
    void startOffline(const std::vector<std::string>& order, int round = 0) {
        ASSERT_TRUE(table->mCardsDeck.setDeck(order));
        table->mRound = round;
        table->start();
        advance(5.6);
    }

    Card* inHand(int position, std::string_view shortName) {
        return seat(position).getCard(codeOf(shortName));
    }
    std::string hand(int position) { return names(seat(position).mCards); }

    // The local player's plainest move while it is in turn: pass the first offer, else draw from the
    // stock, else throw the card drawn last.
    void playPlainLocalMove() {
        if (!t().isLocalTurn()) return;
        Player& me = seat(0);
        if (me.mIsFirstPick) {
            t().onPass();
        } else if (!me.mIsCardTaken) {
            t().onDeckTap();
        } else {
            t().onCardTap(me.mCards.back());
            t().onDiscardPileTap();
        }
    }

    // From the first offer of an offline round, the local player in turn: pass, draw the stock card that
    // leaves two in the stock and throw the local card named throwCard, which makes the hand dead; returns
    // 2.5 s after the throw.
    void playIntoADeadHand(std::string_view throwCard) {
        t().onPass();
        advance(2.5);
        t().mCardsDeck.mDeckTopPtr = 49;
        t().onDeckTap();
        advance(0.5);
        t().onCardTap(inHand(0, throwCard));
        t().onDiscardPileTap();
        advance(2.5);
    }
};

}  // namespace gr::test
