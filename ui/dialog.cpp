/*
 * Runs three overlays on one node tree: a modal dialog, a loading screen and a toast. onAttach
 * must come first: it finds the nodes and sets usable_, without which the methods that show or
 * hide an overlay return early. ForceHideDialog is the common reset, clearing flags, timers and
 * fades before a dialog or loading screen opens and when a dialog closes. Buttons fade the dialog
 * out and pass the answer to the stored callback, whose second argument is true for a cancel. The
 * toast has its own fade and timer, which that reset leaves alone.
 */
#include "ui/dialog.h"

#include <utility>

#include "app/game.h"
#include "platform/scene/node.h"
#include "platform/scheduler.h"
#include "ui/ui_button.h"
#include "ui/ui_environment.h"
#include "ui/ui_page.h"

namespace gr::LumoUiFramework {

namespace {
// These strings are keys: cancelInvoke must be given the same one as invoke to reach the pending
// call.
constexpr std::string_view kAutoCloseCall = "HideDialogIfAutoCloseEnabled";
constexpr std::string_view kHideToastCall = "HideToast";
// ForceHideDialog does not cancel this call, so a cancel callback already under way still runs if
// a dialog opens during the delay.
constexpr std::string_view kCancelLoadingCall = "CancelLoadingScreen";
// Degrees a second the loading wheel turns.
constexpr float kWheelSpeed = 270;

// Null both when the path is missing and when the node has no UIButton, so one check by the caller
// covers the two cases.
UIButton* buttonAt(Node& root, std::string_view path) {
    Node* n = root.find(path);
    return n != nullptr ? n->getComponent<UIButton>() : nullptr;
}
}  // namespace

// Works on UTF-8 bytes and covers only ASCII and the Latin-1 letters whose capitals share the lead
// byte C3; other bytes are copied unchanged. The result has as many bytes as the input.
std::string upperCaseText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 'a' && c <= 'z') {
            out.push_back(static_cast<char>(c - 'a' + 'A'));
        } else if (c == 0xC3 && i + 1 < text.size()) {
            // U+00E0..U+00FE are two bytes C3 A0..BE; their capitals are C3 80..9E (not U+00F7, the sign).
            auto next = static_cast<unsigned char>(text[i + 1]);
            // For example, C3 A9 (é) becomes C3 89 (É). C3 9F (ß) lies below the range and C3 BF
            // (ÿ) above it, so both stay as they are.
            if (next >= 0xA0 && next <= 0xBE && next != 0xB7) next = static_cast<unsigned char>(next - 0x20);
            out.push_back(static_cast<char>(c));
            out.push_back(static_cast<char>(next));
            ++i;
        } else {
            // A lone C3 at the very end also comes here and is copied, so the code never reads
            // past the text.
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

// Finds the nodes, hooks up the buttons and leaves everything hidden. The order matters:
// panelHome_ has to be read before an animation moves the panel, and usable_ has to be set before
// ForceHideDialog, which does nothing without it.
void Dialog::onAttach() {
    Node& root = node();
    dialogScreenCanvasGroup = root.find(kDialogScreen);
    dialogPanel = root.find(kPanel);
    title = root.find("DialogScreen/DialogPanel/Title");
    body = root.find("DialogScreen/DialogPanel/Body");
    okButton = buttonAt(root, "DialogScreen/DialogPanel/OkButton");
    yesButton = buttonAt(root, "DialogScreen/DialogPanel/YesButton");
    noButton = buttonAt(root, "DialogScreen/DialogPanel/NoButton");
    cancelButton = buttonAt(root, "DialogScreen/DialogPanel/CancelButton");
    okButtonText = root.find("DialogScreen/DialogPanel/OkButton/Label");
    yesButtonText = root.find("DialogScreen/DialogPanel/YesButton/Label");
    noButtonText = root.find("DialogScreen/DialogPanel/NoButton/Label");
    loadingScreen = root.find("LoadingScreen");
    loadingText = root.find("LoadingScreen/LoadingText");
    loadingWheel = root.find("LoadingScreen/LoadingWheel");
    cancelLoadingButton = buttonAt(root, "LoadingScreen/CancelLoadingButton");
    toastScreen = root.find("ToastScreen");
    toastText = root.find("ToastScreen/ToastText");
    // The cancel buttons, the loading wheel and the button labels are not required here, so code
    // using them must allow for null; setText does so for the labels.
    usable_ = dialogScreenCanvasGroup && dialogPanel && title && body && okButton && yesButton && noButton &&
              loadingScreen && loadingText && toastScreen && toastText;
    if (!usable_) return;
    panelHome_ = dialogPanel->position();
    okButton->onButtonPressAction.push_back([this] { OnOkButton(); });
    yesButton->onButtonPressAction.push_back([this] { OnYesButton(); });
    noButton->onButtonPressAction.push_back([this] { OnNoButton(); });
    if (cancelButton != nullptr)
        cancelButton->onButtonPressAction.push_back([this] { CloseDialogWithCancelCallback(); });
    // The button takes the same path as the back key, so both obey canCancelLoadingScreen.
    if (cancelLoadingButton != nullptr)
        cancelLoadingButton->onButtonPressAction.push_back([this] { OnBackKey(); });
    // Needed separately because ForceHideDialog does not touch the toast.
    toastScreen->setActive(false);
    ForceHideDialog();
}

void Dialog::log(const std::string& line) const {
    env_.game.Log(line);
}

void Dialog::showNativeAd() const {
    if (env_.ads != nullptr) env_.ads->ShowNativeAd();
}

void Dialog::hideNativeAd() const {
    if (env_.ads != nullptr) env_.ads->HideNativeAd();
}

// Changing only the text of existing content keeps its other settings; a node without content gets
// a TextContent with default ones. A null label is ignored.
void Dialog::setText(Node* label, const std::string& text) const {
    if (label == nullptr) return;
    if (TextContent* content = label->text()) {
        content->text = text;
    } else {
        TextContent fresh;
        fresh.text = text;
        label->setContent(fresh);
    }
}

// Closes the dialog and the loading screen at once, without a fade and without calling any
// callback. The stored callback and keepDialog are left as they are, and callers rely on that:
// Show stores its callback before calling this, and ForceCloseDialogWithCancelCallback reads it
// afterwards.
void Dialog::ForceHideDialog() {
    if (!usable_) return;
    showingDialog = false;
    showingLoading = false;
    closing_ = false;
    autoClose_ = false;
    // Without this, the timer of an earlier dialog could close a later auto-closing one too soon.
    env_.scheduler.cancelInvoke(lifetime(), kAutoCloseCall);
    dialogFade_.kill(TweenKill::Discard);
    panelMove_.kill(TweenKill::Discard);
    loadingFade_.kill(TweenKill::Discard);
    wheelSpin_.reset();
    dialogPanel->setActive(false);
    okButton->node().setActive(false);
    yesButton->node().setActive(false);
    noButton->node().setActive(false);
    // The dimmed backdrop goes with the panel, so a hidden dialog never swallows touches.
    dialogScreenCanvasGroup->setActive(false);
    loadingScreen->setActive(false);
    hideNativeAd();
    log("ForceHideDialog");
}

void Dialog::openDialog() {
    dialogScreenCanvasGroup->setActive(true);
    // Alpha and position are set to the starting values of the tweens right away, so the dialog
    // cannot appear at full strength or in its final place before the first tween step.
    dialogScreenCanvasGroup->setAlpha(0);
    dialogFade_ = env_.scheduler.tween(lifetime(), 0.0f, 1.0f, TWEENSPEED, Ease::OutCirc,
                                       [this](float a) { dialogScreenCanvasGroup->setAlpha(a); });
    // The panel drops in from above.
    dialogPanel->setPosition(panelHome_ + kPanelEntryOffset);
    dialogPanel->setActive(true);
    panelMove_ = env_.scheduler.tween(lifetime(), panelHome_ + kPanelEntryOffset, panelHome_, TWEENSPEED,
                                      Ease::OutBack, [this](Vec2 p) { dialogPanel->setPosition(p); });
}

void Dialog::Show(const std::string& titleText, const std::string& bodyText, const std::string& ok,
                  Callback resultCallback, bool nativeAd, bool autoClose, bool keep) {
    if (!usable_) return;
    if (nativeAd) showNativeAd();
    env_.sound(AudioClips::Slide, 1.0f);
    env_.sound(AudioClips::ButtonTap, 1.0f);
    // A dialog already on screen wins: the new texts are dropped and the new callback is neither
    // stored nor called.
    if (showingDialog) return;
    callback = std::move(resultCallback);
    ForceHideDialog();
    log("Show Dlg: 1");
    keepDialog = keep;
    showingDialog = true;
    setText(title, upperCaseText(titleText));
    setText(body, bodyText);
    setText(okButtonText, ok);
    if (cancelButton != nullptr) cancelButton->node().setActive(false);
    // An auto-closing dialog has no OK button; its timer takes it down.
    okButton->node().setActive(!autoClose);
    openDialog();
    if (autoClose) {
        // Set after ForceHideDialog, which clears this flag and cancels the timer.
        autoClose_ = true;
        env_.scheduler.invoke(lifetime(), std::string(kAutoCloseCall), kAutoCloseTime,
                              [this] { HideDialogIfAutoCloseEnabled(); });
    }
}

void Dialog::Show(const std::string& titleText, const std::string& bodyText, const std::string& yes,
                  const std::string& no, Callback resultCallback, bool nativeAd, bool showCancelButton,
                  bool skipDelay, bool keep) {
    if (!usable_) return;
    // This begins a fade of the loading screen, which ForceHideDialog below cuts short when the
    // new dialog goes ahead.
    if (showingLoading) HideLoadingScreen();
    if (nativeAd) showNativeAd();
    env_.sound(AudioClips::Slide, 1.0f);
    env_.sound(AudioClips::Slide, 1.0f);
    if (showingDialog) return;
    callback = std::move(resultCallback);
    ForceHideDialog();
    log("Show Dlg: 2");
    keepDialog = keep;
    skipCallbackDelay = skipDelay;
    showingDialog = true;
    setText(title, upperCaseText(titleText));
    setText(body, bodyText);
    setText(yesButtonText, yes);
    setText(noButtonText, no);
    yesButton->node().setActive(true);
    noButton->node().setActive(true);
    if (cancelButton != nullptr) cancelButton->node().setActive(showCancelButton);
    openDialog();
}

void Dialog::report(bool response) {
    // Hidden before the callback runs, because Show refuses a new dialog while showingDialog is
    // set. With keepDialog the dialog stays up and can answer again.
    if (!keepDialog) ForceHideDialog();
    // Called through a copy: the callback may open the next dialog, which replaces it.
    const Callback report = callback;
    if (report) report(response, false);
}

// Starts from the current alpha and position, so closing in the middle of the entry does not make
// the panel jump. onDone hangs on the alpha tween alone; the panel move has the same length.
void Dialog::fadeDialogOut(std::function<void()> onDone) {
    dialogFade_.kill(TweenKill::Discard);
    panelMove_.kill(TweenKill::Discard);
    const float from = dialogScreenCanvasGroup->alpha();
    dialogFade_ = env_.scheduler.tween(
        lifetime(), from, 0.0f, TWEENSPEED, Ease::InCirc,
        [this](float a) { dialogScreenCanvasGroup->setAlpha(a); }, std::move(onDone));
    const Vec2 at = dialogPanel->position();
    panelMove_ = env_.scheduler.tween(lifetime(), at, panelHome_ + kPanelEntryOffset, TWEENSPEED,
                                      Ease::InCirc, [this](Vec2 p) { dialogPanel->setPosition(p); });
}

void Dialog::OnOkButton() {
    if (!usable_ || !showingDialog || closing_) return;
    // A kept dialog answers at once, without a fade and without setting closing_, so each further
    // press reports again.
    if (keepDialog) {
        report(true);
        return;
    }
    env_.sound(AudioClips::Slide, 1.0f);
    // Blocks further presses during the fade, so one dialog cannot answer twice; ForceHideDialog
    // clears it.
    closing_ = true;
    // Copied to a local because the callback may open another dialog with its own setting before
    // the later check reads it.
    const bool skip = skipCallbackDelay;
    fadeDialogOut([this, skip] {
        if (!skip) report(true);
    });
    // The immediate answer goes through report, whose ForceHideDialog stops the fade just started,
    // so the dialog disappears at once.
    if (skip) report(true);
}

void Dialog::OnNoButton() {
    if (!usable_ || !showingDialog || closing_) return;
    if (keepDialog) {
        // Calls a copy, as report does, because the callback may replace the stored one while it
        // runs.
        const Callback report = callback;
        if (report) report(false, false);
        return;
    }
    env_.sound(AudioClips::Slide, 1.0f);
    closing_ = true;
    fadeDialogOut([this] { report(false); });
}

void Dialog::CloseDialogWithCancelCallback() {
    // Logged ahead of the checks, so presses that are then ignored appear in the log too.
    log(std::string("CloseDialogWithCancelCallback ") + flagText(keepDialog));
    if (!usable_ || !showingDialog || closing_) return;
    closing_ = true;
    // Closes the dialog even when keepDialog is set, unlike OK and No. The callback below does not
    // wait for this fade, whereas a No answer is sent only when its fade ends.
    fadeDialogOut([this] { ForceHideDialog(); });
    const Callback report = callback;
    if (report) report(false, true);
}

void Dialog::ForceCloseDialogWithCancelCallback() {
    if (!usable_) return;
    // Hiding first clears showingDialog, so the callback can open the next dialog straight away.
    ForceHideDialog();
    const Callback report = callback;
    if (report) report(false, true);
}

// Runs from the timer and closes without calling the callback, so an auto-closed dialog gives no
// answer.
void Dialog::HideDialogIfAutoCloseEnabled() {
    if (!usable_ || !showingDialog || !autoClose_) return;
    ForceHideDialog();
}

void Dialog::startWheel() {
    if (loadingWheel == nullptr) return;
    wheelSpin_ = env_.scheduler.onUpdate(lifetime(), 0, [this](double dt) {
        // Scaling by the elapsed time keeps the speed the same at any frame rate: a step of 1/60
        // second turns the wheel 270 / 60 = 4.5 degrees.
        loadingWheel->setRotation(loadingWheel->rotation() - kWheelSpeed * static_cast<float>(dt));
    });
}

void Dialog::ShowLoadingScreen(const std::string& status, bool canCancel,
                               std::function<void()> cancelCallback, bool nativeAd, bool hideLoadingWheel) {
    if (!usable_) return;
    env_.sound(AudioClips::Slide, 1.0f);
    if (nativeAd) showNativeAd();
    // A repeated call only changes the status text; the first call's cancel callback and canCancel
    // stay in force.
    if (showingLoading) {
        setText(loadingText, status);
        return;
    }
    // Drops an open dialog without an answer. It also kills a loading fade-out still running,
    // whose end would deactivate the screen being shown. It clears showingLoading, so that flag is
    // set afterwards.
    ForceHideDialog();
    showingLoading = true;
    canCancelLoadingScreen = canCancel;
    cancelLoadingScreenCallback = std::move(cancelCallback);
    if (loadingWheel != nullptr) loadingWheel->setActive(!hideLoadingWheel);
    if (cancelLoadingButton != nullptr) cancelLoadingButton->node().setActive(false);
    setText(loadingText, status);
    loadingScreen->setAlpha(0);
    loadingScreen->setActive(true);
    loadingFade_ = env_.scheduler.tween(lifetime(), 0.0f, 1.0f, TWEENSPEED, Ease::OutCirc,
                                        [this](float a) { loadingScreen->setAlpha(a); });
    startWheel();
}

void Dialog::HideLoadingScreen() {
    if (!usable_) return;
    hideNativeAd();
    log("HideLoading");
    // Cleared at the start of the fade, so during it the back key is no longer taken and a new
    // ShowLoadingScreen does a full start.
    showingLoading = false;
    // The overlay and a dialog never show together; a dialog still on screen keeps its state, so it can
    // still be answered and cancelled.
    if (!dialogPanel->isActive()) showingDialog = false;
    loadingFade_.kill(TweenKill::Discard);
    const float from = loadingScreen->alpha();
    loadingFade_ = env_.scheduler.tween(
        lifetime(), from, 0.0f, TWEENSPEED, Ease::InCirc, [this](float a) { loadingScreen->setAlpha(a); },
        [this] {
            // The screen stays active and the wheel turns until the fade has finished.
            loadingScreen->setActive(false);
            wheelSpin_.reset();
        });
}

// Returns true when the key press has been used up. A loading screen that cannot be cancelled
// swallows it and stays; with no loading screen the result is false, even if a dialog is open.
bool Dialog::OnBackKey() {
    if (!usable_ || !showingLoading) return false;
    if (!canCancelLoadingScreen) return true;
    canCancelLoadingScreen = false;
    // Taken now, so a later overlay's callback is never the one called.
    std::function<void()> cancel = std::exchange(cancelLoadingScreenCallback, nullptr);
    HideLoadingScreen();
    // The scheduled call owns the callback and runs it after kLoadingCancelDelay, not inside the
    // key press.
    env_.scheduler.invoke(lifetime(), std::string(kCancelLoadingCall), kLoadingCancelDelay,
                          [cancel = std::move(cancel)] {
                              if (cancel) cancel();
                          });
    return true;
}

void Dialog::ShowToastMessage(const std::string& message, double showDuration) {
    if (!usable_) return;
    env_.sound(AudioClips::Slide, 1.0f);
    setText(toastText, message);
    toastFade_.kill(TweenKill::Discard);
    // A toast already up, even one fading out, keeps its current alpha and brightens from there
    // instead of blinking.
    if (!toastScreen->isActive()) {
        toastScreen->setAlpha(0);
        toastScreen->setActive(true);
    }
    const float from = toastScreen->alpha();
    toastFade_ = env_.scheduler.tween(lifetime(), from, 1.0f, TWEENSPEED, Ease::OutCirc,
                                      [this](float a) { toastScreen->setAlpha(a); });
    // The old timer goes first, or it would hide the new message early: a 3-second toast shown 1
    // second into another stays for its own full 3 seconds. The time counts from this call and
    // includes the fade-in.
    env_.scheduler.cancelInvoke(lifetime(), kHideToastCall);
    env_.scheduler.invoke(lifetime(), std::string(kHideToastCall), showDuration, [this] { hideToast(); });
}

void Dialog::hideToast() {
    // A fade-in still running is stopped, so that two tweens do not set the alpha at once. The
    // node is deactivated only when the fade-out ends.
    toastFade_.kill(TweenKill::Discard);
    const float from = toastScreen->alpha();
    toastFade_ = env_.scheduler.tween(
        lifetime(), from, 0.0f, TWEENSPEED, Ease::InCirc, [this](float a) { toastScreen->setAlpha(a); },
        [this] { toastScreen->setActive(false); });
}

}  // namespace gr::LumoUiFramework
