/*
 * Passes the pages' requests on to a single Dialog, which is built when a request first needs it.
 * The forwarding methods go through messageBox(), which returns the cached layer, builds it, or
 * gives null; on null the request is dropped together with its callback. OnBackKey and the two
 * state getters look at the cached pointer only, so asking them does not build a layer.
 */
#include "ui/dialog_box.h"

#include <utility>

#include "app/game.h"
#include "platform/scene/node.h"
#include "ui/dialog_layout.h"
#include "ui/ui_environment.h"

namespace gr::LumoUiFramework {

DialogBox::DialogBox(UIEnvironment& environment, Template dialogTemplate)
    : env_(environment), template_(std::move(dialogTemplate)) {}

DialogBox::Template DialogBox::standardTemplate(UIEnvironment& environment, const UIData& styles) {
    return [&environment, &styles] { return buildDialogLayer(environment, styles); };
}

Dialog* DialogBox::messageBox() {
    if (box_ != nullptr) return box_;
    if (!template_) return nullptr;
    std::unique_ptr<Node> copy = template_();
    Dialog* dialog = copy ? copy->getComponent<Dialog>() : nullptr;
    // A layer whose Dialog did not find its nodes is treated like no layer at all, so callers get
    // either a complete one or null.
    if (dialog == nullptr || !dialog->usable()) {
        env_.game.Log("No message box found", LogType::Error);
        // With the template cleared, later calls stop at the test above and return null, so the
        // build is tried and the error logged just once.
        template_ = nullptr;
        return nullptr;  // the copy is dropped here
    }
    // The scene node takes ownership here. The dialog pointer was read before the move and stays
    // valid, because moving a unique_ptr leaves the Node itself where it is.
    mChild = &node().addChild(std::move(copy));
    box_ = dialog;
    return box_;
}

void DialogBox::Show(const std::string& title, const std::string& body, const std::string& ok,
                     Dialog::Callback callback, bool showNativeAd, bool autoClose, float, bool keepDialog) {
    if (Dialog* box = messageBox())
        box->Show(title, body, ok, std::move(callback), showNativeAd, autoClose, keepDialog);
}

void DialogBox::Show(const std::string& title, const std::string& body, const std::string& yes,
                     const std::string& no, Dialog::Callback callback, bool showNativeAd,
                     bool showCancelButton, bool skipCallbackDelay, bool keepDialog) {
    if (Dialog* box = messageBox())
        box->Show(title, body, yes, no, std::move(callback), showNativeAd, showCancelButton,
                  skipCallbackDelay, keepDialog);
}

void DialogBox::ShowLoadingScreen(const std::string& status, bool canCancel,
                                  std::function<void()> cancelCallback, bool showNativeAd,
                                  bool hideLoadingWheel) {
    if (Dialog* box = messageBox())
        box->ShowLoadingScreen(status, canCancel, std::move(cancelCallback), showNativeAd, hideLoadingWheel);
}

void DialogBox::HideLoadingScreen() {
    if (Dialog* box = messageBox()) box->HideLoadingScreen();
}

void DialogBox::ShowToastMessage(const std::string& message, double showDuration) {
    if (Dialog* box = messageBox()) box->ShowToastMessage(message, showDuration);
}

void DialogBox::CloseDialogWithCancelCallback() {
    if (Dialog* box = messageBox()) box->CloseDialogWithCancelCallback();
}

void DialogBox::ForceCloseDialogWithCancelCallback() {
    if (Dialog* box = messageBox()) box->ForceCloseDialogWithCancelCallback();
}

void DialogBox::HideDialogIfAutoCloseEnabled() {
    if (Dialog* box = messageBox()) box->HideDialogIfAutoCloseEnabled();
}

bool DialogBox::OnBackKey() {
    return box_ != nullptr && box_->OnBackKey();
}

}  // namespace gr::LumoUiFramework
