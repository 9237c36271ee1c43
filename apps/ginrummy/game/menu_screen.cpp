#include "apps/ginrummy/game/menu_screen.h"

#include <SDL.h>

#include <cassert>

#include "apps/ginrummy/game/window_promo.h"
#include "platform/scene/node.h"
#include "promo/more_games_views.h"
#include "promo/ui_pebble_ads_panel.h"
#include "session/social/social_windows.h"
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
    backend_ = services.backend;
    if (backend_ != nullptr)
        env_.loggedInToCurrentSession = [m = &backend_->manager()] { return m->loggedInToCurrentSession(); };
    else
        env_.loggedInToCurrentSession = [] { return false; };
    env_.quitApplication = services.onQuit;
    Node& pages = tree_.addLayer(kMenuLayer, kMenuLayerOrder);
    Node& dialogLayer = tree_.addLayer(kMenuDialogLayer, kMenuDialogLayerOrder);
    Node& host = dialogLayer.createChild("DialogBox");
    dialogBox_ = &host.addComponent<LumoUiFramework::DialogBox>(
        env_, LumoUiFramework::DialogBox::standardTemplate(env_, *styles_));

    LumoUiFramework::MenuServices menuServices(ctx_);
    // Without a backend the menu runs in the offline mode and never signs in.
    menuServices.backend = backend_ != nullptr ? &backend_->manager() : nullptr;
    if (backend_ != nullptr)
        menuServices.checkNewVersion = [gate = &backend_->versionGate()] { gate->CheckIfNewVersionAvailable(); };
    menuServices.ads = services.ads;
    menuServices.sceneLoader = &services.scenes;
    menuServices.clipboard = services.clipboard;
    menuServices.urlOpener = services.urlOpener;
    menuServices.sound = services.sound;
    menuServices.storeHost = ctx_.storeHost();
    menuServices.reenterMainMenu = services.reenterMainMenu;
    if (services.promo != nullptr) menuServices.checkForHouseAd = [this] { checkForHouseAd(); };
    LumoUiFramework::MenuBackend* const menuBackend = menuServices.backend;
    Node& root = pages.createChild("IntroScreenUIController");
    menu_ = LumoUiFramework::BuildIntroMenu(root, env_, std::move(menuServices), dialogBox_);
    LumoUiFramework::IntroScreenUIController& c = *menu_.controller;
    LumoUiFramework::UIScreen* mainMenu = c.GetScreen(UIScreens::MainMenuScreen);
    assert(mainMenu != nullptr);
    addFreeChipsAnimation(mainMenu->node());
    addCoinAnimation(mainMenu->node());
    Node& lobbyNode = mainMenu->node().createChild("IntroSceneEx");
    if (services.onlinePlay) {
        LumoUiFramework::DialogBox* box = dialogBox_;
        LumoUiFramework::UrlOpener* opener = services.urlOpener;
        versionCheck_ = std::make_unique<NewVersionCheck>(
            ctx_,
            [box](const std::string& title, const std::string& body, const std::string& yes,
                  const std::string& no, std::function<void(bool)> onAnswer) {
                box->Show(title, body, yes, no, [onAnswer](bool response, bool) { onAnswer(response); }, false,
                          false, false);
            },
            [opener](const std::string& url) {
                if (opener != nullptr) opener->OpenURL(url);
            });
    }
    lobby_ = &lobbyNode.addComponent<IntroSceneEx>(LobbyServices{.context = ctx_,
                                                                 .mIntroSceneComp = c,
                                                                 .scenes = services.tableScenes,
                                                                 .ads = services.tableAds,
                                                                 .backend = backend_ != nullptr ? &backend_->lobby() : nullptr,
                                                                 .session = versionCheck_.get(),
                                                                 .freeChips = c.freeChipsAnimation});
    // The lobby builds the private-table window (players, knock, stake, the room code with its keypad);
    // the menu's invitation path fills its room-code field.
    lobbyLayout_ = buildLobbyLayout(*lobby_, mainMenu->node(), root, c, ctx_, env_, *styles_);
    c.mRoomCodeField = &lobby_->roomCodeInput();
    arrangeMainMenu(mainMenu->node());
    if (services.promo != nullptr) addPromotion(root, *services.promo, services.urlOpener, menuBackend);
    for (Node* field : {c.guestNameInputField, c.updateGuestNameInputField}) {
        if (field == nullptr) continue;
        fields_.push_back(field);
        // A tap on the field gives it the focus; the field is its own target so the tap is not lost to
        // the page behind it.
        field->setRaycastTarget(true);
        field->pointer.onTap = [this, field](const PointerEvent&) { focusOnTap(field); };
    }
    if (backend_ != nullptr) {
        // The sign-in shows its dialogs and splash status on this menu while it is there.
        backendDialogs_ = std::make_unique<DialogBoxDialogs>(*dialogBox_);
        backend_->manager().attachView(menuPlayFabView(*backendDialogs_, c, env_));
        backend_->setDialogs(backendDialogs_.get());
        // The friends and leaderboard windows list what the backend holds.
        BuildSocialMenuWindows(c, ctx_, SocialLook{env_, *styles_}, backend_->manager(), services.chat);
    }
    root.setActive(true);
}

MenuScreen::~MenuScreen() {
    if (backend_ != nullptr) {
        backend_->manager().detachView();
        backend_->setDialogs(nullptr);
    }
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

void MenuScreen::addPromotion(Node& root, WindowPromo& promo, LumoUiFramework::UrlOpener* opener,
                              LumoUiFramework::MenuBackend* backend) {
    LumoUiFramework::IntroScreenUIController& c = *menu_.controller;
    auto log = [&game = ctx_.Game](std::string_view line) { game.Log(line); };
    BuildMoreGamesWindow(c, root, MoreGamesViewServices{env_, promo.events(), opener, log});
    UIPebbleAdsPanel& panel = BuildPebbleAdsWindow(
        c, root, env_,
        PebbleAdsPanelServices{.scheduler = ctx_.scheduler,
                               .sendEvent =
                                   [backend](std::string_view name, std::string_view key, std::string_view value) {
                                       if (backend != nullptr) backend->SendEvent(name, key, value);
                                   },
                               .urlOpener = opener,
                               .closeWindow = [&c] { c.HideWindow(UIWindows::PebbleAdsWindow); }});
    pebbleAds_ = std::make_unique<PebbleAds>(PebbleAdsServices{
        .context = ctx_,
        .http = promo.http(),
        .decoder = promo.decoder(),
        .pictures = promo.pictures(),
        .menu = c,
        .panel = panel,
        .resolve = [&promo](const std::string& address) { return promo.resolve(address); }});
    // The More Games button wears the badge and the icon the remote settings ask for.
    if (Node* button = c.GetScreen(UIScreens::MainMenuScreen)->node().findDescendant("MoreGamesButton")) {
        Node& badge = button->createChild("Badge");
        badge.setPosition({button->size().x / 2 - 10, button->size().y / 2 - 10});
        badge.setSize({22, 22});
        badge.setContent(PictureContent{"ui/button_red", {}, Color::white()});
        Node& icon = button->createChild("GameIcon");
        // On the button's top left corner, clear of its label.
        icon.setPosition({-button->size().x / 2 + 4, button->size().y / 2 - 4});
        icon.setSize({38, 38});
        button->addComponent<MG_OpenButton>(promo.events(), &badge, &icon);
    }
    // A menu opened after the module has read its settings and games shows them at once.
    if (const auto& settings = promo.moreGames().Settings())
        promo.events().onSettingsReadComplete.raise(settings->ShowBadge, settings->ButtonIconID,
                                                    settings->BubbleList);
    if (!promo.moreGames().GamesData().IconsSprite.empty())
        promo.events().onLoadIconComplete.raise(promo.moreGames().GamesData());
}

void MenuScreen::checkForHouseAd() {
    if (pebbleAds_) pebbleAds_->CheckForPebbleAds();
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
