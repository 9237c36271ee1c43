/*
 * Builds the house-ad window and runs its animations and taps. BuildPebbleAdsWindow() lays out the
 * nodes and stores them, with their resting positions, in the panel component; InitWindow() then
 * supplies the picture and address and starts the entry. The visit and banner buttons share one
 * handler, which reports, opens the address and starts the exit; the close button goes straight to
 * the exit. The fade's completion closes the window, so it has to run on each exit, and closing_
 * keeps taps out until then.
 */
#include "promo/ui_pebble_ads_panel.h"

#include "app/game.h"
#include "platform/scene/node.h"
#include "platform/scheduler.h"
#include "ui/menu/menu_services.h"
#include "ui/ui_button.h"
#include "ui/ui_controller.h"
#include "ui/ui_environment.h"
#include "ui/ui_localized_text.h"
#include "ui/ui_window.h"

namespace gr {

// A missing node or one without a UIButton is left unbound. The builder adds this component before
// it fills in the pointers, so the buttons are bound only by an enable that comes after it has set
// them.
void UIPebbleAdsPanel::onEnable() {
    if (checkOutButton != nullptr)
        if (auto* b = checkOutButton->getComponent<LumoUiFramework::UIButton>())
            checkOutTap_ = b->onButtonPress.subscribe([this] { OnCheckOutButtonTap(); });
    if (closeButton != nullptr)
        if (auto* b = closeButton->getComponent<LumoUiFramework::UIButton>())
            closeTap_ = b->onButtonPress.subscribe([this] { OnCloseButtonTap(); });
    if (visitStoreButton != nullptr)
        if (auto* b = visitStoreButton->getComponent<LumoUiFramework::UIButton>())
            visitTap_ = b->onButtonPress.subscribe([this] { OnCheckOutButtonTap(); });
}

void UIPebbleAdsPanel::onDisable() {
    checkOutTap_.reset();
    closeTap_.reset();
    visitTap_.reset();
    killTweens();
}

// Run before each new animation, so that an old tween does not write to the same node as its
// successor.
void UIPebbleAdsPanel::killTweens() {
    for (TweenHandle* t : {&fadeTween_, &dialogTween_, &visitTween_, &closeTween_})
        t->kill(TweenKill::Discard);
}

void UIPebbleAdsPanel::InitWindow(const std::string& sprite, const std::string& url) {
    downloadURL = url;
    if (adBannerImage != nullptr) adBannerImage->setContent(PictureContent{sprite, {}, Color::white()});
    ShowEntryAnimation();
}

void UIPebbleAdsPanel::ShowEntryAnimation() {
    killTweens();
    closing_ = false;
    Scheduler& s = services_.scheduler;
    if (panel != nullptr) {
        // The exit leaves the panel inactive, so it is switched on again here. Alpha is set to 0
        // at once and not left to the tween's first step.
        panel->setActive(true);
        panel->setAlpha(0);
        fadeTween_ = s.tween<float>(lifetime(), 0.0f, 1.0f, TWEENINTIME, Ease::Linear,
                                    [p = panel](float a) { p->setAlpha(a); });
    }
    if (dialog != nullptr) {
        dialog->setPosition(kDialogAway);
        dialogTween_ = s.tween<Vec2>(lifetime(), kDialogAway, dialogStartPos, TWEENINTIME, Ease::OutBack,
                                     [d = dialog](Vec2 p) { d->setPosition(p); });
    }
    if (visitStoreButton != nullptr) {
        // Moved away right now because the tween starts only after its delay; otherwise the button
        // would sit at its resting place for that time. It arrives at 0.2 + 0.5 = 0.7.
        visitStoreButton->setPosition(kVisitAway);
        visitTween_ = s.tween<Vec2>(
            lifetime(), kVisitAway, visitButtonStartPos, TWEENINTIME, Ease::OutBack,
            [v = visitStoreButton](Vec2 p) { v->setPosition(p); }, {},
            TweenOptions{.delay = kVisitButtonDelay});
    }
    if (closeButton != nullptr) {
        closeButton->setRotation(0);
        // Runs from 0.5 to 1.5, longer than the rest. animating() does not look at this tween, so
        // it can report false while the button still turns.
        closeTween_ = s.tween<float>(
            lifetime(), 0.0f, 360.0f, kCloseTurnTime, Ease::OutBack,
            [c = closeButton](float r) { c->setRotation(r); }, {}, TweenOptions{.delay = kCloseTurnDelay});
    }
}

void UIPebbleAdsPanel::ShowExitAnimation() {
    // A second request during the exit would restart the tweens and put off the close.
    if (closing_) return;
    killTweens();
    closing_ = true;
    Scheduler& s = services_.scheduler;
    // Starts from the current position, since the entry may have been cut short; starting from
    // dialogStartPos would make the dialog jump.
    if (dialog != nullptr)
        dialogTween_ = s.tween<Vec2>(lifetime(), dialog->position(), kDialogAway, TWEENINTIME,
                                     Ease::InOutBack, [d = dialog](Vec2 p) { d->setPosition(p); });
    if (visitStoreButton != nullptr)
        visitTween_ = s.tween<Vec2>(lifetime(), visitStoreButton->position(), kVisitAway, TWEENINTIME,
                                    Ease::InOutBack, [v = visitStoreButton](Vec2 p) { v->setPosition(p); });
    // Without a panel the fade still runs from 1 with nothing to paint, because its completion is
    // what closes the window.
    const float from = panel != nullptr ? panel->alpha() : 1.0f;
    fadeTween_ = s.tween<float>(
        lifetime(), from, 0.0f, TWEENINTIME, Ease::Linear,
        [p = panel](float a) {
            if (p != nullptr) p->setAlpha(a);
        },
        [this] {
            closing_ = false;
            if (panel != nullptr) panel->setActive(false);
            // Comes last, after the panel's own state is settled, and no member is used after it.
            if (services_.closeWindow) services_.closeWindow();
        });
}

void UIPebbleAdsPanel::OnCheckOutButtonTap() {
    // The buttons stay bound during the exit, so this check is what stops a second event and a
    // second opened address.
    if (closing_) return;
    // One tap, one event and one opened address; the window then goes.
    if (services_.sendEvent) services_.sendEvent("VisitPebbleAdLink", "VisitPebbleAdLink", downloadURL);
    if (services_.urlOpener != nullptr) services_.urlOpener->OpenURL(downloadURL);
    onVisit.raise(downloadURL);
    ShowExitAnimation();
}

void UIPebbleAdsPanel::OnCloseButtonTap() {
    ShowExitAnimation();
}

namespace {

Node& place(Node& parent, std::string name, Vec2 pos, Vec2 size) {
    Node& n = parent.createChild(std::move(name));
    n.setPosition(pos);
    n.setSize(size);
    return n;
}

Node& pictureButton(LumoUiFramework::UIEnvironment& env, Node& parent, std::string name, Vec2 pos, Vec2 size,
                    std::string art) {
    Node& n = place(parent, std::move(name), pos, size);
    n.setContent(PictureContent{std::move(art), {}, Color::white()});
    n.setRaycastTarget(true);
    n.addComponent<LumoUiFramework::UIButton>(env, nullptr);
    return n;
}

}  // namespace

UIPebbleAdsPanel& BuildPebbleAdsWindow(LumoUiFramework::UIController& controller, Node& root,
                                       LumoUiFramework::UIEnvironment& env, PebbleAdsPanelServices services) {
    static constexpr Vec2 kBanner{768, 384};
    LumoUiFramework::UIWindow& window = controller.createWindow(root, UIWindows::PebbleAdsWindow, {880, 600});
    Node& w = window.node();
    Node& panel = place(w, "PebblePanel", {0, 0}, w.size());
    // The component sits on the window node and not on the panel node, which the exit switches
    // off.
    auto& p = w.addComponent<UIPebbleAdsPanel>(std::move(services));
    p.panel = &panel;
    // The dialog: the banner in a frame, the close button on its corner.
    Node& dialog = place(panel, "Dialog", {0, 40}, {kBanner.x + 32, kBanner.y + 32});
    dialog.setContent(PictureContent{"ui/window", {}, Color::white()});
    p.dialog = &dialog;
    // These are the entry animation's targets, read once; a dialog moved after the build would
    // still fly to this place.
    p.dialogStartPos = dialog.position();
    // The banner picture and the check-out button are one node. It starts without art, and
    // InitWindow() sets the sprite.
    p.checkOutButton = &pictureButton(env, dialog, "AdBannerImage", {0, 0}, kBanner, "");
    p.adBannerImage = p.checkOutButton;
    // Half the banner is 384 by 192, so the button is centred at 388, 196, just outside the
    // banner's corner.
    p.closeButton = &pictureButton(env, dialog, "CloseButton", {kBanner.x / 2 + 4, kBanner.y / 2 + 4},
                                   {56, 56}, "icon/close");
    p.closeStoreButton = p.closeButton;
    // The visit button under the dialog says what the banner does; it opens the same address.
    Node& visit =
        pictureButton(env, panel, "VisitStoreButton", {0, -kBanner.y / 2 - 40}, {420, 72}, "ui/button_green");
    Node& label = place(visit, "Label", {0, 0}, visit.size());
    TextContent t;
    t.text = env.game.GetLocTxt(LKeys::CHECKOUTNEWGAME);
    t.font = "DejaVuSans-Bold";
    t.fontSize = 26;
    t.hAlign = HAlign::Center;
    label.setContent(t);
    // Uses the same key as the text set above; change both together.
    label.addComponent<UILocalizedText>(env.game, LKeys::CHECKOUTNEWGAME);
    p.visitStoreButton = &visit;
    p.visitButtonStartPos = visit.position();
    return p;
}

}  // namespace gr
