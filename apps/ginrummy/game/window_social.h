// The social layer of the window for the whole run: the chat connection (friends' presence and requests),
// push invitations and the avatar pictures, started by the backend's sign-in and shown through the dialog
// layer of whatever scene is up.
#pragma once

#include <memory>

#include "apps/ginrummy/game/online_services.h"
#include "apps/ginrummy/game/scene_switcher.h"
#include "backend/facebook_manager.h"
#include "platform/lifetime.h"
#include "session/social/one_signal_manager.h"
#include "session/social/photon_chat.h"
#include "session/social/social_panels.h"

namespace gr {

class WindowSocial {
public:
    WindowSocial(ClientContext& context, PlayFabManager& backend, const OnlineServices& services,
                 SceneSwitcher& scenes, HttpClient& http, const PictureDecoder& decoder);
    WindowSocial(const WindowSocial&) = delete;
    WindowSocial& operator=(const WindowSocial&) = delete;

    PhotonChat& chat() { return chat_; }
    OneSignalManager& push() { return push_; }
    FacebookManager& facebook() { return facebook_; }

private:
    LumoUiFramework::DialogBox* dialogBox() const;

    ClientContext& ctx_;
    SceneSwitcher& scenes_;
    PhotonChat chat_;
    OneSignalManager push_;
    FacebookManager facebook_;
    UIFriendRequestNotification requests_;
    Subscription requestShown_;
    Subscription notices_;
    Lifetime lifetime_;
};

}  // namespace gr
