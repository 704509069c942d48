#pragma once
// The basic controls of the scene tree: pictures, text labels, buttons, toggles and scroll views.
#include <functional>
#include <string>
#include <vector>

#include "engine/scene/Node.h"
#include "engine/scene/RenderTarget.h"

namespace engine {

// A textured rectangle drawn from a resource key.
class Picture : public Node {
public:
    explicit Picture(std::string name = "", std::string key = "");
    const std::string& Key() const { return key_; }
    // Changes the texture; the size stays unless SetNativeSize is called.
    void SetKey(std::string key) { key_ = std::move(key); }
    // Sizes the node to the texture's own size (from the resource's header; 100 x 100 when unknown).
    void SetNativeSize();
    float FillAmount() const { return fillAmount_; }
    void SetFillAmount(float f) { fillAmount_ = f < 0 ? 0 : (f > 1 ? 1 : f); }
    void SetFill(FillMethod m, int origin) {
        fillMethod_ = m;
        fillOrigin_ = origin;
    }
    bool FlipX() const { return flipX_; }
    void SetFlip(bool x, bool y) {
        flipX_ = x;
        flipY_ = y;
    }
    // Nine-slice border in texture units (0 = stretch the whole picture).
    void SetSliceBorder(float b) { slice_ = b; }
    // Only taps on pixels with at least this alpha count (0 = the whole rectangle).
    void SetAlphaHitThreshold(float a) { alphaHit_ = a; }
    bool HitTest(Vec2 canvasPoint) const override;
    void Draw(RenderTarget& target, const Affine& world, const Color& tint) const override;

private:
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
    void SetAlignment(HAlign h, VAlign v = VAlign::Middle) {
        hAlign_ = h;
        vAlign_ = v;
    }
    void SetBold(bool b) { bold_ = b; }
    void SetWrap(bool w) { wrap_ = w; }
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

// A picture that can be pressed; it shrinks a little while held and clicks when released on itself.
class Button : public Picture {
public:
    explicit Button(std::string name = "", std::string key = "");
    // Adds a click listener (listeners run in the order added).
    void AddListener(std::function<void()> fn) { listeners_.push_back(std::move(fn)); }
    void RemoveAllListeners() { listeners_.clear(); }
    bool Interactable() const { return interactable_; }
    void SetInteractable(bool i) { interactable_ = i; }
    // Runs the listeners as a real click would (automation and tests).
    void Press();
    // Process-wide hook run on every click before the listeners (the click sound).
    static void SetClickHook(std::function<void()> hook);

    bool HandlesPointer() const override { return true; }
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
    void AddValueListener(std::function<void(bool)> fn) { valueListeners_.push_back(std::move(fn)); }
    // Toggles sharing a group id under the same parent switch each other off.
    void SetGroup(int group) { group_ = group; }
    // The child shown while on (by default the child named "Checkmark").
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
    // The scrolled child; created with the view.
    Node* Content() const { return content_; }
    bool Horizontal() const { return horizontal_; }
    void SetContentSize(float length);
    // 0 = start (left or top), 1 = end.
    float NormalizedPosition() const;
    void SetNormalizedPosition(float t);
    std::function<void()> onScrollBeginDrag, onScrollEndDrag;
    std::function<void(float)> onValueChanged;

    bool HandlesPointer() const override { return true; }
    void BeginDrag(const PointerEvent& e) override;
    void Drag(const PointerEvent& e) override;
    void EndDrag(const PointerEvent& e) override;

private:
    float Overflow() const;
    Node* content_ = nullptr;
    bool horizontal_ = false;
};

}  // namespace engine
