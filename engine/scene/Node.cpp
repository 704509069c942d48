#include "engine/scene/Node.h"

#include <algorithm>

#include "engine/scene/RenderTarget.h"
#include "engine/time/Scheduler.h"
#include "engine/tween/TweenHooks.h"
#include "engine/util/Log.h"

namespace engine {
namespace {
// Nodes waiting to be freed; per thread, like the scheduler. A node freed before the flush (its parent was
// dropped directly) clears its slot, so the flush never touches freed memory.
thread_local std::vector<Node*> t_doomed;
// Spare stacks for Destroy's walk, kept for reuse (a destroy that OnDestroy starts takes another one).
thread_local std::vector<std::vector<Node*>> t_spareStacks;
// The waiting children a sweep takes out, kept for its buffer.
thread_local std::vector<std::unique_ptr<Node>> t_releasing;

bool IsInSubtree(const Node* n, const Node* root) {
    for (; n; n = n->Parent())
        if (n == root) return true;
    return false;
}
}  // namespace

Node::Node(std::string name) : name_(std::move(name)) {}

Node::~Node() {
    if (Queued()) t_doomed[doomedSlot_] = nullptr;
    freeing_ = true;
    EndCalls();
    // Children go first, last sibling first, so nothing sees a half-destroyed parent.
    while (!children_.empty()) {
        std::unique_ptr<Node> child = std::move(children_.back());
        children_.pop_back();
        // A child goes where the flush takes a node: deleted, or back to its class's spare nodes.
        if (child->Queued()) {
            t_doomed[child->doomedSlot_] = nullptr;
            child->doomedSlot_ = -1;
        }
        child->parent_ = nullptr;
        Node* raw = child.get();
        raw->Release(std::move(child));
    }
}

bool Node::InQueue() const {
    return static_cast<size_t>(doomedSlot_) < t_doomed.size() && t_doomed[doomedSlot_] == this;
}

Node* Node::AddChild(std::unique_ptr<Node> child) {
    if (!child) return nullptr;
    if (IsInSubtree(this, child.get())) {
        // Adding an ancestor under its own descendant would make a loop; the caller's node is kept alive
        // (leaked) rather than freeing the tree `this` lives in.
        LogError("cannot add node " + child->PathName() + " under its own descendant " + PathName());
        child.release();
        return nullptr;
    }
    if (child->parent_) {
        // Already in a tree: move it (its unique_ptr lives in the old parent).
        Node* raw = child.release();
        raw->SetParent(this);
        return raw;
    }
    child->parent_ = this;
    // Most nodes that have children have a few (a piece and its pictures): grow once, not three times.
    if (children_.capacity() == 0) children_.reserve(4);
    children_.push_back(std::move(child));
    return children_.back().get();
}

std::unique_ptr<Node> Node::Detach() {
    if (!parent_) return nullptr;
    auto& sib = parent_->children_;
    for (auto it = sib.begin(); it != sib.end(); ++it) {
        if (it->get() == this) {
            std::unique_ptr<Node> me = std::move(*it);
            sib.erase(it);
            parent_ = nullptr;
            return me;
        }
    }
    return nullptr;
}

void Node::SetParent(Node* newParent) {
    if (newParent == parent_ || newParent == this) return;
    if (!newParent) return;  // use Detach() to take a node out of the tree
    if (IsInSubtree(newParent, this)) {
        LogError("cannot move node " + PathName() + " under its own descendant " + newParent->PathName());
        return;
    }
    std::unique_ptr<Node> me = Detach();
    if (!me) me.reset(this);  // a root created with new joins the tree
    me->parent_ = newParent;
    newParent->children_.push_back(std::move(me));
}

Node* Node::Find(std::string_view path) const {
    const Node* cur = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty()) continue;
        const Node* next = nullptr;
        for (auto& c : cur->children_) {
            if (!c->destroyed_ && c->name_ == part) {
                next = c.get();
                break;
            }
        }
        if (!next) return nullptr;
        cur = next;
    }
    return const_cast<Node*>(cur);
}

int Node::SiblingIndex() const {
    if (!parent_) return 0;
    auto& sib = parent_->children_;
    for (size_t i = 0; i < sib.size(); ++i)
        if (sib[i].get() == this) return static_cast<int>(i);
    return 0;
}

void Node::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& sib = parent_->children_;
    int cur = SiblingIndex();
    index = std::clamp(index, 0, static_cast<int>(sib.size()) - 1);
    if (cur == index) return;
    std::unique_ptr<Node> me = std::move(sib[cur]);
    sib.erase(sib.begin() + cur);
    sib.insert(sib.begin() + index, std::move(me));
}

void Node::SetAsLastSibling() {
    if (parent_) SetSiblingIndex(static_cast<int>(parent_->children_.size()) - 1);
}
void Node::SetAsFirstSibling() { SetSiblingIndex(0); }

std::string Node::PathName() const {
    if (!parent_) return name_;
    std::string p = parent_->PathName();
    return p.empty() ? name_ : p + "/" + name_;
}

std::weak_ptr<const bool> Node::AliveToken() const {
    if (!alive_) alive_ = std::make_shared<bool>(!destroyed_ && !freeing_);
    return alive_;
}

void Node::Renew(std::string_view name) { RenewNode(name); }

void Node::RenewValues() {
    if (Queued()) t_doomed[doomedSlot_] = nullptr;
    // What the destructor would end: calls and tweens made for the node after its Destroy().
    EndCalls();
    position_ = {0, 0};
    scale_ = {1, 1};
    pivot_ = {0.5f, 0.5f};
    size_ = {100, 100};
    anchorMin_ = anchorMax_ = {0.5f, 0.5f};
    rotation_ = 0;
    color_ = Color{};
    groupAlpha_ = 1;
    active_ = true;
    raycastTarget_ = false;
    clip_ = false;
    destroyed_ = false;
    drawScale_ = 1;
    doomedSlot_ = -1;
    freeing_ = false;
    waiting_ = false;
    // endedAt_ stays: the renew's EndCalls above ended every call and tween tied to this address until then.
    // Most nodes never had a handler: one test for all six, and an empty one is left as it is.
    if (!HasHandler()) return;
    if (onPointerDown) onPointerDown = nullptr;
    if (onPointerUp) onPointerUp = nullptr;
    if (onBeginDrag) onBeginDrag = nullptr;
    if (onDrag) onDrag = nullptr;
    if (onEndDrag) onEndDrag = nullptr;
    if (onClick) onClick = nullptr;
}

void Node::Release(std::unique_ptr<Node> self) {
    self.reset();
}

// Inlined into the destroy walk: it runs for every destroyed node, and most of its work is a few tests.
[[gnu::always_inline]] inline void Node::MarkDestroyed() {
    destroyed_ = true;
    OnDestroy();
    if (alive_) *alive_ = false;
    EndOwned();
}

void Node::Destroy() {
    if (destroyed_) return;
    MarkDestroyed();
    // A piece and its picture: the one child with none of its own is marked here, without the walk's call.
    if (children_.size() == 1 && children_[0]->children_.empty()) {
        Node* only = children_[0].get();
        if (!only->destroyed_) {
            only->MarkDestroyed();
            // Whatever its OnDestroy gave it is walked next, as the stack would.
            if (!only->children_.empty()) only->MarkDescendants();
        }
    } else {
        MarkDescendants();
    }
    doomedSlot_ = static_cast<long>(t_doomed.size());
    t_doomed.push_back(this);
    t_anyDoomed = true;
}

void Node::MarkDescendants() {
    if (children_.empty()) return;
    if (children_.size() == 1 && children_[0]->children_.empty()) {
        // One child with none of its own (a piece and its picture): no stack to walk. Whatever its OnDestroy
        // gives it is walked next, as the stack would.
        Node* only = children_[0].get();
        if (only->destroyed_) return;
        only->MarkDestroyed();
        if (!only->children_.empty()) only->MarkDescendants();
        return;
    }
    // Depth first, last child first, as a stack walks it.
    std::vector<Node*> stack;
    if (!t_spareStacks.empty()) {
        stack = std::move(t_spareStacks.back());
        t_spareStacks.pop_back();
    }
    for (auto& c : children_) stack.push_back(c.get());
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        if (n->destroyed_) continue;
        n->MarkDestroyed();
        for (auto& c : n->children_) stack.push_back(c.get());
    }
    t_spareStacks.push_back(std::move(stack));
}

void Node::DestroyChildren() {
    for (auto& c : children_) c->Destroy();
}

void Node::EndSubtreeCalls() {
    EndCalls();
    for (auto& c : children_) {
        // Most children have none of their own (a piece's picture): no walk below them.
        if (c->children_.empty())
            c->EndCalls();
        else
            c->EndSubtreeCalls();
    }
}

// Inlined into the flush, its one caller.
[[gnu::always_inline]] inline void Node::DestroyNow() {
    // A root is freed by whoever owns it (the scene manager); a child is freed by its parent, or taken back
    // by its class's spares.
    if (!parent_) return;
    if (!WaitsInParent()) {
        Release(Detach());
        return;
    }
    // Freed in all but memory: what the destructors of the node and its subtree would end ends now. Most
    // waiting nodes hold only children without their own (a piece and its picture): no walk below them.
    waiting_ = true;
    EndSubtreeCalls();
}

void Node::FlushDoomed() {
    std::vector<Node*>& doomed = t_doomed;
    // Destructors may destroy more nodes; those are appended and freed in the same pass.
    for (size_t i = 0; i < doomed.size(); ++i) {
        Node* n = doomed[i];
        if (!n) continue;
        doomed[i] = nullptr;
        n->doomedSlot_ = -1;
        n->DestroyNow();
    }
    doomed.clear();
    t_anyDoomed = false;
}

void Node::EndToken() {
    *alive_ = false;
    alive_.reset();
}

void Node::EndTied() {
    // Read before the look-ups: whatever their freeing ties to the node is looked for next time.
    const uint64_t mark = OwnerTies::Mark();
    Scheduler::Current().CancelOwner(this);
    KillTweensOfOwner(this);
    endedAt_ = mark;
}

void Node::ReleaseWaitingChildren() {
    // The children before the first waiting one stay where they are.
    auto first = children_.begin();
    const auto end = children_.end();
    while (first != end && !(*first)->waiting_) ++first;
    if (first == end) return;
    // One pass without calls moves the others down in their order and the waiting ones aside; Release comes
    // after, in the same order, for the waiting ones alone.
    std::vector<std::unique_ptr<Node>>& aside = t_releasing;
    const size_t from = aside.size();
    auto kept = first;
    for (auto it = first; it != end; ++it) {
        if ((*it)->waiting_)
            aside.push_back(std::move(*it));
        else
            (kept++)->swap(*it);  // the slot at `kept` is empty already: a swap deletes nothing
    }
    children_.erase(kept, end);
    // A Release that sweeps again appends after these and takes its own back.
    for (size_t i = from; i < aside.size(); ++i) {
        std::unique_ptr<Node> child = std::move(aside[i]);
        child->parent_ = nullptr;
        Node* raw = child.get();
        raw->Release(std::move(child));
    }
    aside.resize(from);
}

bool Node::ActiveInHierarchy() const {
    for (const Node* n = this; n; n = n->parent_)
        if (!n->active_ || n->destroyed_) return false;
    return true;
}

void Node::StretchToParent() {
    anchorMin_ = {0, 0};
    anchorMax_ = {1, 1};
    size_ = {0, 0};
    position_ = {0, 0};
}

Vec2 Node::Size() const {
    if (!parent_ || (anchorMin_ == anchorMax_)) return size_;
    Vec2 ps = parent_->Size();
    return {size_.x + ps.x * (anchorMax_.x - anchorMin_.x), size_.y + ps.y * (anchorMax_.y - anchorMin_.y)};
}

Rect Node::LocalRect() const {
    Vec2 s = Size();
    return {-pivot_.x * s.x, -pivot_.y * s.y, s.x, s.y};
}

Affine Node::LocalTransform() const {
    Vec2 anchorPoint{0, 0};
    if (parent_) {
        Rect pr = parent_->LocalRect();
        // The anchor reference point: where the pivot would sit with a zero position.
        float ax = anchorMin_.x + (anchorMax_.x - anchorMin_.x) * pivot_.x;
        float ay = anchorMin_.y + (anchorMax_.y - anchorMin_.y) * pivot_.y;
        anchorPoint = {pr.x + pr.w * ax, pr.y + pr.h * ay};
    }
    Vec2 t = anchorPoint + position_;
    return Affine::Translate(t) * Affine::Rotate(rotation_) * Affine::Scale(scale_);
}

Affine Node::WorldTransform() const {
    Affine m = LocalTransform();
    for (const Node* n = parent_; n; n = n->parent_) m = n->LocalTransform() * m;
    return m;
}

Vec2 Node::WorldPosition() const { return WorldTransform().Apply({0, 0}); }

void Node::SetWorldPosition(Vec2 p) {
    if (!parent_) {
        position_ = p;
        return;
    }
    Vec2 inParent = parent_->WorldTransform().Inverse().Apply(p);
    Affine lt = LocalTransform();
    Vec2 currentPivot{lt.tx, lt.ty};
    position_ = position_ + (inParent - currentPivot);
}

Vec2 Node::WorldToLocal(Vec2 p) const { return WorldTransform().Inverse().Apply(p); }
Vec2 Node::LocalToWorld(Vec2 p) const { return WorldTransform().Apply(p); }

Color Node::WorldColor() const {
    Color c = color_;
    c.a *= groupAlpha_;
    for (const Node* n = parent_; n; n = n->parent_) c.a *= n->groupAlpha_;
    return c;
}

bool Node::HitTest(Vec2 canvasPoint) const { return LocalRect().Contains(WorldToLocal(canvasPoint)); }

bool Node::HandlesPointer() const { return HandlesPress() || HandlesDrag(); }
bool Node::HandlesPress() const { return onPointerDown || onPointerUp || onClick; }
bool Node::HandlesDrag() const { return onBeginDrag || onDrag || onEndDrag; }

void Node::PointerDown(const PointerEvent& e) {
    if (onPointerDown) onPointerDown(e);
}
void Node::PointerUp(const PointerEvent& e) {
    if (onPointerUp) onPointerUp(e);
}
void Node::BeginDrag(const PointerEvent& e) {
    if (onBeginDrag) onBeginDrag(e);
}
void Node::Drag(const PointerEvent& e) {
    if (onDrag) onDrag(e);
}
void Node::EndDrag(const PointerEvent& e) {
    if (onEndDrag) onEndDrag(e);
}
void Node::Click(const PointerEvent& e) {
    if (onClick) onClick(e);
}

void Node::Draw(RenderTarget&, const Affine&, const Color&) const {}

namespace {
void DrawRec(const Node& n, RenderTarget& target, const Affine& parentWorld, float parentAlpha) {
    if (!n.ActiveSelf() || n.IsDestroyed()) return;
    Affine world = parentWorld * n.LocalTransform();
    if (n.DrawScale() != 1.0f) world = world * Affine::Scale({n.DrawScale(), n.DrawScale()});
    float alpha = parentAlpha * n.GroupAlpha();
    if (alpha <= 0.0f) return;
    Color tint = n.GetColor();
    tint.a *= alpha;
    n.Draw(target, world, tint);
    if (n.ChildCount() == 0) return;
    bool clip = n.ClipsChildren();
    if (clip) {
        Rect r = n.LocalRect();
        Vec2 a = world.Apply({r.x, r.y}), b = world.Apply({r.x + r.w, r.y + r.h});
        target.PushClip({std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)});
    }
    for (auto& c : n.Children()) DrawRec(*c, target, world, alpha);
    if (clip) target.PopClip();
}

Node* PickRec(Node& n, Vec2 p, bool clippedOut) {
    if (!n.ActiveSelf() || n.IsDestroyed()) return nullptr;
    if (n.ClipsChildren() && !n.LocalRect().Contains(n.WorldToLocal(p))) clippedOut = true;
    // Front-most first: later siblings draw on top.
    for (size_t i = n.ChildCount(); i-- > 0;) {
        if (Node* hit = PickRec(*n.Child(i), p, clippedOut)) return hit;
    }
    if (!clippedOut && n.RaycastTarget() && n.HitTest(p)) return &n;
    return nullptr;
}
}  // namespace

void DrawTree(const Node& root, RenderTarget& target, const Affine& rootTransform) {
    DrawRec(root, target, rootTransform, 1.0f);
}

Node* PickNode(Node& root, Vec2 canvasPoint) { return PickRec(root, canvasPoint, false); }

}  // namespace engine
