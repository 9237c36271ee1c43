// Behaviour attached to a node (a label, a button): owned by the node, destroyed with it, told when the node
// is shown or hidden. Components are found on a node by type with Node::getComponent<T>().
#pragma once

#include <cassert>

#include "platform/lifetime.h"

namespace gr {

class Node;

class Component {
  public:
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    virtual ~Component() = default;

    // The node this component is attached to; valid from onAttach on, for the component's whole life.
    Node& node() const {
        assert(node_ != nullptr);
        return *node_;
    }
    // Owner of work scheduled by this component; it ends when the component is removed or its node dies.
    const Lifetime& lifetime() const { return lifetime_; }

  protected:
    // Once, right after the component is attached (before the first onEnable).
    virtual void onAttach() {}
    // The node became active in the hierarchy (also when the component is added to a shown node).
    virtual void onEnable() {}
    // The node stopped being active in the hierarchy, is being destroyed, or the component is removed.
    virtual void onDisable() {}

  private:
    friend class Node;
    Node* node_ = nullptr;
    Lifetime lifetime_;
};

}  // namespace gr
