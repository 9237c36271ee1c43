/*
 * Checks the scene node and its tree: child order and path lookup, moving nodes between parents,
 * nested transforms, inherited look, and what the tree hands to a draw visitor. Hierarchy and
 * transform tests work on a bare root node held on the stack, while the drawing and layer lookup
 * tests go through a tree with named layers. Transform results are compared with a small
 * tolerance, since rotations do not come out exact in floating point.
 */
#include "platform/scene/node.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/scene/scene_tree.h"

namespace gr {
namespace {

constexpr float kEps = 1e-3f;

void expectNear(Vec2 actual, Vec2 expected) {
    EXPECT_NEAR(actual.x, expected.x, kEps);
    EXPECT_NEAR(actual.y, expected.y, kEps);
}

std::string childNames(const Node& node) {
    std::string out;
    for (std::size_t i = 0; i < node.childCount(); ++i) out += node.child(i).name();
    return out;
}

TEST(NodeHierarchy, ChildrenKeepInsertionOrderAndIndexesClamp) {
    Node root("root");
    root.createChild("b");
    root.createChild("a", 0);
    // An index past the end appends. The later insert at 2 then lands between b and d, turning a b
    // d into a b c d.
    root.createChild("d", 99);
    root.createChild("c", 2);
    EXPECT_EQ(childNames(root), "abcd");
    EXPECT_EQ(root.child(2).siblingIndex(), 2);
    EXPECT_EQ(&root.child(0).parent()[0], &root);
}

TEST(NodeHierarchy, SiblingOrderOperations) {
    struct Case {
        const char* move;
        int index;
        const char* expected;
    };
    // The index counts positions after the node has been taken out: moving a to 2 leaves b c d and
    // gives b c a d. Values outside the range clamp, so -5 means first and 10 means last.
    const Case cases[] = {
        {"a", 2, "bcad"}, {"d", 0, "dabc"}, {"b", -5, "bacd"}, {"b", 10, "acdb"}, {"c", 2, "abcd"}};
    for (const Case& c : cases) {
        Node root("root");
        for (const char* n : {"a", "b", "c", "d"}) root.createChild(n);
        root.find(c.move)->setSiblingIndex(c.index);
        EXPECT_EQ(childNames(root), c.expected) << c.move << " to " << c.index;
    }
    Node root("root");
    for (const char* n : {"a", "b", "c"}) root.createChild(n);
    root.find("a")->setAsLastSibling();
    EXPECT_EQ(childNames(root), "bca");
    root.find("c")->setAsFirstSibling();
    EXPECT_EQ(childNames(root), "cba");
}

TEST(NodeHierarchy, FindByPathAndName) {
    Node root("root");
    Node& panel = root.createChild("Panel");
    Node& button = panel.createChild("Button");
    Node& label = button.createChild("Label");
    root.createChild("Label");  // a shallower node of the same name comes later in depth-first order
    EXPECT_EQ(root.find("Panel/Button/Label"), &label);
    // Empty path segments are skipped, so a doubled or trailing slash still finds the button, but
    // a wholly empty path finds nothing.
    EXPECT_EQ(root.find("Panel//Button/"), &button);
    EXPECT_EQ(root.find("Panel/Missing"), nullptr);
    EXPECT_EQ(root.find(""), nullptr);
    EXPECT_EQ(root.findDescendant("Label"), &label);
    EXPECT_TRUE(label.isDescendantOf(root));
    EXPECT_FALSE(root.isDescendantOf(label));
}

TEST(NodeHierarchy, DestroyRemovesTheSubtreeAndEndsItsLifetimes) {
    Node root("root");
    Node& panel = root.createChild("Panel");
    Node& inner = panel.createChild("Inner");
    // The watches must be taken before destroy(), because panel and inner are dangling references
    // afterwards and can no longer be asked.
    const LifetimeWatch panelWatch = panel.lifetime().watch();
    const LifetimeWatch innerWatch = inner.lifetime().watch();
    panel.destroy();
    EXPECT_FALSE(panelWatch.alive());
    EXPECT_FALSE(innerWatch.alive());
    EXPECT_EQ(root.childCount(), 0u);
}

TEST(NodeHierarchy, ReparentingIsRefusedIntoItsOwnSubtree) {
    Node root("root");
    Node& a = root.createChild("a");
    Node& b = a.createChild("b");
    // Either move would make a its own ancestor and cut it off from root. The refusal leaves the
    // parent unchanged.
    EXPECT_FALSE(a.setParent(b));
    EXPECT_FALSE(a.setParent(a));
    EXPECT_EQ(a.parent(), &root);
    // The arguments after the new parent are whether to keep the world place and the sibling
    // index, so b lands before a.
    EXPECT_TRUE(b.setParent(root, false, 0));
    EXPECT_EQ(childNames(root), "ba");
    Node detached("alone");
    EXPECT_FALSE(detached.setParent(root));
}

TEST(NodeTransform, NestedPositionRotationAndScale) {
    Node root("root");
    Node& parent = root.createChild("parent");
    parent.setPosition({100, 50});
    parent.setRotation(90);
    parent.setScale({2, 2});
    Node& child = parent.createChild("child");
    child.setPosition({10, 0});
    // The child's offset is scaled by 2 and turned a quarter counter-clockwise: +x becomes +y.
    expectNear(child.worldPosition(), {100, 70});
    // The point (0, 5) is scaled to (0, 10), turned to (-10, 0) and added to the child's place at
    // (100, 70).
    expectNear(child.localToWorld({0, 5}), {90, 70});
    const auto back = child.worldToLocal({90, 70});
    ASSERT_TRUE(back.has_value());
    expectNear(*back, {0, 5});
    EXPECT_FLOAT_EQ(child.worldRotation(), 90);
    expectNear(child.worldScale(), {2, 2});
}

TEST(NodeTransform, PivotPlacesTheRectangleAroundThePosition) {
    Node node("n");
    node.setSize({100, 40});
    node.setPosition({500, 300});
    // With this pivot the rectangle runs right from x 500 and down from y 300, which puts its
    // lower edge at 300 - 40 = 260.
    node.setPivot({0, 1});  // top-left corner on the position
    const Rect bounds = node.worldBounds();
    EXPECT_NEAR(bounds.x, 500, kEps);
    EXPECT_NEAR(bounds.y, 260, kEps);
    EXPECT_NEAR(bounds.width, 100, kEps);
    EXPECT_NEAR(bounds.height, 40, kEps);
    node.setPivot({0.5f, 0.5f});
    // The quarter turn about the centre swaps the sides, so the left edge is 500 - 40 / 2 = 480.
    node.setRotation(90);
    const Rect turned = node.worldBounds();
    EXPECT_NEAR(turned.width, 40, kEps);
    EXPECT_NEAR(turned.height, 100, kEps);
    EXPECT_NEAR(turned.x, 480, kEps);
}

TEST(NodeTransform, TurnNarrowsTheWidthAndShowsTheBackPastNinety) {
    struct Case {
        float parentTurn, turn;
        float width;
        bool back;
    };
    // The expected width is 60 times the cosine of each turn, multiplied one by one and not taken
    // of the summed angle: 60 and 60 give 60 * 0.5 * 0.5 = 15, where cos(120) would give 30. The
    // back shows when the product is negative, so 100 and 260, each showing the back alone, bring
    // the face up again.
    const Case cases[] = {{0, 0, 60, false},      {0, 60, 30, false},       {0, 120, 30, true},
                          {0, 180, 60, true},     {0, 270, 0, false},       {0, -120, 30, true},
                          {100, 0, 10.42f, true}, {100, 260, 1.81f, false}, {60, 60, 15, false},
                          {0, 720, 60, false}};
    for (const Case& c : cases) {
        Node root("root");
        Node& holder = root.createChild("holder");
        holder.setTurn(c.parentTurn);
        Node& card = holder.createChild("card");
        card.setSize({60, 80});
        card.setTurn(c.turn);
        EXPECT_NEAR(card.worldBounds().width, c.width, 0.05f) << c.parentTurn << "+" << c.turn;
        EXPECT_NEAR(card.worldBounds().height, 80, kEps);
        EXPECT_EQ(card.showsBack(), c.back) << c.parentTurn << "+" << c.turn;
    }
}

TEST(NodeTransform, ReparentKeepsTheWorldPlaceWhenAsked) {
    Node root("root");
    Node& hand = root.createChild("hand");
    hand.setPosition({300, 100});
    hand.setScale({1.5f, 1.5f});
    hand.setRotation(30);
    Node& dragLayer = root.createChild("drag");
    dragLayer.setPosition({-40, 700});
    dragLayer.setRotation(-10);
    Node& card = hand.createChild("card");
    card.setPosition({60, 16.5f});
    card.setRotation(5);
    const Vec2 before = card.worldPosition();
    // A second point away from the origin catches a lost rotation or scale, which the position
    // alone would not show.
    const Vec2 probe = card.localToWorld({10, 10});

    ASSERT_TRUE(card.setParent(dragLayer, true));
    expectNear(card.worldPosition(), before);
    expectNear(card.localToWorld({10, 10}), probe);
    // The world rotation is 30 from the hand plus 5 of the card's own. Under a layer turned by -10
    // the card must therefore hold 45 locally, which the next step carries back to the hand.
    EXPECT_NEAR(card.worldRotation(), 35, kEps);

    const Vec2 local = card.position();
    ASSERT_TRUE(card.setParent(hand, false));
    expectNear(card.position(), local);  // without keepWorld the local values stay as they were
    EXPECT_NEAR(card.rotation(), 45, kEps);
    EXPECT_NEAR(card.worldRotation(), 75, kEps);
}

TEST(NodeLook, AlphaMultipliesDownTheTreeAndColourDoesNot) {
    SceneTree tree;
    Node& layer = tree.addLayer("Scene", 0);
    Node& panel = layer.createChild("panel");
    panel.setAlpha(0.5f);
    panel.setColor(Color{1, 0, 0, 1});
    Node& inner = panel.createChild("inner");
    inner.setAlpha(0.5f);
    inner.setContent(RectangleContent{Color{0.5f, 0.5f, 1, 0.8f}, 4});
    EXPECT_FLOAT_EQ(inner.effectiveAlpha(), 0.25f);

    // The panel is visited before inner, so seen[0] is the panel's tint and seen[1] is inner's
    // content colour with the inherited alpha applied: 0.8 * 0.25 = 0.2.
    std::vector<Color> seen;
    tree.visit([&](const DrawItem& item) {
        if (&item.node == &inner) seen.push_back(drawColor(item));
        if (&item.node == &panel) seen.push_back(item.tint);
    });
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], (Color{1, 0, 0, 0.5f}));
    EXPECT_EQ(seen[1], (Color{0.5f, 0.5f, 1, 0.8f * 0.25f}));  // the panel's red does not reach it
}

TEST(NodeLook, ContentAccessorsFollowTheKind) {
    Node node("n");
    EXPECT_EQ(node.text(), nullptr);
    TextContent text;
    text.text = "<b>Knock</b>";
    node.setContent(text);
    ASSERT_NE(node.text(), nullptr);
    EXPECT_EQ(node.text()->text, "<b>Knock</b>");
    EXPECT_EQ(node.picture(), nullptr);
    node.setContent(PictureContent{"card/a,d,", "card/back", Color::white()});
    ASSERT_NE(node.picture(), nullptr);
    EXPECT_EQ(node.picture()->backPicture, "card/back");
}

TEST(SceneTreeDraw, VisitsShownNodesInDrawOrderWithWorldTransforms) {
    SceneTree tree;
    // Drawing follows the order numbers 0, 10, 20 and not the order in which layers are added.
    // Inside a layer a parent comes before its children.
    Node& hud = tree.addLayer("HUD", 10);
    Node& scene = tree.addLayer("Scene", 0);
    Node& dialog = tree.addLayer("Dialog", 20);
    Node& a = scene.createChild("a");
    a.createChild("a1");
    a.createChild("a2").setActive(false);
    scene.createChild("b").setPosition({30, 40});
    hud.createChild("h");
    // An inactive layer hides its whole subtree, so d is not visited either, although it is added
    // later and is not switched off itself.
    dialog.setActive(false);
    dialog.createChild("d");

    std::string order;
    Vec2 bPosition;
    tree.visit([&](const DrawItem& item) {
        order += item.node.name() + " ";
        if (item.node.name() == "b") bPosition = item.world.apply({0, 0});
    });
    EXPECT_EQ(order, "Scene a a1 b HUD h ");
    expectNear(bPosition, {30, 40});

    tree.setLayerOrder("Scene", 30);
    dialog.setActive(true);
    order.clear();
    tree.visit([&](const DrawItem& item) { order += item.node.name() + " "; });
    EXPECT_EQ(order, "HUD h Dialog d Scene a a1 b ");
}

TEST(SceneTreeDraw, TheBackSideFlagFollowsTheTurnedNodesOnTheChain) {
    SceneTree tree;
    Node& layer = tree.addLayer("Scene", 0);
    Node& pile = layer.createChild("pile");
    Node& card = pile.createChild("card");
    Node& glow = card.createChild("glow");
    card.setContent(PictureContent{"card/10,s,", "card/back", Color::white()});
    // Gives one letter per node below the layer, in the drawing order pile, card, glow: F for the
    // face, B for the back.
    auto backs = [&] {
        std::string out;
        tree.visit([&](const DrawItem& item) {
            if (&item.node != &layer) out += item.showsBack ? "B" : "F";
        });
        return out;
    };
    EXPECT_EQ(backs(), "FFF");
    card.setTurn(135);
    EXPECT_EQ(backs(), "FBB");
    pile.setTurn(-120);  // turned twice: the face is up again
    EXPECT_EQ(backs(), "BFF");
    EXPECT_EQ(glow.showsBack(), false);
    EXPECT_EQ(card.showsBack(), false);
}

TEST(SceneTreeDraw, ClippingAncestorsGiveTheClipBox) {
    SceneTree tree;
    Node& layer = tree.addLayer("Scene", 0);
    Node& view = layer.createChild("scroll");
    view.setPivot({0, 0});
    view.setPosition({100, 100});
    view.setSize({200, 100});
    view.setClipsChildren(true);
    Node& inner = view.createChild("inner");
    inner.setPivot({0, 0});
    inner.setPosition({50, -20});
    inner.setSize({100, 100});
    inner.setClipsChildren(true);
    Node& row = inner.createChild("row");
    std::optional<Rect> rowClip, viewClip;
    tree.visit([&](const DrawItem& item) {
        if (&item.node == &row) rowClip = item.clip;
        if (&item.node == &view) viewClip = item.clip;
    });
    // A node's clipping flag applies to its children, so the view itself has no clip box.
    EXPECT_FALSE(viewClip.has_value());
    ASSERT_TRUE(rowClip.has_value());
    // The view covers x 100 to 300 and y 100 to 200; inner starts at (150, 80) and covers x 150 to
    // 250 and y 80 to 180. The overlap is x 150 to 250 and y 100 to 180, hence a height of 80.
    EXPECT_EQ(*rowClip, (Rect{150, 100, 100, 80}));
}

TEST(SceneTreeLookup, FindsByLayerAndPath) {
    SceneTree tree;
    Node& hud = tree.addLayer("GameSceneHUD", 10);
    Node& knock = hud.createChild("Panel").createChild("KnockButton");
    EXPECT_EQ(tree.find("GameSceneHUD"), &hud);
    EXPECT_EQ(tree.find("GameSceneHUD/Panel/KnockButton"), &knock);
    // The first path segment is the layer name, and a leading slash changes nothing.
    EXPECT_EQ(tree.find("/GameSceneHUD/Panel/KnockButton"), &knock);
    EXPECT_EQ(tree.find("Missing/Panel"), nullptr);
    EXPECT_EQ(&tree.addLayer("GameSceneHUD", 3), &hud);  // an existing name is not added twice
    EXPECT_EQ(knock.tree(), &tree);
    EXPECT_TRUE(tree.removeLayer("GameSceneHUD"));
    EXPECT_EQ(tree.find("GameSceneHUD"), nullptr);
    EXPECT_FALSE(tree.removeLayer("GameSceneHUD"));
}

}  // namespace
}  // namespace gr
