#include "apps/ginrummy/game/menu_screen.h"

#include <SDL.h>

#include <cassert>

#include "platform/scene/node.h"
#include "ui/ui_flash_animation.h"
#include "ui/ui_screen.h"
#include "ui/ui_window.h"

namespace gr {

bool SdlClipboard::SetText(const std::string& text) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
    return SDL_SetClipboardText(text.c_str()) == 0;
}

MenuScreen::MenuScreen(const MenuScreenServices& services)
    : ctx_(services.context),
      tree_(services.tree),
      env_(LumoUiFramework::UIEnvironment::forClient(services.context)),
      styles_(LumoUiFramework::makeBuiltInUIData()) {
    env_.ads = services.uiAds;
    // No game backend in this program: there is never a signed-in session.
    env_.loggedInToCurrentSession = [] { return false; };
    env_.quitApplication = services.onQuit;
    Node& pages = tree_.addLayer(kMenuLayer, kMenuLayerOrder);
    Node& dialogLayer = tree_.addLayer(kMenuDialogLayer, kMenuDialogLayerOrder);
    Node& host = dialogLayer.createChild("DialogBox");
    dialogBox_ = &host.addComponent<LumoUiFramework::DialogBox>(
        env_, LumoUiFramework::DialogBox::standardTemplate(env_, *styles_));

    LumoUiFramework::MenuServices menuServices(ctx_);
    // Without a backend the menu runs in the offline mode and never signs in.
    menuServices.backend = nullptr;
    menuServices.ads = services.ads;
    menuServices.sceneLoader = &services.scenes;
    menuServices.clipboard = services.clipboard;
    menuServices.urlOpener = services.urlOpener;
    menuServices.sound = services.sound;
    menuServices.storeHost = ctx_.storeHost();
    menuServices.reenterMainMenu = services.reenterMainMenu;
    Node& root = pages.createChild("IntroScreenUIController");
    menu_ = LumoUiFramework::BuildIntroMenu(root, env_, std::move(menuServices), dialogBox_);
    LumoUiFramework::IntroScreenUIController& c = *menu_.controller;
    LumoUiFramework::UIScreen* mainMenu = c.GetScreen(UIScreens::MainMenuScreen);
    assert(mainMenu != nullptr);
    addFreeChipsAnimation(mainMenu->node());
    addCoinAnimation(mainMenu->node());
    Node& lobbyNode = mainMenu->node().createChild("IntroSceneEx");
    lobby_ = &lobbyNode.addComponent<IntroSceneEx>(LobbyServices{.context = ctx_,
                                                                 .mIntroSceneComp = c,
                                                                 .scenes = services.tableScenes,
                                                                 .ads = services.tableAds,
                                                                 .freeChips = c.freeChipsAnimation});
    // The lobby builds the private-table window (players, knock, stake, the room code with its keypad);
    // the menu's invitation path fills its room-code field.
    lobbyLayout_ = buildLobbyLayout(*lobby_, mainMenu->node(), root, c, ctx_, env_, *styles_);
    c.mRoomCodeField = &lobby_->roomCodeInput();
    arrangeMainMenu(mainMenu->node());
    for (Node* field : {c.guestNameInputField, c.updateGuestNameInputField}) {
        if (field == nullptr) continue;
        fields_.push_back(field);
        // A tap on the field gives it the focus; the field is its own target so the tap is not lost to
        // the page behind it.
        field->setRaycastTarget(true);
        field->pointer.onTap = [this, field](const PointerEvent&) { focusOnTap(field); };
    }
    root.setActive(true);
}

MenuScreen::~MenuScreen() {
    // Dialogs first: they may hold callbacks into the pages.
    tree_.removeLayer(kMenuDialogLayer);
    tree_.removeLayer(kMenuLayer);
}

void MenuScreen::addFreeChipsAnimation(Node& mainMenu) {
    Node* button = mainMenu.findDescendant("FreeCoinsButton");
    if (button == nullptr) return;
    // The chips sit on the button's left edge, clear of its label; they glow while a video is ready.
    Node& chips = button->createChild("FreeChipsAnimation");
    chips.setPosition({-button->size().x / 2 - 16, 0});
    chips.setScale({0.7f, 0.7f});
    // The label keeps to the part of the button the chips leave free (German "Gratis-Münzen" fills it).
    constexpr float kChipsReach = 96 * 0.7f / 2 - 16 + 6;  // the chips' half width past the edge, a gap
    if (Node* label = button->find("Label")) {
        label->setPosition({label->position().x + kChipsReach / 2, label->position().y});
        label->setSize({label->size().x - kChipsReach, label->size().y});
    }
    auto& player = chips.addComponent<LumoUiFramework::FlashPlayer>(ctx_.scheduler);
    player.setClip(styles_->flashClip(LumoUiFramework::Styles::FreeChipsAnimation));
    menu_.controller->freeChipsAnimation = &player;
}

void MenuScreen::addCoinAnimation(Node& mainMenu) {
    Node* icon = mainMenu.findDescendant("CoinIcon");
    const LumoUiFramework::FlashClip* clip = styles_->flashClip(LumoUiFramework::Styles::CoinAnimation);
    if (icon == nullptr || clip == nullptr) return;
    // The clip's own coin takes the icon's place, so a balance change moves the coin that is shown.
    icon->setContent(std::monostate{});
    Node& coin = icon->createChild("CoinAnimation");
    const float fit = clip->parts.empty() || clip->parts.front().size.x <= 0
                          ? 1.0f
                          : icon->size().x / clip->parts.front().size.x;
    coin.setScale({fit, fit});
    auto& player = coin.addComponent<LumoUiFramework::FlashPlayer>(ctx_.scheduler);
    player.setClip(clip);
    player.setSequence("idle");
    menu_.controller->chipsAnimation = &player;
}

void MenuScreen::arrangeMainMenu(Node& mainMenu) {
    // The lobby's three ways to play take the menu's own Play button's place (it opened the private-table
    // window, which the lobby's friends button opens now); the lobby sits lower and the free-coins and
    // wheel buttons move out to its sides above it, so no two buttons share a spot.
    if (Node* play = mainMenu.findDescendant("PlayButton")) play->setActive(false);
    if (lobbyLayout_.lobbyPanel != nullptr) lobbyLayout_.lobbyPanel->setPosition(kLobbyPanelPosition);
    if (Node* freeCoins = mainMenu.findDescendant("FreeCoinsButton"))
        freeCoins->setPosition(kFreeCoinsPosition);
    if (Node* wheel = mainMenu.findDescendant("SpinAndWinButton")) wheel->setPosition(kSpinAndWinPosition);
}

void MenuScreen::onBackKey() {
    // The controller offers the key to the loading overlay, then closes the open dialog or window, steps
    // back a page, or asks to quit.
    menu_.controller->onBackKey();
}

LumoUiFramework::UIInputField* MenuScreen::editable(Node* field) {
    if (field == nullptr || !field->activeInHierarchy()) return nullptr;
    auto* input = field->getComponent<LumoUiFramework::UIInputField>();
    return input != nullptr && !input->readOnly ? input : nullptr;
}

void MenuScreen::focusOnTap(Node* field) {
    tapped_ = field;
}

LumoUiFramework::UIInputField* MenuScreen::focusedField() const {
    // A field under an open dialog takes no text: the dialog is in front.
    if (dialogBox_->showingDialog()) return nullptr;
    if (auto* input = editable(tapped_)) return input;
    LumoUiFramework::UIInputField* only = nullptr;
    for (Node* field : fields_) {
        if (auto* input = editable(field)) {
            if (only != nullptr) return nullptr;
            only = input;
        }
    }
    return only;
}

void MenuScreen::typeText(const std::string& text) {
    if (auto* field = focusedField()) field->InsertText(text);
}

void MenuScreen::backspace() {
    if (auto* field = focusedField()) field->Backspace();
}

void MenuScreen::submit() {
    LumoUiFramework::UIInputField* field = focusedField();
    if (field == nullptr) return;
    LumoUiFramework::IntroScreenUIController& c = *menu_.controller;
    Node* node = &field->node();
    tapped_ = nullptr;
    if (node == c.guestNameInputField)
        c.SubmitUserName();
    else if (node == c.updateGuestNameInputField)
        c.SubmitUpdateUserName();
}

}  // namespace gr
