#include "ui/ui_window.h"

#include <string>
#include <utility>

#include "app/game.h"
#include "ui/ui_environment.h"
#include "ui/ui_screen.h"

namespace gr::LumoUiFramework {

UIWindow::~UIWindow() {
    if (env_.game.activeWindow == this) env_.game.activeWindow = nullptr;
}

void UIWindow::InitWindow() {
    setBanner(showBannerAd);
}

void UIWindow::bannerOfActiveScreen() const {
    const UIScreen* screen = env_.game.activeScreen;
    setBanner(screen != nullptr && screen->hasBannerAd());
}

void UIWindow::ShowWindow(std::function<void()> callback) {
    Game& game = env_.game;
    log("ShowWindow " + std::string(toString(windowName)) + " tweening " + flagText(game.tweeningUI));
    if (game.tweeningUI) return;
    stopAnimation();
    env_.sound(AudioClips::Slide, 1.0f);
    show(true);
    InitWindow();
    beginAnimation();
    animate(0, 1, WINDOWANIMATIONTIME, panelEntryPos, {0, 0}, WINDOWANIMATIONTIME, true,
            [this, done = std::move(callback)] {
                env_.game.tweeningUI = false;
                if (done) done();
            });
    game.activeWindow = this;
}

void UIWindow::CloseWindow(bool forceClose, std::function<void()> callback) {
    Game& game = env_.game;
    if (game.tweeningUI) return;
    stopAnimation();
    bannerOfActiveScreen();
    if (!forceClose && IsActive()) {
        beginAnimation();
        animate(1, 0, kCloseFadeTime, {0, 0}, panelExitPos, WINDOWANIMATIONTIME, false,
                [this, done = std::move(callback)] {
                    env_.game.tweeningUI = false;
                    show(false);
                    if (done) done();
                });
        return;
    }
    game.tweeningUI = false;
    show(false);
    if (callback) callback();
}

}  // namespace gr::LumoUiFramework
