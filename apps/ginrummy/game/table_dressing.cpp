#include "apps/ginrummy/game/table_dressing.h"

#include "platform/scene/node.h"
#include "table/hud/hud_layout.h"
#include "table/table_view.h"

namespace gr {

namespace {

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

void dressTable(TableView& view) {
    styleText(view.mCounterText, 22, Color::white());
    styleText(view.mKnockSumCounterText, 26, Color{1, 0.9f, 0.4f, 1});
    styleText(view.mSpreadHereText, 26, Color::white());
    styleText(view.mProgressText, 32, Color::white());
    if (view.mPassButton != nullptr) {
        view.mPassButton->setContent(PictureContent{"ui/button_orange", "", Color::white()});
        styleText(view.mPassButton->find("mPassText"), 28, Color::white());
    }
    if (view.mKnockButton != nullptr) {
        view.mKnockButton->setContent(PictureContent{"ui/button_green", "", Color::white()});
        styleText(view.mKnockForText, 26, Color::white());
    }
    for (Node* glow : {view.mDeckGlowAnim, view.mDiscardPileGlowAnim})
        if (glow != nullptr) glow->setContent(PictureContent{"card/glow", "", Color::white()});
}

void dressHud(const HudLayout& layout) {
    if (Node* screen = layout.gameplayScreen) {
        // The pot sits between the opponent and the piles, clear of the stock and the upcard.
        if (Node* pot = screen->find("Pot")) pot->setPosition({760, 560});
        // The hand helpers stand right of an eleven-card hand, below the pass and knock buttons.
        if (Node* actions = screen->find("HandActions")) {
            actions->setPosition({1100, 114});
            float y = 76;
            for (const char* name : {"SortButton", "ArrangeButton", "HintButton"}) {
                if (Node* b = actions->find(name)) {
                    b->setPosition({0, y});
                    b->setSize({180, 56});
                    if (Node* label = b->find("Label")) label->setSize({176, 50});
                }
                y -= 76;
            }
        }
        // The rules and how-to-play buttons above them, wide enough for their labels.
        if (Node* side = screen->find("SideButtons")) {
            side->setPosition({1155, 510});
            float y = 0;
            for (const char* name : {"RulesButton", "HowToPlayButton"}) {
                if (Node* b = side->find(name)) {
                    b->setPosition({0, y});
                    b->setSize({240, 64});
                    if (Node* label = b->find("Label")) label->setSize({236, 56});
                }
                y -= 80;
            }
            if (Node* chat = side->find("ChatButton")) chat->setPosition({75, 100});
        }
        // "Opponent" needs more room than its caption box has; the points move right to make it.
        if (Node* caption = screen->find("TopBar/PointsOppntCaption")) {
            caption->setPosition({370, 0});
            caption->setSize({140, 44});
        }
        if (Node* points = screen->find("TopBar/PointsOppnt")) points->setPosition({480, 0});
        // The pause button's style draws the grey button; the icon goes on top of it.
        if (Node* pause = screen->find("TopBar/PauseButton"); pause != nullptr && !pause->find("Icon")) {
            Node& icon = pause->createChild("Icon");
            icon.setSize({40, 40});
            icon.setContent(PictureContent{"icon/pause", "", Color::white()});
        }
    }
    // The sound switches of the pause screen show their icons over the button's style too.
    if (Node* pause = layout.pauseScreen) {
        const struct {
            const char* path;
            const char* icon;
        } switches[] = {{"PausePanel/MusicToggle/Switch", "icon/music_on"},
                        {"PausePanel/SFXToggle/Switch", "icon/sfx_on"}};
        for (const auto& s : switches) {
            Node* button = pause->find(s.path);
            if (button == nullptr || button->find("Icon")) continue;
            Node& icon = button->createChild("Icon");
            icon.setSize({40, 40});
            icon.setContent(PictureContent{s.icon, "", Color::white()});
            icon.setAsFirstSibling();  // under the tick mark
            // The tick mark moves to the corner so the icon stays readable.
            if (Node* tick = button->find("TickMark")) tick->setPosition({22, -22});
        }
    }
    // The result rows are drawn over the table; a darkened felt hides the table under them.
    if (Node* result = layout.resultRoot; result != nullptr && result->parent() != nullptr) {
        Node& screen = *result->parent();
        if (!screen.find("Backdrop")) {
            Node& backdrop = screen.createChild("Backdrop");
            backdrop.setPosition({640, 360});
            backdrop.setSize({1280, 720});
            backdrop.setContent(PictureContent{"table/bg0", "", Color{0.45f, 0.45f, 0.45f, 1}});
            backdrop.setRaycastTarget(true);  // taps do not reach the table under the result
            backdrop.setAsFirstSibling();
        }
    }
}

void dressDialogLayer(Node& root) {
    Node* toast = root.find("ToastScreen");
    Node* text = root.find("ToastScreen/ToastText");
    if (toast == nullptr || text == nullptr || text->text() == nullptr) return;
    // Above the hand, which a toast at the bottom would cover.
    toast->setPosition({640, 270});
    toast->setSize({1000, 110});
    text->setSize({950, 96});
    text->text()->overflow = TextOverflow::Wrap;
    text->text()->hAlign = HAlign::Center;
    text->text()->fontSize = 28;
}

}  // namespace gr
