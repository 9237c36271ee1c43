#include "apps/ginrummy/game/table_screen.h"

#include <chrono>
#include <string>

#include "apps/ginrummy/game/table_dressing.h"
#include "platform/scene/node.h"
#include "platform/scene/text_markup.h"
#include "session/social/social_windows.h"
#include "table/hud/layout_nodes.h"
#include "ui/menu/ui_input_field.h"
#include "ui/ui_window.h"
#include "ui/ui_data.h"

namespace gr {

TableScreen::TableScreen(const TableScreenServices& services)
    : ctx_(services.context),
      tree_(services.tree),
      ads_(services.ads != nullptr ? services.ads : &noAds_),
      givenAds_(services.ads),
      sound_(services.sound),
      onLeave_(services.onLeave),
      backend_(services.backend),
      persistentOwner_(services.persistentOwner != nullptr ? services.persistentOwner : &lifetime_),

      env_(LumoUiFramework::UIEnvironment::forClient(services.context)),
      styles_(LumoUiFramework::makeBuiltInUIData()),
      makeRoomService_(services.makeRoomService),
      photonSettings_(services.photonSettings),
      socialChat_(services.chat),
      push_(services.push),
      share_(services.share) {
    env_.ads = services.uiAds;
    env_.quitApplication = [this] { leave(); };
    // Without a room service the table plays on this machine: no room, no stake held by a backend.
    if (!makeRoomService_) ctx_.GameConsts.PLAY_MODE = PlayMode::Offline;
    tree_.addLayer(kTableLayer, kTableLayerOrder);
    tree_.addLayer(kHudLayer, kHudLayerOrder);
    Node& dialogLayer = tree_.addLayer(kDialogLayer, kDialogLayerOrder);
    Node& host = dialogLayer.createChild("DialogBox");
    dialogBox_ = &host.addComponent<LumoUiFramework::DialogBox>(
        env_, LumoUiFramework::DialogBox::standardTemplate(env_, *styles_));
    // Made now, so the first question does not build the layer in the middle of a frame.
    dialogBox_->messageBox();
    dialogs_ = std::make_unique<HudDialogs>(*dialogBox_);
    buildTable();
}

TableScreen::~TableScreen() {
    ctx_.scheduler.cancelAll(lifetime_);
    tearDownTable();
    tree_.removeLayer(kDialogLayer);
    tree_.removeLayer(kHudLayer);
    tree_.removeLayer(kTableLayer);
}

void TableScreen::buildTable() {
    ++tablesBuilt_;
    Node& hudNode = tree_.layer(kHudLayer)->createChild("GameSceneHUD");
    // Inactive until its pages exist: the controller starts with them.
    hudNode.setActive(false);
    HudServices hudServices{.context = ctx_, .environment = env_, .dialogBox = dialogBox_, .scenes = *this};
    // The HUD's interstitial after a quit may run once the table is gone: it gets the owner's ads (none
    // without ads), never the stand-in that goes with this screen.
    hudServices.ads = givenAds_;
    hudServices.sound = sound_;
    hudServices.persistentOwner = persistentOwner_;
    // Chat lines go to every seat through the session; the window's nodes come with the layout.
    chat_ = std::make_unique<UIChatPopup>(ctx_, UIChatPopup::View{}, [this](const std::string& payload) {
        if (photon_) photon_->SendMessageToRoomChat(ctx_.PlayerProfile.playerName(), payload);
    });
    hudServices.chat = chat_.get();
    if (backend_ != nullptr) {
        hudServices.backend = &backend_->hud();
        hudServices.achievements = &backend_->hud();
    }
    hud_ = &hudNode.addComponent<GameSceneUIController>(hudServices);
    layout_ = buildHudLayout(*hud_, ctx_, env_, *styles_);
    addResultQuitButton();
    buildChatWindow();

    table_ = std::make_unique<GameScene>(
        TableServices{ctx_, *tree_.layer(kTableLayer), *dialogs_, *hud_, *ads_,
                      backend_ != nullptr ? &backend_->table() : nullptr});
    dressTable(table_->view(), ctx_.scheduler);
    panel_ = std::make_unique<UIGameOverPanel>(*table_, *layout_.resultRoot);
    table_->setResultPanel(panel_.get());
    hud_->setTable(table_.get());
    // Every online or friends table gets a new session controller of its own.
    if (makeRoomService_ && ctx_.GameConsts.PLAY_MODE != PlayMode::Offline) rooms_ = makeRoomService_(ctx_.scheduler);
    if (rooms_) {
        photon_ = std::make_unique<PhotonManager>(ctx_, *table_, *rooms_, photonSettings_);
        table_->setSession(photon_.get());
        hud_->setSession(photon_.get());
        if (backend_ != nullptr) {
            roomCreated_ = photon_->onPrivateRoomCreatedEvent().subscribe([this](const std::string&) {
                showInvitePanel();
            });
            playerJoined_ = photon_->onPlayerJoinedEvent().subscribe(
                [this](const std::string& name, const std::string&, int avatar) {
                    if (!invitePanel_) return;
                    invitePanel_->onFriendJoined(1, name, avatar);
                    drawInvitePanel();
                });
        }
    }
    if (layout_.handActions != nullptr) layout_.handActions->setTable(table_.get());
    // Every match that ends at this table goes into the device's history.
    if (MatchHistory* history = ctx_.matchHistory) {
        recorder_ = std::make_unique<MatchRecorder>(
            *table_, [history](MatchRecord match) { history->add(std::move(match)); },
            [] {
                return std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                    .count();
            });
    }
    hudNode.setActive(true);
}

void TableScreen::addResultQuitButton() {
    // The result screen's only button is the new game one, which the match's end shows and a lack of coins
    // hides again; without this one a mouse player would have no way off the screen but the Escape key.
    Node& screen = *layout_.resultRoot->parent();
    GameSceneUIController& hud = *hud_;
    resultQuit_ = &layout::button(env_, *styles_, screen, "QuitButton", LumoUiFramework::Styles::RedButton,
                                  kResultQuitPosition, {240, 70}, [&hud] { hud.QuitButtonTap(); });
    layout::setLabel(*resultQuit_, ctx_.Game.GetLocTxt(LKeys::QUIT));
}

void TableScreen::buildChatWindow() {
    if (layout_.chatRoot == nullptr) return;
    Node& root = *layout_.chatRoot;
    // The transcript: one line a message, the newest at the bottom; older lines leave at the top.
    Node& lines = root.createChild("ChatView");
    lines.setPosition({0, 30});
    lines.setSize({700, 360});
    lines.setClipsChildren(true);
    Node& transcript = layout::text(env_, *styles_, lines, "ChatTranscript", LumoUiFramework::Styles::SmallText,
                                    {0, 0}, {680, 360});
    if (const TextContent* t = transcript.text()) {
        TextContent wrapped = *t;
        wrapped.overflow = TextOverflow::Wrap;
        wrapped.hAlign = HAlign::Left;
        wrapped.vAlign = VAlign::Bottom;
        transcript.setContent(wrapped);
    }
    // The input line on a field of its own, so a player sees where the typing goes.
    layout::picture(root, "ChatInputBox", "ui/panel", {-90, -200}, {540, 60});
    Node& input = layout::text(env_, *styles_, root, "ChatInput", LumoUiFramework::Styles::BodyText, {-90, -200},
                               {520, 56});
    if (const TextContent* t = input.text()) {
        TextContent left = *t;
        left.hAlign = HAlign::Left;
        input.setContent(left);
    }
    chatInput_ = &input.addComponent<LumoUiFramework::UIInputField>();
    chatInput_->characterLimit = 80;
    UIChatPopup* chat = chat_.get();
    Node& send = layout::button(env_, *styles_, root, "SendButton", LumoUiFramework::Styles::GreenButton,
                                {270, -200}, {150, 64}, [chat] { chat->SubmitInput(); });
    layout::setLabel(send, env_.localization.text(kSendKey));
    GameSceneUIController* hud = hud_;
    UIChatPopup::View view;
    view.chatWindowMessageLabel = &transcript;
    view.inputField = chatInput_;
    view.messageNotificationIcon = hud_->mChatNotification;
    view.showingChatWindow = [hud] {
        auto* w = hud->GetWindow(UIWindows::ChatWindow);
        return w != nullptr && w->IsActive();
    };
    chat_->setView(std::move(view));
}

void TableScreen::showInvitePanel() {
    if (backend_ == nullptr || layout_.inviteRoot == nullptr) return;
    PanelDialogs dialogs;
    friendsPanel_ = std::make_unique<UIFriendsPanel>(ctx_, backend_->manager(), dialogs, socialChat_, push_);
    invitePanel_ = std::make_unique<InvitePanel>(ctx_, *friendsPanel_);
    friendsChanged_ = friendsPanel_->onChanged.subscribe([this] { drawInvitePanel(); });
    hud_->showScreen(UIScreens::InvitePanel, [this] {
        // The panel shows the code itself; the waiting overlay would cover it.
        dialogBox_->HideLoadingScreen();
        LifetimeWatch alive = lifetime_.watch();
        backend_->manager().GetFriendsList([this, alive](bool ok, const std::vector<BackendFriend>& friends) {
            if (!alive.alive() || !ok || !invitePanel_) return;
            invitePanel_->showInvitePanel(ctx_.GameConsts.PVT_ROOM_CODE, ctx_.PlayerProfile.playerName(),
                                          ctx_.PlayerPreference.avatarIndex(), friends);
            drawInvitePanel();
        });
    });
}

void TableScreen::drawInvitePanel() {
    if (!invitePanel_ || layout_.inviteRoot == nullptr) return;
    Node& root = *layout_.inviteRoot;
    root.destroyChildren();
    using LumoUiFramework::Styles::BodyText;
    // An opaque panel over the table: the stock and the table's waiting line stay behind it.
    layout::picture(root, "Panel", "ui/window", kInvitePanelCentre, kInvitePanelSize);
    layout::text(env_, *styles_, root, "RoomCode", LumoUiFramework::Styles::TitleText, {640, 625}, {600, 56},
                 ctx_.Game.GetLocTxt(LKeys::ROOMCODE2) + " " + escapeMarkup(invitePanel_->roomCodeText()));
    const auto& avatars = ctx_.GameSkins.currentGameData().guestAvatars;
    for (int i = 0; i < InvitePanel::kMaxSlots; ++i) {
        const auto& slot = invitePanel_->slot(i);
        if (!slot.shown) continue;
        const float x = 340.0f + 300.0f * static_cast<float>(i);
        const bool known = slot.avatarID >= 0 && static_cast<std::size_t>(slot.avatarID) < avatars.size();
        if (!slot.playerName.empty() && known)
            layout::picture(root, "SlotAvatar" + std::to_string(i), avatars[static_cast<std::size_t>(slot.avatarID)],
                            {x - 100, 545}, {56, 56});
        layout::text(env_, *styles_, root, "Slot" + std::to_string(i), BodyText, {x + 20, 545}, {200, 44},
                     slot.playerName.empty() ? std::string("...") : escapeMarkup(slot.playerName));
    }
    if (share_) {
        Node& b = layout::button(env_, *styles_, root, "ShareButton", LumoUiFramework::Styles::GreenButton,
                                 {1030, 625}, {180, 56}, [this] {
                                     share_(inviteShareText(ctx_.Game, backend_->manager().shareMessage(),
                                                            ctx_.GameConsts.PVT_ROOM_CODE));
                                 });
        layout::setLabel(b, ctx_.Game.GetLocTxt(LKeys::SHARE));
    }
    if (invitePanel_->noFriendsOverlayShown()) {
        Node& none = layout::text(env_, *styles_, root, "NoFriends", BodyText, {640, 360}, {760, 120},
                                  ctx_.Game.GetLocTxt(LKeys::NOFRIENDS));
        if (const TextContent* t = none.text()) {
            TextContent wrapped = *t;
            wrapped.overflow = TextOverflow::Wrap;
            none.setContent(wrapped);
        }
        return;
    }
    // The rows are children of their own node, so a redraw of the rows leaves the code and the slots.
    Node& rows = root.createChild("FriendRows");
    drawFriendRows(SocialLook{env_, *styles_}, ctx_, rows, *friendsPanel_, {640, 460}, 860, 5, lifetime_);
}

bool TableScreen::wantsText() const {
    if (chatInput_ == nullptr || hud_ == nullptr) return false;
    auto* w = hud_->GetWindow(UIWindows::ChatWindow);
    return w != nullptr && w->IsActive();
}

void TableScreen::typeText(const std::string& text) {
    if (wantsText()) chatInput_->InsertText(text);
}

void TableScreen::backspace() {
    if (wantsText()) chatInput_->Backspace();
}

void TableScreen::submit() {
    if (wantsText()) chat_->SubmitInput();
}

void TableScreen::tearDownTable() {
    // The panel and the HUD watch the table's lifetime; the table goes first, then its screen layer.
    panel_.reset();
    recorder_.reset();
    if (table_) table_->setSession(nullptr);
    photon_.reset();
    // The room client goes with its table; its goodbye is sent as it closes.
    if (rooms_) rooms_->disconnect();
    rooms_.reset();
    table_.reset();
    resultQuit_ = nullptr;
    if (Node* hudLayer = tree_.layer(kHudLayer)) hudLayer->destroyChildren();
    if (Node* tableLayer = tree_.layer(kTableLayer)) tableLayer->destroyChildren();
    hud_ = nullptr;
    chatInput_ = nullptr;
    chat_.reset();
    roomCreated_.reset();
    playerJoined_.reset();
    friendsChanged_.reset();
    invitePanel_.reset();
    friendsPanel_.reset();
    layout_ = {};
}

void TableScreen::start() {
    table_->start();
}

void TableScreen::onBackKey() {
    // The HUD's controller offers the key to the loading overlay and the open dialog first, then handles it
    // by screen: the pause screen on the table, the quit question on the result screen.
    if (hud_ != nullptr)
        hud_->onBackKey();
    else
        dialogBox_->OnBackKey();
}

void TableScreen::OnApplicationPause(bool isPaused) {
    if (table_) table_->OnApplicationPause(isPaused);
    if (photon_) photon_->OnApplicationPause(isPaused);
}

void TableScreen::leave() {
    if (onLeave_) onLeave_();
}

void TableScreen::LoadScene(const std::string& sceneName, LoadSceneMode mode) {
    // Scene changes come from the HUD's own handlers: the table is swapped on the next frame, never under
    // the handler that asked.
    if (sceneName == Game::GAMESCENENAME && mode == LoadSceneMode::Single) {
        freshTableAsked_ = true;
        ctx_.scheduler.invoke(lifetime_, "freshTable", 0, [this] {
            if (!freshTableAsked_) return;
            freshTableAsked_ = false;
            dialogBox_->HideLoadingScreen();
            tearDownTable();
            buildTable();
            start();
        });
        return;
    }
    if (sceneName == Game::INTROSCENENAME) {
        // The owner decides where leaving the table goes.
        ctx_.scheduler.invoke(lifetime_, "leaveTable", 0, [this] { leave(); });
    }
    // "GameSceneHUD" (added with a fresh table) is built with the table itself.
}

}  // namespace gr
