/*
 * Ties push notices to private-table invitations. Once the backend's setup event arrives, the push
 * client is made and this device's push id is stored with the backend, where other players'
 * invitations look it up. Incoming notices are queued on the scheduler, sorted into refusals and
 * invitations, and an invitation becomes a join-or-cancel dialog. Joining goes straight through
 * the menu, or from a table screen by way of a scene reload. The room code in GameConsts is the
 * state shared by these steps, and delayed callbacks check a lifetime watch before touching the
 * manager.
 */
#include "session/social/one_signal_manager.h"

#include "backend/play_fab_manager.h"
#include "platform/scene/text_markup.h"
#include "platform/service_client/push_client.h"
#include "session/photon_manager.h"
#include "ui/intro_screen_ui_controller.h"

namespace gr {

OneSignalManager::OneSignalManager(ClientContext& context, PlayFabManager& backend, PushFactory makeClient,
                                   OneSignalSettings settings)
    : ctx_(context), backend_(backend), makeClient_(std::move(makeClient)), settings_(std::move(settings)) {
    // The event's flag is ignored, so Init runs whatever the setup reported, and again if the
    // event is raised again.
    setupComplete_ = backend_.onPlayfabSetupCompleteEvent.subscribe([this](bool) { Init(); });
}

// The client's handlers hold a bare pointer to this object, so they are dropped before any member
// is destroyed.
OneSignalManager::~OneSignalManager() { clientSubs_.clear(); }

void OneSignalManager::Init() {
    log("OneSignal Init----------------------------------------");
    // The client and its subscriptions are made once. A repeated setup event skips this block,
    // since subscribing twice would handle each notice twice; if no client could be made, the next
    // event tries again.
    if (!client_) {
        if (!makeClient_) return;
        client_ = makeClient_(ctx_.scheduler);
        if (!client_) return;
        // Handling always goes through the scheduler's queue, whatever thread told us.
        auto poster = ctx_.scheduler.poster();
        LifetimeWatch alive = lifetime_.watch();
        // The notice is captured by copy because the task runs after the client's callback has
        // returned. The watch is tested inside the task, as the manager may go while it is queued.
        auto deliver = [this, poster, alive](const PushNotice& notice) {
            poster.post([this, alive, notice] {
                if (alive.alive()) onNotification(notice);
            });
        };
        // A notice is handled when it is about to show as well as when it is opened, so an
        // invitation can raise its dialog without a tap.
        clientSubs_.push_back(client_->onNotificationWillShow.subscribe([this, deliver](const PushNotice& n) {
            auto it = n.contents.find("en");
            log("onNotificationWillShow " + (it == n.contents.end() ? std::string() : it->second));
            deliver(n);
        }));
        clientSubs_.push_back(client_->onNotificationOpened.subscribe(deliver));
        clientSubs_.push_back(client_->onSubscriptionChanged.subscribe([this](const std::string& id) {
            // An empty id would wipe the stored one, and an id already published needs no second
            // write to the backend.
            if (!id.empty() && id != localUserID_) publishPushId(id);
        }));
    }
    // The device key is made on the first run and saved before the client is initialized with it,
    // so later runs present the same key.
    PreferenceStore& store = ctx_.PlayerPreference.store();
    std::string key = store.getString(OneSignalSettings::kDeviceKeyPreference, "");
    if (key.empty()) {
        key = newPushDeviceKey();
        store.setString(OneSignalSettings::kDeviceKeyPreference, key);
        store.save();
    }
    client_->setRequiresPrivacyConsent(false);
    client_->initialize({settings_.appID, key});
    client_->clearAllNotifications();
    client_->setPushEnabled(true);
    LifetimeWatch alive = lifetime_.watch();
    client_->setLanguage("en", [this, alive] {
        if (!alive.alive() || !client_) return;
        auto readId = [this] {
            const std::string id = client_->pushSubscriptionId();
            log("PushSubscriptionState.userId " + id);
            // The id may come later, when the device's registration is answered (onSubscriptionChanged).
            if (id.empty())
                log("PushNotificationManager onPlayfabSetupComplete localUserID is null");
            else
                publishPushId(id);
        };
        if (client_->permissionGranted()) {
            readId();
            return;
        }
        // The id is read whatever the player answers; a refusal only leaves out the log line.
        client_->requestPermission([this, alive, readId](bool authorized) {
            if (!alive.alive()) return;
            if (authorized) log("InitAsync user accepted");
            readId();
        });
    });
}

void OneSignalManager::publishPushId(const std::string& id) {
    // Remembered before the upload, so a subscription change reporting the same id is recognised
    // and skipped.
    localUserID_ = id;
    backend_.oneSignalID = id;
    backend_.UpdateUserData("pushid", id, false);
}

void OneSignalManager::InviteAsync(const std::string& toUseID, const std::string& message, const std::string& data) {
    PushRequest request = invitationRequest(message, data, toUseID);
    LifetimeWatch alive = lifetime_.watch();
    // The invitation is addressed by backend user id, but a push needs the device's push id, so
    // the post waits for this lookup. The lambda is mutable because it fills the recipient into
    // its own copy of the request.
    backend_.GetOneSignalId(toUseID, [this, alive, request](bool ok, const std::string& pushId) mutable {
        if (!alive.alive()) return;
        if (!ok || pushId.empty()) {
            log("GetOneSignalId FAILED...");
            return;
        }
        request.includePlayerIds = {pushId};
        log("Posting notification now. to : " + pushId);
        if (client_) client_->postNotification(request, {});
    });
}

// Takes a push id, not a user id: the invitation carried the sender's, so no lookup is needed.
void OneSignalManager::SendResponse(const std::string& toPushID, const std::string& message) {
    if (!client_ || toPushID.empty()) {
        log("Notification failed to post.");
        return;
    }
    LifetimeWatch alive = lifetime_.watch();
    client_->postNotification(refusalRequest(message, toPushID), [this, alive](bool accepted) {
        if (alive.alive()) log(accepted ? "Notification posted successful!" : "Notification failed to post.");
    });
}

// Entry for a notice that comes from outside the client's own events; it takes the same queued
// route to onNotification.
void OneSignalManager::HandleNotification(const PushNotice& notice) {
    LifetimeWatch alive = lifetime_.watch();
    ctx_.scheduler.poster().post([this, alive, notice] {
        if (alive.alive()) onNotification(notice);
    });
}

void OneSignalManager::toast(const std::string& line) const {
    if (view_.toast) view_.toast(line, OneSignalSettings::kToastTime);
}

void OneSignalManager::onNotification(const PushNotice& notice) {
    log("Notification opened with text:  additionalData.Count " + std::to_string(notice.data.size()));
    if (notice.data.empty()) return;
    // A refusal is tested first, so a notice carrying both keys is shown as a refusal and its
    // invitation is not read.
    if (auto ack = notice.data.find("ack"); ack != notice.data.end()) {
        // The refusal is another player's text; the toast reads markup.
        toast(escapeMarkup(ack->second));
        return;
    }
    auto data = notice.data.find("data");
    if (data == notice.data.end()) return;
    std::optional<PushInvitation> invitation = parseInvitationPayload(data->second);
    if (!invitation) {
        log("Notification with an unreadable invitation dropped");
        return;
    }
    onInvitation(*invitation);
}

void OneSignalManager::onInvitation(const PushInvitation& invitation) {
    senderID_ = invitation.senderID;
    senderName_ = invitation.senderName;
    senderPushID_ = invitation.senderPushID;
    std::string& code = ctx_.GameConsts.PVT_ROOM_CODE;
    // An invitation without a room leaves nothing to join, and the stored code is cleared too.
    if (invitation.roomName.empty()) {
        isProcessingInvite = false;
        code.clear();
        return;
    }
    // With code "4821" stored, an invitation to "4821" only shows a toast, while one to "7130"
    // goes on to the dialog.
    if (!code.empty() && invitation.roomName == code) {
        isProcessingInvite = false;
        toast(text(LKeys::ALRCONNECTED));
        return;
    }
    isProcessingInvite = true;
    if (view_.closeDialog) view_.closeDialog();
    if (!view_.showTwoButton) return;
    // Room and reply address are copied for this dialog: a later invitation overwrites the sender
    // fields, and the answer must still go to the player who asked.
    const std::string room = invitation.roomName;
    const std::string refusalTo = invitation.senderPushID;
    LifetimeWatch alive = lifetime_.watch();
    view_.showTwoButton(text(LKeys::PRIVATEGAME), escapeMarkup(senderName_) + " " + text(LKeys::SENTUAREQUEST),
                        text(LKeys::JOIN), text(LKeys::CANCEL), [this, alive, room, refusalTo](bool join) {
                            if (!alive.alive()) return;
                            isProcessingInvite = false;
                            if (join) {
                                onJoin(room);
                                return;
                            }
                            ctx_.GameConsts.PVT_ROOM_CODE.clear();
                            SendResponse(refusalTo, ctx_.PlayerProfile.playerName() + " " + text(LKeys::REJREQ));
                        });
}

bool OneSignalManager::tableScreenOpen() const {
    switch (ctx_.Game.uiScreen()) {
        case UIScreens::PauseScreen:
        case UIScreens::GameplayScreen:
        case UIScreens::GameOverScreen:
        case UIScreens::InvitePanel: return true;
        default: return false;
    }
}

void OneSignalManager::onJoin(const std::string& roomCode) {
    toast(text(LKeys::ROOMCODE2) + " " + escapeMarkup(roomCode));
    // Mode and code are set before any path is chosen, because onJoinPrivateRoom takes no argument
    // and the join may run several delays later.
    ctx_.GameConsts.PLAY_MODE = PlayMode::PlayWithFriends;
    ctx_.GameConsts.PVT_ROOM_CODE = roomCode;
    if (!tableScreenOpen()) {
        if (auto* menu = ctx_.GameManager.introScreenUIController) menu->onJoinPrivateRoom();
        return;
    }
    PhotonManager* session = ctx_.GameManager.photonManager;
    // With no room to leave, the reload starts at once. Otherwise the session disconnects first
    // and the reload follows after kReloadDelay.
    if (session == nullptr || !session->inRoom()) {
        ReloadGameSceneAndJoinTheGameNow();
        return;
    }
    session->DisconnectFromPhoton();
    ctx_.scheduler.invoke(lifetime_, "ReloadGameSceneAndJoinTheGameNow", OneSignalSettings::kReloadDelay,
                          [this] { ReloadGameSceneAndJoinTheGameNow(); });
}

void OneSignalManager::ReloadGameSceneAndJoinTheGameNow() {
    log("Reloading the game scene now to join the private game " + ctx_.GameConsts.PVT_ROOM_CODE);
    if (view_.showLoading) view_.showLoading(text(LKeys::PLEASEWAIT));
    // Coming from a live room, kReloadDelay therefore passes twice: once after the disconnect and
    // once here behind the loading overlay.
    ctx_.scheduler.invoke(lifetime_, "loadIntroScene", OneSignalSettings::kReloadDelay, [this] {
        log("loading intro scene");
        LifetimeWatch alive = lifetime_.watch();
        auto loaded = [this, alive] {
            if (!alive.alive()) return;
            if (view_.hideLoading) view_.hideLoading();
            // The menu pointer is read only when this delay ends, after the scene has loaded,
            // rather than being held across the load.
            ctx_.scheduler.invoke(lifetime_, "onJoinPrivateRoom", OneSignalSettings::kJoinAfterLoadDelay, [this] {
                if (auto* menu = ctx_.GameManager.introScreenUIController) menu->onJoinPrivateRoom();
            });
        };
        // Without a scene loader in the view, the same closing steps run directly, so the overlay
        // is still hidden and the join still follows.
        if (view_.loadIntroScene)
            view_.loadIntroScene(loaded);
        else
            loaded();
    });
}

}  // namespace gr
