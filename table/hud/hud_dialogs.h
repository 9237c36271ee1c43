// The table's dialog seam over the scene's dialog layer: the table's questions, notices and toasts go
// through the HUD scene's DialogBox.
#pragma once

#include "table/table_ports.h"

namespace gr {
namespace LumoUiFramework {
class DialogBox;
}

class HudDialogs final : public TableDialogs {
public:
    // box must outlive this object.
    explicit HudDialogs(LumoUiFramework::DialogBox& box) : box_(box) {}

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
