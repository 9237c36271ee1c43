// The HUD's windows: the rules table and the how-to-play demonstration.
#include <optional>
#include <string>

#include "platform/scene/node.h"
#include "table/hud/hud_pages.h"
#include "table/hud/layout_nodes.h"
#include "ui/ui_window.h"

namespace gr::hudpages {

// Places the title and close cross from the window's centre, so they follow its size: a 760 by 480
// window has its title at y 196, 640 wide, and its cross at (340, 200).
Node& window(GameSceneUIController& hud, Node& parent, UIWindows name, Vec2 size, LKeys title,
             LumoUiFramework::UIEnvironment& env, const LumoUiFramework::UIData& styles) {
    auto& w = hud.createWindow(parent, name, size);
    w.node().setContent(PictureContent{"ui/panel", {}, Color::white()});
    w.node().setRaycastTarget(true);
    layout::localized(env, styles, w.node(), "Title", Styles::TitleText, {0, size.y / 2 - 44},
                      {size.x - 120, 60}, title);
    // The click handler holds the controller by reference and the window's name by value, so the
    // controller must outlive the button.
    layout::button(env, styles, w.node(), "CloseButton", Styles::CloseButton,
                   {size.x / 2 - 40, size.y / 2 - 40}, kIcon, [&hud, name] { hud.HideWindow(name); });
    return w.node();
}

// Builds the opening row of seven cards, the two cards drawn later, the hands and the marker sets,
// then hands them to the HWPAnims component on the window. Everything that moves sits under
// cardsRoot, so the slot positions are relative to it.
void buildHowToPlay(HudLayout& out, Node& win, ClientContext& ctx) {
    Node& root = win.createChild("cardsRoot");
    root.setPosition({-230, -40});
    auto& anims = win.addComponent<HWPAnims>(ctx.scheduler);
    anims.cardsRoot = &root;
    std::vector<Node*> row;
    int i = 0;
    for (const char* face : {"card/C1", "card/C2", "card/C4", "card/D5", "card/S5", "card/D9", "card/S13"}) {
        // Slots are 50 apart and cards 100 wide, so each card after the first covers half the
        // width of its neighbour's place: x runs from 10 to 310.
        row.push_back(&layout::picture(root, std::string("Card") + std::to_string(i), face,
                                       {HWPAnims::slotX(i), 0}, {100, 140}));
        ++i;
    }
    // Must come before resetRow(), which copies the stored starting order back into the current
    // row.
    anims.setRow(row);
    anims.Club3 = &layout::picture(root, "Club3", "card/C3", {0, HWPAnims::kDrawnAbove}, {100, 140});
    anims.Heart5 = &layout::picture(root, "Heart5", "card/H5", {0, HWPAnims::kDrawnAbove}, {100, 140});
    for (int h = 0; h < 2; ++h) {
        anims.hands[static_cast<size_t>(h)] =
            &layout::picture(root, "Hand" + std::to_string(h + 1), "icon/back", {0, 200}, kIcon);
    }
    // Tints count slots starting at from, under one parent, so that a whole meld is shown or
    // hidden by a single node.
    auto markers = [&root](const char* name, int from, int count) {
        Node& set = root.createChild(name);
        for (int k = 0; k < count; ++k) {
            Node& tint = layout::picture(set, "Marker" + std::to_string(k), "card/tint",
                                         {HWPAnims::slotX(from + k), 0}, {100, 140});
            tint.setColor(from == 0 ? Color{0.3f, 0.8f, 1.0f, 1.0f} : Color{1.0f, 0.8f, 0.2f, 1.0f});
        }
        return &set;
    };
    // The sets mark slots as they stand after the insertions: slots 0 to 3 hold clubs 1 to 4, and
    // slots 4 to 6 hold the three fives.
    anims.colorSet1 = markers("colorSet1", 0, 4);
    anims.colorSet2 = markers("colorSet2", 4, 3);
    // Hides the drawn cards, hands and markers, which were created visible, leaving just the
    // starting row.
    anims.resetRow();
    out.howToPlay = &anims;
}

void buildRules(HudLayout& out, Node& win, ClientContext& ctx, LumoUiFramework::UIEnvironment& env,
                const LumoUiFramework::UIData& styles) {
    // The cells are direct children in the order name, value, name, value, which the two column
    // widths below turn into rows. Another child added here would shift all cells after it by one
    // column.
    Node& table = win.createChild("RulesTable");
    table.setPosition({-260, 150});
    auto& group = table.addComponent<TableLayoutGroupDuelLayout>(ctx.Game);
    group.landscape = {{360, 160}, 20, 8, 48};
    group.portrait = {{300, 120}, 12, 6, 56};
    // The knock and match rows follow the language; the bonus names are the game's own terms in every one.
    struct Row {
        // A row has either a key or a fixed name; name is read only when key is empty.
        std::optional<LKeys> key;
        const char* name;
        const char* value;
    };
    const Row rows[] = {{LKeys::KNOCK, nullptr, "<= 10"},
                        {std::nullopt, "Gin", "+25"},
                        {std::nullopt, "Big Gin", "+31"},
                        {std::nullopt, "Undercut", "+25"},
                        {LKeys::GAMEPOINTS, nullptr, "100"}};
    int r = 0;
    for (const Row& row : rows) {
        const std::string name = "Rule" + std::to_string(r);
        if (row.key)
            layout::localized(env, styles, table, name, Styles::BodyText, {0, 0}, {0, 40}, *row.key);
        else
            layout::text(env, styles, table, name, Styles::BodyText, {0, 0}, {0, 40}, row.name);
        // Position and width are placeholders here; UpdateLayout() sets both from the columns.
        layout::text(env, styles, table, "Value" + std::to_string(r), Styles::BodyText, {0, 0}, {0, 40},
                     row.value);
        ++r;
    }
    out.rulesTable = &group;
}

}  // namespace gr::hudpages
