// Push invitations: the device registers with the push service once the backend sign-in is complete and
// publishes its push id as the public user data "pushid"; the challenge button of a friend row sends an
// invitation to that friend's push id; an invitation that arrives (in front, or opened later) offers to
// join the private table, and a refusal goes back to the sender's push id as a short notice.
//
// One per client for the whole run. Notifications are handled on the client's main thread: whatever thread
// they arrive on, the handling is posted to the scheduler first.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/context.h"
#include "platform/lifetime.h"
#include "platform/push_service.h"
#include "session/social/push_payload.h"

namespace gr {

class PlayFabManager;

// The screens the push manager reaches, wired to the scene shown now (its dialog layer) and the scene loader.
struct PushView {
    // Closes an open dialog through its cancel answer.
    std::function<void()> closeDialog;
    // A two-button dialog; the answer is true for the first button.
    std::function<void(const std::string& title, const std::string& body, const std::string& yes,
                       const std::string& no, std::function<void(bool yes)> answer)>
        showTwoButton;
    std::function<void(const std::string& text, double seconds)> toast;
    std::function<void(const std::string& text)> showLoading;
    std::function<void()> hideLoading;
    // Loads the menu scene; onLoaded runs once it is up.
    std::function<void(std::function<void()> onLoaded)> loadIntroScene;
};

struct OneSignalSettings {
    std::string appID = "6f1e3c52-0d44-4a5e-9b1f-2c7d8a9e4b30";
    static constexpr const char* kDeviceKeyPreference = "pushDeviceKey";
    static constexpr double kToastTime = 3.0;
    static constexpr double kReloadDelay = 1.5;
    static constexpr double kJoinAfterLoadDelay = 1.0;
};

class OneSignalManager {
public:
    using PushFactory = std::function<std::unique_ptr<PushService>(Scheduler&)>;

    OneSignalManager(ClientContext& context, PlayFabManager& backend, PushFactory makeClient,
                     OneSignalSettings settings = {});
    OneSignalManager(const OneSignalManager&) = delete;
    OneSignalManager& operator=(const OneSignalManager&) = delete;
    ~OneSignalManager();

    void setView(PushView view) { view_ = std::move(view); }

    // Registration (also run on every completed backend setup).
    void Init();
    // Sends an invitation to the backend friend toUseID: its "pushid" is read first; none, nothing is sent.
    void InviteAsync(const std::string& toUseID, const std::string& message, const std::string& data);
    // Posts the refusal to a push id.
    void SendResponse(const std::string& toPushID, const std::string& message);
    // A notification the push service delivered (also callable from another thread: it is posted first).
    void HandleNotification(const PushNotice& notice);
    // Leaves for the menu and offers the private table PVT_ROOM_CODE there.
    void ReloadGameSceneAndJoinTheGameNow();

    const std::string& localUserID() const { return localUserID_; }
    const std::string& senderID() const { return senderID_; }
    const std::string& senderName() const { return senderName_; }
    const std::string& senderPushID() const { return senderPushID_; }
    bool isProcessingInvite = false;
    PushService* pushClient() const { return client_.get(); }

private:
    void onNotification(const PushNotice& notice);
    void onInvitation(const PushInvitation& invitation);
    void onJoin(const std::string& roomCode);
    void publishPushId(const std::string& id);
    bool tableScreenOpen() const;
    void toast(const std::string& text) const;
    std::string text(LKeys key) const { return ctx_.Game.GetLocTxt(key); }
    void log(const std::string& line) const { ctx_.Game.Log(line); }

    ClientContext& ctx_;
    PlayFabManager& backend_;
    PushFactory makeClient_;
    OneSignalSettings settings_;
    PushView view_;
    std::unique_ptr<PushService> client_;
    std::string localUserID_;
    std::string senderID_, senderName_, senderPushID_;
    Subscription setupComplete_;
    std::vector<Subscription> clientSubs_;
    Lifetime lifetime_;
};

}  // namespace gr
