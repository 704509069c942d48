#pragma once
// Recycled nodes: the freed nodes of one class on this thread, renewed, for the next node of that class made.
#include <memory>
#include <string_view>
#include <vector>

#include "engine/scene/Node.h"
#include "engine/scene/Widgets.h"

namespace engine {

// A list of renewed spares of class T; each thread keeps its own (thread_local), as its nodes are its own.
template <class T>
class Spares {
public:
    // A node as the last child of `layer`: a spare when there is one, else a newly made one.
    T* Take(Node* layer) {
        if (spares_.empty()) return layer->Add<T>();
        std::unique_ptr<T> node = std::move(spares_.back());
        spares_.pop_back();
        // A spare is in no tree: it belongs to this list until now.
        return static_cast<T*>(layer->AddFreeChild(std::move(node)));
    }
    // Keeps a freed node of class T, already renewed, for a later Take.
    void Keep(std::unique_ptr<Node> node) { spares_.emplace_back(static_cast<T*>(node.release())); }

private:
    std::vector<std::unique_ptr<T>> spares_;
};

// The part of KeepOnlyPicture for a node that holds more than its picture, or lost it: out of line, as it is rare.
Picture* KeepOnlyPictureAmong(Node& owner, Picture* picture, std::string_view name);

// What a recycled node that owns one picture starts again with: every other child dropped and the picture
// renewed as a new one named `name`, or made anew when someone took it away. Returns the node's picture.
inline Picture* KeepOnlyPicture(Node& owner, Picture* picture, std::string_view name) {
    // Most never had more than their picture: nothing to look through then.
    if (owner.ChildCount() != 1 || owner.Child(0) != picture) return KeepOnlyPictureAmong(owner, picture, name);
    // The owner's picture is a plain one: renewed as such, without the virtual call.
    picture->RenewPicture(name);
    return picture;
}

}  // namespace engine
