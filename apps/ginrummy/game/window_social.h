// The social layer of the window for the whole run: the chat connection (friends' presence and requests),
// push invitations and the avatar pictures, started by the backend's sign-in and shown through the dialog
// layer of whatever scene is up; friend requests and notices on a layer of their own over every scene.
#pragma once

#include <memory>

#include "apps/ginrummy/game/online_services.h"
#include "apps/ginrummy/game/scene_switcher.h"
#include "backend/facebook_manager.h"
#include "platform/lifetime.h"
#include "session/social/one_signal_manager.h"
#include "session/social/photon_chat.h"
#include "session/social/social_panels.h"
#include "session/social/social_windows.h"
#include "ui/ui_data.h"
#include "ui/ui_environment.h"

namespace gr {

class WindowSocial {
public:
    // The layer of the friend-request panel and the notification strip, above the scenes' pages and below
    // their dialogs.
    static constexpr const char* kNoticeLayer = "SocialNotices";
    static constexpr int kNoticeLayerOrder = 90;

    WindowSocial(ClientContext& context, PlayFabManager& backend, const OnlineServices& services,
                 SceneSwitcher& scenes, SceneTree& tree, HttpClient& http, const PictureDecoder& decoder);
    ~WindowSocial();
    WindowSocial(const WindowSocial&) = delete;
    WindowSocial& operator=(const WindowSocial&) = delete;

    PhotonChat& chat() { return chat_; }
    OneSignalManager& push() { return push_; }
    FacebookManager& facebook() { return facebook_; }
    UIFriendRequestNotification& requests() { return requests_; }
    const SocialNoticeViews& notices() const { return views_; }

private:
    LumoUiFramework::DialogBox* dialogBox() const;

    ClientContext& ctx_;
    SceneSwitcher& scenes_;
    SceneTree& tree_;
    LumoUiFramework::UIEnvironment env_;
    std::unique_ptr<LumoUiFramework::UIData> styles_;
    PhotonChat chat_;
    OneSignalManager push_;
    FacebookManager facebook_;
    UIFriendRequestNotification requests_;
    UIGameNotification notification_;
    SocialNoticeViews views_;
    Lifetime lifetime_;
};

}  // namespace gr
