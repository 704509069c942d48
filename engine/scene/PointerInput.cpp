#include "engine/scene/PointerInput.h"

#include "engine/scene/Node.h"
#include "engine/scene/SceneManager.h"

namespace engine {
namespace {
bool Usable(Node* n, const std::weak_ptr<const bool>& alive) {
    if (!n) return false;
    auto a = alive.lock();
    return a && *a && n->ActiveInHierarchy();
}

Node* NearestPress(Node* n) {
    for (; n; n = n->Parent())
        if (n->HandlesPress()) return n;
    return nullptr;
}

Node* NearestDrag(Node* n) {
    for (; n; n = n->Parent())
        if (n->HandlesDrag()) return n;
    return nullptr;
}
}  // namespace

PointerInput& PointerInput::Instance() {
    static PointerInput p;
    return p;
}

Node* PointerInput::Root() const {
    if (root_) return root_;
    return SceneManager::Instance().Current();
}

void PointerInput::Down(Vec2 screenPx, int pointerId) {
    if (IsDown(pointerId)) Up(screenPx, pointerId);  // a lost release: finish the old press first
    Node* root = Root();
    if (!root) return;
    const Vec2 canvas = SceneManager::Instance().ScreenToCanvas(screenPx);
    Node* hit = PickNode(*root, canvas);
    Held h;
    h.press = NearestPress(hit);
    if (h.press) h.pressAlive = h.press->AliveToken();
    h.drag = NearestDrag(hit);
    if (h.drag) h.dragAlive = h.drag->AliveToken();
    h.pressCanvas = h.lastCanvas = canvas;
    h.pressScreen = screenPx;
    Node* press = h.press;
    auto pressAlive = h.pressAlive;
    pointers_[pointerId] = h;
    if (Usable(press, pressAlive)) press->PointerDown(PointerEvent{canvas, screenPx, canvas, {0, 0}, pointerId});
}

void PointerInput::Move(Vec2 screenPx, int pointerId) {
    auto it = pointers_.find(pointerId);
    if (it == pointers_.end()) return;
    const Vec2 canvas = SceneManager::Instance().ScreenToCanvas(screenPx);
    // Handlers may press or release other pointers; work on a copy and store it back.
    Held h = it->second;
    PointerEvent e{canvas, screenPx, h.pressCanvas, canvas - h.lastCanvas, pointerId};
    h.lastCanvas = canvas;
    bool begin = false;
    if (!h.dragging && Usable(h.drag, h.dragAlive) && (screenPx - h.pressScreen).Length() >= h.drag->DragThresholdPx()) {
        h.dragging = begin = true;
        // Once a drag has begun the release is the end of the drag, not a click.
        h.clickable = false;
        // The first drag step carries the movement since the press, so dragged content keeps up with the finger.
        e.delta = canvas - h.pressCanvas;
    }
    Node* releasePress = begin && h.press != h.drag ? h.press : nullptr;
    auto releaseAlive = h.pressAlive;
    if (releasePress) h.press = nullptr;
    pointers_[pointerId] = h;
    if (Usable(releasePress, releaseAlive)) releasePress->PointerUp(e);
    if (begin && Usable(h.drag, h.dragAlive)) h.drag->BeginDrag(e);
    if (h.dragging && Usable(h.drag, h.dragAlive)) h.drag->Drag(e);
}

void PointerInput::Up(Vec2 screenPx, int pointerId) {
    auto it = pointers_.find(pointerId);
    if (it == pointers_.end()) return;
    const Held h = it->second;
    pointers_.erase(it);
    const Vec2 canvas = SceneManager::Instance().ScreenToCanvas(screenPx);
    PointerEvent e{canvas, screenPx, h.pressCanvas, canvas - h.lastCanvas, pointerId};
    if (Usable(h.press, h.pressAlive)) {
        h.press->PointerUp(e);
        // Released over the pressed node itself (or a child of it that passes presses up): a click.
        Node* root = Root();
        Node* over = root ? NearestPress(PickNode(*root, canvas)) : nullptr;
        if (h.clickable && over == h.press && Usable(h.press, h.pressAlive)) h.press->Click(e);
    }
    if (h.dragging && Usable(h.drag, h.dragAlive)) h.drag->EndDrag(e);
}

void PointerInput::Cancel() {
    auto held = std::move(pointers_);
    pointers_.clear();
    for (auto& [id, h] : held) {
        PointerEvent e{h.lastCanvas, {}, h.pressCanvas, {0, 0}, id};
        if (Usable(h.press, h.pressAlive)) h.press->PointerUp(e);
        if (h.dragging && Usable(h.drag, h.dragAlive)) h.drag->EndDrag(e);
    }
}

}  // namespace engine
