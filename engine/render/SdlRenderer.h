#pragma once
// The scene renderer on an SDL_Renderer (a window's, or a software renderer drawing into a surface).
// It receives transforms that already map into output pixels (the canvas-to-screen transform is the root of
// the tree walk), so clip rectangles arrive in pixels too. SVG pictures are rasterised at about the size they
// are drawn and cached by (key, size bucket); PNGs are loaded once. Text goes through SDL_ttf with system
// fonts, cached per string and size. A missing picture is logged once and drawn as a magenta checker.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/scene/RenderTarget.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;
typedef struct _TTF_Font TTF_Font;

namespace engine {

class SdlRenderer : public RenderTarget {
public:
    // Draws with `renderer`, which the caller keeps alive for this object's lifetime.
    explicit SdlRenderer(SDL_Renderer* renderer);
    ~SdlRenderer() override;
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    SDL_Renderer* Sdl() const { return renderer_; }
    // Output size in pixels.
    int Width() const;
    int Height() const;

    // Starts a frame: clears to `background` and ages the caches.
    void BeginFrame(Color background);
    // Shows the frame (window renderers); read pixels before this.
    void Present();
    // Copies the current output into a new RGB surface (caller frees), nullptr on failure.
    SDL_Surface* ReadPixels() const;
    // Writes the current output as a PNG; false (logged) when it cannot.
    bool SaveScreenshot(const std::filesystem::path& file) const;

    // Drops every cached texture (after resources changed on disk).
    void ClearCaches();
    // Cached picture textures and their total pixels (tests and benchmarks).
    size_t CachedPictureTextures() const;
    size_t CachedTexts() const { return texts_.size(); }

    void DrawPicture(const PictureDraw& d) override;
    void DrawText(const TextDraw& d) override;
    void DrawRect(const Affine& world, Rect local, Color color) override;
    void PushClip(Rect canvasRect) override;
    void PopClip() override;

private:
    struct Tex {
        SDL_Texture* tex = nullptr;
        int w = 0, h = 0;
        uint64_t lastUsed = 0;
    };
    struct PictureEntry {
        bool loaded = false;
        bool missing = false;
        bool svg = false;
        std::string bytes;  // SVG source, rasterised again for each size bucket
        float naturalW = 0, naturalH = 0;
        // SVG: by size bucket, and at exact pixel sizes (key ExactKey(w, h)) once a size held for two draws;
        // PNG: bucket 0 only.
        std::map<int64_t, Tex> buckets;
        int lastW = 0, lastH = 0;  // the exact size asked for last, and when
        uint64_t lastFrame = 0;
    };
    struct TextEntry {
        Tex fill;     // white glyphs, tinted by the label's colour
        Tex outline;  // glyphs in the outline colour, larger by the outline on every side
        int outlinePx = 0;
    };
    struct UV {
        float u0 = 0, v0 = 0, u1 = 1, v1 = 1;  // texture fractions, v from the top
    };

    PictureEntry& Picture(std::string_view key);
    // A texture of the picture for drawing it `drawW` x `drawH` pixels, or at `pxPerUnit` pixels per natural
    // unit when drawW is 0 (nine-slice). An exact-size texture once the size holds still (the software renderer
    // blits those without scaling), else one of the next larger size bucket.
    Tex* PictureTexture(PictureEntry& e, float pxPerUnit, int drawW, int drawH);
    Tex* Rasterise(PictureEntry& e, int64_t slot, int w, int h);
    // Draws the uv part of a texture over a local rectangle; tint is the texture's colour and alpha mod.
    void DrawQuad(const Tex& t, UV uv, Rect local, const Affine& world, bool flipX, bool flipY);
    void DrawRadial(const Tex& t, const PictureDraw& d);
    void DrawSliced(const Tex& t, const PictureEntry& e, const PictureDraw& d);
    void DrawPlaceholder(const Affine& world, Rect local, Color tint);
    void ApplyTint(SDL_Texture* tex, Color c);
    TTF_Font* Font(int role, int px, int outlinePx);
    TextEntry* Text(const TextDraw& d, int role, int px, int outlinePx, int wrapPx);
    void Evict();
    void ApplyClip();

    SDL_Renderer* renderer_;
    uint64_t frame_ = 1;
    int64_t picturePixels_ = 0;
    std::unordered_map<std::string, PictureEntry> pictures_;
    std::unordered_map<std::string, TextEntry> texts_;
    std::map<uint64_t, TTF_Font*> fonts_;
    std::vector<Rect> clips_;
    SDL_Texture* checker_ = nullptr;
    bool ttfReady_ = false;
};

// Installs the picture alpha probe (Resources::SetAlphaProbe) that reads real pixels of SVG and PNG files, so
// pictures with an alpha hit threshold only catch taps on their opaque parts. Needs no window.
void InstallPictureAlphaProbe();
// The probe itself: alpha 0..1 at (u, v) from the lower-left of the picture; 1 when the picture is missing.
float PictureAlphaProbe(std::string_view key, float u, float v);

}  // namespace engine
