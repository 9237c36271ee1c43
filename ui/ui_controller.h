// The page controller of one scene: owns its screens and windows, keeps exactly one screen and at most one
// window open (a new window replaces the open one once that has closed), follows the game's screen
// changes while active, routes the back key, and checks reachability and the backend session before
// online features, with the dialogs that explain a refusal.
#pragma once

#include <functional>
#include <vector>

#include "app/ui_states.h"
#include "platform/event.h"
#include "platform/geometry.h"
#include "platform/lifetime.h"
#include "platform/scene/component.h"

namespace gr {
class Node;
}

namespace gr::LumoUiFramework {

struct UIEnvironment;
class DialogBox;
class UIScreen;
class UIWindow;

class UIController : public Component {
public:
    // dialogBox: the scene's dialog facade, when it has one (it must outlive the controller).
    explicit UIController(UIEnvironment& environment, DialogBox* dialogBox = nullptr);

    // Pages in lookup order; the first of a name wins. A page that dies is skipped from then on.
    void addScreen(UIScreen& screen);
    void addWindow(UIWindow& window);
    std::vector<UIScreen*> screens() const;
    // A closed full-canvas screen under parent, named after the screen, sliding in from the right and out
    // to the left, added to the list.
    UIScreen& createScreen(Node& parent, UIScreens name);
    // A closed window panel of that size centred on the canvas, named after the window, sliding in from
    // below and back down, added to the list.
    UIWindow& createWindow(Node& parent, UIWindows name, Vec2 size);
    std::vector<UIWindow*> windows() const;

    // Called once when the controller starts: closes every page at once.
    virtual void InitApp();
    // The back key released; the base does nothing.
    virtual void HandleBack() {}
    // The game's screen changed (while the controller is active); the base does nothing.
    virtual void OnUIStateChanged(UIScreens) {}

    // The window's back key: a shown loading overlay takes it (and may cancel); otherwise HandleBack.
    void onBackKey();

    // Closes the open screen (animated unless forceClose) and opens screenName when that has finished;
    // the screen already open is closed and reopened.
    void ShowScreen(UIScreens screenName, std::function<void()> callback, bool forceClose);
    // Opens screenName without closing another; a screen not in the list is logged.
    void ShowScreen(UIScreens screenName, std::function<void()> callback = {});
    // Closes the screen; without one of that name callback runs at once.
    void HideScreen(UIScreens state, bool forceClose, std::function<void()> callback = {});
    // Opens the window, first closing the open one; the request is dropped while a page animates.
    void ShowWindow(UIWindows windowName, std::function<void()> callback = {}, bool forceClose = false);
    // Closes the window with its animation; without one of that name callback runs at once.
    void HideWindow(UIWindows windowName, std::function<void()> callback = {});
    void HideAllScreens();
    void HideAllWindows(bool forceClose);

    UIScreen* GetScreen(UIScreens state) const;
    UIWindow* GetWindow(UIWindows type) const;
    bool IsAnyWindowOpen() const;

    // Game.isConnectedToInternet; when it is false and showDialog is set, the no-connection dialog, whose
    // button runs noInternetCallback.
    bool CheckIfConnectedToInternet(bool showDialog, std::function<void()> noInternetCallback = {});
    // The backend session flag; when it is false and showDialog is set, the not-logged-in dialog, whose
    // button runs loginCallback.
    bool CheckIfLoggedInToCurrentSession(bool showDialog, std::function<void()> loginCallback = {});

    DialogBox* dialogBox() const { return dialogBox_; }
    UIEnvironment& environment() const { return env_; }

protected:
    void onEnable() override;
    void onDisable() override;
    // fn, run only while this controller lives (page animations may end after it).
    std::function<void()> guarded(std::function<void()> fn) const;
    UIScreen* openScreen() const;
    UIWindow* openWindow() const;

    UIEnvironment& env_;
    DialogBox* dialogBox_;

private:
    template <typename T>
    struct PageRef {
        T* page;
        LifetimeWatch alive;
    };
    std::vector<PageRef<UIScreen>> screens_;
    std::vector<PageRef<UIWindow>> windows_;
    Subscription stateChanged_;
    bool started_ = false;
};

}  // namespace gr::LumoUiFramework
