// The dialogs the app services and the backend client raise without owning a scene: one- and two-button
// dialogs and the loading overlay of the scene that is shown. The scene's dialog layer implements it; with
// none attached the services skip their dialogs.
#pragma once

#include <functional>
#include <string>

namespace gr {

class AppDialogs {
  public:
    // (response, didCancel): response is true for OK / YES.
    using Callback = std::function<void(bool response, bool didCancel)>;

    virtual ~AppDialogs() = default;
    // keepDialog: every press is reported and the dialog stays open.
    virtual void showOneButton(const std::string& title, const std::string& body, const std::string& button,
                               Callback callback, bool keepDialog = false) = 0;
    virtual void showTwoButton(const std::string& title, const std::string& body, const std::string& yes,
                               const std::string& no, Callback callback) = 0;
    virtual void hideLoadingScreen() = 0;
};

}  // namespace gr
