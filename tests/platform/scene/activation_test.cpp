/*
 * Checks how scene nodes tell their components that they became visible or hidden. A node is shown
 * only while it hangs in a tree and it and its ancestors are all active; showing runs from parent
 * to child, hiding from child to parent. Tracer components write these calls into a shared log,
 * which joined() reads and empties after each step. Further tests cover finding and removing
 * components, a label that subscribes only while shown, and callbacks that destroy nodes during
 * the walk.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/event.h"
#include "platform/scene/node.h"
#include "platform/scene/scene_tree.h"

namespace gr {
namespace {

using Log = std::vector<std::string>;

// Writes "name+" when its node is shown and "name-" when it is hidden.
class Tracer : public Component {
  public:
    // Both the log and the flag are kept by reference or pointer, so they must outlive the node
    // that owns the component. In the tests they are declared before the tree, which is therefore
    // destroyed first.
    Tracer(Log& log, bool* destroyed = nullptr) : log_(log), destroyed_(destroyed) {}
    ~Tracer() override {
        if (destroyed_ != nullptr) *destroyed_ = true;
    }

  protected:
    // Attaching is logged as "@" and happens once, even for a node that is not shown.
    void onAttach() override { log_.push_back(node().name() + "@"); }
    void onEnable() override { log_.push_back(node().name() + "+"); }
    void onDisable() override { log_.push_back(node().name() + "-"); }

  private:
    Log& log_;
    bool* destroyed_;
};

// The component is added after the node has joined its parent, so under a visible parent the log
// gets "@" and then "+" straight away.
Node& traced(Node& parent, const std::string& name, Log& log) {
    Node& node = parent.createChild(name);
    node.addComponent<Tracer>(log);
    return node;
}

// Empties the log as it reads it, so each call returns only what happened since the previous one.
// A call whose result is ignored discards setup noise.
std::string joined(Log& log) {
    std::string out;
    for (const auto& entry : log) out += entry + " ";
    log.clear();
    return out;
}

TEST(Activation, ShownAndHiddenFollowTheChainOfActiveFlags) {
    Log log;
    SceneTree tree;
    Node& layer = tree.addLayer("Scene", 0);
    Node& a = traced(layer, "a", log);
    Node& b = traced(a, "b", log);
    Node& c = traced(b, "c", log);
    EXPECT_EQ(joined(log), "a@ a+ b@ b+ c@ c+ ");

    a.setActive(false);  // children are hidden before their parents
    EXPECT_EQ(joined(log), "c- b- a- ");
    EXPECT_FALSE(c.activeInHierarchy());
    EXPECT_TRUE(c.isActive());

    // Only c's own flag changes here. It still matters: when a returns, the walk shows a and b but
    // stops before c.
    c.setActive(false);  // already hidden: nothing to tell
    a.setActive(true);
    EXPECT_EQ(joined(log), "a+ b+ ");
    c.setActive(true);
    EXPECT_EQ(joined(log), "c+ ");

    layer.setActive(false);
    EXPECT_EQ(joined(log), "c- b- a- ");
    // Switched off while the layer is hidden, so nothing is logged. When the layer returns, b
    // blocks itself and c below it, although c's own flag is still on, and only a is shown.
    b.setActive(false);
    layer.setActive(true);
    EXPECT_EQ(joined(log), "a+ ");
    a.setActive(true);  // no change of the flag, no event
    EXPECT_EQ(joined(log), "");
}

TEST(Activation, DetachedSubtreesAreHiddenUntilAttached) {
    Log log;
    SceneTree tree;
    Node& layer = tree.addLayer("Scene", 0);
    Node& shelf = traced(layer, "shelf", log);
    shelf.setActive(false);
    // A node without a tree is not visible even with its flag on, so its components are attached
    // but not enabled.
    auto built = std::make_unique<Node>("panel");
    built->addComponent<Tracer>(log);
    traced(*built, "label", log);
    EXPECT_EQ(joined(log), "shelf@ shelf+ shelf- panel@ label@ ");
    EXPECT_FALSE(built->activeInHierarchy());

    // Ownership moves into the tree, and the returned reference is the way to reach the node from
    // here on.
    Node& panel = layer.addChild(std::move(built));
    EXPECT_EQ(joined(log), "panel+ label+ ");
    ASSERT_TRUE(panel.setParent(shelf));  // into an inactive parent
    EXPECT_EQ(joined(log), "label- panel- ");
    shelf.setActive(true);
    EXPECT_EQ(joined(log), "shelf+ panel+ label+ ");

    // Ownership comes back to the caller. The subtree is hidden while it leaves, so destroying it
    // later has nothing left to report.
    std::unique_ptr<Node> taken = panel.detach();
    EXPECT_EQ(joined(log), "label- panel- ");
    taken.reset();  // a hidden subtree dies without further calls
    EXPECT_EQ(joined(log), "");
}

TEST(Activation, DestroyTellsOnlyWhatWasShownAndClearHidesEverything) {
    Log log;
    SceneTree tree;
    {
        Node& layer = tree.addLayer("Scene", 0);
        Node& hud = tree.addLayer("HUD", 1);
        Node& a = traced(layer, "a", log);
        // Switching b off leaves only a visible in this branch, so destroying a logs "a-" and
        // nothing for b.
        traced(a, "b", log).setActive(false);
        traced(hud, "h", log);
        joined(log);
        a.destroy();
        EXPECT_EQ(joined(log), "a- ");
        traced(layer, "s", log);
        joined(log);
    }
    tree.clear();
    EXPECT_EQ(joined(log), "h- s- ");  // the top layer first
    EXPECT_TRUE(tree.layers().empty());
}

TEST(Activation, NodeCallbacksRunAfterTheComponents) {
    Log log;
    SceneTree tree;
    Node& layer = tree.addLayer("Scene", 0);
    auto built = std::make_unique<Node>("n");
    built->addComponent<Tracer>(log);
    built->setOnEnable([&] { log.push_back("enable"); });
    built->setOnDisable([&] { log.push_back("disable"); });
    // Setting the enable handler on a node that is not shown does not call it; it waits until the
    // node joins the layer.
    EXPECT_EQ(joined(log), "n@ ");  // not shown yet
    Node& n = layer.addChild(std::move(built));
    n.setActive(false);
    EXPECT_EQ(joined(log), "n+ enable n- disable ");
}

TEST(Activation, AnEnableHandlerSetOnAShownNodeRunsAtOnce) {
    SceneTree tree;
    Node& n = tree.addLayer("Scene", 0).createChild("n");
    int shown = 0;
    n.setOnEnable([&] { ++shown; });
    EXPECT_EQ(shown, 1);
    n.setActive(false);
    n.setActive(true);
    EXPECT_EQ(shown, 2);
}

class Base : public Component {};
class Derived : public Base {};
class Other : public Component {};

TEST(Components, FoundByTypeRemovedAndDestroyedWithTheirNode) {
    Log log;
    SceneTree tree;
    Node& layer = tree.addLayer("Scene", 0);
    Node& n = layer.createChild("n");
    bool destroyed = false;
    Tracer& tracer = n.addComponent<Tracer>(log, &destroyed);
    EXPECT_EQ(joined(log), "n@ n+ ");  // added to a shown node: enabled at once
    Derived& derived = n.addComponent<Derived>();
    EXPECT_EQ(n.getComponent<Tracer>(), &tracer);
    // Lookup accepts a derived type: the only component that is a Base here is the Derived one.
    EXPECT_EQ(n.getComponent<Base>(), &derived);
    EXPECT_EQ(n.getComponent<Other>(), nullptr);
    EXPECT_EQ(&derived.node(), &n);

    // The watch must be taken before the removal, because tracer is a dangling reference
    // afterwards and only the watch can still be asked.
    const LifetimeWatch tracerLife = tracer.lifetime().watch();
    EXPECT_TRUE(n.removeComponent(tracer));
    EXPECT_EQ(joined(log), "n- ");
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(tracerLife.alive());
    EXPECT_EQ(n.getComponent<Tracer>(), nullptr);

    // This component was never added to the node, so removal returns false and changes nothing.
    Other stranger;
    EXPECT_FALSE(n.removeComponent(stranger));

    destroyed = false;
    n.addComponent<Tracer>(log, &destroyed);
    const LifetimeWatch derivedLife = derived.lifetime().watch();
    // Destroying the node takes all its remaining components along, the new Tracer as well as the
    // Derived added earlier.
    n.destroy();
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(derivedLife.alive());
}

// What a label does: listen to the language while shown, refresh each time it is shown.
class LanguageLabel : public Component {
  public:
    LanguageLabel(Event<>& changed, int& refreshes) : changed_(changed), refreshes_(refreshes) {}

  protected:
    void onEnable() override {
        // The handler captures this, so the subscription must not outlast the component. Dropping
        // it in onDisable() ensures that, since a shown node is hidden before it is destroyed.
        subscription_ = changed_.subscribe([this] { ++refreshes_; });
        ++refreshes_;
    }
    void onDisable() override { subscription_.reset(); }

  private:
    Event<>& changed_;
    int& refreshes_;
    Subscription subscription_;
};

TEST(Components, ALabelListensOnlyWhileShown) {
    Event<> languageChanged;
    int refreshes = 0;
    SceneTree tree;
    Node& page = tree.addLayer("Scene", 0).createChild("page");
    page.createChild("title").addComponent<LanguageLabel>(languageChanged, refreshes);
    // The label was added to a visible node, so it refreshed at once, before any language change.
    EXPECT_EQ(refreshes, 1);
    languageChanged.raise();
    EXPECT_EQ(refreshes, 2);
    page.setActive(false);
    languageChanged.raise();
    EXPECT_EQ(refreshes, 2);
    EXPECT_FALSE(languageChanged.hasSubscribers());
    page.setActive(true);
    // The change raised while the page was hidden was missed, but showing it again refreshes the
    // label, so it catches up.
    EXPECT_EQ(refreshes, 3);
    page.destroy();
    EXPECT_FALSE(languageChanged.hasSubscribers());
}

// Destroys a node when told; the walk that told it must carry on safely.
class Destroyer : public Component {
  public:
    // The victim is a reference to the test's own pointer, so clearing it is visible both to the
    // test and to nested callbacks.
    Destroyer(Node*& victim, bool onShow) : victim_(victim), onShow_(onShow) {}

  protected:
    void onEnable() override {
        // The pointer is cleared before destroy() runs. The call may hide or destroy this very
        // component, so a nested callback must find nothing left to destroy, and no member is
        // touched afterwards.
        if (onShow_ && victim_ != nullptr) std::exchange(victim_, nullptr)->destroy();
    }
    void onDisable() override {
        if (!onShow_ && victim_ != nullptr) std::exchange(victim_, nullptr)->destroy();
    }

  private:
    Node*& victim_;
    bool onShow_;
};

TEST(Activation, CallbacksMayDestroyNodesDuringTheWalk) {
    struct Case {
        const char* name;
        const char* holder;  // the node whose component destroys
        const char* victim;
        bool onShow;
    };
    const Case cases[] = {
        {"itself when shown", "b", "b", true},          {"itself when hidden", "b", "b", false},
        {"its parent when shown", "b", "a", true},      {"its parent when hidden", "b", "a", false},
        {"a later sibling when shown", "b", "c", true}, {"an earlier sibling when hidden", "c", "b", false},
        {"its child when hidden", "a", "b", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneTree tree;
        Node& layer = tree.addLayer("Scene", 0);
        Node& top = layer.createChild("top");
        // Hidden while the branch is built, so that adding the Destroyer does not trigger it
        // before the walk under test.
        top.setActive(false);
        Node& a = top.createChild("a");
        Node& b = a.createChild("b");
        Node& c2 = a.createChild("c");
        b.createChild("b1");
        Node* nodes[] = {&a, &b, &c2};
        auto byName = [&](const char* n) -> Node* {
            for (Node* x : nodes)
                if (x->name() == n) return x;
            return nullptr;
        };
        Node* victim = byName(c.victim);
        // The victim pointer is null after the walk, so a watch taken now is the only way to check
        // that the node died.
        const LifetimeWatch victimLife = victim->lifetime().watch();
        byName(c.holder)->addComponent<Destroyer>(victim, c.onShow);
        top.setActive(true);
        // The cases that act on hiding need this second walk; for the others the first one has
        // already destroyed the victim.
        if (!c.onShow) top.setActive(false);
        EXPECT_FALSE(victimLife.alive());
        EXPECT_EQ(victim, nullptr);
        // What is left is consistent: every node still in the tree agrees with its chain of flags.
        top.setActive(true);
        // Visits only surviving nodes. All their flags are on, so each of them must be shown, even
        // where the earlier walk was interrupted.
        top.forEachInSubtree([](Node& n) { EXPECT_TRUE(n.activeInHierarchy()) << n.name(); });
    }
}

}  // namespace
}  // namespace gr
