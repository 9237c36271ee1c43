/*
 * Opens and closes a full page, either at once or by animation. Both requests first clear the
 * tweening flag and stop the page's running animation, so the newest request wins. On the animated
 * path the state change and callback wait in the completion lambda; on the direct path they happen
 * before the call returns.
 */
#include "ui/ui_screen.h"

#include <string>
#include <utility>

#include "app/game.h"
#include "ui/ui_environment.h"

namespace gr::LumoUiFramework {

UIScreen::~UIScreen() {
    // The game's record of the open page must never outlive the page.
    if (env_.game.activeScreen == this) env_.game.activeScreen = nullptr;
}

void UIScreen::InitScreen() {
    setBanner(showBannerAd);
}

void UIScreen::ShowScreen(std::function<void()> callback) {
    Game& game = env_.game;
    log("ShowScreen " + std::string(toString(screenName)) + " tweening " + flagText(game.tweeningUI));
    game.tweeningUI = false;
    // The callback of the animation being replaced is dropped with it and does not run.
    stopAnimation();
    game.activeScreen = this;
    if (!hasEntryAnimation) {
        setAnchoredPosition({0, 0});
        show(true);
        setOpacity(1);
        game.SetUIState(screenName);
        if (callback) callback();
        return;
    }
    env_.sound(AudioClips::Slide, 1.0f);
    show(true);
    InitScreen();
    beginAnimation();
    animate(0, 1, SCREENANIMATIONTIME, panelEntryPos, {0, 0}, SCREENANIMATIONTIME, true,
            [this, done = std::move(callback)] {
                // Cleared before the callback, which may itself want to open a window that a set
                // flag would refuse.
                env_.game.tweeningUI = false;
                env_.game.SetUIState(screenName);
                if (done) done();
            });
}

// Game.activeScreen is not cleared by closing; it changes when another screen is shown or this one
// is destroyed.
void UIScreen::CloseScreen(bool forceClose, std::function<void()> callback) {
    Game& game = env_.game;
    log("CloseScreen " + std::string(toString(screenName)) + " tweening " + flagText(game.tweeningUI));
    game.tweeningUI = false;
    stopAnimation();
    if (!hasExitAnimation) {
        setOpacity(0);
        show(false);
        if (callback) callback();
        return;
    }
    if (!forceClose && IsActive()) {
        beginAnimation();
        animate(1, 0, kCloseTime, {0, 0}, panelExitPos, kCloseTime, false,
                [this, done = std::move(callback)] {
                    env_.game.tweeningUI = false;
                    show(false);
                    if (done) done();
                });
        return;
    }
    // Opacity and offset stay where a stopped animation left them, which is harmless to the next
    // opening because both paths of ShowScreen set them anew.
    show(false);
    if (callback) callback();
}

}  // namespace gr::LumoUiFramework
