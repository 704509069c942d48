#pragma once
// The scene tree. A Node has a name, children in sibling order, a rectangle against its parent (anchors, pivot,
// size, position), scale, rotation, colour and alpha multiplied down the tree, and an active flag. Game
// classes derive from Node for behaviour; timers and tweens owned by a node end when it is destroyed.
// Coordinates are canvas units with y growing upwards; a node's position is its pivot's offset from its
// anchor point in the parent's rectangle.
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Math.h"
#include "engine/time/OwnerTies.h"

namespace engine {

class RenderTarget;

// One pointer event, in canvas units and in screen pixels.
struct PointerEvent {
    Vec2 position;        // canvas units (y up)
    Vec2 screenPosition;  // window pixels (y down), as a player's finger sees the screen
    Vec2 pressPosition;   // canvas position where the pointer went down
    Vec2 delta;           // canvas movement since the previous event
    int pointerId = 0;
};

class Node {
public:
    explicit Node(std::string name = "");
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // ---- tree ----
    const std::string& Name() const { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }
    Node* Parent() const { return parent_; }
    const std::vector<std::unique_ptr<Node>>& Children() const { return children_; }
    size_t ChildCount() const { return children_.size(); }
    Node* Child(size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }
    // Takes ownership of `child` as the last sibling and returns it.
    Node* AddChild(std::unique_ptr<Node> child);
    // AddChild for a node known to be in no tree and to hold no part of this one (a spare taken from a pool
    // of freed nodes): the checks AddChild makes for a node that may sit in a tree are skipped.
    Node* AddFreeChild(std::unique_ptr<Node> child) {
        child->parent_ = this;
        // Most nodes that have children have a few (a piece and its pictures): grow once, not three times.
        if (children_.capacity() == 0) children_.reserve(4);
        return children_.emplace_back(std::move(child)).get();
    }
    // Creates a child of type T in place.
    template <class T = Node, class... A>
    T* Add(A&&... args) {
        auto p = std::make_unique<T>(std::forward<A>(args)...);
        T* raw = p.get();
        AddChild(std::move(p));
        return raw;
    }
    // Moves this node under `newParent` (as its last child), keeping its local values. A parentless node must
    // have been made with new; Detach() takes a node out of the tree. Moving a node under its own descendant is
    // refused (logged).
    void SetParent(Node* newParent);
    // Removes this node from its parent and hands it over (nullptr for a root).
    std::unique_ptr<Node> Detach();
    // Finds a descendant by a path of names ("bg/play"); nullptr when absent.
    Node* Find(std::string_view path) const;
    // Find, as a T; nullptr when absent or of another type.
    template <class T>
    T* FindAs(std::string_view path) const {
        return dynamic_cast<T*>(Find(path));
    }
    // Place among the siblings, 0 first (drawn first, so under the others); the setters reorder.
    int SiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    void SetAsFirstSibling();
    // Path of names from the root (for messages).
    std::string PathName() const;

    // Destroys the node and its subtree after the current callback or frame; it is inactive and its timers and
    // tweens are cancelled at once.
    void Destroy();
    bool IsDestroyed() const { return destroyed_; }
    // Frees every node whose Destroy() was called; the scene layer calls it between callbacks.
    static void FlushDestroyed() {
        // Most callbacks destroy nothing: the simulator flushes after every one of them.
        if (t_anyDoomed) FlushDoomed();
    }
    // Takes every child the flush left waiting (see WaitsInParent) out of the children in one pass, keeping
    // the order of the others, and hands each to its Release.
    void ReleaseWaitingChildren();
    // Whether the flush left this freed node waiting among its parent's children.
    bool IsWaiting() const { return waiting_; }
    // Destroys all children.
    void DestroyChildren();
    // A token that reads false once this node is destroyed, for callbacks that may outlive it.
    std::weak_ptr<const bool> AliveToken() const;
    // Brings a freed node back as a new one of this name (for pools of nodes; the parent stays, a freed node
    // has none): every value of the node as a new one has it, not destroyed, its calls and tweens ended, a
    // new alive token (old ones read as freed). Children stay as they are: their owner renews or drops
    // them. A class with values of its own renews them too.
    virtual void Renew(std::string_view name);
    // Node::Renew without the virtual call, for a pool that renews nodes of a type it knows; inline, so a
    // name given as a literal is compared in place.
    void RenewNode(std::string_view name) {
        // A pool renews its nodes under the name they already have: no copy then.
        if (name_.size() != name.size() || std::memcmp(name_.data(), name.data(), name.size()) != 0)
            name_ = name;
        RenewValues();
    }

    // ---- activity ----
    bool ActiveSelf() const { return active_; }
    // Active here and in every parent.
    bool ActiveInHierarchy() const;
    void SetActive(bool a) { active_ = a; }

    // ---- rectangle and transform ----
    Vec2 Position() const { return position_; }
    void SetPosition(Vec2 p) { position_ = p; }
    void SetPosition(float x, float y) { position_ = {x, y}; }
    Vec2 Scale() const { return scale_; }
    void SetScale(Vec2 s) { scale_ = s; }
    void SetScale(float s) { scale_ = {s, s}; }
    // Degrees, counter-clockwise.
    float Rotation() const { return rotation_; }
    void SetRotation(float deg) { rotation_ = deg; }
    // The point of the rectangle that Position places (from the anchors) and that rotation and scale turn about;
    // 0..1 per axis.
    Vec2 Pivot() const { return pivot_; }
    void SetPivot(Vec2 p) { pivot_ = p; }
    // The size on top of the anchors' stretch (the whole size when both anchors are equal).
    Vec2 SizeDelta() const { return size_; }
    void SetSize(Vec2 s) { size_ = s; }
    void SetSize(float w, float h) { size_ = {w, h}; }
    // Corners in the parent's rectangle (0..1) that this rectangle's corners follow.
    Vec2 AnchorMin() const { return anchorMin_; }
    Vec2 AnchorMax() const { return anchorMax_; }
    void SetAnchors(Vec2 mn, Vec2 mx) {
        anchorMin_ = mn;
        anchorMax_ = mx;
    }
    // Fills the parent's rectangle exactly.
    void StretchToParent();
    // The resolved size (anchor stretch plus size delta).
    Vec2 Size() const;
    // The node's own rectangle in its local space (pivot at the origin).
    Rect LocalRect() const;
    // Local space to parent space.
    Affine LocalTransform() const;
    // Local space to canvas space.
    Affine WorldTransform() const;
    // Pivot position in canvas space (what Unity calls transform.position).
    Vec2 WorldPosition() const;
    // Places the pivot at a canvas position.
    void SetWorldPosition(Vec2 p);
    // Converts a canvas point into this node's local space.
    Vec2 WorldToLocal(Vec2 p) const;
    Vec2 LocalToWorld(Vec2 p) const;

    // ---- colour ----
    Color GetColor() const { return color_; }
    void SetColor(Color c) { color_ = c; }
    // Group alpha, multiplied into every descendant (a canvas group).
    float GroupAlpha() const { return groupAlpha_; }
    void SetGroupAlpha(float a) { groupAlpha_ = a; }
    // Colour with its alpha times this node's and every ancestor's group alpha: what drawing uses. A parent's
    // colour alpha tints only the parent (fade a group with the group alpha).
    Color WorldColor() const;

    // ---- input ----
    // Whether this node catches pointers (a full-screen panel blocks what lies under it).
    bool RaycastTarget() const { return raycastTarget_; }
    void SetRaycastTarget(bool r) { raycastTarget_ = r; }
    // Whether a canvas point hits this node (its rectangle by default).
    virtual bool HitTest(Vec2 canvasPoint) const;
    std::function<void(const PointerEvent&)> onPointerDown, onPointerUp, onBeginDrag, onDrag, onEndDrag, onClick;
    // Whether this node reacts to pointers at all (HandlesPress or HandlesDrag).
    virtual bool HandlesPointer() const;
    // Whether this node takes presses (down, up, click): press handlers set, or a button.
    virtual bool HandlesPress() const;
    // Whether this node takes drags: drag handlers set, or a scroll view. A drag that starts on a button inside a
    // scroll view goes to the view and cancels the button's click.
    virtual bool HandlesDrag() const;
    // Screen pixels the pointer must move before this node's drag begins (the board's touch cells apply their
    // own, smaller rule and take every movement).
    virtual float DragThresholdPx() const { return 10; }
    // Control hooks (buttons, scroll views, toggles); by default they call the handlers above.
    virtual void PointerDown(const PointerEvent& e);
    virtual void PointerUp(const PointerEvent& e);
    virtual void BeginDrag(const PointerEvent& e);
    virtual void Drag(const PointerEvent& e);
    virtual void EndDrag(const PointerEvent& e);
    virtual void Click(const PointerEvent& e);

    // ---- drawing ----
    // Draws this node (not its children) with its canvas transform and inherited colour.
    virtual void Draw(RenderTarget& target, const Affine& world, const Color& tint) const;
    // Whether children are clipped to this node's rectangle (scroll views).
    bool ClipsChildren() const { return clip_; }
    void SetClipsChildren(bool c) { clip_ = c; }
    // An extra scale about the pivot that only drawing applies (a held button's press look), so hit tests and
    // tweens of Scale() never see it.
    float DrawScale() const { return drawScale_; }
    void SetDrawScale(float s) { drawScale_ = s; }

    // Called once just before the node is destroyed (unsubscribe from buses here).
    virtual void OnDestroy() {}
    // Called once on a prefab's root after its layout's children exist (find children here).
    virtual void OnBuilt() {}

protected:
    // Where a destroyed node goes once FlushDestroyed has taken it from its parent: deleted by default; a
    // class that keeps spare nodes takes `self` (this very node) back instead.
    virtual void Release(std::unique_ptr<Node> self);
    // Whether the flush leaves this destroyed node among its parent's children for now instead of taking it
    // out (a long list of siblings is cheaper to sweep once for many than to search for each): its calls,
    // tweens and token end there all the same, it is neither drawn, found nor picked, and it goes to Release
    // when ReleaseWaitingChildren sweeps its parent or its parent is freed.
    virtual bool WaitsInParent() { return false; }

private:
    // FlushDestroyed with nodes waiting to be freed.
    static void FlushDoomed();
    void DestroyNow();
    // Whether the node waits in the queue of nodes to free (most never were: no look at the queue then).
    bool Queued() const { return doomedSlot_ >= 0 && InQueue(); }
    bool InQueue() const;
    // Renew's part after the name: every other value, the queue slot, the token, calls and tweens.
    void RenewValues();
    // Whether any of the six pointer handlers is set, in one test of the handlers' bits.
    bool HasHandler() const {
        // As ints, so the six tests are ORed without a branch each.
        auto set = [](const auto& handler) { return static_cast<int>(static_cast<bool>(handler)); };
        return (set(onPointerDown) | set(onPointerUp) | set(onBeginDrag) | set(onDrag) | set(onEndDrag) |
                set(onClick)) != 0;
    }
    // Ends the node's token, calls and tweens, as its destructor does.
    void EndCalls() {
        if (alive_) EndToken();
        EndOwned();
    }
    // Makes the node's token read false and lets it go.
    void EndToken();
    // Cancels the calls and kills the tweens tied to this node, unless nothing was tied to it since the last
    // time (a node of a pool ends them at its destroy, its flush and its renew, and most never own any).
    void EndOwned() {
        if (endedAt_ == 0 || OwnerTies::TiedSince(this, endedAt_)) EndTied();
    }
    // EndOwned's look-ups, kept apart so the far more common skip stays inline.
    void EndTied();
    // EndCalls for the node and every descendant.
    void EndSubtreeCalls();
    // Marks this one node destroyed: OnDestroy, then its token, timers and tweens end.
    void MarkDestroyed();
    // MarkDestroyed for every descendant not destroyed yet, depth first, last child first.
    void MarkDescendants();

    // Renew() sets each of these back to the value here: a new field goes there too.
    std::string name_;
    Node* parent_ = nullptr;
    std::vector<std::unique_ptr<Node>> children_;
    Vec2 position_{0, 0}, scale_{1, 1}, pivot_{0.5f, 0.5f}, size_{100, 100};
    Vec2 anchorMin_{0.5f, 0.5f}, anchorMax_{0.5f, 0.5f};
    float rotation_ = 0;
    Color color_;
    float groupAlpha_ = 1;
    bool active_ = true;
    bool raycastTarget_ = false;
    bool clip_ = false;
    bool destroyed_ = false;
    float drawScale_ = 1;
    // Slot in the queue of nodes to free (-1 when not queued), so a node freed early leaves no dangling entry.
    long doomedSlot_ = -1;
    bool freeing_ = false;  // its destructor is running
    bool waiting_ = false;  // freed by the flush, still among its parent's children
    // The thread's tie count (OwnerTies::Mark) when the node's calls and tweens last ended; 0 until they have
    // (a new node at a freed one's address may inherit what was tied to that one). Renew keeps it.
    uint64_t endedAt_ = 0;
    // Made on the first AliveToken() call: most nodes are never asked for one.
    mutable std::shared_ptr<bool> alive_;
    // Whether this thread's queue of nodes to free has any entry (freed ones included) since its last flush.
    static inline thread_local bool t_anyDoomed = false;
};

// Walks the tree in drawing order (parents before children, siblings in order), skipping inactive subtrees.
void DrawTree(const Node& root, RenderTarget& target, const Affine& rootTransform);

// Finds the front-most node under a canvas point that catches pointers, or nullptr.
Node* PickNode(Node& root, Vec2 canvasPoint);

}  // namespace engine
