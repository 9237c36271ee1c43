#include "apps/ginrummy/game/menu_script.h"

#include <chrono>
#include <thread>


#include "app/context.h"
#include "apps/ginrummy/game/scene_switcher.h"
#include "apps/ginrummy/game/script_text.h"
#include "apps/ginrummy/game/table_script.h"
#include "platform/clock.h"
#include "platform/scene/node.h"
#include "platform/scene/scene_tree.h"
#include "table/lobby/lobby_stakes.h"
#include "ui/dialog.h"
#include "ui/dialog_box.h"
#include "ui/intro_screen_ui_controller.h"
#include "ui/ui_screen.h"
#include "ui/ui_window.h"

namespace gr {

namespace {

// Bounds on the virtual clock, far above what the menu needs, so a stuck menu fails the script instead
// of running forever.
constexpr double kMaxWait = 3600;
constexpr double kSettleLimit = 10;
constexpr double kStartLimit = 30;  // the splash, then the guest window or the main menu
constexpr double kBootLimit = 30;   // the boot page's delay before it loads the menu
// A button acts a moment after its release (its click animation); the page it opens starts then.
constexpr double kAfterTap = 0.3;
// The dialog's fade, so a refusal shows in the picture and its text can be read.
constexpr double kDialogFade = 0.6;

constexpr const char* kSteps = "wait:SECONDS, signup:NAME, tap:NODE, window:NAME, screen:NAME, back, housead";
// How long, in real time, a step waits for the downloads under way.
constexpr auto kNetworkLimit = std::chrono::seconds(15);


using Controller = LumoUiFramework::IntroScreenUIController;

class Runner {
public:
    Runner(const MenuScriptHost& host, MenuScriptRun& out) : host_(host), out_(out) {}

    std::optional<std::string> run(const MenuStep& step) {
        waitForNetwork();
        if (step.kind == MenuStepKind::Wait) {
            host_.clock.advance(step.seconds);
            waitForNetwork();
            return std::nullopt;
        }
        // A run that starts on the boot page acts once the boot page has loaded the menu.
        if (host_.scenes.current() == WindowScene::Boot)
            advanceUntil(host_.clock, kBootLimit, [this] { return host_.scenes.menu() != nullptr; });
        MenuScreen* menu = host_.scenes.menu();
        if (menu == nullptr)
            return std::string(host_.scenes.current() == WindowScene::Table
                                   ? "the menu is not shown (the table is)"
                                   : "the menu is not shown");
        switch (step.kind) {
            case MenuStepKind::SignUp:
                return signUp(*menu, step.name);
            case MenuStepKind::Tap:
                if (auto failed = settle()) return failed;
                if (auto failed = tapNamed(step.name)) return failed;
                return afterAction();
            case MenuStepKind::Window:
                return openWindow(menu->controller(), step.window);
            case MenuStepKind::Screen:
                return openScreen(menu->controller(), step.screen);
            case MenuStepKind::Back:
                if (auto failed = settle()) return failed;
                host_.scenes.onBackKey();
                return afterAction();
            case MenuStepKind::HouseAd:
                if (auto failed = settle()) return failed;
                menu->checkForHouseAd();
                waitForNetwork();
                return afterAction();
            case MenuStepKind::Wait:
                break;
        }
        return std::nullopt;
    }

private:
    Game& game() const { return host_.scenes.menu()->environment().game; }

    // Frames go on while a download is under way (its answer comes on a later frame), in real time.
    void waitForNetwork() {
        if (!host_.networkBusy) return;
        const auto deadline = std::chrono::steady_clock::now() + kNetworkLimit;
        while (host_.networkBusy() && std::chrono::steady_clock::now() < deadline) {
            host_.clock.step(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        host_.clock.step(1);
    }

    // No page animates and the pointer is not held back.
    bool settled() const {
        MenuScreen* menu = host_.scenes.menu();
        return menu == nullptr || (!game().tweeningUI && !host_.tree.inputBlocked());
    }
    std::optional<std::string> settle() {
        if (advanceUntil(host_.clock, kSettleLimit, [this] { return settled(); })) return std::nullopt;
        return std::string("the menu's pages kept moving");
    }
    // After a tap or a key: the button's click, then whatever page it opened, or the scene it left for.
    std::optional<std::string> afterAction() {
        host_.clock.advance(kAfterTap);
        if (auto failed = settle()) return failed;
        if (dialogShown()) host_.clock.advance(kDialogFade);
        return std::nullopt;
    }

    bool dialogShown() const {
        MenuScreen* menu = host_.scenes.menu();
        return menu != nullptr && menu->dialogBox().showingDialog();
    }
    std::string dialogText() const {
        LumoUiFramework::Dialog* box = host_.scenes.menu()->dialogBox().messageBox();
        if (box == nullptr) return {};
        return Controller::textOf(box->body);
    }

    static Vec2 middle(const Node& node) {
        const Rect r = node.worldBounds();
        return {r.x + r.width / 2, r.y + r.height / 2};
    }
    // The pointer at the node's middle hits it (or a part of it).
    bool takesTap(const Node& node) const {
        const Node* hit = host_.tree.hitTest(middle(node));
        return hit == &node || (hit != nullptr && hit->isDescendantOf(node));
    }
    // A press and release at the middle of the node, as the window's pointer gives them: whatever the
    // tree hits there takes the tap, so a covered node is an error rather than a tap that goes elsewhere.
    std::optional<std::string> tap(Node& node) {
        const Vec2 at = middle(node);
        if (!takesTap(node)) {
            const Node* hit = host_.tree.hitTest(at);
            if (hit == nullptr) return "'" + node.name() + "' is cut off or takes no taps";
            return "'" + node.name() + "' is covered by '" + hit->name() + "'";
        }
        host_.tree.pointerDown(at);
        host_.tree.pointerUp(at);
        out_.tapped.push_back(node.name());
        return std::nullopt;
    }

    // The shown node of that name that takes a tap at its middle; the topmost layers are searched first.
    std::optional<std::string> tapNamed(const std::string& name) {
        std::vector<Node*> shown;
        const std::vector<Node*> layers = host_.tree.layers();
        for (auto layer = layers.rbegin(); layer != layers.rend(); ++layer)
            (*layer)->forEachInSubtree([&](Node& n) {
                if (n.name() == name && n.activeInHierarchy()) shown.push_back(&n);
            });
        if (shown.empty()) return "no shown node '" + name + "' to tap";
        std::optional<std::string> first;
        for (Node* node : shown) {
            auto failed = tap(*node);
            if (!failed) return std::nullopt;
            if (!first) first = failed;
        }
        return first;
    }

    std::optional<std::string> signUp(MenuScreen& menu, const std::string& name) {
        Controller& c = menu.controller();
        Node* field = c.guestNameInputField;
        LumoUiFramework::UIWindow* window = c.GetWindow(UIWindows::GuestLoginWindow);
        if (field == nullptr || window == nullptr) return std::string("the menu has no guest sign-up");
        const auto guestShown = [&] { return window->IsActive() && field->activeInHierarchy(); };
        const bool reached = advanceUntil(host_.clock, kStartLimit, [&] {
            return settled() && (guestShown() || game().uiScreen() == UIScreens::MainMenuScreen);
        });
        if (!reached || !guestShown()) {
            if (game().uiScreen() == UIScreens::MainMenuScreen)
                return std::string(
                    "no guest sign-up: the player is signed in already (use a fresh --preferences)");
            return std::string("the guest sign-up did not open");
        }
        // The field takes the focus from a tap, then the typed text, as from the keyboard.
        if (auto failed = tap(*field)) return failed;
        if (menu.focusedField() == nullptr || &menu.focusedField()->node() != field)
            return std::string("the name field did not take the focus");
        menu.typeText(name);
        host_.clock.step();
        // The first avatar in view: the list may be scrolled so that the first few are cut off.
        Node* avatar = nullptr;
        for (const LumoUiFramework::UIGuestAvatar& a : c.guestAvatars)
            if (a.button != nullptr && takesTap(*a.button)) {
                avatar = a.button;
                break;
            }
        if (avatar == nullptr) return std::string("the guest sign-up shows no avatar to pick");
        if (auto failed = tap(*avatar)) return failed;
        if (auto failed = afterAction()) return failed;
        Node* submit = window->node().findDescendant("SubmitButton");
        if (submit == nullptr) return std::string("the guest sign-up has no SubmitButton");
        if (auto failed = tap(*submit)) return failed;
        const bool done = advanceUntil(host_.clock, kSettleLimit, [&] {
            return dialogShown() ||
                   (settled() && game().uiScreen() == UIScreens::MainMenuScreen && !window->IsActive());
        });
        if (dialogShown()) {
            host_.clock.advance(kDialogFade);
            return "the sign-up was refused: " + dialogText();
        }
        if (!done) return std::string("the main menu did not open after the sign-up");
        return std::nullopt;
    }

    std::optional<std::string> openWindow(Controller& c, UIWindows name) {
        LumoUiFramework::UIWindow* window = c.GetWindow(name);
        if (window == nullptr) return "the menu has no window " + std::string(toString(name));
        if (auto failed = settle()) return failed;
        // The wheel fills its labels and timer when it is opened through its own operation.
        if (name == UIWindows::DailyRewardWindow)
            c.ShowFreeRewardWindow();
        else
            c.ShowWindow(name);
        // The page's animation starts on the next frame; until then the old state would pass for the new.
        host_.clock.step();
        if (!advanceUntil(host_.clock, kSettleLimit, [&] { return settled() && window->IsActive(); }))
            return "the window " + std::string(toString(name)) + " did not open";
        return std::nullopt;
    }

    std::optional<std::string> openScreen(Controller& c, UIScreens name) {
        if (c.GetScreen(name) == nullptr) return "the menu has no screen " + std::string(toString(name));
        if (auto failed = settle()) return failed;
        // The settings page sets its tick marks and language colours when opened through its operation.
        if (name == UIScreens::SettingsScreen)
            c.ShowSettingsScreen();
        else
            c.ShowScreen(name, {}, false);
        // The page's animation starts on the next frame; until then the old state would pass for the new.
        host_.clock.step();
        if (!advanceUntil(host_.clock, kSettleLimit, [&] { return settled() && game().uiScreen() == name; }))
            return "the screen " + std::string(toString(name)) + " did not open";
        return std::nullopt;
    }

    const MenuScriptHost& host_;
    MenuScriptRun& out_;
};

std::string describe(const MenuStep& step) {
    switch (step.kind) {
        case MenuStepKind::Wait:
            return "wait";
        case MenuStepKind::SignUp:
            return "signup:" + step.name;
        case MenuStepKind::Tap:
            return "tap:" + step.name;
        case MenuStepKind::Window:
            return "window:" + std::string(toString(step.window));
        case MenuStepKind::Screen:
            return "screen:" + std::string(toString(step.screen));
        case MenuStepKind::Back:
            return "back";
        case MenuStepKind::HouseAd:
            return "housead";
    }
    return {};
}

}  // namespace

MenuScriptParse parseMenuScript(std::string_view text) {
    MenuScriptParse out;
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const std::string_view item = script::trim(text.substr(0, comma));
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        if (item.empty()) continue;
        const std::size_t colon = item.find(':');
        const std::string_view head = item.substr(0, colon);
        const std::string_view arg =
            colon == std::string_view::npos ? std::string_view() : script::trim(item.substr(colon + 1));
        const bool hasArg = colon != std::string_view::npos;
        MenuStep step;
        const auto refuse = [&](std::string why) {
            out.error = std::move(why) + ": '" + std::string(item) + "'";
            out.steps.clear();
        };
        if (head == "back" && !hasArg) {
            step.kind = MenuStepKind::Back;
        } else if (head == "housead" && !hasArg) {
            step.kind = MenuStepKind::HouseAd;
        } else if (head == "wait") {
            const auto seconds = hasArg ? script::parseSeconds(arg, kMaxWait) : std::nullopt;
            if (!seconds) {
                refuse("wait needs seconds from 0 to 3600");
                return out;
            }
            step.kind = MenuStepKind::Wait;
            step.seconds = *seconds;
        } else if (head == "signup" || head == "tap") {
            if (arg.empty()) {
                refuse(head == "tap" ? "tap needs a node name" : "signup needs a name");
                return out;
            }
            step.kind = head == "tap" ? MenuStepKind::Tap : MenuStepKind::SignUp;
            step.name = std::string(arg);
        } else if (head == "window") {
            const auto window = parseUIWindows(arg);
            if (!window) {
                refuse("unknown window (a UIWindows name such as BetSelectionWindow)");
                return out;
            }
            step.kind = MenuStepKind::Window;
            step.window = *window;
        } else if (head == "screen") {
            const auto screen = parseUIScreens(arg);
            if (!screen) {
                refuse("unknown screen (a UIScreens name such as SettingsScreen)");
                return out;
            }
            step.kind = MenuStepKind::Screen;
            step.screen = *screen;
        } else {
            refuse(std::string("unknown step (") + kSteps + ")");
            return out;
        }
        out.steps.push_back(std::move(step));
    }
    return out;
}

MenuScriptRun runMenuScript(const MenuScriptHost& host, const std::vector<MenuStep>& steps) {
    MenuScriptRun out;
    Runner runner(host, out);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (host.quitRequested != nullptr && *host.quitRequested) {
            out.error =
                "the game quit before step " + std::to_string(i + 1) + " (" + describe(steps[i]) + ")";
            return out;
        }
        if (auto failed = runner.run(steps[i])) {
            out.error = "step " + std::to_string(i + 1) + " (" + describe(steps[i]) + "): " + *failed;
            return out;
        }
    }
    return out;
}

std::optional<std::string> offlineTableRefusal(ClientContext& context) {
    const int minimum = getMinimumCoinsReqToPlay(context, PlayMode::Offline);
    const int balance = context.PlayerProfile.totalCoins();
    if (balance >= minimum) return std::nullopt;
    return "the balance of " + std::to_string(balance) + " coins is below the table's minimum of " +
           std::to_string(minimum) + " coins; the menu (ginrummy --menu) offers free coins";
}

}  // namespace gr
