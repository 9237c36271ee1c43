/*
 * Keeps the layer list of a scene tree and walks it in two opposite directions. Drawing goes
 * bottom to top, parent before children, and hands matrix, alpha, facing and clip down the
 * recursion. Hit testing goes top to bottom, children before parent, and stops at the first node
 * found. Both walks build world matrices afresh from the local ones on each call. Both rely on the
 * list being sorted by order and then by age, so adding a layer or changing an order sorts it
 * again.
 */
#include "platform/scene/scene_tree.h"

#include <algorithm>

namespace gr {

namespace {

Color multiply(Color p, Color q) {
    return {p.r * q.r, p.g * q.g, p.b * q.b, p.a * q.a};
}

// The smallest upright box around the transformed rectangle. For a turned node it is larger than
// the node: a 10 x 10 square turned by 45 degrees gives a box about 14.1 wide. A turn can make any
// corner the extreme one, so all four are compared.
Rect boundsOf(const Affine2& m, const Rect& r) {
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

// Boxes that don't meet give a zero size, not a negative one: x spans 0 to 10 and 20 to 30 give x0
// = 20, x1 = 10 and width 0.
Rect intersect(const Rect& p, const Rect& q) {
    const float x0 = std::max(p.x, q.x), y0 = std::max(p.y, q.y);
    const float x1 = std::min(p.x + p.width, q.x + q.width), y1 = std::min(p.y + p.height, q.y + q.height);
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

bool insideRect(const Node& node, const Affine2& world, Vec2 canvasPoint) {
    const Vec2 size = node.size();
    // Written as a negated test so that a NaN size is refused too.
    if (!(size.x > 0 && size.y > 0)) return false;
    const auto inverse = world.inverse();
    if (!inverse) return false;  // seen edge-on or scaled to nothing
    return node.localRect().contains(inverse->apply(canvasPoint));
}

// Children are searched last sibling first and before the node itself, which is the reverse of draw order.
Node* hitNode(Node& node, const Affine2& parentWorld, Vec2 point, const Node* exclude) {
    if (!node.activeInHierarchy() || !node.inputEnabled() || &node == exclude) return nullptr;
    const Affine2 world = parentWorld * node.localMatrix();
    // Filled on first use, so the matrix is inverted at most once per node, and not at all when
    // neither test below asks for it.
    std::optional<bool> inside;
    auto isInside = [&] {
        if (!inside) inside = insideRect(node, world, point);
        return *inside;
    };
    if (!node.clipsChildren() || isInside()) {
        for (std::size_t i = node.childCount(); i-- > 0;)
            if (Node* found = hitNode(node.child(i), world, point, exclude)) return found;
    }
    if (node.raycastTarget() && isInside()) return &node;
    return nullptr;
}

void visitNode(const Node& node, const Affine2& parentWorld, float parentAlpha, bool parentBack,
               const std::optional<Rect>& clip, const std::function<void(const DrawItem&)>& fn) {
    if (!node.activeInHierarchy()) return;
    const Affine2 world = parentWorld * node.localMatrix();
    const float alpha = parentAlpha * node.alpha();
    // Unequal means exactly one of the two is turned, so a turned node inside a turned parent
    // shows its front again.
    const bool back = parentBack != turnShowsBack(node.turn());
    Color tint = node.color();
    // Only alpha comes down from the ancestors, not their colour. A parent alpha of 0.5 and a node
    // alpha of 0.5 leave a quarter of the colour's own alpha.
    tint.a *= alpha;
    fn(DrawItem{node, world, tint, back, clip});
    std::optional<Rect> childClip = clip;
    // A node's own box cuts its children only; the node itself was passed on with its ancestors'
    // clip.
    if (node.clipsChildren()) {
        const Rect own = boundsOf(world, node.localRect());
        childClip = clip ? intersect(*clip, own) : own;
    }
    for (std::size_t i = 0; i < node.childCount(); ++i)
        visitNode(node.child(i), world, alpha, back, childClip, fn);
}

}  // namespace

Color drawColor(const DrawItem& item) {
    const NodeContent& content = item.node.content();
    if (const auto* r = std::get_if<RectangleContent>(&content)) return multiply(r->fill, item.tint);
    if (const auto* p = std::get_if<PictureContent>(&content)) return multiply(p->tint, item.tint);
    if (const auto* t = std::get_if<TextContent>(&content)) return multiply(t->color, item.tint);
    return item.tint;
}

SceneTree::SceneTree() : pointer_(*this) {}

void SceneTree::clear() {
    // Handlers run meanwhile may add layers; those go too.
    while (!layers_.empty()) {
        const std::string name = layers_.back().root->name();
        removeLayer(name);
    }
}

Node& SceneTree::addLayer(std::string name, int order) {
    if (Node* existing = layer(name)) return *existing;
    auto root = std::make_unique<Node>(std::move(name));
    root->setPivot({0, 0});
    root->setSize(kCanvasSize);
    root->rootOf_ = this;
    // Taken before the move below: sorting shifts the owning pointers, while the node stays at its
    // address.
    Node& added = *root;
    layers_.push_back({std::move(root), order, nextSequence_++});
    sortLayers();
    added.refreshShown();
    return added;
}

Node* SceneTree::layer(std::string_view name) const {
    for (const Layer& l : layers_)
        if (l.root->name() == name) return l.root.get();
    return nullptr;
}

void SceneTree::setLayerOrder(std::string_view name, int order) {
    for (Layer& l : layers_)
        if (l.root->name() == name) l.order = order;
    sortLayers();
}

bool SceneTree::removeLayer(std::string_view name) {
    auto it =
        std::find_if(layers_.begin(), layers_.end(), [&](const Layer& l) { return l.root->name() == name; });
    if (it == layers_.end()) return false;
    // Ownership moves out before the erase, which would otherwise destroy the node; the root then
    // lives until this method returns.
    std::unique_ptr<Node> root = std::move(it->root);
    layers_.erase(it);
    // Out of the list first, so handlers run by onDisable see the tree without it.
    root->rootOf_ = nullptr;
    root->refreshShown();
    return true;
}

std::vector<Node*> SceneTree::layers() const {
    std::vector<Node*> out;
    for (const Layer& l : layers_) out.push_back(l.root.get());
    return out;
}

void SceneTree::sortLayers() {
    std::stable_sort(layers_.begin(), layers_.end(), [](const Layer& p, const Layer& q) {
        // Equal orders fall back to age, not to when the order was set: a layer moved to order 5
        // lands below a younger layer already at 5.
        return p.order != q.order ? p.order < q.order : p.sequence < q.sequence;
    });
}

Node* SceneTree::find(std::string_view path) const {
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    const std::size_t slash = path.find('/');
    Node* root = layer(path.substr(0, slash));
    if (root == nullptr || slash == std::string_view::npos) return root;
    const std::string_view rest = path.substr(slash + 1);
    // Trailing slashes alone still name the layer root, so only a rest with something else in it
    // goes on to the node lookup.
    return rest.find_first_not_of('/') == std::string_view::npos ? root : root->find(rest);
}

Node* SceneTree::hitTest(Vec2 canvasPoint, const Node* exclude) const {
    for (auto it = layers_.rbegin(); it != layers_.rend(); ++it)
        if (Node* found = hitNode(*it->root, Affine2::identity(), canvasPoint, exclude)) return found;
    return nullptr;
}

// Iterates over the live lists, so fn must not add, remove or reorder layers or children.
void SceneTree::visit(const std::function<void(const DrawItem&)>& fn) const {
    for (const Layer& l : layers_) visitNode(*l.root, Affine2::identity(), 1.0f, false, std::nullopt, fn);
}

}  // namespace gr
