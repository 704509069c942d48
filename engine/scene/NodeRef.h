#pragma once
// A weak handle to a node, for timers and callbacks that may outlive it: Get() reads nullptr once the node is
// destroyed, whoever destroyed it.
#include <memory>

#include "engine/scene/Node.h"

namespace engine {

struct NodeRef {
    Node* node = nullptr;
    std::weak_ptr<const bool> alive;
    explicit NodeRef(Node* n = nullptr) : node(n), alive(n ? n->AliveToken() : std::weak_ptr<const bool>{}) {}
    // The node as T while it lives, else nullptr.
    template <class T = Node>
    T* Get() const {
        auto p = alive.lock();
        return p && *p ? static_cast<T*>(node) : nullptr;
    }
};

}  // namespace engine
