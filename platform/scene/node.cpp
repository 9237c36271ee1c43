/*
 * Keeps a tree of display nodes in which a parent owns its children, and derives canvas transforms
 * and visibility from it. World values are computed on demand by walking the parent links; shown_
 * is stored, so a change of hierarchy or activity has to end in refreshShown. That walk compares
 * shown_ with computeShown and has notifyEnable or notifyDisable tell the components first and the
 * node's own handler last. These callbacks may destroy or move nodes, so lifetime watches are
 * taken beforehand and tested before the walk goes on.
 */
#include "platform/scene/node.h"

#include <algorithm>
#include <cmath>

namespace gr {

namespace {

// Children and components are walked over copies, with liveness, because the callbacks run during the walk
// may add, move or destroy nodes.
struct WatchedNode {
    Node* node;
    LifetimeWatch watch;
};

std::vector<WatchedNode> snapshotChildren(const Node& node) {
    std::vector<WatchedNode> out;
    out.reserve(node.childCount());
    for (std::size_t i = 0; i < node.childCount(); ++i)
        out.push_back({&node.child(i), node.child(i).lifetime().watch()});
    return out;
}

}  // namespace

bool turnShowsBack(float degrees) {
    // Sign and whole turns drop out first: -135 becomes 135 and shows the back, while 450 becomes
    // 90 and counts as front, as both edge-on angles do.
    const float a = std::fmod(std::fabs(degrees), 360.0f);
    return a > 90.0f && a < 270.0f;
}

Node::Node(std::string name) : name_(std::move(name)) {}

Node::~Node() = default;

SceneTree* Node::tree() const {
    const Node* top = this;
    while (top->parent_ != nullptr) top = top->parent_;
    return top->rootOf_;
}

// ---- Hierarchy

void Node::insertChild(std::unique_ptr<Node> child, int index) {
    // Only a parentless node that is no layer root may come in, so a node has one owner and
    // rootOf_ stays at the top of a tree.
    assert(child && child->parent_ == nullptr && child->rootOf_ == nullptr);
    child->parent_ = this;
    const auto size = static_cast<int>(children_.size());
    const int at = (index < 0 || index > size) ? size : index;
    children_.insert(children_.begin() + at, std::move(child));
}

// Leaves the child's shown_ as it was; detach and setParent call refreshShown themselves once the
// links are settled.
std::unique_ptr<Node> Node::release(Node& child) {
    auto it =
        std::find_if(children_.begin(), children_.end(), [&](const auto& c) { return c.get() == &child; });
    assert(it != children_.end());
    std::unique_ptr<Node> owned = std::move(*it);
    children_.erase(it);
    owned->parent_ = nullptr;
    return owned;
}

Node& Node::createChild(std::string name, int index) {
    return addChild(std::make_unique<Node>(std::move(name)), index);
}

Node& Node::addChild(std::unique_ptr<Node> child, int index) {
    Node& added = *child;
    insertChild(std::move(child), index);
    added.refreshShown();
    return added;
}

bool Node::setParent(Node& newParent, bool keepWorld, int index) {
    if (parent_ == nullptr || rootOf_ != nullptr) return false;
    // Moving a node into its own subtree would make a ring of owners, and the walks up through
    // parent_ would not end.
    if (&newParent == this || newParent.isDescendantOf(*this)) return false;

    // Read before the move, because these values depend on the old ancestors.
    const Vec2 worldPos = worldPosition();
    const float worldRot = worldRotation();
    const Vec2 worldScl = worldScale();

    // The index counts the siblings left after the release: moving A to index 2 in its own
    // parent's [A, B, C] inserts into [B, C] and gives [B, C, A].
    newParent.insertChild(parent_->release(*this), index);

    if (keepWorld) {
        setWorldPosition(worldPos);
        rotation_ = worldRot - newParent.worldRotation();
        const Vec2 parentScale = newParent.worldScale();
        // A world scale of 2 under a parent scale of 4 needs a local 0.5. On an axis where the
        // parent's scale is zero no local value can restore it, so the old one stays.
        if (parentScale.x != 0) scale_.x = worldScl.x / parentScale.x;
        if (parentScale.y != 0) scale_.y = worldScl.y / parentScale.y;
    }
    // Runs last because it may call handlers, which then see the final transform. A move between
    // two shown parents leaves shown_ true and calls none for this node.
    refreshShown();
    return true;
}

std::unique_ptr<Node> Node::detach() {
    if (parent_ == nullptr) return nullptr;
    std::unique_ptr<Node> self = parent_->release(*this);
    // Without a parent computeShown is false, so the subtree is disabled here while self keeps it
    // alive. A handler that calls destroy() on this node now finds no parent and does nothing.
    refreshShown();
    return self;
}

void Node::destroy() {
    std::unique_ptr<Node> self = detach();
    // self goes out of scope here and takes the subtree with it.
}

void Node::destroyChildren() {
    // Disabling one child may destroy or move its siblings, so only those still alive and still
    // here are destroyed. Children added during the walk are not in the copy and stay.
    for (const WatchedNode& c : snapshotChildren(*this))
        if (c.watch.alive() && c.node->parent_ == this) c.node->destroy();
}

int Node::siblingIndex() const {
    if (parent_ == nullptr) return 0;
    const auto& siblings = parent_->children_;
    for (std::size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == this) return static_cast<int>(i);
    assert(false && "a node is always among its parent's children");
    return 0;
}

void Node::setSiblingIndex(int index) {
    if (parent_ == nullptr) return;
    auto& siblings = parent_->children_;
    const int last = static_cast<int>(siblings.size()) - 1;
    const int to = std::clamp(index, 0, last);
    const int from = siblingIndex();
    // Rotating only the range between the two places keeps the other siblings in order: in [A, B,
    // C, D], 0 to 2 gives [B, C, A, D] and 3 to 1 gives [A, D, B, C].
    if (from < to)
        std::rotate(siblings.begin() + from, siblings.begin() + from + 1, siblings.begin() + to + 1);
    else if (to < from)
        std::rotate(siblings.begin() + to, siblings.begin() + from, siblings.begin() + from + 1);
}

void Node::setAsLastSibling() {
    if (parent_ != nullptr) setSiblingIndex(static_cast<int>(parent_->children_.size()) - 1);
}

Node* Node::find(std::string_view path) const {
    const Node* from = this;
    Node* found = nullptr;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        // Empty parts are skipped, so "/Panel//Button/" means "Panel/Button"; a path with no names
        // at all returns null. The search does not back up: if the first Panel has no Button, a
        // second Panel is not tried.
        if (part.empty()) continue;
        Node* next = nullptr;
        for (const auto& c : from->children_)
            if (c->name_ == part) {
                next = c.get();
                break;
            }
        if (next == nullptr) return nullptr;
        found = next;
        from = next;
    }
    return found;
}

Node* Node::findDescendant(std::string_view name) const {
    for (const auto& c : children_) {
        if (c->name_ == name) return c.get();
        if (Node* found = c->findDescendant(name)) return found;
    }
    return nullptr;
}

bool Node::isDescendantOf(const Node& ancestor) const {
    for (const Node* p = parent_; p != nullptr; p = p->parent_)
        if (p == &ancestor) return true;
    return false;
}

void Node::forEachInSubtree(const std::function<void(Node&)>& fn) {
    fn(*this);
    // Iterates over children_ itself, not a copy, so a change to the list inside fn would
    // invalidate the loop.
    for (const auto& c : children_) c->forEachInSubtree(fn);
}

// ---- Activation

void Node::setActive(bool active) {
    if (active_ == active) return;
    active_ = active;
    refreshShown();
}

bool Node::computeShown() const {
    for (const Node* n = this; n != nullptr; n = n->parent_) {
        if (!n->active_) return false;
        // A layer root ends the walk successfully; running out of parents without meeting one
        // means the subtree is detached.
        if (n->rootOf_ != nullptr) return true;
    }
    return false;
}

// Brings shown_ in line with the tree for this subtree: parents are enabled before their children, children
// disabled before their parents. Every step reads the tree afresh, so callbacks that change it mid-walk
// leave the states right.
void Node::refreshShown() {
    const LifetimeWatch self = lifetime_.watch();
    if (computeShown()) {
        if (!shown_) {
            // Set before the callbacks, so they see the node as shown and a nested refreshShown
            // does not enable it a second time.
            shown_ = true;
            notifyEnable();
            if (!self.alive()) return;
        }
        for (const WatchedNode& c : snapshotChildren(*this))
            if (c.watch.alive() && c.node->parent_ == this) c.node->refreshShown();
    } else {
        for (const WatchedNode& c : snapshotChildren(*this))
            if (c.watch.alive() && c.node->parent_ == this) c.node->refreshShown();
        if (!self.alive()) return;
        // Asked again because the children's callbacks may have made this node active once more;
        // then it was not hidden and gets no onDisable.
        if (shown_ && !computeShown()) {
            shown_ = false;
            notifyDisable();
        }
    }
}

namespace {

struct WatchedComponent {
    Component* component;
    LifetimeWatch watch;
};

}  // namespace

void Node::notifyEnable() {
    const LifetimeWatch self = lifetime_.watch();
    std::vector<WatchedComponent> list;
    // A component attached during this walk is missing from the list on purpose: attachComponent
    // enables it itself, since shown_ is already true.
    for (const auto& c : components_) list.push_back({c.get(), c->lifetime().watch()});
    for (const WatchedComponent& c : list) {
        // A callback that hides the node has already run notifyDisable from inside, so enabling
        // the remaining components would leave them in the wrong state.
        if (!self.alive() || !shown_) return;
        if (c.watch.alive()) c.component->onEnable();
    }
    if (self.alive() && shown_ && onEnable_) {
        auto handler = onEnable_;  // the handler may destroy this node
        handler();
    }
}

void Node::notifyDisable() {
    const LifetimeWatch self = lifetime_.watch();
    std::vector<WatchedComponent> list;
    for (const auto& c : components_) list.push_back({c.get(), c->lifetime().watch()});
    for (const WatchedComponent& c : list) {
        // The mirror case: a callback showed the node again, and the nested notifyEnable has
        // already told the components.
        if (!self.alive() || shown_) return;
        if (c.watch.alive()) c.component->onDisable();
    }
    if (self.alive() && !shown_ && onDisable_) {
        auto handler = onDisable_;
        handler();
    }
}

void Node::setOnEnable(std::function<void()> handler) {
    onEnable_ = std::move(handler);
    if (shown_ && onEnable_) {
        // Runs a copy, because the handler may replace onEnable_ or destroy this node while it is
        // executing.
        auto run = onEnable_;
        run();
    }
}

// ---- Components

void Node::attachComponent(std::unique_ptr<Component> component) {
    assert(component->node_ == nullptr);
    Component* c = component.get();
    // Both watches are taken before onAttach, which may destroy the node or remove the component;
    // afterwards neither pointer can be used untested.
    const LifetimeWatch self = lifetime_.watch();
    const LifetimeWatch alive = c->lifetime().watch();
    c->node_ = this;
    components_.push_back(std::move(component));
    c->onAttach();
    if (self.alive() && alive.alive() && shown_) c->onEnable();
}

bool Node::removeComponent(Component& component) {
    // Searched once before onDisable and again after it, since that callback may change
    // components_ and invalidate an iterator, or remove this very component.
    auto find = [&] {
        return std::find_if(components_.begin(), components_.end(),
                            [&](const auto& c) { return c.get() == &component; });
    };
    if (find() == components_.end()) return false;
    const LifetimeWatch self = lifetime_.watch();
    if (shown_) component.onDisable();
    if (!self.alive()) return true;  // the component destroyed its node, and itself with it
    auto it = find();
    if (it != components_.end()) components_.erase(it);
    return true;
}

// ---- Transform

Rect Node::localRect() const {
    // A size of 200 x 100 with pivot (0.5, 0.5) gives x -100, y -50, so the pivot lies at the
    // local origin.
    return {-pivot_.x * size_.x, -pivot_.y * size_.y, size_.x, size_.y};
}

Affine2 Node::localMatrix() const {
    float turnFactor = std::cos(turn_ * Affine2::kRadiansPerDegree);
    // The float cosine at 90 degrees can be a few 1e-8 off zero, enough to pass the kDegenerate
    // test in inverse(); a true zero makes the map count as collapsed.
    if (std::fabs(turnFactor) < 1e-6f) turnFactor = 0;  // exactly edge-on at 90 and 270, not almost
    return Affine2::translation(position_) * Affine2::scaling({turnFactor, 1}) *
           Affine2::rotation(rotation_) * Affine2::scaling(scale_);
}

Affine2 Node::worldMatrix() const {
    Affine2 m = localMatrix();
    // Each parent multiplies from the left, so the node's own matrix is applied first and the top
    // ancestor's last.
    for (const Node* p = parent_; p != nullptr; p = p->parent_) m = p->localMatrix() * m;
    return m;
}

bool Node::setWorldPosition(Vec2 canvasPoint) {
    if (parent_ == nullptr) {
        // With no parent, the local position is already in canvas units.
        position_ = canvasPoint;
        return true;
    }
    const auto inverse = parent_->worldMatrix().inverse();
    if (!inverse) return false;
    position_ = inverse->apply(canvasPoint);
    return true;
}

float Node::worldRotation() const {
    float sum = 0;
    for (const Node* n = this; n != nullptr; n = n->parent_) sum += n->rotation_;
    return sum;
}

Vec2 Node::worldScale() const {
    Vec2 product{1, 1};
    for (const Node* n = this; n != nullptr; n = n->parent_)
        product = {product.x * n->scale_.x, product.y * n->scale_.y};
    return product;
}

bool Node::showsBack() const {
    bool back = false;
    // Comparing with != toggles the flag, so a card turned 180 degrees inside a panel turned 180
    // degrees shows its front.
    for (const Node* n = this; n != nullptr; n = n->parent_) back = back != turnShowsBack(n->turn_);
    return back;
}

std::optional<Vec2> Node::worldToLocal(Vec2 canvasPoint) const {
    const auto inverse = worldMatrix().inverse();
    if (!inverse) return std::nullopt;
    return inverse->apply(canvasPoint);
}

Rect Node::worldBounds() const {
    const Affine2 m = worldMatrix();
    const Rect r = localRect();
    // All four corners are needed because a rotation can make any of them the extreme: a 100 x 100
    // square at 45 degrees has a box about 141 wide and high.
    const Vec2 corners[4] = {m.apply({r.x, r.y}), m.apply({r.x + r.width, r.y}),
                             m.apply({r.x, r.y + r.height}), m.apply({r.x + r.width, r.y + r.height})};
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const Vec2& p : corners) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

float Node::effectiveAlpha() const {
    float product = 1;
    for (const Node* n = this; n != nullptr; n = n->parent_) product *= n->alpha_;
    return product;
}

}  // namespace gr
