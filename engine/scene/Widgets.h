#pragma once
// The basic controls of the scene tree: pictures, text labels, buttons, toggles and scroll views.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Node.h"
#include "engine/scene/RenderTarget.h"

namespace engine {

// A textured rectangle drawn from a resource key; with no key it is a solid rectangle of its colour (dim layers,
// blockers). Pictures do not catch pointers unless SetRaycastTarget(true).
class Picture : public Node {
public:
    explicit Picture(std::string name = "", std::string key = "");
    const std::string& Key() const { return key_; }
    // Changes the texture (copied into the key's buffer, which a renewed picture keeps); the size stays
    // unless SetNativeSize is called.
    void SetKey(std::string_view key) { key_.assign(key); }
    // Sizes the node to the texture's own size (from the resource's header; 100 x 100 when unknown).
    void SetNativeSize();
    // How much of the picture shows (0..1, clamped), cut along the fill method from the origin (bars, timers).
    float FillAmount() const { return fillAmount_; }
    FillMethod GetFillMethod() const { return fillMethod_; }
    int FillOrigin() const { return fillOrigin_; }
    void SetFillAmount(float f) { fillAmount_ = f < 0 ? 0 : (f > 1 ? 1 : f); }
    void SetFill(FillMethod m, int origin) {
        fillMethod_ = m;
        fillOrigin_ = origin;
    }
    // Mirrors the texture within the rectangle.
    bool FlipX() const { return flipX_; }
    bool FlipY() const { return flipY_; }
    void SetFlip(bool x, bool y) {
        flipX_ = x;
        flipY_ = y;
    }
    // Nine-slice border in texture units (0 = stretch the whole picture).
    void SetSliceBorder(float b) { slice_ = b; }
    float SliceBorder() const { return slice_; }
    // Only taps on pixels with at least this alpha count (0 = the whole rectangle).
    void SetAlphaHitThreshold(float a) { alphaHit_ = a; }
    float AlphaHitThreshold() const { return alphaHit_; }
    bool HitTest(Vec2 canvasPoint) const override;
    void Draw(RenderTarget& target, const Affine& world, const Color& tint) const override;
    // A renewed picture shows no texture, in full, unmirrored, unsliced.
    void Renew(std::string_view name) override { RenewPicture(name); }
    // Renew without the virtual call, for a pool that knows its node is a plain picture.
    void RenewPicture(std::string_view name) {
        RenewNode(name);
        key_.clear();
        fillAmount_ = 1;
        fillMethod_ = FillMethod::Horizontal;
        fillOrigin_ = 0;
        flipX_ = flipY_ = false;
        slice_ = 0;
        alphaHit_ = 0;
    }

private:
    // Renew() sets each of these back to the value here.
    std::string key_;
    float fillAmount_ = 1;
    FillMethod fillMethod_ = FillMethod::Horizontal;
    int fillOrigin_ = 0;
    bool flipX_ = false, flipY_ = false;
    float slice_ = 0;
    float alphaHit_ = 0;
};

// UTF-8 text in the node's rectangle.
class Label : public Node {
public:
    explicit Label(std::string name = "", std::string text = "");
    const std::string& Text() const { return text_; }
    void SetText(std::string t) { text_ = std::move(t); }
    float FontSize() const { return fontSize_; }
    void SetFontSize(float s) { fontSize_ = s; }
    void SetOutline(Color c, float width) {
        outline_ = c;
        outlineWidth_ = width;
    }
    Color OutlineColor() const { return outline_; }
    float OutlineWidth() const { return outlineWidth_; }
    void SetAlignment(HAlign h, VAlign v = VAlign::Middle) {
        hAlign_ = h;
        vAlign_ = v;
    }
    HAlign GetHAlign() const { return hAlign_; }
    VAlign GetVAlign() const { return vAlign_; }
    void SetBold(bool b) { bold_ = b; }
    bool Bold() const { return bold_; }
    void SetWrap(bool w) { wrap_ = w; }
    bool Wrap() const { return wrap_; }
    void Draw(RenderTarget& target, const Affine& world, const Color& tint) const override;

private:
    std::string text_;
    float fontSize_ = 28;
    Color outline_{0, 0, 0, 0};
    float outlineWidth_ = 0;
    HAlign hAlign_ = HAlign::Center;
    VAlign vAlign_ = VAlign::Middle;
    bool bold_ = true;
    bool wrap_ = false;
};

// A picture that can be pressed; it shrinks a little and darkens while held and clicks when released on itself.
// It catches pointers from the start.
class Button : public Picture {
public:
    explicit Button(std::string name = "", std::string key = "");
    // Adds a click listener (listeners run in the order added).
    void AddListener(std::function<void()> fn) { listeners_.push_back(std::move(fn)); }
    // Drops every click listener, or counts them.
    void RemoveAllListeners() { listeners_.clear(); }
    size_t ListenerCount() const { return listeners_.size(); }
    bool Interactable() const { return interactable_; }
    // A button that is not interactable still blocks pointers but neither presses nor clicks.
    void SetInteractable(bool i);
    // Whether it is held down right now (the press look shows).
    bool IsPressed() const { return pressed_; }
    // Clicks as a real release over the button would: nothing when not interactable or not shown (automation).
    void Press();
    // Process-wide hook run on every click before the listeners (the click sound).
    static void SetClickHook(std::function<void()> hook);

    bool HandlesPress() const override { return true; }
    void PointerDown(const PointerEvent& e) override;
    void PointerUp(const PointerEvent& e) override;
    void Click(const PointerEvent& e) override;
    void Draw(RenderTarget& target, const Affine& world, const Color& tint) const override;

private:
    std::vector<std::function<void()>> listeners_;
    bool interactable_ = true;
    bool pressed_ = false;
};

// An on/off switch; toggles in a group behave as radio buttons.
class Toggle : public Button {
public:
    explicit Toggle(std::string name = "", std::string key = "");
    bool IsOn() const { return on_; }
    // Sets the state; listeners hear of a change unless `notify` is false.
    void SetIsOn(bool on, bool notify = true);
    // Hears every change of state with the new state.
    void AddValueListener(std::function<void(bool)> fn) { valueListeners_.push_back(std::move(fn)); }
    // Toggles sharing a group id under the same parent switch each other off.
    void SetGroup(int group) { group_ = group; }
    int Group() const { return group_; }
    // Flips the state (in a group, turns it on: a radio button cannot be clicked off), then runs the click
    // hook and listeners. The child named "Checkmark" shows while on.
    void Click(const PointerEvent& e) override;

private:
    void Refresh();
    bool on_ = false;
    int group_ = 0;
    std::vector<std::function<void(bool)>> valueListeners_;
};

// A clipped viewport whose child "content" scrolls horizontally or vertically by dragging.
class ScrollView : public Node {
public:
    explicit ScrollView(std::string name = "", bool horizontal = false);
    // The scrolled child "content"; created with the view (nullptr once someone destroyed it).
    Node* Content() const { return ContentAlive() ? content_ : nullptr; }
    bool Horizontal() const { return horizontal_; }
    // The content's length along the scrolling axis (it stretches across the other one).
    void SetContentSize(float length);
    float ContentSize() const;
    // How far the content can move: content length minus the view's length, at least 0.
    float Overflow() const;
    // 0 = start (left or top), 1 = end; 0 when the content fits.
    float NormalizedPosition() const;
    // Clamped to [0, 1].
    void SetNormalizedPosition(float t);
    // Whether a finger is dragging the content now; the hooks run when such a drag starts and ends.
    bool IsDragging() const { return dragging_; }
    std::function<void()> onScrollBeginDrag, onScrollEndDrag;
    // The normalised position after each change.
    std::function<void(float)> onValueChanged;

    bool HandlesDrag() const override { return true; }
    void BeginDrag(const PointerEvent& e) override;
    void Drag(const PointerEvent& e) override;
    void EndDrag(const PointerEvent& e) override;

private:
    float Offset() const;
    void SetOffset(float offset);
    bool ContentAlive() const { return content_ && !contentAlive_.expired() && *contentAlive_.lock(); }
    Node* content_ = nullptr;
    std::weak_ptr<const bool> contentAlive_;
    bool horizontal_ = false;
    bool dragging_ = false;
};

}  // namespace engine
