/*
 * Connects chat, push invitations and friend notices to whichever scene is shown. The push manager
 * gets callbacks that look up the current dialog box at each call, so none of them keeps a box
 * across a scene change, and a request to show something is dropped when there is no box. The
 * notices are built once, on a layer of their own in the tree.
 */
#include "apps/ginrummy/game/window_social.h"

#include "apps/ginrummy/game/menu_screen.h"
#include "apps/ginrummy/game/table_screen.h"
#include "ui/dialog_box.h"

namespace gr {

// Members are built in the order of their declaration: chat_ comes before requests_, which takes
// it, and env_ and styles_ are ready for the notices built in the body.
WindowSocial::WindowSocial(ClientContext& context, PlayFabManager& backend, const OnlineServices& services,
                           SceneSwitcher& scenes, SceneTree& tree, HttpClient& http, const PictureDecoder& decoder)
    : ctx_(context),
      scenes_(scenes),
      tree_(tree),
      env_(LumoUiFramework::UIEnvironment::forClient(context)),
      styles_(LumoUiFramework::makeBuiltInUIData()),
      chat_(context, backend, services.makeChatService,
            PhotonChatSettings{.inFirstScene = [&scenes] { return scenes.menu() != nullptr; }}),
      push_(context, backend, services.makePushService),
      facebook_(context, http, decoder),
      requests_(context, chat_),
      notification_(context) {
    PushView view;
    view.closeDialog = [this] {
        if (auto* d = dialogBox(); d != nullptr && d->showingDialog()) d->CloseDialogWithCancelCallback();
    };
    // The dialog reports the response and a cancel separately; answer gets true only for a yes
    // that was not cancelled.
    view.showTwoButton = [this](const std::string& title, const std::string& body, const std::string& yes,
                                const std::string& no, std::function<void(bool)> answer) {
        if (auto* d = dialogBox())
            d->Show(title, body, yes, no,
                    [answer = std::move(answer)](bool response, bool didCancel) { answer(response && !didCancel); },
                    false, false, false);
    };
    view.toast = [this](const std::string& text, double seconds) {
        if (auto* d = dialogBox()) d->ShowToastMessage(text, seconds);
    };
    view.showLoading = [this](const std::string& text) {
        if (auto* d = dialogBox()) d->ShowLoadingScreen(text);
    };
    view.hideLoading = [this] {
        if (auto* d = dialogBox()) d->HideLoadingScreen();
    };
    view.loadIntroScene = [this](std::function<void()> onLoaded) {
        scenes_.LoadScene(std::string(Game::INTROSCENENAME), LoadSceneMode::Single);
        // The switch happens on a later frame; the menu's join step waits for it.
        ctx_.scheduler.invokeRepeating(lifetime_, "waitForMenu", 0.1, 0.1, [this, onLoaded] {
            if (scenes_.menu() == nullptr) return;
            // Stops the repeat before going on, so onLoaded runs once and not again every 0.1 s.
            ctx_.scheduler.cancelInvoke(lifetime_, "waitForMenu");
            onLoaded();
        });
    };
    push_.setView(std::move(view));
    // Presence, answers and table notices show on the strip, a friend request on its panel, over whatever
    // scene is up.
    Node& layer = tree_.addLayer(kNoticeLayer, kNoticeLayerOrder);
    views_ = BuildSocialNotices(layer, ctx_, SocialLook{env_, *styles_}, requests_, notification_);
}

// Runs before the members are destroyed, so the layer goes while the views and notifications
// behind its nodes still exist. The tree must outlive this object.
WindowSocial::~WindowSocial() { tree_.removeLayer(kNoticeLayer); }

// Null when neither a menu nor a table is up, so callers test the result each time.
LumoUiFramework::DialogBox* WindowSocial::dialogBox() const {
    if (MenuScreen* menu = scenes_.menu()) return &menu->dialogBox();
    if (TableScreen* table = scenes_.table()) return &table->dialogBox();
    return nullptr;
}

}  // namespace gr
