#pragma once
// Shared helpers of the platform tests: a temporary resources folder with tiny SVG fixtures, an offscreen
// software renderer to draw trees into, and pixel reads.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/SdlRenderer.h"
#include "engine/res/Resources.h"
#include "engine/scene/Node.h"
#include "engine/util/Log.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace platformtest {

namespace fs = std::filesystem;

// SDL drivers that need no display or sound card, unless the caller chose others (Xvfb in ./run-tests).
inline void UseHeadlessDrivers() {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("SDL_RENDER_DRIVER", "software", 0);
}

using fixtures::TempDir;

// A 20 x 20 SVG made of the given shapes.
inline std::string Svg(const std::string& body, int w = 20, int h = 20) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(w) + "\" height=\"" +
           std::to_string(h) + "\">" + body + "</svg>";
}

// Writes the picture fixtures every renderer test uses and points Resources at them.
inline void WritePictureFixtures(const TempDir& dir) {
    dir.Write("fx/red.svg", Svg("<rect width=\"20\" height=\"20\" fill=\"#ff0000\"/>"));
    dir.Write("fx/white.svg", Svg("<rect width=\"20\" height=\"20\" fill=\"#ffffff\"/>"));
    dir.Write("fx/topred.svg",
              Svg("<rect width=\"20\" height=\"10\" fill=\"#ff0000\"/><rect y=\"10\" width=\"20\" height=\"10\" "
                  "fill=\"#0000ff\"/>"));
    dir.Write("fx/leftred.svg",
              Svg("<rect width=\"10\" height=\"20\" fill=\"#ff0000\"/><rect x=\"10\" width=\"10\" height=\"20\" "
                  "fill=\"#0000ff\"/>"));
    // Opaque on the left half only.
    dir.Write("fx/lefthalf.svg", Svg("<rect width=\"10\" height=\"20\" fill=\"#00ff00\"/>"));
    // A red frame 10 units wide around a blue centre: nine-slice keeps the frame's width.
    dir.Write("fx/frame.svg",
              Svg("<rect width=\"30\" height=\"30\" fill=\"#ff0000\"/><rect x=\"10\" y=\"10\" width=\"10\" "
                  "height=\"10\" fill=\"#0000ff\"/>",
                  30, 30));
    engine::Resources::SetRoot(dir.Path());
    engine::Resources::ClearCache();
}

struct Rgb {
    int r = 0, g = 0, b = 0;
};

// A snapshot of a renderer's output.
class Pixels {
public:
    explicit Pixels(SDL_Surface* s) : s_(s) {}
    ~Pixels() {
        if (s_) SDL_FreeSurface(s_);
    }
    Pixels(const Pixels&) = delete;
    bool Valid() const { return s_ != nullptr; }
    int W() const { return s_->w; }
    int H() const { return s_->h; }
    // Pixel at (x, y) from the top-left.
    Rgb At(int x, int y) const {
        Uint8 r, g, b;
        SDL_LockSurface(s_);
        const Uint8* row = static_cast<const Uint8*>(s_->pixels) + y * s_->pitch;
        Uint32 px = 0;
        std::memcpy(&px, row + x * s_->format->BytesPerPixel, s_->format->BytesPerPixel);
        SDL_GetRGB(px, s_->format, &r, &g, &b);
        SDL_UnlockSurface(s_);
        return {r, g, b};
    }

private:
    SDL_Surface* s_;
};

inline bool Near(Rgb c, int r, int g, int b, int tol = 12) {
    return std::abs(c.r - r) <= tol && std::abs(c.g - g) <= tol && std::abs(c.b - b) <= tol;
}

inline std::string Str(Rgb c) {
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

// An offscreen software renderer of w x h pixels. Canvas units are pixels here, origin at the centre, y up.
class Offscreen {
public:
    Offscreen(int w, int h) : w_(w), h_(h) {
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        sdl_ = SDL_CreateSoftwareRenderer(surface_);
        renderer_ = std::make_unique<engine::SdlRenderer>(sdl_);
    }
    ~Offscreen() {
        renderer_.reset();
        SDL_DestroyRenderer(sdl_);
        SDL_FreeSurface(surface_);
    }
    engine::SdlRenderer& Renderer() { return *renderer_; }
    engine::Affine CanvasToScreen() const {
        return engine::Affine{1, 0, 0, -1, w_ / 2.0f, h_ / 2.0f};
    }
    // Draws the tree on black and returns what the screen shows.
    std::unique_ptr<Pixels> Draw(const engine::Node& root, engine::Color bg = {0, 0, 0, 1}) {
        renderer_->BeginFrame(bg);
        engine::DrawTree(root, *renderer_, CanvasToScreen());
        return std::make_unique<Pixels>(renderer_->ReadPixels());
    }

private:
    int w_, h_;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* sdl_ = nullptr;
    std::unique_ptr<engine::SdlRenderer> renderer_;
};

using fixtures::LogCapture;

}  // namespace platformtest
