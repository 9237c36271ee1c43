/*
 * Fills in pictures, fonts and colours on nodes the table view already points to, and creates no
 * nodes itself. Pointers are checked before use, so a view with some nodes absent is dressed as
 * far as it goes.
 */
#include "apps/ginrummy/game/table_dressing.h"

#include "platform/scene/node.h"
#include "platform/scheduler.h"
#include "table/table_view.h"
#include "ui/ui_text.h"

namespace gr {

namespace {

// Edits the node's text content in place and leaves its string alone. A null node or one without
// text is skipped, so callers can pass an unchecked pointer or find() result.
void styleText(Node* node, float size, Color color, bool bold = true) {
    if (node == nullptr || node->text() == nullptr) return;
    TextContent& t = *node->text();
    t.fontSize = size;
    t.color = color;
    t.font = bold ? "DejaVuSans-Bold" : "DejaVuSans";
    t.hAlign = HAlign::Center;
    t.vAlign = VAlign::Middle;
}

}  // namespace

void dressTable(TableView& view, Scheduler& scheduler) {
    styleText(view.mCounterText, 22, Color::white());
    styleText(view.mKnockSumCounterText, 26, Color{1, 0.9f, 0.4f, 1});
    styleText(view.mSpreadHereText, 26, Color::white());
    styleText(view.mProgressText, 32, Color::white());
    if (view.mPassButton != nullptr) {
        view.mPassButton->setContent(PictureContent{"ui/button_orange", "", Color::white()});
        styleText(view.mPassButton->find("mPassText"), 28, Color::white());
    }
    // The knock label is styled only when its button exists, even though the view points to it
    // separately.
    if (view.mKnockButton != nullptr) {
        view.mKnockButton->setContent(PictureContent{"ui/button_green", "", Color::white()});
        styleText(view.mKnockForText, 26, Color::white());
        // "Knock for #10" and its longer words elsewhere stay inside the button.
        if (view.mKnockForText != nullptr && view.mKnockForText->text() != nullptr) {
            view.mKnockForText->text()->overflow = TextOverflow::Ellipsis;
            view.mKnockForText->addComponent<LumoUiFramework::UITextFit>(scheduler, 8.0f);
        }
    }
    for (Node* glow : {view.mDeckGlowAnim, view.mDiscardPileGlowAnim})
        if (glow != nullptr) glow->setContent(PictureContent{"card/glow", "", Color::white()});
}

}  // namespace gr
