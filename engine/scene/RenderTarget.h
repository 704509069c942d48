#pragma once
// What the scene asks of a renderer. The SDL renderer draws; the null renderer of headless runs ignores it all.
#include <string>
#include <string_view>

#include "engine/scene/Math.h"

namespace engine {

enum class FillMethod { Horizontal, Vertical, Radial360 };
enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

struct PictureDraw {
    std::string_view key;  // resource key of the texture ("m3game/box/ICE")
    Affine world;          // local -> canvas
    Rect local;            // the picture's rectangle in its local space
    Color color;           // tint times inherited alpha
    float fillAmount = 1;  // 0..1, how much of the picture shows
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0;  // Horizontal: 0 left, 1 right; Vertical: 0 bottom, 1 top; Radial: 0 top, clockwise
    bool flipX = false, flipY = false;
    float sliceBorder = 0;  // > 0: nine-slice with this border in texture units (panels, bars)
};

struct TextDraw {
    std::string_view text;  // UTF-8
    Affine world;
    Rect local;
    Color color;
    float fontSize = 28;
    bool bold = true;
    Color outlineColor{0, 0, 0, 0};
    float outlineWidth = 0;
    HAlign hAlign = HAlign::Center;
    VAlign vAlign = VAlign::Middle;
    bool wrap = false;
};

class RenderTarget {
public:
    virtual ~RenderTarget() = default;
    virtual void DrawPicture(const PictureDraw& d) = 0;
    virtual void DrawText(const TextDraw& d) = 0;
    // A solid rectangle (dim layers, placeholders).
    virtual void DrawRect(const Affine& world, Rect local, Color color) = 0;
    // Clips later drawing to a canvas-space rectangle until the matching PopClip.
    virtual void PushClip(Rect canvasRect) = 0;
    virtual void PopClip() = 0;
};

}  // namespace engine
