// Scripted runs of the menu scene on the virtual clock, for screenshots and headless runs: steps such as
// "signup:Robin,tap:SettingsButton" run one after the other, each acting as a player would (typing into
// the menu's fields, tapping through the tree's pointer input, the back key) or opening a page by name
// through the menu controller, and each waiting (with a bound) until the menu has settled.
// Also the lobby's balance check for the table opened straight from the command line.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/ui_states.h"

namespace gr {

class ClientContext;
class SceneSwitcher;
class SceneTree;
class VirtualClock;

enum class MenuStepKind {
    Wait,    // seconds of the menu running
    SignUp,  // the guest sign-up: type the name, pick the first avatar, submit; ends on the main menu
    Tap,     // a tap through the pointer on the shown node of that name
    Window,  // a window opened by name through the menu controller
    Screen,  // a screen opened by name through the menu controller
    Back,    // the back key
    HouseAd, // the house-ad check the backend set-up runs
};

struct MenuStep {
    MenuStepKind kind = MenuStepKind::Wait;
    double seconds = 0;  // Wait
    std::string name;    // SignUp: the typed name; Tap: the node's name
    UIWindows window = UIWindows::GuestLoginWindow;
    UIScreens screen = UIScreens::SplashScreen;
};

struct MenuScriptParse {
    std::vector<MenuStep> steps;
    std::string error;  // names the step at fault when the text is refused
    bool ok() const { return error.empty(); }
};

// "signup:Robin,wait:1,window:BetSelectionWindow": steps separated by commas, blanks around a step
// ignored; wait takes 0 to 3600 seconds; window and screen take a member name of UIWindows / UIScreens.
MenuScriptParse parseMenuScript(std::string_view text);

struct MenuScriptHost {
    SceneSwitcher& scenes;
    SceneTree& tree;
    VirtualClock& clock;
    // Set by the host when the menu's quit question was answered; no step may follow it.
    const bool* quitRequested = nullptr;
    // Whether a download is under way; the virtual clock waits for it (in real time, with a bound) before
    // each step, so a page fed from the network shows what it got.
    std::function<bool()> networkBusy = nullptr;
};

// What one run did, for its callers and checks.
struct MenuScriptRun {
    std::optional<std::string> error;  // the step that failed and why; none when every step was reached
    std::vector<std::string> tapped;   // the node each tap hit through the pointer, in order
};

MenuScriptRun runMenuScript(const MenuScriptHost& host, const std::vector<MenuStep>& steps);

// The lobby's minimum for an offline table (which also fixes its stake): the message to show when the
// balance is below it, none when the table may open.
std::optional<std::string> offlineTableRefusal(ClientContext& context);

}  // namespace gr
