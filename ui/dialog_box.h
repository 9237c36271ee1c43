// The dialog facade of one scene: every page that talks to the user outside its own page goes through it.
// It makes the dialog layer from its template on first use, under its own node; a template without a
// Dialog is reported once ("No message box found") and every later request does nothing.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/scene/component.h"
#include "ui/dialog.h"

namespace gr {
class Node;
namespace LumoUiFramework {

struct UIData;

class DialogBox : public Component {
public:
    using Template = std::function<std::unique_ptr<Node>()>;

    DialogBox(UIEnvironment& environment, Template dialogTemplate);
    // The standard layer (buildDialogLayer) drawn with styles; both must outlive the facade.
    static Template standardTemplate(UIEnvironment& environment, const UIData& styles);

    // The layer, made on first use; null when it cannot be made.
    Dialog* messageBox();

    // One button. autoClose hides the dialog 2 s after it opened (closeDelay does not change that time) and
    // hides its button; keepDialog reports every press and stays open.
    void Show(const std::string& title, const std::string& body, const std::string& ok,
              Dialog::Callback callback, bool showNativeAd = false, bool autoClose = false,
              float closeDelay = 2.0f, bool keepDialog = false);
    // Two buttons. skipCallbackDelay reports yes before the fade-out instead of after it.
    void Show(const std::string& title, const std::string& body, const std::string& yes,
              const std::string& no, Dialog::Callback callback, bool showNativeAd, bool showCancelButton,
              bool skipCallbackDelay, bool keepDialog = false);
    void ShowLoadingScreen(const std::string& status, bool canCancel = false,
                           std::function<void()> cancelCallback = {}, bool showNativeAd = false,
                           bool hideLoadingWheel = false);
    void HideLoadingScreen();
    void ShowToastMessage(const std::string& message, double showDuration);
    void CloseDialogWithCancelCallback();
    void ForceCloseDialogWithCancelCallback();
    void HideDialogIfAutoCloseEnabled();
    // The back key for the layer; true when a loading overlay took it.
    bool OnBackKey();

    // False while there is no layer.
    bool showingDialog() const { return box_ != nullptr && box_->showingDialog; }
    bool showingLoadingScreen() const { return box_ != nullptr && box_->showingLoading; }

private:
    UIEnvironment& env_;
    Template template_;
    Node* mChild = nullptr;
    Dialog* box_ = nullptr;
};

}  // namespace LumoUiFramework
}  // namespace gr
