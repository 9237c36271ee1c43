// A dialog layer for tests that keeps every dialog it was asked to show and lets the test press its buttons.
#pragma once

#include <string>
#include <vector>

#include "app/app_dialogs.h"

namespace gr::testing {

class RecordingDialogs final : public AppDialogs {
  public:
    struct Shown {
        std::string title, body, yes, no;  // no is empty for a one-button dialog
        Callback callback;
        bool keep = false;
    };
    std::vector<Shown> shown;
    int loadingHidden = 0;

    void showOneButton(const std::string& title, const std::string& body, const std::string& button,
                       Callback callback, bool keepDialog) override {
        shown.push_back({title, body, button, {}, std::move(callback), keepDialog});
    }
    void showTwoButton(const std::string& title, const std::string& body, const std::string& yes,
                       const std::string& no, Callback callback) override {
        shown.push_back({title, body, yes, no, std::move(callback), false});
    }
    void hideLoadingScreen() override { ++loadingHidden; }

    // Presses a button of the last dialog: (true, false) yes/OK, (false, false) no, (false, true) cancel.
    void press(bool response, bool didCancel = false) {
        if (!shown.empty() && shown.back().callback) shown.back().callback(response, didCancel);
    }
};

}  // namespace gr::testing
