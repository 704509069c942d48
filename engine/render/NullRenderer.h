#pragma once
// The renderer of headless runs: it draws nothing and only counts what it was asked to draw.
#include <cstddef>

#include "engine/scene/RenderTarget.h"

namespace engine {

class NullRenderer : public RenderTarget {
public:
    void DrawPicture(const PictureDraw&) override { ++pictures_; }
    void DrawText(const TextDraw&) override { ++texts_; }
    void DrawRect(const Affine&, Rect, Color) override { ++rects_; }
    void PushClip(Rect) override { ++depth_; }
    void PopClip() override {
        if (depth_ > 0) --depth_;
    }

    // Draw calls received since construction (automation checks that a tree was walked).
    size_t Pictures() const { return pictures_; }
    size_t Texts() const { return texts_; }
    size_t Rects() const { return rects_; }
    // Clip rectangles pushed and not yet popped.
    size_t ClipDepth() const { return depth_; }

private:
    size_t pictures_ = 0, texts_ = 0, rects_ = 0, depth_ = 0;
};

}  // namespace engine
