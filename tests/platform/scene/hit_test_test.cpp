/*
 * Checks which node a point lands on. Each test builds a few nodes, asks the tree for the topmost
 * target at a point and compares names, with "-" standing for no hit. The fixture gives each test
 * a fresh tree with one layer. Within a test the steps build on each other, since flags and
 * sibling order set earlier stay in force.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/scene/node.h"
#include "platform/scene/scene_tree.h"

namespace gr {
namespace {

// A centred raycast target of the given size.
Node& box(Node& parent, const std::string& name, Vec2 position, Vec2 size) {
    Node& n = parent.createChild(name);
    n.setPosition(position);
    n.setSize(size);
    n.setRaycastTarget(true);
    return n;
}

std::string hitName(const SceneTree& tree, Vec2 p) {
    const Node* hit = tree.hitTest(p);
    return hit != nullptr ? hit->name() : "-";
}

class HitTest : public ::testing::Test {
  protected:
    SceneTree tree;
    Node& scene = tree.addLayer("Scene", 0);
};

TEST_F(HitTest, LaterSiblingsAreOnTopAndSiblingOrderChangesIt) {
    // Three cards of a hand, 60 apart, each 100 wide: they overlap like a fan.
    Node& c0 = box(scene, "c0", {60, 100}, {100, 140});
    box(scene, "c1", {120, 100}, {100, 140});
    box(scene, "c2", {180, 100}, {100, 140});
    EXPECT_EQ(hitName(tree, {20, 100}), "c0");
    EXPECT_EQ(hitName(tree, {100, 100}), "c1");  // c0 and c1 overlap here
    EXPECT_EQ(hitName(tree, {160, 100}), "c2");
    EXPECT_EQ(hitName(tree, {240, 100}), "-");
    c0.setAsLastSibling();
    EXPECT_EQ(hitName(tree, {100, 100}), "c0");
    // Taken from the end of c1 c2 c0 and put at index 1, c0 still covers c1 but now lies under c2.
    c0.setSiblingIndex(1);  // c1 c0 c2
    EXPECT_EQ(hitName(tree, {100, 100}), "c0");
    c0.setSiblingIndex(0);
    EXPECT_EQ(hitName(tree, {100, 100}), "c1");
    EXPECT_EQ(hitName(tree, {20, 100}), "c0");
}

TEST_F(HitTest, ChildrenAreAboveParentsEvenOutsideTheParentsRectangle) {
    Node& panel = box(scene, "panel", {400, 300}, {200, 200});
    box(panel, "button", {0, 0}, {50, 50});
    box(panel, "badge", {110, 0}, {30, 30});  // hangs out of the panel
    EXPECT_EQ(hitName(tree, {400, 300}), "button");
    EXPECT_EQ(hitName(tree, {350, 350}), "panel");
    EXPECT_EQ(hitName(tree, {510, 300}), "badge");
    // The badge spans x 495 to 525 while the panel ends at 500, so at 510 clipping removes it from
    // the hit test. The button lies inside and keeps its hit.
    panel.setClipsChildren(true);
    EXPECT_EQ(hitName(tree, {510, 300}), "-");
    EXPECT_EQ(hitName(tree, {400, 300}), "button");
}

TEST_F(HitTest, InactiveDisabledAndNonTargetNodesAreSkipped) {
    Node& under = box(scene, "under", {100, 100}, {100, 100});
    Node& over = box(scene, "over", {100, 100}, {100, 100});
    Node& child = box(over, "child", {0, 0}, {20, 20});
    EXPECT_EQ(hitName(tree, {100, 100}), "child");
    child.setActive(false);
    EXPECT_EQ(hitName(tree, {100, 100}), "over");
    child.setActive(true);
    over.setRaycastTarget(false);  // the child stays a target
    EXPECT_EQ(hitName(tree, {100, 100}), "child");
    // (130, 130) is outside the child's square of 90 to 110 but inside over, so it shows that over
    // itself lets the point through.
    EXPECT_EQ(hitName(tree, {130, 130}), "under");
    over.setRaycastTarget(true);
    over.setActive(false);  // hides its child too
    EXPECT_EQ(hitName(tree, {100, 100}), "under");
    over.setActive(true);
    // Disabling input works on the whole subtree, unlike the raycast flag above, which leaves the
    // child hit.
    over.setInputEnabled(false);
    EXPECT_EQ(hitName(tree, {100, 100}), "under");
    over.setInputEnabled(true);
    over.setAlpha(0);  // invisible is still there for the pointer
    EXPECT_EQ(hitName(tree, {100, 100}), "child");
    scene.setActive(false);
    EXPECT_EQ(hitName(tree, {100, 100}), "-");
    under.setActive(true);
}

TEST_F(HitTest, RotatedAndScaledParentsMoveTheTargets) {
    Node& holder = scene.createChild("holder");
    holder.setPosition({640, 360});
    holder.setRotation(90);
    holder.setScale({2, 2});
    box(holder, "card", {50, 0}, {40, 20});  // 80 x 40 after scaling, then stood upright above the holder
    struct Case {
        Vec2 point;
        const char* expected;
    };
    // The card's offset of 50 becomes 100 and points up, so its centre is (640, 460). Standing
    // upright it covers x 620 to 660 and y 420 to 500, which puts 662 and 510 just outside.
    const Case cases[] = {{{640, 460}, "card"}, {{640, 490}, "card"}, {{662, 460}, "-"},
                          {{635, 425}, "card"}, {{690, 360}, "-"},    {{640, 510}, "-"}};
    for (const Case& c : cases)
        EXPECT_EQ(hitName(tree, c.point), c.expected) << c.point.x << "," << c.point.y;
}

TEST_F(HitTest, ACardSeenEdgeOnOrScaledToNothingIsNotHit) {
    Node& card = box(scene, "card", {300, 300}, {60, 80});
    // At 90 degrees the width shrinks to 60 * cos(90) = 0, so there is no area left to hit.
    card.setTurn(90);
    EXPECT_EQ(hitName(tree, {300, 300}), "-");
    card.setTurn(150);  // the back is up: still a card under the finger
    EXPECT_EQ(hitName(tree, {300, 300}), "card");
    // Half of 52 is 26, so a point 29 from the centre misses, though it would hit the unturned
    // card with its half width of 30.
    EXPECT_EQ(hitName(tree, {329, 300}), "-");  // 60 * cos(150) is about 52 wide
    card.setTurn(0);
    card.setScale({0, 1});
    EXPECT_EQ(hitName(tree, {300, 300}), "-");
}

TEST_F(HitTest, HigherLayersWinAndTheExcludedSubtreeIsTransparent) {
    Node& hud = tree.addLayer("HUD", 10);
    Node& dialog = tree.addLayer("Dialog", 20);
    box(scene, "table", {640, 360}, {1280, 720});
    Node& knock = box(hud, "knock", {640, 360}, {100, 50});
    Node& backdrop = box(dialog, "backdrop", {640, 360}, {1280, 720});
    EXPECT_EQ(hitName(tree, {640, 360}), "backdrop");
    backdrop.setActive(false);
    EXPECT_EQ(hitName(tree, {640, 360}), "knock");
    // The second argument leaves a node and its subtree out of the search, so the point falls
    // through to the layer below; passing hud excludes knock as its child.
    EXPECT_EQ(tree.hitTest({640, 360}, &knock)->name(), "table");
    EXPECT_EQ(tree.hitTest({640, 360}, &hud)->name(), "table");
    tree.setLayerOrder("Scene", 30);
    EXPECT_EQ(hitName(tree, {640, 360}), "table");
}

}  // namespace
}  // namespace gr
