// Builds the menu scene's pages under one root: the splash, login, main menu and settings screens and the
// windows the menu opens, as plain named nodes sized on the 1280 x 720 canvas, pictures by the art's
// names and texts by localization key, with every button bound to its controller operation.
#pragma once

#include <memory>

#include "ui/menu/menu_services.h"

namespace gr {
class Node;
}

namespace gr::LumoUiFramework {

struct UIEnvironment;
class DialogBox;
class FortuneWheelManager;
class IntroScreenUIController;

struct IntroMenu {
    IntroScreenUIController* controller = nullptr;
    FortuneWheelManager* wheel = nullptr;
};

// Makes the controller on root (left inactive: activating root starts the menu) with its pages, the wheel
// with the default sectors and the avatar buttons of the current skin. environment, services and dialogs
// must outlive root.
IntroMenu BuildIntroMenu(Node& root, UIEnvironment& environment, MenuServices services, DialogBox* dialogs);

}  // namespace gr::LumoUiFramework
