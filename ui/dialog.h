// The dialog layer over every screen and window: a dialog with one or two buttons reporting
// (response, didCancel), a loading overlay with a spinning wheel and an optional back-key cancel, and a
// toast that hides itself. Only one dialog or loading overlay shows at a time; a toast may show with either.
// Every fade of the layer takes TWEENSPEED, in with a circular ease-out and out with a circular ease-in.
#pragma once

#include <functional>
#include <string>

#include "platform/event.h"
#include "platform/geometry.h"
#include "platform/scene/component.h"
#include "platform/tween.h"

namespace gr {
class Node;
namespace LumoUiFramework {

struct UIEnvironment;
class UIButton;

class Dialog : public Component {
public:
    // response: true for OK / yes, false for no or a cancel; didCancel: closed through the cancel path.
    using Callback = std::function<void(bool response, bool didCancel)>;

    static constexpr double TWEENSPEED = 0.5;
    // An auto-closing dialog hides itself this long after it opened.
    static constexpr double kAutoCloseTime = 2.0;
    // A cancelled loading overlay calls its cancel callback this long after it starts fading out.
    static constexpr double kLoadingCancelDelay = 0.5;
    // The panel enters from this far above its place.
    static constexpr Vec2 kPanelEntryOffset{0, 1000};

    // Child paths the layer's nodes are found under (see buildDialogLayer).
    static constexpr const char* kDialogScreen = "DialogScreen";
    static constexpr const char* kPanel = "DialogScreen/DialogPanel";

    explicit Dialog(UIEnvironment& environment) : env_(environment) {}

    Callback callback;
    Node* title = nullptr;
    Node* body = nullptr;
    UIButton* okButton = nullptr;
    UIButton* yesButton = nullptr;
    UIButton* noButton = nullptr;
    UIButton* cancelButton = nullptr;
    Node* okButtonText = nullptr;
    Node* yesButtonText = nullptr;
    Node* noButtonText = nullptr;
    Node* dialogPanel = nullptr;
    Node* dialogScreenCanvasGroup = nullptr;
    Node* loadingScreen = nullptr;  // also its fade group
    Node* loadingText = nullptr;
    Node* loadingWheel = nullptr;
    UIButton* cancelLoadingButton = nullptr;
    Node* toastScreen = nullptr;  // also its fade group
    Node* toastText = nullptr;

    bool showingDialog = false;
    bool showingLoading = false;
    bool skipCallbackDelay = false;
    bool canCancelLoadingScreen = false;
    std::function<void()> cancelLoadingScreenCallback;
    bool keepDialog = false;

    bool showingDialogScreen() const { return showingDialog; }
    bool showingLoadingScreen() const { return showingLoading; }
    // Whether the layer found every node it needs.
    bool usable() const { return usable_; }

    // Opening a dialog; a request while a dialog is shown is dropped (its sounds still play).
    void Show(const std::string& titleText, const std::string& bodyText, const std::string& ok,
              Callback resultCallback, bool showNativeAd, bool autoClose, bool keep);
    void Show(const std::string& titleText, const std::string& bodyText, const std::string& yes,
              const std::string& no, Callback resultCallback, bool showNativeAd, bool showCancelButton,
              bool skipDelay, bool keep);

    // The buttons. Presses on a hidden or closing dialog do nothing.
    void OnOkButton();
    void OnYesButton() { OnOkButton(); }
    void OnNoButton();

    // Fades the shown dialog out and reports (false, true) at once; nothing without a dialog or while it
    // is already closing.
    void CloseDialogWithCancelCallback();
    // Hides at once and reports (false, true), whether or not a dialog is shown.
    void ForceCloseDialogWithCancelCallback();
    // Hides an auto-closing dialog at once, without a report.
    void HideDialogIfAutoCloseEnabled();
    // Hides every part of the layer but the toast at once, without a report.
    void ForceHideDialog();

    void ShowLoadingScreen(const std::string& status, bool canCancel, std::function<void()> cancelCallback,
                           bool showNativeAd, bool hideLoadingWheel);
    void HideLoadingScreen();
    void ShowToastMessage(const std::string& message, double showDuration);

    // The back key: cancels a cancellable loading overlay. Returns whether the overlay took the key (any
    // shown overlay does, cancellable or not).
    bool OnBackKey();

protected:
    void onAttach() override;

private:
    void openDialog();
    void report(bool response);
    void fadeDialogOut(std::function<void()> onDone);
    void setText(Node* label, const std::string& text) const;
    void startWheel();
    void hideToast();
    void log(const std::string& line) const;
    void showNativeAd() const;
    void hideNativeAd() const;

    UIEnvironment& env_;
    bool usable_ = false;
    bool closing_ = false;
    bool autoClose_ = false;
    Vec2 panelHome_{0, 0};
    TweenHandle dialogFade_;
    TweenHandle panelMove_;
    TweenHandle loadingFade_;
    TweenHandle toastFade_;
    Subscription wheelSpin_;
};

// Uppercases ASCII and the accented Latin letters of the game's languages; other text is kept as it is.
std::string upperCaseText(const std::string& text);

}  // namespace LumoUiFramework
}  // namespace gr
