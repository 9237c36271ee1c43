/*
 * Opens and closes windows by animating them, with Game::tweeningUI as the shared lock: both calls
 * return at once while it is set, and the end-of-animation callbacks clear it. Opening dresses the
 * window on first use, shows it, sets its banner and records it as Game::activeWindow; closing
 * hands the banner back to the active screen and hides the window.
 */
#include "ui/ui_window.h"

#include <string>
#include <utility>

#include "app/game.h"
#include "platform/scene/node.h"
#include "platform/scene/scene_tree.h"
#include "ui/ui_environment.h"
#include "ui/ui_screen.h"

namespace gr::LumoUiFramework {

UIWindow::~UIWindow() {
    // Clears only its own entry, since a window shown later may hold activeWindow by now.
    if (env_.game.activeWindow == this) env_.game.activeWindow = nullptr;
}

void UIWindow::InitWindow() {
    setBanner(showBannerAd);
}

void UIWindow::bannerOfActiveScreen() const {
    const UIScreen* screen = env_.game.activeScreen;
    setBanner(screen != nullptr && screen->hasBannerAd());
}

void UIWindow::DressWindow() {
    if (dressed_) return;
    dressed_ = true;
    Node& self = node();
    if (const PictureContent* own = self.picture()) {
        // A copy, because own points at the node's content, which setContent replaces below.
        PictureContent moved = *own;
        // The translucent list panel was the windows' picture; windows take the opaque one.
        if (moved.picture == "ui/panel") moved.picture = "ui/window";
        Node& panel = self.createChild("Panel", 0);
        panel.setSize(self.size());
        panel.setContent(std::move(moved));
        self.setContent(std::monostate{});
    }
    // Tall and wide enough to cover the canvas through the whole slide in from below, and beyond the
    // canvas's sides on wider screens.
    Node& backdrop = self.createChild("Backdrop", 0);
    backdrop.setSize({SceneTree::kCanvasSize.x * 3, SceneTree::kCanvasSize.y * 3});
    backdrop.setContent(PictureContent{"ui/shade", {}, Color{0, 0, 0, kBackdropAlpha}});
    backdrop.setRaycastTarget(true);
}

void UIWindow::ShowWindow(std::function<void()> callback) {
    Game& game = env_.game;
    log("ShowWindow " + std::string(toString(windowName)) + " tweening " + flagText(game.tweeningUI));
    if (game.tweeningUI) return;
    stopAnimation();
    DressWindow();
    env_.sound(AudioClips::Slide, 1.0f);
    show(true);
    InitWindow();
    beginAnimation();
    animate(0, 1, WINDOWANIMATIONTIME, panelEntryPos, {0, 0}, WINDOWANIMATIONTIME, true,
            [this, done = std::move(callback)] {
                // Cleared before the callback, so that the callback can itself open or close a
                // window.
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
        // The fade is done at 0.4 s, but the window is hidden only in the callback, after the 0.5
        // s slide.
        animate(1, 0, kCloseFadeTime, {0, 0}, panelExitPos, WINDOWANIMATIONTIME, false,
                [this, done = std::move(callback)] {
                    env_.game.tweeningUI = false;
                    show(false);
                    if (done) done();
                });
        return;
    }
    // Forced or already hidden: the callback runs before CloseWindow returns.
    game.tweeningUI = false;
    show(false);
    if (callback) callback();
}

}  // namespace gr::LumoUiFramework
