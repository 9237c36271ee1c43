// Seeded random play on the tree: nodes made, moved, toggled and destroyed by the test and by their own
// handlers in the middle of pointer dispatch. After every step the shown states and the enable/disable
// counts must agree with the tree (run under the sanitizers, this also catches use after free).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/scene/node.h"
#include "platform/scene/scene_tree.h"

namespace gr {
namespace {

// +1 on enable, -1 on disable: must equal 1 exactly while shown, and 0 when it dies.
class Balance : public Component {
  public:
    // The counter is held by reference because the component may be deleted deep inside tree code,
    // where the test can no longer ask it for its value. The counter must outlive every Balance.
    explicit Balance(int& unbalancedDeaths) : unbalancedDeaths_(unbalancedDeaths) {}
    ~Balance() override {
        if (value != 0) ++unbalancedDeaths_;
    }
    int value = 0;

  private:
    int& unbalancedDeaths_;

  protected:
    void onEnable() override { ++value; }
    void onDisable() override { --value; }
};

class RandomTree {
  public:
    // All choices come from this one generator, so a seed replays the same play, handlers
    // included.
    explicit RandomTree(unsigned seed) : rng_(seed) {
        tree_.addLayer("Scene", 0);
        tree_.addLayer("HUD", 10);
    }

    void step() {
        // The draw is 0 to 9. Two values create and one destroys, so the tree tends to grow; only
        // 9 reaches the default branch.
        switch (pick(10)) {
            case 0:
            case 1:
                create();
                break;
            case 2:
                withNode([&](Node& n) { n.setActive(!n.isActive()); });
                break;
            case 3:
                withNode([&](Node& n) { n.destroy(); });
                break;
            case 4:
                withNode([&](Node& n) { reparent(n); });
                break;
            case 5:
                // The index runs from 0 to 4 whatever the number of siblings, so it can lie past
                // the end.
                withNode([&](Node& n) { n.setSiblingIndex(pick(5)); });
                break;
            case 6:
                tree_.pointerDown(point());
                break;
            case 7:
                tree_.pointerMove(point());
                break;
            case 8:
                tree_.pointerUp(point());
                break;
            default: {
                // The three draws are independent: one step may cancel, change blocking and leave
                // together, or do nothing at all (3/4 * 3/4 * 7/8, about half the time).
                if (pick(4) == 0) tree_.cancelPointer();
                if (pick(4) == 0) tree_.setInputBlocked(pick(2) == 0);
                if (pick(8) == 0) tree_.pointerLeave();
            }
        }
    }

    // Ends the tree in order: everything shown is told it is hidden before it goes.
    void finish() {
        tree_.clear();
        EXPECT_EQ(unbalancedDeaths_, 0);
    }

    void check() {
        for (Node* layer : tree_.layers())
            layer->forEachInSubtree([&](Node& n) {
                bool expected = true;
                // Worked out afresh from the isActive flags up to the root, without trusting the
                // tree's own answer. An active node under an inactive parent gives false.
                for (const Node* p = &n; p != nullptr; p = p->parent()) expected = expected && p->isActive();
                ASSERT_EQ(n.activeInHierarchy(), expected) << n.name();
                if (const Balance* b = n.getComponent<Balance>()) {
                    // A failed ASSERT only leaves this lambda, so the walk goes on; the test body
                    // notices the failure afterwards.
                    ASSERT_EQ(b->value, expected ? 1 : 0) << n.name();
                }
            });
        ASSERT_EQ(unbalancedDeaths_, 0);  // every destroy path hides before deleting
        // The pointer is compared with known nodes and not dereferenced, so a drag target left
        // dangling shows up as a failure.
        if (Node* dragged = tree_.pointer().dragTarget()) {
            EXPECT_TRUE(isLive(dragged));
        }
    }

  private:
    // Both bounds are inclusive, so pick(4) gives 0 to 3. n must be at least 1.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    Vec2 point() { return {static_cast<float>(pick(400)), static_cast<float>(pick(400))}; }

    // The raw pointer dangles once its node is destroyed, so the watch has to be asked before node
    // is used.
    struct Entry {
        Node* node;
        LifetimeWatch watch;
    };

    bool isLive(const Node* n) const {
        for (const Entry& e : nodes_)
            if (e.node == n && e.watch.alive()) return true;
        return false;
    }

    template <typename Fn>
    void withNode(Fn&& fn) {
        // Dead entries go first, because handlers may have destroyed nodes since the last pick.
        std::erase_if(nodes_, [](const Entry& e) { return !e.watch.alive(); });
        if (nodes_.empty()) return;
        // fn receives the node itself, not the entry, so handlers may grow nodes_ and move its
        // storage while fn runs.
        fn(*nodes_[static_cast<std::size_t>(pick(static_cast<int>(nodes_.size())))].node);
    }

    Node* someParent() {
        std::erase_if(nodes_, [](const Entry& e) { return !e.watch.alive(); });
        const std::vector<Node*> layers = tree_.layers();
        if (layers.empty()) return nullptr;  // the tree is being cleared
        // A layer is used when no node is left, and otherwise about one time in three.
        if (nodes_.empty() || pick(3) == 0)
            return layers[static_cast<std::size_t>(pick(static_cast<int>(layers.size())))];
        return nodes_[static_cast<std::size_t>(pick(static_cast<int>(nodes_.size())))].node;
    }

    void reparent(Node& n) {
        // The target may be n itself or lie below it. The last argument ranges from -1 to 2.
        if (Node* target = someParent())
            n.setParent(*target, pick(2) == 0, pick(4) - 1);  // refusals are play
    }

    // A handler that does something drastic to some node, maybe its own.
    PointerHandler chaos() {
        // The handler captures this, so it must not run after the RandomTree members it uses are
        // gone.
        return [this](const PointerEvent& e) {
            switch (pick(6)) {
                case 0:
                    withNode([](Node& n) { n.destroy(); });
                    break;
                case 1:
                    // A node without a parent is spared, so this branch cannot destroy a root.
                    if (e.hit != nullptr && e.hit->parent() != nullptr) e.hit->destroy();
                    break;
                case 2:
                    withNode([&](Node& n) { n.setActive(!n.isActive()); });
                    break;
                case 3:
                    withNode([&](Node& n) { reparent(n); });
                    break;
                case 4:
                    if (e.dragged != nullptr) e.dragged->setPosition(e.position);
                    break;
                default:
                    create();
                    break;
            }
        };
    }

    void create() {
        Node* parent = someParent();
        if (parent == nullptr) return;
        Node& n = parent->createChild("n" + std::to_string(next_++), pick(3) - 1);
        n.setPosition({static_cast<float>(pick(400)), static_cast<float>(pick(400))});
        // Sides are 20 to 219 while positions and pointer points share the range 0 to 399, so
        // pointer events often land on nodes.
        n.setSize({static_cast<float>(20 + pick(200)), static_cast<float>(20 + pick(200))});
        n.setRotation(static_cast<float>(pick(360)));
        n.setRaycastTarget(pick(4) != 0);
        if (pick(3) == 0) n.addComponent<Balance>(unbalancedDeaths_);
        PointerHandlers& h = n.pointer;
        PointerHandler* kinds[] = {&h.onDown,      &h.onUp,   &h.onEnter,   &h.onExit, &h.onTap,
                                   &h.onDragBegin, &h.onDrag, &h.onDragEnd, &h.onDrop};
        // Each of the nine handlers is set with a chance of one in three, about three per node on
        // average.
        for (PointerHandler* k : kinds)
            if (pick(3) == 0) *k = chaos();
        if (pick(5) == 0) n.setOnDisable([this] { create(); });
        nodes_.push_back({&n, n.lifetime().watch()});
        if (pick(5) == 0) n.setOnEnable([this] { withNode([](Node& x) { x.setActive(!x.isActive()); }); });
    }

    std::mt19937 rng_;
    std::vector<Entry> nodes_;
    int next_ = 0;
    // Declared before tree_ because Balance destructors still write to it while the tree is being
    // destroyed.
    int unbalancedDeaths_ = 0;
    SceneTree tree_;  // last: destroyed first, while the lists its handlers use are still there
};

TEST(SceneRandomPlay, TreeStaysConsistentWhateverTheHandlersDo) {
    for (unsigned seed = 1; seed <= 150; ++seed) {
        SCOPED_TRACE(seed);
        RandomTree play(seed);
        for (int i = 0; i < 300; ++i) {
            play.step();
            play.check();
            // ASSERT inside check() only returns from check(), so the loop has to stop itself;
            // otherwise later steps would run on a tree already known to be wrong.
            if (::testing::Test::HasFatalFailure()) return;
        }
        play.finish();
    }
}

}  // namespace
}  // namespace gr
