// The table's dialog seam over the scene's dialog facade: the table's one- and two-button questions and its
// toasts appear on the standard dialog layer.
#pragma once

#include "table/table_ports.h"
#include "ui/dialog_box.h"

namespace gr {

class DialogBoxTableDialogs final : public TableDialogs {
public:
    // box must outlive the adapter.
    explicit DialogBoxTableDialogs(LumoUiFramework::DialogBox& box) : box_(box) {}

    void showOneButtonDialog(const std::string& title, const std::string& text, const std::string& button,
                             DialogCallback callback) override;
    void showTwoButtonDialog(const std::string& title, const std::string& text, const std::string& yes,
                             const std::string& no, DialogCallback callback) override;
    void closeDialog() override;
    void showToast(const std::string& text, double duration) override;

private:
    LumoUiFramework::DialogBox& box_;
};

}  // namespace gr
