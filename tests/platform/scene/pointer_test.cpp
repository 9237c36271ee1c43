/*
 * Checks how presses, moves and releases given to the scene tree become events on nodes. Most
 * tests attach handlers that append to a shared log, drive the tree with down, move and up calls,
 * and compare the log as one string, so the order of events is checked along with their number.
 * Taking the log also empties it, while pointer state such as the hovered node carries over
 * between steps on the same tree. Handlers that destroy nodes or call back into the tree are
 * covered too, as is input blocked or cancelled halfway.
 */
#include "platform/scene/pointer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/scene/node.h"
#include "platform/scene/scene_tree.h"

namespace gr {
namespace {

class Pointer : public ::testing::Test {
  protected:
    // A centred raycast target.
    Node& box(Node& parent, const std::string& name, Vec2 position, Vec2 size) {
        Node& n = parent.createChild(name);
        n.setPosition(position);
        n.setSize(size);
        n.setRaycastTarget(true);
        return n;
    }

    static std::string nameOf(const Node* n) { return n != nullptr ? n->name() : "-"; }

    // Records every kind of event on the node as "name:kind", drag ends and drops with the node under
    // the pointer, and cancelled events with a '!'.
    void listen(Node& n) {
        const std::string name = n.name();
        // Each handler copies the name and the kind, because these locals are gone by the time an
        // event arrives; the kinds are string literals, so keeping the pointer is enough. The
        // captured this sends entries to the fixture's log even for nodes that live in another
        // tree.
        auto rec = [this, name](const char* kind) {
            return [this, name, kind](const PointerEvent& e) {
                std::string entry = name + ":" + kind;
                // Going through std::string compares the text; two char pointers would be compared
                // by address.
                if (std::string(kind) == "dragEnd" || std::string(kind) == "drop")
                    entry += "@" + nameOf(e.hit);
                if (e.cancelled) entry += "!";
                log.push_back(entry);
            };
        };
        n.pointer.onDown = rec("down");
        n.pointer.onUp = rec("up");
        n.pointer.onEnter = rec("enter");
        n.pointer.onExit = rec("exit");
        n.pointer.onTap = rec("tap");
        n.pointer.onDragBegin = rec("dragBegin");
        n.pointer.onDrag = rec("drag");
        n.pointer.onDragEnd = rec("dragEnd");
        n.pointer.onDrop = rec("drop");
    }

    std::string take() {
        std::string out;
        for (const auto& e : log) out += e + " ";
        log.clear();
        return out;
    }

    SceneTree tree;
    Node& scene = tree.addLayer("Scene", 0);
    std::vector<std::string> log;
};

TEST_F(Pointer, TapNeedsDownAndUpOnTheSameNode) {
    Node& deck = box(scene, "deck", {100, 100}, {80, 120});
    Node& pile = box(scene, "pile", {300, 100}, {80, 120});
    listen(deck);
    listen(pile);
    tree.pointerDown({100, 100});
    // The release is about 7.1 away from the press, below the default drag distance of 8, and
    // still on the deck, so it counts as a tap.
    tree.pointerUp({105, 95});
    EXPECT_EQ(take(), "deck:enter deck:down deck:up deck:tap ");

    // The deck is still hovered, so no second enter comes. The jump to the pile without a move in
    // between starts no drag; the release updates the hover first and then sends up to the deck.
    tree.pointerDown({100, 100});
    tree.pointerUp({300, 100});  // up goes to the pressed node; no tap anywhere
    EXPECT_EQ(take(), "deck:down deck:exit pile:enter deck:up ");
}

TEST_F(Pointer, EventsBubbleToTheNearestNodeWithAHandler) {
    Node& button = box(scene, "button", {640, 100}, {200, 60});
    Node& label = box(button, "label", {0, 0}, {150, 30});
    int taps = 0;
    Node* tappedHit = nullptr;
    button.pointer.onTap = [&](const PointerEvent& e) {
        ++taps;
        tappedHit = e.hit;
    };
    // The label is hit but has no handlers, so the tap climbs to the button, while e.hit goes on
    // naming the label.
    tree.pointerDown({640, 100});
    tree.pointerUp({640, 100});
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(tappedHit, &label);
    // The label taking taps of its own shadows the button.
    label.pointer.onTap = [](const PointerEvent&) {};
    tree.pointerDown({640, 100});
    tree.pointerUp({640, 100});
    EXPECT_EQ(taps, 1);
}

TEST_F(Pointer, DragStartsPastTheThresholdAndCancelsTheTap) {
    struct Case {
        float moveBy;
        const char* expected;
    };
    // The factors 0.6 and 0.8 used below make the distance equal to moveBy: 8 moves by (4.8, 6.4)
    // and starts the drag, so reaching the threshold is enough, while 7.9 stays a tap.
    const Case cases[] = {
        {0, "card:down card:up card:tap "},
        {7.9f, "card:down card:up card:tap "},
        // The dragged card is transparent, so the drag ends on the table below it.
        {8, "card:down card:dragBegin card:drag card:up card:dragEnd@table "},
        {30, "card:down card:dragBegin card:drag card:up card:dragEnd@table "},
    };
    for (const Case& c : cases) {
        SceneTree t;
        Node& layer = t.addLayer("Scene", 0);
        box(layer, "table", {640, 360}, {1280, 720});
        Node& card = box(layer, "card", {100, 100}, {60, 80});
        listen(card);
        card.pointer.onEnter = nullptr;
        card.pointer.onExit = nullptr;
        t.pointerDown({100, 100});
        // Diagonal, so the distance (not one axis) is what counts.
        t.pointerMove({100 + c.moveBy * 0.6f, 100 + c.moveBy * 0.8f});
        t.pointerUp({100 + c.moveBy * 0.6f, 100 + c.moveBy * 0.8f});
        EXPECT_EQ(take(), c.expected) << c.moveBy;
    }
}

TEST_F(Pointer, DragMovesGoToTheDraggedNodeAndTheEndNamesWhatLiesBelow) {
    Node& hand = box(scene, "hand", {400, 100}, {700, 160});
    Node& card = box(hand, "card", {-200, 0}, {60, 80});
    Node& pile = box(scene, "pile", {900, 300}, {80, 120});
    listen(card);
    listen(pile);
    card.pointer.onEnter = card.pointer.onExit = nullptr;
    std::vector<Vec2> deltas;
    // This replaces the logging handler, which is why no card:drag appears in the expected log.
    card.pointer.onDrag = [&](const PointerEvent& e) {
        deltas.push_back(e.delta);
        EXPECT_EQ(e.dragged, &card);
        EXPECT_TRUE(e.dragging);
        EXPECT_EQ(e.pressPosition, (Vec2{200, 100}));
        card.setWorldPosition(e.position);  // the card follows the finger
    };
    tree.pointerDown({200, 100});
    tree.pointerMove({220, 100});
    tree.pointerMove({600, 200});
    tree.pointerMove({900, 300});
    EXPECT_EQ(tree.pointer().dragTarget(), &card);
    tree.pointerUp({900, 300});
    // The card lies under the finger at the end but is left out of the hit test while dragged, so
    // the pile is entered and dropped on. The release sends up first, then the drop to the target,
    // then the end of the drag.
    EXPECT_EQ(take(), "card:down card:dragBegin pile:enter card:up pile:drop@pile card:dragEnd@pile ");
    ASSERT_EQ(deltas.size(), 3u);
    // Deltas count from the previous pointer position, the first one from the press: 220 - 200 =
    // 20, then 600 - 220 = 380.
    EXPECT_EQ(deltas[0], (Vec2{20, 0}));
    EXPECT_EQ(deltas[1], (Vec2{380, 100}));
    EXPECT_EQ(tree.pointer().dragTarget(), nullptr);
    EXPECT_FALSE(tree.pointer().pressed());
}

TEST_F(Pointer, EnterAndExitFollowTheHoveredChain) {
    Node& a = box(scene, "a", {200, 200}, {200, 200});
    Node& a1 = box(a, "a1", {0, 0}, {50, 50});
    Node& b = box(scene, "b", {600, 200}, {200, 200});
    for (Node* n : {&a, &a1, &b}) {
        listen(*n);
        n->pointer.onDown = n->pointer.onUp = n->pointer.onTap = nullptr;
    }
    tree.pointerMove({1000, 600});
    EXPECT_EQ(take(), "");
    tree.pointerMove({200, 200});
    EXPECT_EQ(take(), "a:enter a1:enter ");  // outermost first
    tree.pointerMove({150, 150});
    EXPECT_EQ(take(), "a1:exit ");  // still inside a
    tree.pointerMove({200, 210});
    EXPECT_EQ(take(), "a1:enter ");
    tree.pointerMove({600, 200});
    EXPECT_EQ(take(), "a1:exit a:exit b:enter ");  // deepest first
    a1.setPosition({400, 0});                      // a1 now reaches over b, and a is put above b
    a.setAsLastSibling();
    // The centre of a1 is now at 200 + 400 = 600. The pointer is outside a's own rectangle, yet a
    // is entered, since the hovered chain runs from the hit node up through its parents.
    tree.pointerMove({601, 200});
    EXPECT_EQ(take(), "b:exit a:enter a1:enter ");
    tree.pointerLeave();
    EXPECT_EQ(take(), "a1:exit a:exit ");
}

TEST_F(Pointer, SiblingOrderDecidesWhichNodeTakesThePress) {
    Node& c0 = box(scene, "c0", {60, 100}, {100, 140});
    Node& c1 = box(scene, "c1", {120, 100}, {100, 140});
    for (Node* n : {&c0, &c1})
        n->pointer.onTap = [this, n](const PointerEvent&) { log.push_back(n->name()); };
    // c0 covers x 10 to 110 and c1 covers 70 to 170, so both contain 100 and the later sibling
    // takes the tap.
    tree.pointerDown({100, 100});
    tree.pointerUp({100, 100});
    c0.setAsLastSibling();
    tree.pointerDown({100, 100});
    tree.pointerUp({100, 100});
    EXPECT_EQ(take(), "c1 c0 ");
}

TEST_F(Pointer, AHandlerMayDestroyItsOwnNode) {
    struct Case {
        const char* kind;
        PointerHandler PointerHandlers::*handler;
    };
    const Case cases[] = {{"down", &PointerHandlers::onDown},
                          {"up", &PointerHandlers::onUp},
                          {"tap", &PointerHandlers::onTap},
                          {"enter", &PointerHandlers::onEnter},
                          {"dragBegin", &PointerHandlers::onDragBegin},
                          {"drag", &PointerHandlers::onDrag},
                          {"dragEnd", &PointerHandlers::onDragEnd}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        SceneTree t;
        Node& layer = t.addLayer("Scene", 0);
        Node& under = box(layer, "under", {100, 100}, {300, 300});
        Node& node = box(layer, "node", {100, 100}, {60, 80});
        box(node, "child", {0, 0}, {20, 20});
        listen(node);
        listen(under);
        const LifetimeWatch life = node.lifetime().watch();
        std::string tail = "big capture so the handler owns heap state that dies with it";
        // destroy() ends the node and with it the stored handler that is running at that moment,
        // so the captures have to be kept alive until the call returns. The node reference dangles
        // after that, but tail is the handler's own copy and is still read.
        node.pointer.*c.handler = [&node, tail, this](const PointerEvent&) {
            log.push_back("destroy");
            node.destroy();
            EXPECT_FALSE(tail.empty());  // the running handler's captures are still whole
        };
        // The same sequence serves every case: the tap reaches enter, down, up and tap, the drag
        // reaches dragBegin, drag and dragEnd.
        t.pointerDown({100, 100});  // a tap
        t.pointerUp({100, 100});
        t.pointerDown({100, 100});  // a drag
        t.pointerMove({130, 100});
        t.pointerMove({140, 100});
        t.pointerUp({140, 100});
        t.pointerDown({100, 100});  // the node is gone and the tree goes on working
        t.pointerUp({100, 100});
        EXPECT_FALSE(life.alive());
        const std::string got = take();
        EXPECT_NE(got.find("destroy"), std::string::npos) << got;
        const std::string end = "under:down under:up under:tap ";
        // std::min keeps the start index from wrapping around when the log is shorter than the
        // expected tail; substr would then throw and the comparison would not be reported.
        EXPECT_EQ(got.substr(got.size() - std::min(got.size(), end.size())), end) << got;
    }
}

TEST_F(Pointer, TheDragTargetDestroyedMidDragGetsNoMoreEvents) {
    Node& card = box(scene, "card", {100, 100}, {60, 80});
    Node& pile = box(scene, "pile", {500, 100}, {80, 120});
    listen(card);
    listen(pile);
    pile.pointer.onEnter = pile.pointer.onExit = card.pointer.onEnter = card.pointer.onExit = nullptr;
    tree.pointerDown({100, 100});
    tree.pointerMove({150, 100});
    EXPECT_EQ(take(), "card:down card:dragBegin card:drag ");
    // The press began on the card, so with it gone the later move and release have no receiver.
    // The pile under the release gets neither up nor drop.
    card.destroy();  // the round ended under the finger
    EXPECT_EQ(tree.pointer().dragTarget(), nullptr);
    tree.pointerMove({300, 100});
    tree.pointerUp({500, 100});
    EXPECT_EQ(take(), "");  // no drop of something that is gone
    tree.pointerDown({500, 100});
    tree.pointerUp({500, 100});
    EXPECT_EQ(take(), "pile:down pile:up pile:tap ");
}

TEST_F(Pointer, ADropHandlerMayDestroyTheDraggedNode) {
    Node& card = box(scene, "card", {100, 100}, {60, 80});
    Node& pile = box(scene, "pile", {500, 100}, {80, 120});
    bool ended = false;
    card.pointer.onDrag = [](const PointerEvent&) {};
    card.pointer.onDragEnd = [&](const PointerEvent&) { ended = true; };
    // The drop comes before the end of the drag, so a card destroyed here gets no onDragEnd, and
    // the pile is the one child left.
    pile.pointer.onDrop = [](const PointerEvent& e) { e.dragged->destroy(); };
    tree.pointerDown({100, 100});
    tree.pointerMove({500, 100});
    tree.pointerUp({500, 100});
    EXPECT_FALSE(ended);
    EXPECT_EQ(scene.childCount(), 1u);
}

TEST_F(Pointer, BlockedInputStartsNothingButLetsADragFinish) {
    Node& button = box(scene, "button", {100, 100}, {100, 60});
    Node& card = box(scene, "card", {400, 100}, {60, 80});
    listen(button);
    listen(card);
    {
        // The block lasts as long as this object does, so leaving the inner scope opens input
        // again.
        InputBlock block = tree.blockInput();
        EXPECT_TRUE(tree.inputBlocked());
        tree.pointerMove({100, 100});
        tree.pointerDown({100, 100});
        tree.pointerUp({100, 100});
        EXPECT_EQ(take(), "");
    }
    EXPECT_FALSE(tree.inputBlocked());

    tree.pointerDown({100, 100});
    tree.setInputBlocked(true);  // a page animation starts while the finger is down
    tree.pointerUp({100, 100});
    tree.setInputBlocked(false);
    // The enter appears here and not earlier, since the blocked move did not touch the hover
    // either.
    EXPECT_EQ(take(), "button:enter button:down button:up ");  // the press is closed, but no tap

    tree.pointerDown({400, 100});
    tree.pointerMove({420, 100});
    // Taken after the drag began, so the next move and the release still reach the card. Nothing
    // lies below (440, 100), so the drag ends on "-".
    InputBlock block = tree.blockInput();
    tree.pointerMove({440, 100});
    tree.pointerUp({440, 100});
    EXPECT_EQ(take(),
              "button:exit card:enter card:down card:dragBegin card:drag card:drag card:up card:dragEnd@- ");
    block.release();
    EXPECT_FALSE(tree.inputBlocked());

    // A drag cannot begin while blocked: the press stays a press.
    tree.pointerDown({400, 100});
    InputBlock again = tree.blockInput();
    // A move of 60 is far past the threshold of 8 but starts nothing, and the release closes the
    // press without a tap.
    tree.pointerMove({460, 100});
    tree.pointerUp({460, 100});
    EXPECT_EQ(take(), "card:down card:up ");
}

TEST_F(Pointer, CancelClosesThePressAndTheDrag) {
    Node& card = box(scene, "card", {100, 100}, {60, 80});
    listen(card);
    card.pointer.onEnter = card.pointer.onExit = nullptr;
    tree.pointerDown({100, 100});
    tree.pointerMove({130, 100});
    // The press and the drag both end with the cancelled flag set, the drag with no node under it.
    // The release that follows is ignored because no press is open.
    tree.cancelPointer();
    tree.pointerUp({130, 100});
    EXPECT_EQ(take(), "card:down card:dragBegin card:drag card:up! card:dragEnd@-! ");
    // A second press while one is open (a lost release) closes the first.
    tree.pointerDown({100, 100});
    tree.pointerDown({100, 100});
    tree.pointerUp({100, 100});
    EXPECT_EQ(take(), "card:down card:up! card:down card:up card:tap ");
}

TEST_F(Pointer, PointerCallsFromInsideAHandlerAreIgnored) {
    Node& a = box(scene, "a", {100, 100}, {60, 80});
    Node& b = box(scene, "b", {300, 100}, {60, 80});
    listen(b);
    b.pointer.onEnter = b.pointer.onExit = nullptr;
    // If the nested calls took effect, the press on a would be closed and b would be pressed. The
    // log shows nothing from b, and the final release still taps a.
    a.pointer.onDown = [&](const PointerEvent&) {
        tree.pointerUp({100, 100});
        tree.pointerDown({300, 100});
    };
    a.pointer.onTap = [&](const PointerEvent&) { log.push_back("a:tap"); };
    tree.pointerDown({100, 100});
    EXPECT_TRUE(tree.pointer().pressed());
    tree.pointerUp({100, 100});
    EXPECT_EQ(take(), "a:tap ");
}

TEST_F(Pointer, ThresholdIsAdjustable) {
    Node& card = box(scene, "card", {100, 100}, {60, 80});
    int begins = 0;
    card.pointer.onDragBegin = [&](const PointerEvent&) { ++begins; };
    tree.pointer().setDragThreshold(20);
    tree.pointerDown({100, 100});
    tree.pointerMove({115, 100});
    EXPECT_EQ(begins, 0);
    // This is just 6 further than the last move but 21 from the press, which is where the
    // threshold of 20 is measured from.
    tree.pointerMove({121, 100});
    EXPECT_EQ(begins, 1);
    EXPECT_TRUE(tree.pointer().dragging());
}

}  // namespace
}  // namespace gr
