/*
 * Forwards the table's dialog and toast requests to the DialogBox held by reference; this class
 * keeps no dialog state of its own, and a callback is moved straight on to the box.
 */
#include "table/hud/hud_dialogs.h"

#include "ui/dialog_box.h"

namespace gr {

void HudDialogs::showOneButtonDialog(const std::string& title, const std::string& text,
                                     const std::string& button, DialogCallback callback) {
    box_.Show(title, text, button, std::move(callback));
}

void HudDialogs::showTwoButtonDialog(const std::string& title, const std::string& text,
                                     const std::string& yes, const std::string& no, DialogCallback callback) {
    box_.Show(title, text, yes, no, std::move(callback), false, false, false);
}

void HudDialogs::closeDialog() {
    // Closing goes through the box's cancel route, so it is not a silent removal.
    box_.CloseDialogWithCancelCallback();
}

void HudDialogs::showToast(const std::string& text, double duration) {
    box_.ShowToastMessage(text, duration);
}

}  // namespace gr
