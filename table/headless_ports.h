// Stand-ins for the table's dialog, HUD and ads seams when the table runs with no interface around it (the
// bench's whole matches, fuzzing, tests of other pieces): dialogs and toasts go nowhere, the HUD only keeps
// the screen it was asked to show and counts the ways out, and no rewarded video is ever ready.
#pragma once

#include <functional>
#include <string>

#include "table/table_ports.h"

namespace gr {

class SilentTableDialogs final : public TableDialogs {
public:
    void showOneButtonDialog(const std::string&, const std::string&, const std::string&,
                             DialogCallback) override {}
    void showTwoButtonDialog(const std::string&, const std::string&, const std::string&, const std::string&,
                             DialogCallback) override {}
    void closeDialog() override {}
    void showToast(const std::string&, double) override {}
};

class HeadlessTableHud final : public TableHud {
public:
    void updateRound(int) override {}
    void updatePoints(int, int) override {}
    void updateBetAmount(int, bool) override {}
    void showScreen(UIScreens screen, std::function<void()> onShown) override {
        current = screen;
        if (onShown) onShown();
    }
    UIScreens currentScreen() const override { return current; }
    void showChatButton() override {}
    void hideChatWindow() override {}
    void hideInvitePanel() override {}
    void QuitToMainMenu() override { ++quits; }
    void ContinueToMenu() override {}
    void reloadTable() override { ++reloads; }

    UIScreens current = UIScreens::GameplayScreen;
    int quits = 0;
    int reloads = 0;
};

// A show answers at once that nothing was watched.
class NoTableAds final : public TableAds {
public:
    bool isRewardedVideoReady() const override { return false; }
    void showRewardedVideo(std::function<void(bool, int)> onDone) override {
        if (onDone) onDone(false, 0);
    }
    void requestInterstitial() override {}
};

}  // namespace gr
