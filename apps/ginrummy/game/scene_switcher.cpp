#include "apps/ginrummy/game/scene_switcher.h"

#include "app/game.h"

namespace gr {

SceneSwitcher::SceneSwitcher(SceneSwitcherServices services) : services_(std::move(services)) {}

SceneSwitcher::~SceneSwitcher() {
    services_.context.scheduler.cancelAll(lifetime_);
    services_.context.scheduler.cancelAll(persistent_);
    close();
}

void SceneSwitcher::close() {
    // The table's dialogs and HUD hold ads and sound callbacks; each screen removes its own layers.
    table_.reset();
    menu_.reset();
    current_ = WindowScene::None;
}

void SceneSwitcher::open(WindowScene scene) {
    pending_.reset();
    close();
    switch (scene) {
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
                                                                    .onQuit = services_.onQuit});
            break;
        case WindowScene::Table:
            table_ = std::make_unique<TableScreen>(
                TableScreenServices{.context = services_.context,
                                    .tree = services_.tree,
                                    .ads = services_.tableAds,
                                    .uiAds = services_.uiAds,
                                    .sound = services_.sound,
                                    // The HUD's way to the menu and the quit question both return to the
                                    // menu, where the game is quit.
                                    .onLeave = [this] { request(WindowScene::Menu); },
                                    .persistentOwner = &persistent_});
            table_->start();
            break;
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
        open(*pending_);
    });
}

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

void SceneSwitcher::typeText(const std::string& text) {
    if (menu_ && !pending_) menu_->typeText(text);
}

void SceneSwitcher::backspace() {
    if (menu_ && !pending_) menu_->backspace();
}

void SceneSwitcher::submit() {
    if (menu_ && !pending_) menu_->submit();
}

bool SceneSwitcher::wantsText() const {
    return menu_ && !pending_ && menu_->focusedField() != nullptr;
}

}  // namespace gr
