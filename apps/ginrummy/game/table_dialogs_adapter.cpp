/*
 * Passes the table's questions, close requests and toasts straight on to the dialog box held by
 * reference, keeping no state between calls.
 */
#include "apps/ginrummy/game/table_dialogs_adapter.h"

namespace gr {

void DialogBoxTableDialogs::showOneButtonDialog(const std::string& title, const std::string& text,
                                                const std::string& button, DialogCallback callback) {
    // The callback is moved on, so this adapter holds no copy of it afterwards.
    box_.Show(title, text, button, std::move(callback));
}

void DialogBoxTableDialogs::showTwoButtonDialog(const std::string& title, const std::string& text,
                                                const std::string& yes, const std::string& no,
                                                DialogCallback callback) {
    box_.Show(title, text, yes, no, std::move(callback), false, false, false);
}

void DialogBoxTableDialogs::closeDialog() {
    // Uses the box's closing call that involves the cancel callback, not a silent close.
    box_.CloseDialogWithCancelCallback();
}

void DialogBoxTableDialogs::showToast(const std::string& text, double duration) {
    box_.ShowToastMessage(text, duration);
}

}  // namespace gr
