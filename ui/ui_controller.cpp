/*
 * Keeps track of the application's screens and windows and switches between them. Pages are
 * registered with a watch on their lifetime, and lookups go through screens() and windows(), which
 * leave out destroyed pages. When a page is already open, ShowWindow and the three-argument
 * ShowScreen close it first and open the next one from its close callback. That callback is
 * guarded by the controller's own lifetime, since the controller may be gone by the time the page
 * has closed. The connection and session checks return their answer at once and can also put up a
 * dialog.
 */
#include "ui/ui_controller.h"

#include <string>
#include <utility>

#include "app/game.h"
#include "platform/scene/node.h"
#include "platform/scene/scene_tree.h"
#include "ui/dialog_box.h"
#include "ui/ui_environment.h"
#include "ui/ui_screen.h"
#include "ui/ui_window.h"

namespace gr::LumoUiFramework {

UIController::UIController(UIEnvironment& environment, DialogBox* dialogBox)
    : env_(environment), dialogBox_(dialogBox) {}

void UIController::addScreen(UIScreen& screen) {
    // The controller does not own the page; the pointer may be used only while the watch says it
    // is alive.
    screens_.push_back({&screen, screen.lifetime().watch()});
}

void UIController::addWindow(UIWindow& window) {
    windows_.push_back({&window, window.lifetime().watch()});
}

UIScreen& UIController::createScreen(Node& parent, UIScreens name) {
    Node& page = parent.createChild(std::string(toString(name)));
    // Switched off before the component is added, so creating a page does not show it.
    page.setActive(false);
    page.setPivot({0, 0});
    page.setSize(SceneTree::kCanvasSize);
    UIScreen& screen = page.addComponent<UIScreen>(env_, name);
    // Entry and exit lie one canvas width from the origin on opposite sides, so a screen leaves on
    // the side away from where it came in.
    screen.panelEntryPos = {SceneTree::kCanvasSize.x, 0};
    screen.panelExitPos = {-SceneTree::kCanvasSize.x, 0};
    addScreen(screen);
    return screen;
}

UIWindow& UIController::createWindow(Node& parent, UIWindows name, Vec2 size) {
    Node& page = parent.createChild(std::string(toString(name)));
    page.setActive(false);
    page.setPosition({SceneTree::kCanvasSize.x / 2, SceneTree::kCanvasSize.y / 2});
    page.setSize(size);
    UIWindow& window = page.addComponent<UIWindow>(env_, name);
    // Entry and exit are the same point, so a window leaves the way it came.
    window.panelEntryPos = {0, -SceneTree::kCanvasSize.y};
    window.panelExitPos = {0, -SceneTree::kCanvasSize.y};
    addWindow(window);
    return window;
}

std::vector<UIScreen*> UIController::screens() const {
    // A new list for each call, so a page registered while a caller loops over the result does not
    // disturb that loop.
    std::vector<UIScreen*> out;
    for (const auto& ref : screens_)
        if (ref.alive.alive()) out.push_back(ref.page);
    return out;
}

std::vector<UIWindow*> UIController::windows() const {
    std::vector<UIWindow*> out;
    for (const auto& ref : windows_)
        if (ref.alive.alive()) out.push_back(ref.page);
    return out;
}

void UIController::onEnable() {
    stateChanged_ = env_.game.onUIStateChangedEvent.subscribe([this](UIScreens s) { OnUIStateChanged(s); });
    // The subscription above is renewed at each enable, but the pages are closed only at the first
    // one; enabling again leaves open pages as they are.
    if (started_) return;
    started_ = true;
    InitApp();
}

void UIController::onDisable() {
    // Ends the subscription, so state changes raised while the controller is disabled do not reach
    // it.
    stateChanged_.reset();
}

void UIController::InitApp() {
    // The localization table is loaded with the client; pages start closed.
    HideAllScreens();
    HideAllWindows(true);
}

std::function<void()> UIController::guarded(std::function<void()> fn) const {
    // The wrapped functions use the controller through a captured pointer. If it has been
    // destroyed when the page finishes closing, the call does nothing; an empty function is
    // skipped too.
    return [alive = lifetime().watch(), fn = std::move(fn)] {
        if (alive.alive() && fn) fn();
    };
}

void UIController::onBackKey() {
    // While the loading screen shows, the dialog box gets the key and the pages do not see it.
    if (dialogBox_ != nullptr && dialogBox_->showingLoadingScreen()) {
        dialogBox_->OnBackKey();
        return;
    }
    HandleBack();
}

UIScreen* UIController::GetScreen(UIScreens state) const {
    for (UIScreen* s : screens())
        if (s->screenName == state) return s;
    return nullptr;
}

UIWindow* UIController::GetWindow(UIWindows type) const {
    for (UIWindow* w : windows())
        if (w->windowName == type) return w;
    return nullptr;
}

UIScreen* UIController::openScreen() const {
    // If several screens are active, the one registered first is returned.
    for (UIScreen* s : screens())
        if (s->IsActive()) return s;
    return nullptr;
}

UIWindow* UIController::openWindow() const {
    for (UIWindow* w : windows())
        if (w->IsActive()) return w;
    return nullptr;
}

bool UIController::IsAnyWindowOpen() const {
    return openWindow() != nullptr;
}

void UIController::ShowScreen(UIScreens screenName, std::function<void()> callback, bool forceClose) {
    UIScreen* open = openScreen();
    env_.game.Log("ShowScreen " + std::string(toString(screenName)) + " screenName " +
                  (open != nullptr ? std::string(toString(open->screenName)) : std::string("Null")));
    if (open == nullptr) {
        ShowScreen(screenName, std::move(callback));
        return;
    }
    // The callback travels on to the new screen and is not run for the close. If the requested
    // screen is itself the open one, it is closed and then shown again.
    open->CloseScreen(forceClose, guarded([this, screenName, done = std::move(callback)]() mutable {
                          ShowScreen(screenName, std::move(done));
                      }));
}

void UIController::ShowScreen(UIScreens screenName, std::function<void()> callback) {
    UIScreen* screen = GetScreen(screenName);
    // A screen that is not registered is only logged, and the callback is dropped; HideScreen
    // differs here and runs its callback.
    if (screen == nullptr) {
        env_.game.Log("Error: Did not find the screen " + std::string(toString(screenName)), LogType::Error);
        return;
    }
    screen->ShowScreen(std::move(callback));
}

void UIController::HideScreen(UIScreens state, bool forceClose, std::function<void()> callback) {
    UIScreen* screen = GetScreen(state);
    // A screen that does not exist counts as already hidden, so the caller's next step still runs.
    if (screen == nullptr) {
        if (callback) callback();
        return;
    }
    screen->CloseScreen(forceClose, std::move(callback));
}

void UIController::ShowWindow(UIWindows windowName, std::function<void()> callback, bool forceClose) {
    env_.game.Log("ShowWindow " + std::string(toString(windowName)));
    // The window is looked up when this runs, which may be after another window has closed. One
    // destroyed in the meantime is then logged as not found, where a pointer fetched earlier would
    // dangle.
    auto openRequested = [this, windowName](std::function<void()> done) {
        if (UIWindow* w = GetWindow(windowName))
            w->ShowWindow(std::move(done));
        else
            env_.game.Log("Error: Did not find the window " + std::string(toString(windowName)),
                          LogType::Error);
    };
    if (UIWindow* open = openWindow()) {
        env_.game.Log("Force Closing OpenWindow " + open->node().name());
        // The open window's close callback starts the requested one, so the two follow each other.
        // The lambda is mutable so that it can move the callback onward.
        open->CloseWindow(forceClose, guarded([openRequested, done = std::move(callback)]() mutable {
                              openRequested(std::move(done));
                          }));
        return;
    }
    openRequested(std::move(callback));
}

void UIController::HideWindow(UIWindows windowName, std::function<void()> callback) {
    UIWindow* window = GetWindow(windowName);
    if (window == nullptr) {
        if (callback) callback();
        return;
    }
    // An ordinary close, not a forced one; the callback is handed to the window.
    window->CloseWindow(false, std::move(callback));
}

void UIController::HideAllScreens() {
    for (UIScreen* s : screens())
        if (s->IsActive()) s->CloseScreen(true, {});
}

void UIController::HideAllWindows(bool forceClose) {
    for (UIWindow* w : windows())
        if (w->IsActive()) w->CloseWindow(forceClose);
}

bool UIController::CheckIfConnectedToInternet(bool showDialog, std::function<void()> noInternetCallback) {
    // noInternetCallback runs only from the dialog's answer, whichever button gave it. With a
    // connection, with showDialog false or without a dialog box it is not called, so callers must
    // also use the return value.
    if (!env_.game.isConnectedToInternet() && showDialog && dialogBox_ != nullptr) {
        const Game& game = env_.game;
        dialogBox_->Show(game.GetLocTxt(LKeys::NONET), game.GetLocTxt(LKeys::CHECKCONNECTION),
                         game.GetLocTxt(LKeys::OK), [done = std::move(noInternetCallback)](bool, bool) {
                             if (done) done();
                         });
    }
    return env_.game.isConnectedToInternet();
}

bool UIController::CheckIfLoggedInToCurrentSession(bool showDialog, std::function<void()> loginCallback) {
    // Read once, so the result is the state before the dialog. loginCallback runs when the dialog
    // is answered, which does not mean that a sign-in has happened.
    const bool loggedIn = env_.isLoggedIn();
    if (!loggedIn && showDialog && dialogBox_ != nullptr) {
        const Game& game = env_.game;
        dialogBox_->Show(game.GetLocTxt(LKeys::ALERT), game.GetLocTxt(LKeys::NOTLOGGEDINMESSAGE),
                         game.GetLocTxt(LKeys::OK), [done = std::move(loginCallback)](bool, bool) {
                             if (done) done();
                         });
    }
    return loggedIn;
}

}  // namespace gr::LumoUiFramework
