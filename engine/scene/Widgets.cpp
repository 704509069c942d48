/*
 * Carries out the drawing, hit testing and pointer handling of the basic controls. Each Draw
 * copies the control's state into one request for the RenderTarget, and draws nothing at zero
 * alpha. A click on a button runs the process-wide hook, then the button's listeners, then the
 * Node handler; a toggle changes its state before it joins that path. A scroll view stores no
 * offset of its own: the content node's position is the offset, and drags, resizing and normalised
 * positions all go through SetOffset, which clamps it.
 */
#include "engine/scene/Widgets.h"

#include <algorithm>

#include "engine/res/Resources.h"
#include "engine/scene/Spares.h"

namespace engine {

// ---- Picture ----

Picture::Picture(std::string name, std::string key) : Node(std::move(name)), key_(std::move(key)) {}

void Picture::SetNativeSize() {
    auto size = key_.empty() ? std::nullopt : Resources::PictureSize(key_);
    SetSize(size.value_or(Vec2{100, 100}));
}

// The point is brought into the node's own units first, so the rectangle test holds however the
// node is placed or scaled.
bool Picture::HitTest(Vec2 canvasPoint) const {
    const Vec2 local = WorldToLocal(canvasPoint);
    const Rect r = LocalRect();
    if (!r.Contains(local)) return false;
    // The size test also keeps the divisions below from dividing by zero.
    if (alphaHit_ <= 0 || key_.empty() || r.w <= 0 || r.h <= 0) return true;
    // From here u and v run from 0 to 1 across the rectangle. With r.x = -50 and r.w = 100, a
    // local x of -25 gives u = 0.25; a picture mirrored in x is sampled at 0.75, the texel really
    // shown there.
    float u = (local.x - r.x) / r.w, v = (local.y - r.y) / r.h;
    if (flipX_) u = 1 - u;
    if (flipY_) v = 1 - v;
    return Resources::PictureAlphaAt(key_, u, v) >= alphaHit_;
}

void Picture::Draw(RenderTarget& target, const Affine& world, const Color& tint) const {
    if (tint.a <= 0) return;
    if (key_.empty()) {
        target.DrawRect(world, LocalRect(), tint);
        return;
    }
    PictureDraw d;
    d.key = key_;
    d.world = world;
    d.local = LocalRect();
    d.color = tint;
    d.fillAmount = fillAmount_;
    d.fillMethod = fillMethod_;
    d.fillOrigin = fillOrigin_;
    d.flipX = flipX_;
    d.flipY = flipY_;
    d.sliceBorder = slice_;
    target.DrawPicture(d);
}

// ---- Label ----

Label::Label(std::string name, std::string text) : Node(std::move(name)), text_(std::move(text)) {}

void Label::Draw(RenderTarget& target, const Affine& world, const Color& tint) const {
    if (text_.empty() || tint.a <= 0) return;
    TextDraw d;
    d.text = text_;
    d.world = world;
    d.local = LocalRect();
    d.color = tint;
    d.fontSize = fontSize_;
    d.bold = bold_;
    d.outlineColor = outline_;
    // The outline fades along with the text: an outline alpha of 0.8 under a tint alpha of 0.5 is
    // drawn at 0.4.
    d.outlineColor.a *= tint.a;
    d.outlineWidth = outlineWidth_;
    d.hAlign = hAlign_;
    d.vAlign = vAlign_;
    d.wrap = wrap_;
    target.DrawText(d);
}

// ---- Button ----

namespace {
// The static lives inside the function so it is built on first use, whatever the order of static
// initialisation. It stays empty until SetClickHook, hence the test in Click.
std::function<void()>& ClickHook() {
    static std::function<void()> hook;
    return hook;
}
constexpr float kPressedScale = 0.95f;
constexpr float kPressedShade = 0.85f;
}  // namespace

Button::Button(std::string name, std::string key) : Picture(std::move(name), std::move(key)) { SetRaycastTarget(true); }

void Button::SetClickHook(std::function<void()> hook) { ClickHook() = std::move(hook); }

void Button::SetInteractable(bool i) {
    interactable_ = i;
    // Disabling a held button ends the press at once, so the release that follows finds pressed_
    // false and is not passed on.
    if (!i && pressed_) {
        pressed_ = false;
        SetDrawScale(1);
    }
}

// Click is virtual, so pressing a Toggle this way changes its state as well.
void Button::Press() { Click(PointerEvent{}); }

void Button::PointerDown(const PointerEvent& e) {
    if (!interactable_) return;
    pressed_ = true;
    SetDrawScale(kPressedScale);
    Node::PointerDown(e);
}

// The normal scale is restored in any case, but Node hears only of a release whose press was
// accepted and not cancelled meanwhile.
void Button::PointerUp(const PointerEvent& e) {
    const bool was = pressed_;
    pressed_ = false;
    SetDrawScale(1);
    if (was) Node::PointerUp(e);
}

void Button::Click(const PointerEvent& e) {
    if (!interactable_ || !ActiveInHierarchy()) return;
    if (ClickHook()) ClickHook()();
    // A listener may add or remove listeners; the ones present at the click all run. A listener that destroys
    // the button is safe too: nodes are freed only between callbacks.
    auto listeners = listeners_;
    for (auto& fn : listeners)
        if (fn) fn();
    Node::Click(e);
}

void Button::Draw(RenderTarget& target, const Affine& world, const Color& tint) const {
    if (!pressed_) {
        Picture::Draw(target, world, tint);
        return;
    }
    // Alpha is left alone, so a held button darkens without turning more transparent. The
    // shrinking comes from SetDrawScale, not from here.
    Color shaded{tint.r * kPressedShade, tint.g * kPressedShade, tint.b * kPressedShade, tint.a};
    Picture::Draw(target, world, shaded);
}

// ---- Toggle ----

Toggle::Toggle(std::string name, std::string key) : Button(std::move(name), std::move(key)) {}

void Toggle::SetIsOn(bool on, bool notify) {
    // Setting the state it already has tells no listener, but still brings the checkmark into
    // line, for instance when that child was added later.
    if (on == on_) {
        Refresh();
        return;
    }
    // Set before the siblings are switched off, so their listeners already see this toggle on.
    // They hear of their change before this toggle's own listeners do.
    on_ = on;
    if (on_ && group_ != 0 && Parent()) {
        for (auto& sib : Parent()->Children()) {
            auto* t = dynamic_cast<Toggle*>(sib.get());
            // The nested call passes false and so skips the group search: the recursion goes one
            // level deep.
            if (t && t != this && t->group_ == group_ && t->on_) t->SetIsOn(false, notify);
        }
    }
    Refresh();
    if (!notify) return;
    // Copied, so a listener may add another without disturbing the loop.
    auto listeners = valueListeners_;
    for (auto& fn : listeners)
        if (fn) fn(on_);
}

void Toggle::Click(const PointerEvent& e) {
    // Button::Click makes the same test, but the state changes before that call, so it has to be
    // made here too.
    if (!Interactable() || !ActiveInHierarchy()) return;
    // A group toggle that is already on sees no change here, yet its click listeners still run
    // below.
    SetIsOn(group_ != 0 ? true : !on_);
    Button::Click(e);
}

void Toggle::Refresh() {
    if (Node* mark = Find("Checkmark")) mark->SetActive(on_);
}

// ---- ScrollView ----

ScrollView::ScrollView(std::string name, bool horizontal) : Node(std::move(name)), horizontal_(horizontal) {
    SetClipsChildren(true);
    SetRaycastTarget(true);
    content_ = Add<Node>("content");
    // The tree owns the content, and content_ is a plain pointer. The token tells when the node is
    // gone, so the methods below check ContentAlive before using the pointer.
    contentAlive_ = content_->AliveToken();
    // The content hangs from the start edge and stretches across the view; its position is the scroll offset.
    if (horizontal_) {
        content_->SetAnchors({0, 0}, {0, 1});
        content_->SetPivot({0, 0.5f});
        content_->SetSize(0, 0);
    } else {
        content_->SetAnchors({0, 1}, {1, 1});
        content_->SetPivot({0.5f, 1});
        content_->SetSize(0, 0);
    }
    content_->SetPosition(0, 0);
}

void ScrollView::SetContentSize(float length) {
    if (!ContentAlive()) return;
    length = std::max(0.0f, length);
    // Only the length along the scrolling axis changes; the other component stays 0, which keeps
    // the content as wide or high as the view.
    Vec2 s = content_->SizeDelta();
    if (horizontal_) s.x = length;
    else s.y = length;
    content_->SetSize(s);
    SetOffset(Offset());  // the old offset may no longer fit
}

float ScrollView::ContentSize() const {
    if (!ContentAlive()) return 0;
    return horizontal_ ? content_->Size().x : content_->Size().y;
}

// A content of 1000 in a view of 600 leaves 400 to scroll; one of 500 leaves 0. Never being
// negative, it is a valid upper bound for the clamp in SetOffset.
float ScrollView::Overflow() const {
    const float view = horizontal_ ? Size().x : Size().y;
    return std::max(0.0f, ContentSize() - view);
}

// Scrolling on moves the content left or up, so an offset of 100 is a position of x = -100 or y =
// 100.
float ScrollView::Offset() const {
    if (!ContentAlive()) return 0;
    return horizontal_ ? -content_->Position().x : content_->Position().y;
}

void ScrollView::SetOffset(float offset) {
    if (!ContentAlive()) return;
    offset = std::clamp(offset, 0.0f, Overflow());
    const float before = Offset();
    Vec2 p = content_->Position();
    if (horizontal_) p.x = -offset;
    else p.y = offset;
    content_->SetPosition(p);
    // Dragging against either end leaves the offset as it was, so the hook stays quiet.
    if (offset != before && onValueChanged) onValueChanged(NormalizedPosition());
}

float ScrollView::NormalizedPosition() const {
    const float over = Overflow();
    // An offset of 100 with an overflow of 400 gives 0.25. The clamp covers a view that grew after
    // scrolling, when the offset may exceed the overflow.
    return over > 0 ? std::clamp(Offset() / over, 0.0f, 1.0f) : 0.0f;
}

void ScrollView::SetNormalizedPosition(float t) { SetOffset(std::clamp(t, 0.0f, 1.0f) * Overflow()); }

void ScrollView::BeginDrag(const PointerEvent& e) {
    // Set before the hook runs, so the hook sees IsDragging() true; EndDrag likewise clears it
    // first.
    dragging_ = true;
    if (onScrollBeginDrag) onScrollBeginDrag();
    Node::BeginDrag(e);
}

void ScrollView::Drag(const PointerEvent& e) {
    // The movement in the view's own units, so a view scaled by the screen factor follows the finger.
    const Vec2 now = WorldToLocal(e.position), before = WorldToLocal(e.position - e.delta);
    // In a view scaled by 0.5, a finger movement of 30 canvas units is 60 here, which moves the
    // content 30 on the canvas.
    const Vec2 d = now - before;
    // Dragging right shows what lies to the left (towards the start); dragging up shows what lies below.
    SetOffset(horizontal_ ? Offset() - d.x : Offset() + d.y);
    Node::Drag(e);
}

void ScrollView::EndDrag(const PointerEvent& e) {
    dragging_ = false;
    if (onScrollEndDrag) onScrollEndDrag();
    Node::EndDrag(e);
}

// `picture` may point to a node that is gone, so it is only compared by address until it is found
// among the children.
Picture* KeepOnlyPictureAmong(Node& owner, Picture* picture, std::string_view name) {
    bool kept = false;
    // Runs from the last child to the first, as detaching one shifts those after it.
    for (size_t i = owner.ChildCount(); i-- > 0;) {
        Node* child = owner.Child(i);
        if (child == picture) {
            kept = true;
            continue;
        }
        // Detach hands over ownership, so the child is destroyed at the end of this pass.
        std::unique_ptr<Node> drop = child->Detach();
    }
    if (!kept) return owner.Add<Picture>(std::string(name));
    picture->RenewPicture(name);
    return picture;
}

}  // namespace engine
