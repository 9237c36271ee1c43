/*
 * Keeps one scene on screen at a time and passes the back key and typed text to it. A request is
 * noted at once but carried out by the scheduler, so a scene that asks to leave is not destroyed
 * inside its own callback; the switch then closes the old scene before building the new one. While
 * a request is pending, keys and text are dropped. The switcher also remembers that the main menu
 * was reached, so that a later menu can be told.
 */
#include "apps/ginrummy/game/scene_switcher.h"

#include <cmath>
#include <string>

#include "app/game.h"
#include "platform/scene/node.h"

namespace gr {

namespace {
Node& picture(Node& parent, std::string name, Vec2 at, Vec2 size, std::string art) {
    Node& n = parent.createChild(std::move(name));
    n.setPosition(at);
    n.setSize(size);
    n.setContent(PictureContent{std::move(art), {}, Color::white()});
    return n;
}
}  // namespace

BootScreen::BootScreen(ClientContext& context, SceneTree& tree, LumoUiFramework::SceneLoader& loader)
    : tree_(tree), boot_(context.scheduler, loader) {
    Node& layer = tree_.addLayer(kBootLayer, kBootLayerOrder);
    Node& page = layer.createChild("BootPage");
    page.setPosition(SceneTree::kCanvasSize * 0.5f);
    page.setSize(SceneTree::kCanvasSize);
    page.setContent(PictureContent{"table/bg1", {}, Color::white()});
    // Four aces fanned under the title, as a hand is held.
    const char* aces[] = {"card/S1", "card/H1", "card/C1", "card/D1"};
    for (int i = 0; i < 4; ++i) {
        // step runs -1.5, -0.5, 0.5, 1.5, which puts the cards at x -105, -35, 35, 105 with
        // rotations 18, 6, -6, -18. The outer two sit lower, at y -82 against -74.
        const float step = static_cast<float>(i) - 1.5f;
        Node& card = picture(page, "Ace" + std::to_string(i), {70.0f * step, -70.0f - 8.0f * std::abs(step)},
                             {150, 210}, aces[i]);
        card.setRotation(-12.0f * step);
    }
    Node& title = page.createChild("Title");
    title.setPosition({0, 170});
    title.setSize({1000, 100});
    TextContent text;
    text.text = context.currentGameData().gameTitle;
    text.font = "DejaVuSans-Bold";
    text.fontSize = 72;
    text.hAlign = HAlign::Center;
    title.setContent(text);
    title_ = &title;
    picture(page, "Loading", {0, -280}, {56, 56}, "icon/loading");
}

BootScreen::~BootScreen() {
    tree_.removeLayer(kBootLayer);
}

SceneSwitcher::SceneSwitcher(SceneSwitcherServices services) : services_(std::move(services)) {}

// Pending switches and the work under persistent_ are cancelled first, so none of it runs on a
// switcher being torn down. Leaving a scene does not cancel persistent_, so what the table puts
// under it can outlast the table.
SceneSwitcher::~SceneSwitcher() {
    services_.context.scheduler.cancelAll(lifetime_);
    services_.context.scheduler.cancelAll(persistent_);
    close();
}

void SceneSwitcher::close() {
    // The table's dialogs and HUD hold ads and sound callbacks; each screen removes its own layers.
    table_.reset();
    // Has to be read before the menu goes. The flag is set here and not cleared, so once the main
    // menu was reached, a menu opened after a table gets reenterMainMenu true.
    if (menu_ && menu_->controller().reachedMainMenu()) menuReached_ = true;
    menu_.reset();
    boot_.reset();
    current_ = WindowScene::None;
}

void SceneSwitcher::open(WindowScene scene) {
    // Cleared before building rather than after, so a request the new scene makes while it starts
    // stays pending instead of being wiped.
    pending_.reset();
    close();
    switch (scene) {
        case WindowScene::Boot:
            // The switcher itself is the boot's scene loader, so a scene the boot loads comes back
            // through LoadScene as a request.
            boot_ = std::make_unique<BootScreen>(services_.context, services_.tree, *this);
            boot_->boot().Start();
            break;
        case WindowScene::Menu:
            menu_ = std::make_unique<MenuScreen>(MenuScreenServices{.context = services_.context,
                                                                    .tree = services_.tree,
                                                                    .scenes = *this,
                                                                    .tableScenes = *this,
                                                                    .tableAds = services_.tableAds,
                                                                    .ads = services_.menuAds,
                                                                    .uiAds = services_.uiAds,
                                                                    .clipboard = services_.clipboard,
                                                                    .urlOpener = services_.urlOpener,
                                                                    .sound = services_.sound,
                                                                    .backend = services_.backend,
                                                                    .onQuit = services_.onQuit,
                                                                    .promo = services_.promo,
                                                                    .reenterMainMenu = menuReached_,
                                                                    .onlinePlay = static_cast<bool>(services_.makeRoomService),
                                                                    .chat = services_.chat});
            break;
        case WindowScene::Table:
            table_ = std::make_unique<TableScreen>(
                TableScreenServices{.context = services_.context,
                                    .tree = services_.tree,
                                    .ads = services_.tableAds,
                                    .uiAds = services_.uiAds,
                                    .sound = services_.sound,
                                    .backend = services_.backend,
                                    // The HUD's way to the menu and the quit question both return to the
                                    // menu, where the game is quit.
                                    .onLeave = [this] { request(WindowScene::Menu); },
                                    .persistentOwner = &persistent_,
                                    .makeRoomService = services_.makeRoomService,
                                    .photonSettings = services_.photonSettings,
                                    .chat = services_.chat,
                                    .push = services_.push,
                                    .share = [this](const ShareText& share) {
                                        // No share sheet on the desktop: the text goes to the clipboard.
                                        if (services_.clipboard == nullptr || !table_) return;
                                        if (services_.clipboard->SetText(share.text))
                                            table_->dialogBox().ShowToastMessage(share.title, 2.0);
                                    }});
            // Started once table_ is set, so a callback that looks at table_, as share does, finds
            // it even while the table is starting.
            table_->start();
            break;
        // close() has already left current_ at None, and an empty window is not counted in built_.
        case WindowScene::None:
            return;
    }
    current_ = scene;
    ++built_;
}

void SceneSwitcher::request(WindowScene scene) {
    pending_ = scene;
    // One switch per frame: a second request before it replaces the first.
    services_.context.scheduler.cancelAll(lifetime_);
    services_.context.scheduler.invoke(lifetime_, "switchScene", 0, [this] {
        if (!pending_) return;
        // The scene is passed by value, which lets open() clear pending_ without losing it.
        open(*pending_);
    });
}

// The mode matters for the table's scenes: the game scene has to come with Single and its HUD with
// Additive, while the intro scene opens the menu in either mode. Any other pairing is logged and
// leaves the current scene and a pending request as they were.
void SceneSwitcher::LoadScene(const std::string& sceneName, LoadSceneMode mode) {
    if (sceneName == Game::INTROSCENENAME) {
        request(WindowScene::Menu);
    } else if (sceneName == Game::GAMESCENENAME && mode == LoadSceneMode::Single) {
        request(WindowScene::Table);
    } else if (sceneName == Game::GAMESCENEHUDNAME && mode == LoadSceneMode::Additive) {
        // The HUD is built with the table.
    } else {
        services_.context.logger.log("SceneSwitcher: no scene '" + sceneName + "'");
    }
}

void SceneSwitcher::LoadScene(std::string_view name, bool additive) {
    LoadScene(std::string(name), additive ? LoadSceneMode::Additive : LoadSceneMode::Single);
}

void SceneSwitcher::onBackKey() {
    // A switch under way takes no key: the scene it leaves is about to go.
    if (pending_) return;
    if (table_)
        table_->onBackKey();
    else if (menu_)
        menu_->onBackKey();
}

// At most one of menu_ and table_ exists, since open() closes the old scene first, so the text
// reaches one scene; on the boot page it goes nowhere.
void SceneSwitcher::typeText(const std::string& text) {
    if (menu_ && !pending_) menu_->typeText(text);
    if (table_ && !pending_) table_->typeText(text);
}

void SceneSwitcher::backspace() {
    if (menu_ && !pending_) menu_->backspace();
    if (table_ && !pending_) table_->backspace();
}

void SceneSwitcher::submit() {
    if (menu_ && !pending_) menu_->submit();
    if (table_ && !pending_) table_->submit();
}

// SceneInput asks this each frame, so answering false during a switch turns the platform's text
// input off until the new scene has a field taking text.
bool SceneSwitcher::wantsText() const {
    if (pending_) return false;
    return (menu_ && menu_->focusedField() != nullptr) || (table_ && table_->wantsText());
}

}  // namespace gr
