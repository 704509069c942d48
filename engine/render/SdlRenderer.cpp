/*
 * Draws pictures, rectangles and text through an SDL renderer, working in local units with y up
 * and mapping them to pixels with y down. A frame runs from BeginFrame, which advances frame_ and
 * trims the caches, through the draw calls to Present. Picture and text draws first find or make a
 * cached texture, stamp it with frame_, tint it and hand it to DrawQuad or a triangle fan. Evict
 * reads those stamps to choose what to drop. The alpha probe at the end keeps its own masks and
 * needs no renderer.
 */
#include "engine/render/SdlRenderer.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "engine/render/Fonts.h"
#include "engine/render/PictureFile.h"
#include "engine/res/Resources.h"
#include "engine/store/AtomicFile.h"
#include "engine/util/Log.h"

namespace engine {
namespace {

constexpr float kPi = 3.14159265358979f;
// Size buckets are quarter steps of a doubling: a texture is at most 19% larger than drawn.
constexpr float kBucketsPerDoubling = 4;
// The cap also keeps each side well inside the 20 bits that ExactKey gives it, since 4096 is 2 to
// the 12th.
constexpr int kMaxTextureSide = 4096;
// Past this many cached picture pixels the least recently drawn textures go.
constexpr int64_t kPicturePixelBudget = 48ll * 1024 * 1024;
// Texts not drawn for this many frames are dropped (countdowns make a new string every second).
constexpr uint64_t kTextMaxAge = 600;
constexpr size_t kMaxOpenFonts = 64;

// Cache slot of an exact-size texture; bucket slots are small numbers.
int64_t ExactKey(int w, int h) { return (int64_t{1} << 40) | (static_cast<int64_t>(w) << 20) | h; }

Uint8 ToByte(float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

SDL_Color ToSdl(Color c) { return SDL_Color{ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}; }

// Decodes the next code point of UTF-8 text; malformed bytes count as one replacement character.
uint32_t NextCodePoint(std::string_view s, size_t& i) {
    unsigned char c = static_cast<unsigned char>(s[i++]);
    if (c < 0x80) return c;
    // The lead byte tells how many continuation bytes follow, and the mask below keeps its payload
    // bits. For E4 B8 AD extra is 2: E4 gives 4, B8 makes it 0x138, AD makes it 0x4E2D.
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (extra == 0) return 0xFFFD;
    uint32_t cp = c & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        // The offending byte is not consumed, so decoding resumes on it. That way a truncated
        // sequence cannot swallow the character after it.
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return cp;
}

void FreeTex(SDL_Texture*& t) {
    if (t) SDL_DestroyTexture(t);
    t = nullptr;
}

}  // namespace

SdlRenderer::SdlRenderer(SDL_Renderer* renderer) : renderer_(renderer) {
    // SDL does not blend filled shapes by default; without this, translucent rectangles from
    // DrawRect would come out solid.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    if (TTF_WasInit() || TTF_Init() == 0) {
        ttfReady_ = true;
    } else {
        LogError(std::string("SDL_ttf could not start: ") + TTF_GetError());
    }
    // The placeholder: a 4 x 4 magenta and black checker, stretched over the missing picture's rectangle.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_RGBA32);
    if (s) {
        for (int y = 0; y < 4; ++y) {
            // Rows are found through pitch, in bytes, because SDL may pad a row beyond its visible
            // pixels.
            auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
            for (int x = 0; x < 4; ++x)
                row[x] = ((x + y) % 2) ? SDL_MapRGBA(s->format, 0, 0, 0, 255) : SDL_MapRGBA(s->format, 255, 0, 255, 255);
        }
        checker_ = SDL_CreateTextureFromSurface(renderer_, s);
        SDL_FreeSurface(s);
        // Nearest sampling keeps the squares sharp when 4 pixels are stretched over a large
        // rectangle. If the texture could not be made, DrawPlaceholder fills the rectangle with
        // plain magenta.
        if (checker_) SDL_SetTextureScaleMode(checker_, SDL_ScaleModeNearest);
    }
}

// The SDL renderer is not destroyed here and must still be alive, because the cached textures
// belong to it. Fonts have to be closed before SDL_ttf shuts down.
SdlRenderer::~SdlRenderer() {
    ClearCaches();
    for (auto& [k, f] : fonts_) TTF_CloseFont(f);
    fonts_.clear();
    FreeTex(checker_);
    if (ttfReady_) TTF_Quit();
}

int SdlRenderer::Width() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return w;
}

int SdlRenderer::Height() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return h;
}

void SdlRenderer::BeginFrame(Color background) {
    // The counter moves before Evict runs, so that frame_ - 1 there means the frame just finished.
    // Stamps made from here on belong to the new frame.
    ++frame_;
    Evict();
    // Drops clips that the last frame pushed without popping, so they cannot hide parts of this
    // one.
    clips_.clear();
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_Color c = ToSdl(background);
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, 255);
    SDL_RenderClear(renderer_);
}

void SdlRenderer::Present() { SDL_RenderPresent(renderer_); }

// The caller owns the returned surface and must free it. The result is nullptr when the output has
// no area or reading fails.
SDL_Surface* SdlRenderer::ReadPixels() const {
    int w = Width(), h = Height();
    if (w <= 0 || h <= 0) return nullptr;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 24, SDL_PIXELFORMAT_RGB24);
    if (!s) return nullptr;
    // Clip rectangles limit reading too; the whole screen is wanted.
    SDL_Rect clip;
    // The current clip is saved and put back afterwards, so a read in the middle of a frame does
    // not disturb later drawing.
    SDL_bool clipped = SDL_RenderIsClipEnabled(renderer_);
    SDL_RenderGetClipRect(renderer_, &clip);
    SDL_RenderSetClipRect(renderer_, nullptr);
    int rc = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB24, s->pixels, s->pitch);
    if (clipped) SDL_RenderSetClipRect(renderer_, &clip);
    if (rc != 0) {
        LogError(std::string("reading the screen failed: ") + SDL_GetError());
        SDL_FreeSurface(s);
        return nullptr;
    }
    return s;
}

bool SdlRenderer::SaveScreenshot(const std::filesystem::path& file) const {
    SDL_Surface* s = ReadPixels();
    if (!s) return false;
    std::error_code ec;
    // A failure to create the folder is not reported here; it surfaces when IMG_SavePNG cannot
    // write the file.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    int rc = IMG_SavePNG(s, file.string().c_str());
    SDL_FreeSurface(s);
    if (rc != 0) {
        LogError("screenshot " + file.string() + " could not be written: " + IMG_GetError());
        return false;
    }
    LogInfo("screenshot written to " + file.string());
    return true;
}

// Whole picture entries go, not just their textures, so the next draw looks each key up and reads
// its file again, including keys that were marked missing. Open fonts are kept.
void SdlRenderer::ClearCaches() {
    for (auto& [k, e] : pictures_)
        for (auto& [b, t] : e.buckets) FreeTex(t.tex);
    pictures_.clear();
    picturePixels_ = 0;
    for (auto& [k, t] : texts_) {
        FreeTex(t.fill.tex);
        FreeTex(t.outline.tex);
    }
    texts_.clear();
}

size_t SdlRenderer::CachedPictureTextures() const {
    size_t n = 0;
    for (auto& [k, e] : pictures_) n += e.buckets.size();
    return n;
}

void SdlRenderer::Evict() {
    for (auto it = texts_.begin(); it != texts_.end();) {
        // The age is taken from the fill alone, since DrawText does not refresh the outline's
        // stamp. A text last drawn in frame 400 survives frame 1000 (age 600) and goes in frame
        // 1001.
        if (frame_ - it->second.fill.lastUsed > kTextMaxAge) {
            FreeTex(it->second.fill.tex);
            FreeTex(it->second.outline.tex);
            it = texts_.erase(it);
        } else {
            ++it;
        }
    }
    // Labels scaled by tweens open a font per pixel size; drop them all now and then (texts keep their textures).
    if (fonts_.size() > kMaxOpenFonts) {
        for (auto& [k, f] : fonts_)
            if (f) TTF_CloseFont(f);
        // Entries holding nullptr for a font that failed to open are cleared too, so that font is
        // tried again on its next use.
        fonts_.clear();
    }
    // Eviction starts above 50331648 pixels but runs down to 37748736; the gap keeps a cache near
    // its limit from being trimmed every frame.
    if (picturePixels_ <= kPicturePixelBudget) return;
    // Least recently drawn first, down to three quarters of the budget.
    std::vector<std::pair<uint64_t, std::pair<PictureEntry*, int64_t>>> all;
    for (auto& [k, e] : pictures_)
        for (auto& [b, t] : e.buckets) all.push_back({t.lastUsed, {&e, b}});
    // Sorting by stamp lets the loop below stop at the first texture drawn in the last frame,
    // because everything after it was drawn then as well.
    std::sort(all.begin(), all.end(), [](auto& x, auto& y) { return x.first < y.first; });
    for (auto& [used, ref] : all) {
        if (picturePixels_ <= kPicturePixelBudget * 3 / 4 || used == frame_ - 1) break;
        auto it = ref.first->buckets.find(ref.second);
        // The pixels must be subtracted before the erase, while the texture's size can still be
        // read. picturePixels_ has to match the sum over all buckets or the budget drifts.
        picturePixels_ -= static_cast<int64_t>(it->second.w) * it->second.h;
        FreeTex(it->second.tex);
        ref.first->buckets.erase(it);
    }
}

// ---- pictures ----

SdlRenderer::PictureEntry& SdlRenderer::Picture(std::string_view key) {
    auto it = pictures_.find(std::string(key));
    if (it == pictures_.end()) it = pictures_.emplace(std::string(key), PictureEntry{}).first;
    PictureEntry& e = it->second;
    if (e.loaded) return e;
    // Set before any work, so that a failed load is remembered and neither read nor logged again
    // on every draw. ClearCaches is what gives the key another chance.
    e.loaded = true;
    auto path = Resources::PicturePath(key);
    if (!path) {
        // Resources has already logged the missing key (once); the placeholder shows it on screen.
        e.missing = true;
        return e;
    }
    e.svg = IsSvgFile(*path);
    if (e.svg) {
        auto bytes = ReadFile(*path);
        if (!bytes) {
            e.missing = true;
            LogError("picture \"" + std::string(key) + "\" could not be read from " + path->string());
            return e;
        }
        // The SVG source stays in the entry, so Rasterise can make further sizes without going
        // back to the file.
        e.bytes = std::move(*bytes);
        // A size known to Resources saves a rasterisation. Otherwise the SVG is rendered once at
        // its natural size just to measure it, and that surface is thrown away.
        if (auto size = Resources::PictureSize(key); size && size->x > 0 && size->y > 0) {
            e.naturalW = size->x;
            e.naturalH = size->y;
        } else if (SDL_Surface* s = RasteriseSvg(e.bytes, 0, 0)) {
            e.naturalW = static_cast<float>(s->w);
            e.naturalH = static_cast<float>(s->h);
            SDL_FreeSurface(s);
        }
        // Past this check an SVG that is not missing has two positive sides, which PictureTexture
        // relies on when it divides by the larger one.
        if (e.naturalW <= 0 || e.naturalH <= 0) {
            e.missing = true;
            LogError("picture \"" + std::string(key) + "\" is not a readable SVG: " + path->string());
        }
        return e;
    }
    SDL_Surface* s = LoadRaster(*path);
    SDL_Texture* t = s ? SDL_CreateTextureFromSurface(renderer_, s) : nullptr;
    if (!t) {
        if (s) SDL_FreeSurface(s);
        e.missing = true;
        LogError("picture \"" + std::string(key) + "\" could not be decoded: " + path->string());
        return e;
    }
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    e.naturalW = static_cast<float>(s->w);
    e.naturalH = static_cast<float>(s->h);
    // A raster picture has this single texture in slot 0 and is scaled from it at every drawn
    // size.
    e.buckets[0] = Tex{t, s->w, s->h, frame_};
    picturePixels_ += static_cast<int64_t>(s->w) * s->h;
    SDL_FreeSurface(s);
    return e;
}

// Renders the SVG into the given slot and returns the new texture, or nullptr on failure. The slot
// must be vacant: replacing an entry would lose its texture without destroying it or taking its
// pixels off the budget.
SdlRenderer::Tex* SdlRenderer::Rasterise(PictureEntry& e, int64_t slot, int w, int h) {
    SDL_Surface* s = RasteriseSvg(e.bytes, w, h);
    SDL_Texture* t = s ? SDL_CreateTextureFromSurface(renderer_, s) : nullptr;
    if (!t) {
        if (s) SDL_FreeSurface(s);
        return nullptr;
    }
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    // The surface's own size is stored rather than w and h, because an SVG is fitted at a uniform
    // scale and may come out smaller on one side.
    auto it = e.buckets.insert_or_assign(slot, Tex{t, s->w, s->h, frame_}).first;
    picturePixels_ += static_cast<int64_t>(s->w) * s->h;
    SDL_FreeSurface(s);
    return &it->second;
}

// Picks a texture for a picture: slot 0 for a raster file; for an SVG an exact-size texture if the
// size holds still, else one from the quarter-step buckets. A drawW or drawH of 0 rules out the
// exact size.
SdlRenderer::Tex* SdlRenderer::PictureTexture(PictureEntry& e, float pxPerUnit, int drawW, int drawH) {
    if (e.missing) return nullptr;
    if (!e.svg) {
        auto it = e.buckets.find(0);
        return it == e.buckets.end() ? nullptr : &it->second;
    }
    const float natMax = std::max(e.naturalW, e.naturalH);
    if (drawW > 0 && drawH > 0 && drawW <= kMaxTextureSide && drawH <= kMaxTextureSide) {
        const int64_t exact = ExactKey(drawW, drawH);
        if (auto it = e.buckets.find(exact); it != e.buckets.end()) {
            it->second.lastUsed = frame_;
            return &it->second;
        }
        // A size seen in this frame or the last one again is holding still: worth a texture of its own. Sizes
        // that change every frame (a scale tween) share the bucketed textures instead.
        bool steady = e.lastW == drawW && e.lastH == drawH && e.lastFrame + 1 >= frame_;
        // Stored after the comparison above, so it remembers the previous draw. A picture first
        // drawn at 120 x 80 uses a bucket; drawn at 120 x 80 again in the next frame, it gets its
        // own texture.
        e.lastW = drawW;
        e.lastH = drawH;
        e.lastFrame = frame_;
        if (steady) {
            // If the exact size cannot be made, the draw falls through to the buckets.
            if (Tex* t = Rasterise(e, exact, drawW, drawH)) return t;
        }
    }
    float maxScale = kMaxTextureSide / natMax;
    // The limits keep the longer side between 1 and 4096 pixels, and the lower one also keeps log2
    // away from zero.
    pxPerUnit = std::clamp(pxPerUnit, 1.0f / natMax, maxScale);
    // Rounds up so the texture is not smaller than drawn, short of the size cap. At 1.5 pixels per
    // unit, log2 times 4 is 2.34, so the bucket is 3 and its scale 1.68. The small subtraction
    // stops rounding noise from pushing an exact step into the next bucket.
    int bucket = static_cast<int>(std::ceil(std::log2(pxPerUnit) * kBucketsPerDoubling - 1e-4f));
    // A texture up to twice as large as needed is good enough while a size is animating.
    auto it = e.buckets.lower_bound(bucket);
    // Four buckets up is a doubling, the largest surplus accepted. Exact-size slots sort after all
    // buckets with keys above 2 to the 40th, so when lower_bound lands on one it fails this test
    // and a bucket texture is made.
    if (it == e.buckets.end() || it->first > bucket + static_cast<int>(kBucketsPerDoubling)) {
        float scale = std::min(std::exp2(bucket / kBucketsPerDoubling), maxScale);
        int w = std::max(1, static_cast<int>(std::ceil(e.naturalW * scale)));
        int h = std::max(1, static_cast<int>(std::ceil(e.naturalH * scale)));
        Tex* t = Rasterise(e, bucket, w, h);
        if (!t) return nullptr;
        return t;
    }
    it->second.lastUsed = frame_;
    return &it->second;
}

void SdlRenderer::ApplyTint(SDL_Texture* tex, Color c) {
    SDL_SetTextureColorMod(tex, ToByte(c.r), ToByte(c.g), ToByte(c.b));
    SDL_SetTextureAlphaMod(tex, ToByte(c.a));
}

// Draws the uv part of a texture over a local rectangle, by the cheapest route that the transform
// allows: plain copy, quarter-turn copy or two triangles. In uv, v0 is the top edge, while in
// local the top is y + h. The flips mirror the image inside the rectangle.
void SdlRenderer::DrawQuad(const Tex& t, UV uv, Rect local, const Affine& world, bool flipX, bool flipY) {
    if (local.w <= 0 || local.h <= 0) return;
    Vec2 c = world.Apply(local.Center());
    // ex and ey are the rectangle's width and height edges as screen vectors. With a = 2 and d =
    // -2, a 100 x 50 rectangle gives ex (200, 0) and ey (0, -100), so w is 200 and h is 100.
    Vec2 ex{world.a * local.w, world.b * local.w};
    Vec2 ey{world.c * local.h, world.d * local.h};
    float w = ex.Length(), h = ey.Length();
    if (w < 0.01f || h < 0.01f) return;
    // Upright on screen (x to the right, local up pointing up): a plain copy, which the software renderer
    // blits without scaling when the texture has the drawn size.
    const bool upright = std::abs(ex.y) < 1e-3f * w && ex.x > 0 && std::abs(ey.x) < 1e-3f * h && ey.y < 0;
    if (upright && !flipX && !flipY) {
        SDL_Rect src;
        src.x = static_cast<int>(std::lround(uv.u0 * t.w));
        src.y = static_cast<int>(std::lround(uv.v0 * t.h));
        // Both ends are rounded on their own, so neighbouring pieces share the same texel
        // boundary. At least one texel is taken, since a very thin piece could round to an empty
        // source.
        src.w = std::max(1, static_cast<int>(std::lround(uv.u1 * t.w)) - src.x);
        src.h = std::max(1, static_cast<int>(std::lround(uv.v1 * t.h)) - src.y);
        // Edges on whole pixels: pieces that meet (nine-slice parts) neither overlap nor leave a gap, and a
        // whole-sized picture keeps its size, so an exact-size texture is blitted unscaled.
        float x0 = std::round(c.x - w / 2), x1 = std::round(c.x + w / 2);
        float y0 = std::round(c.y - h / 2), y1 = std::round(c.y + h / 2);
        // Rounding can close up a thin piece: edges at 10.1 and 10.4 both land on 10, and nothing
        // is drawn.
        if (x1 <= x0 || y1 <= y0) return;
        SDL_FRect dst{x0, y0, x1 - x0, y1 - y0};
        SDL_RenderCopyF(renderer_, t.tex, &src, &dst);
        return;
    }
    if (std::abs(ex.x) < 1e-3f * w && std::abs(ey.y) < 1e-3f * h) {
        // A quarter turn. SDL takes two triangles forming an axis-aligned rectangle for a plain copy and loses
        // the turn of the texture coordinates, so this goes through the rotated copy.
        double angle = ex.y > 0 ? 90.0 : -90.0;
        double rad = angle * kPi / 180.0;
        // After the turn, the texture's downward direction; local +y is the picture's top, so when it points
        // the same way the picture is upside down.
        if (ey.x * -std::sin(rad) + ey.y * std::cos(rad) > 0) flipY = !flipY;
        SDL_Rect src;
        src.x = static_cast<int>(std::lround(uv.u0 * t.w));
        src.y = static_cast<int>(std::lround(uv.v0 * t.h));
        src.w = std::max(1, static_cast<int>(std::lround(uv.u1 * t.w)) - src.x);
        src.h = std::max(1, static_cast<int>(std::lround(uv.v1 * t.h)) - src.y);
        // The box is given unturned, w wide and h high around the centre, because SDL rotates it
        // about its own centre.
        SDL_FRect dst{c.x - w / 2, c.y - h / 2, w, h};
        int flip = (flipX ? SDL_FLIP_HORIZONTAL : 0) | (flipY ? SDL_FLIP_VERTICAL : 0);
        SDL_RenderCopyExF(renderer_, t.tex, &src, &dst, angle, nullptr, static_cast<SDL_RendererFlip>(flip));
        return;
    }
    // Rotated, mirrored or skewed: two textured triangles. (The software renderer's rotated copy rebuilds a
    // rotated surface on every call, which is many times slower.) The tint moves into the vertex colours.
    Uint8 r = 255, g = 255, b = 255, a = 255;
    SDL_GetTextureColorMod(t.tex, &r, &g, &b);
    SDL_GetTextureAlphaMod(t.tex, &a);
    SDL_Color col{r, g, b, a};
    // For the triangles a flip is only a swap of texture coordinates; the corner positions stay
    // the same.
    float uL = flipX ? uv.u1 : uv.u0, uR = flipX ? uv.u0 : uv.u1;
    float vTop = flipY ? uv.v1 : uv.v0, vBottom = flipY ? uv.v0 : uv.v1;
    auto vert = [&](float lx, float ly, float u, float v) {
        Vec2 p = world.Apply({lx, ly});
        return SDL_Vertex{SDL_FPoint{p.x, p.y}, col, SDL_FPoint{u, v}};
    };
    SDL_Vertex verts[4] = {vert(local.x, local.y, uL, vBottom), vert(local.x + local.w, local.y, uR, vBottom),
                           vert(local.x + local.w, local.y + local.h, uR, vTop), vert(local.x, local.y + local.h, uL, vTop)};
    static const int idx[6] = {0, 1, 2, 0, 2, 3};
    // The texture's modulation would multiply with the vertex colours and apply the tint twice, so
    // it is white for this call. It is put back afterwards because DrawSliced sets the tint once
    // for all its pieces.
    SDL_SetTextureColorMod(t.tex, 255, 255, 255);
    SDL_SetTextureAlphaMod(t.tex, 255);
    SDL_RenderGeometry(renderer_, t.tex, verts, 4, idx, 6);
    SDL_SetTextureColorMod(t.tex, r, g, b);
    SDL_SetTextureAlphaMod(t.tex, a);
}

void SdlRenderer::DrawPlaceholder(const Affine& world, Rect local, Color tint) {
    if (!checker_) {
        DrawRect(world, local, Color(1, 0, 1, tint.a));
        return;
    }
    // Only the tint's alpha is used: a missing picture fades with its node but keeps the checker's
    // colours.
    SDL_SetTextureAlphaMod(checker_, ToByte(tint.a));
    DrawQuad(Tex{checker_, 4, 4, frame_}, UV{}, local, world, false, false);
}

void SdlRenderer::DrawPicture(const PictureDraw& d) {
    // 0.002 is about half of 1/255, the point below which alpha rounds to nothing. Returning
    // before Picture also means that an invisible picture is not loaded.
    if (d.color.a <= 0.002f || d.fillAmount <= 0 || d.local.w <= 0 || d.local.h <= 0) return;
    PictureEntry& e = Picture(d.key);
    float sx = d.world.ScaleX(), sy = d.world.ScaleY();
    float pxPerUnit;
    int drawW = 0, drawH = 0;
    if (d.sliceBorder > 0) {
        // Nine-slice corners keep their size in local units, so the texture follows the node's scale.
        pxPerUnit = std::max(sx, sy);
    } else {
        float w = d.local.w * sx, h = d.local.h * sy;
        // The larger ratio serves the more stretched axis: a 100 x 50 picture drawn at 300 x 150
        // pixels needs 3. The whole rectangle is measured, not the filled part, so a moving fill
        // does not ask for new sizes. A missing picture has no natural size and gets 1.
        pxPerUnit = e.naturalW > 0 ? std::max(w / e.naturalW, h / e.naturalH) : 1;
        // An exact-size texture only helps when the picture keeps its own shape (SVGs rasterise uniformly).
        if (e.naturalW > 0 && std::abs(w * e.naturalH / e.naturalW - h) <= 1.0f) {
            drawW = static_cast<int>(std::lround(w));
            drawH = static_cast<int>(std::lround(h));
        }
    }
    Tex* t = PictureTexture(e, pxPerUnit, drawW, drawH);
    if (!t) {
        DrawPlaceholder(d.world, d.local, d.color);
        return;
    }
    // Raster textures are stamped only here, as PictureTexture returns them without touching
    // lastUsed; Evict would otherwise see them as old.
    t->lastUsed = frame_;
    ApplyTint(t->tex, d.color);
    // Slicing is tested first, so a sliced picture is drawn whole whatever its fillAmount above
    // zero.
    if (d.sliceBorder > 0) {
        DrawSliced(*t, e, d);
        return;
    }
    if (d.fillAmount < 1 && d.fillMethod == FillMethod::Radial360) {
        DrawRadial(*t, d);
        return;
    }
    Rect r = d.local;
    UV uv;
    float f = d.fillAmount;
    // Rectangle and uv are cropped together, so the picture is cut off rather than squeezed. A
    // fill of 0.25 from origin 0 keeps the left quarter with u from 0 to 0.25.
    if (f < 1 && d.fillMethod == FillMethod::Horizontal) {
        if (d.fillOrigin == 0) {
            r.w *= f;
            uv.u1 = f;
        } else {
            r.x += r.w * (1 - f);
            r.w *= f;
            uv.u0 = 1 - f;
        }
    } else if (f < 1 && d.fillMethod == FillMethod::Vertical) {
        // Origin 0 is the bottom. Since v runs from the top, a quarter fill keeps v from 0.75 to
        // 1; the other origin keeps the top, v from 0 to 0.25.
        if (d.fillOrigin == 0) {
            r.h *= f;
            uv.v0 = 1 - f;
        } else {
            r.y += r.h * (1 - f);
            r.h *= f;
            uv.v1 = f;
        }
    }
    // A mirrored picture shows the mirrored part of the texture in the same cropped rectangle.
    if (d.flipX) uv = UV{1 - uv.u1, uv.v0, 1 - uv.u0, uv.v1};
    // Worked example for the vertical case: v from 0.75 to 1 turns into 0 to 0.25, and DrawQuad
    // then flips that strip within the cropped rectangle.
    if (d.flipY) uv = UV{uv.u0, 1 - uv.v1, uv.u1, 1 - uv.v0};
    DrawQuad(*t, uv, r, d.world, d.flipX, d.flipY);
}

void SdlRenderer::DrawSliced(const Tex& t, const PictureEntry& e, const PictureDraw& d) {
    const Rect& r = d.local;
    // Borders shrink to half the rectangle so that opposite ones cannot overlap. A border of 20 in
    // a width of 30 becomes 15 on each side, and DrawQuad skips the middle column, which has no
    // width.
    float bx = std::min(d.sliceBorder, r.w / 2), by = std::min(d.sliceBorder, r.h / 2);
    // Border as a fraction of the texture, capped at half of it.
    float fu = std::min(0.5f, d.sliceBorder / std::max(1.0f, e.naturalW));
    float fv = std::min(0.5f, d.sliceBorder / std::max(1.0f, e.naturalH));
    float xs[4] = {r.x, r.x + bx, r.x + r.w - bx, r.x + r.w};
    float ys[4] = {r.y, r.y + by, r.y + r.h - by, r.y + r.h};  // bottom to top
    float us[4] = {0, fu, 1 - fu, 1};
    float vs[4] = {1, 1 - fv, fv, 0};  // texture v runs from the top
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            // Mirroring takes two steps: the cell comes from the opposite column or row here, and
            // DrawQuad flips the image inside it. With flipX, the left column shows the texture's
            // right column reversed.
            int ti = d.flipX ? 2 - i : i, tj = d.flipY ? 2 - j : j;
            Rect piece{xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]};
            // vs falls from 1 to 0 as ys rises, so index tj + 1 holds the upper edge that UV
            // expects first.
            UV uv{us[ti], vs[tj + 1], us[ti + 1], vs[tj]};
            DrawQuad(t, uv, piece, d.world, d.flipX, d.flipY);
        }
    }
}

void SdlRenderer::DrawRadial(const Tex& t, const PictureDraw& d) {
    // A fan from the centre, clockwise from the origin side, with a vertex at every corner it passes, so the
    // filled part is exact.
    const Rect& r = d.local;
    Vec2 c = r.Center();
    float hw = r.w / 2, hh = r.h / 2;
    // Angles start at local up and grow clockwise, so origins 0, 1, 2 and 3 begin at the top,
    // right, bottom and left.
    float start = (d.fillOrigin % 4) * 90.0f * kPi / 180.0f;
    float sweep = d.fillAmount * 2 * kPi;
    auto boundary = [&](float phi) {
        float dx = std::sin(phi), dy = std::cos(phi);
        // k stretches the direction until it meets the nearer edge. A direction parallel to a pair
        // of edges never meets them, and 1e9 takes that pair out of the minimum without dividing
        // by zero.
        float k = std::min(std::abs(dx) > 1e-6f ? hw / std::abs(dx) : 1e9f, std::abs(dy) > 1e-6f ? hh / std::abs(dy) : 1e9f);
        return Vec2{c.x + dx * k, c.y + dy * k};
    };
    std::vector<float> angles{0};
    float cornerPhi = std::atan2(hw, hh);
    float corners[4] = {cornerPhi, kPi - cornerPhi, kPi + cornerPhi, 2 * kPi - cornerPhi};
    std::vector<float> rel;
    for (float k : corners) {
        // Gives each corner's angle from the start, between 0 and a full turn; the added two turns
        // keep fmod's argument positive. For a square half filled from the top, 45 and 135 degrees
        // lie inside the sweep of 180, so the rim is 0, 45, 135, 180.
        float a = std::fmod(k - start + 4 * kPi, 2 * kPi);
        if (a > 0 && a < sweep) rel.push_back(a);
    }
    std::sort(rel.begin(), rel.end());
    for (float a : rel) angles.push_back(a);
    angles.push_back(sweep);
    SDL_Color col = ToSdl(d.color);
    auto vertex = [&](Vec2 p) {
        float u = (p.x - r.x) / r.w, v = 1 - (p.y - r.y) / r.h;
        if (d.flipX) u = 1 - u;
        if (d.flipY) v = 1 - v;
        Vec2 s = d.world.Apply(p);
        return SDL_Vertex{SDL_FPoint{s.x, s.y}, col, SDL_FPoint{u, v}};
    };
    std::vector<SDL_Vertex> verts{vertex(c)};
    for (float a : angles) verts.push_back(vertex(boundary(start + a)));
    std::vector<int> idx;
    // Vertex 0 is the centre and each triangle joins it to two neighbouring rim points. Four rim
    // points make three triangles.
    for (size_t i = 1; i + 1 < verts.size(); ++i) idx.insert(idx.end(), {0, static_cast<int>(i), static_cast<int>(i + 1)});
    // Vertex colours carry the tint here.
    SDL_SetTextureColorMod(t.tex, 255, 255, 255);
    SDL_SetTextureAlphaMod(t.tex, 255);
    SDL_RenderGeometry(renderer_, t.tex, verts.data(), static_cast<int>(verts.size()), idx.data(),
                       static_cast<int>(idx.size()));
}

void SdlRenderer::DrawRect(const Affine& world, Rect local, Color color) {
    if (color.a <= 0.002f) return;
    SDL_Color col = ToSdl(color);
    // Without rotation or skew a plain fill is enough. The minimum and absolute value are needed
    // because local y points up, so the second corner usually lands above the first, and because a
    // node may be mirrored.
    if (std::abs(world.b) < 1e-6f && std::abs(world.c) < 1e-6f) {
        Vec2 p = world.Apply({local.x, local.y}), q = world.Apply({local.x + local.w, local.y + local.h});
        SDL_FRect rr{std::min(p.x, q.x), std::min(p.y, q.y), std::abs(q.x - p.x), std::abs(q.y - p.y)};
        SDL_SetRenderDrawColor(renderer_, col.r, col.g, col.b, col.a);
        SDL_RenderFillRectF(renderer_, &rr);
        return;
    }
    Vec2 pts[4] = {world.Apply({local.x, local.y}), world.Apply({local.x + local.w, local.y}),
                   world.Apply({local.x + local.w, local.y + local.h}), world.Apply({local.x, local.y + local.h})};
    SDL_Vertex v[4];
    for (int i = 0; i < 4; ++i) v[i] = SDL_Vertex{SDL_FPoint{pts[i].x, pts[i].y}, col, SDL_FPoint{0, 0}};
    int idx[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(renderer_, nullptr, v, 4, idx, 6);
}

// ---- clipping ----

void SdlRenderer::PushClip(Rect r) {
    // Each entry is stored already cut to the one below it, so the top alone describes the whole
    // nesting. Spans 0 to 100 and 80 to 150 leave 80 to 100; without overlap the size becomes 0.
    if (!clips_.empty()) {
        const Rect& o = clips_.back();
        float x0 = std::max(r.x, o.x), y0 = std::max(r.y, o.y);
        float x1 = std::min(r.x + r.w, o.x + o.w), y1 = std::min(r.y + r.h, o.y + o.h);
        r = {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
    }
    clips_.push_back(r);
    ApplyClip();
}

void SdlRenderer::PopClip() {
    // A pop on an empty stack changes nothing, and popping the last clip lifts clipping
    // altogether.
    if (!clips_.empty()) clips_.pop_back();
    ApplyClip();
}

void SdlRenderer::ApplyClip() {
    if (clips_.empty()) {
        SDL_RenderSetClipRect(renderer_, nullptr);
        return;
    }
    const Rect& r = clips_.back();
    // Rounds outward so that partly covered edge pixels are kept: 10.4 to 20.2 becomes 10 to 21.
    int x0 = static_cast<int>(std::floor(r.x)), y0 = static_cast<int>(std::floor(r.y));
    int x1 = static_cast<int>(std::ceil(r.x + r.w)), y1 = static_cast<int>(std::ceil(r.y + r.h));
    // SDL treats an empty clip rectangle as "no clipping"; one pixel off screen clips everything instead.
    SDL_Rect sr = (x1 > x0 && y1 > y0) ? SDL_Rect{x0, y0, x1 - x0, y1 - y0} : SDL_Rect{-2, -2, 1, 1};
    SDL_RenderSetClipRect(renderer_, &sr);
}

// ---- text ----

TTF_Font* SdlRenderer::Font(int role, int px, int outlinePx) {
    // role: a FontRole, plus 0x100 for synthetic bold.
    uint64_t key = static_cast<uint64_t>(role) | (static_cast<uint64_t>(px) << 12) |
                   (static_cast<uint64_t>(outlinePx) << 24);
    // The key packs role, pixel size and outline into separate bit ranges. DrawText limits px to
    // 512, which fits the 12 bits before the outline begins. A hit may be nullptr for a font that
    // failed before.
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
    const FontRole base = static_cast<FontRole>(role & 0xFF);
    const auto& face = FontForRole(base);
    TTF_Font* f = nullptr;
    if (face) {
        f = TTF_OpenFontIndex(face->file.c_str(), px, face->index);
        if (!f) LogError("font " + face->file + " could not be opened: " + TTF_GetError());
    }
    if (f) {
        TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
        if (outlinePx > 0) TTF_SetFontOutline(f, outlinePx);
        // WenQuanYi has no bold face; bold labels in CJK are emboldened.
        if (base == FontRole::Cjk && (role & 0x100)) TTF_SetFontStyle(f, TTF_STYLE_BOLD);
    }
    // A failure is stored too, so a bad font file is not reopened and logged on every draw.
    fonts_[key] = f;
    return f;
}

// Returns the cached textures for a text as laid out at this pixel size, rendering them on first
// use, or nullptr if the fill cannot be made. The fill colour is left out of the key because the
// fill is rendered white and tinted when drawn, so a colour change costs no new texture.
SdlRenderer::TextEntry* SdlRenderer::Text(const TextDraw& d, int role, int px, int outlinePx, int wrapPx) {
    Color oc = d.outlineColor;
    std::string key;
    key.reserve(d.text.size() + 48);
    key.append(d.text);
    // The zero byte separates the text from the numbers, so a text ending in digits cannot run
    // into them and match another entry.
    key.push_back('\0');
    key += std::to_string(role) + "/" + std::to_string(px) + "/" + std::to_string(outlinePx) + "/" +
           std::to_string(wrapPx) + "/" + std::to_string(static_cast<int>(d.hAlign));
    // An outline is rendered in its own colour, so its RGB belongs in the key. Its alpha does not,
    // as DrawText applies that at draw time and a fade reuses the texture.
    if (outlinePx > 0) {
        SDL_Color o = ToSdl(oc);
        key += "/" + std::to_string((o.r << 16) | (o.g << 8) | o.b);
    }
    if (auto it = texts_.find(key); it != texts_.end()) return &it->second;

    TTF_Font* font = Font(role, px, 0);
    if (!font) return nullptr;
    int align = d.hAlign == HAlign::Left ? TTF_WRAPPED_ALIGN_LEFT
                : d.hAlign == HAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                            : TTF_WRAPPED_ALIGN_CENTER;
    std::string text(d.text);
    auto render = [&](TTF_Font* f, SDL_Color c) -> Tex {
        TTF_SetFontWrappedAlign(f, align);
        // Wrapped rendering with a zero width still breaks at newlines, which the plain call would not.
        SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(f, text.c_str(), c, static_cast<Uint32>(wrapPx));
        if (!s) return {};
        SDL_Texture* t = SDL_CreateTextureFromSurface(renderer_, s);
        Tex out{t, s->w, s->h, frame_};
        SDL_FreeSurface(s);
        if (t) {
            SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
        }
        return out;
    };
    TextEntry entry;
    entry.fill = render(font, SDL_Color{255, 255, 255, 255});
    // Nothing is cached when the fill fails, so the next draw tries again. If only the outline
    // fails, the text is kept and drawn without it.
    if (!entry.fill.tex) return nullptr;
    if (outlinePx > 0) {
        if (TTF_Font* of = Font(role, px, outlinePx)) {
            SDL_Color o = ToSdl(oc);
            o.a = 255;
            entry.outline = render(of, o);
            entry.outlinePx = outlinePx;
        }
    }
    return &texts_.emplace(std::move(key), entry).first->second;
}

void SdlRenderer::DrawText(const TextDraw& d) {
    if (d.text.empty() || d.color.a <= 0.002f || !ttfReady_) return;
    float sx = d.world.ScaleX(), sy = d.world.ScaleY();
    if (sx < 1e-4f || sy < 1e-4f) return;
    // The text is rasterised at its size on screen rather than scaled up: font size 20 at a
    // vertical scale of 1.5 gives 30 pixels.
    int px = std::clamp(static_cast<int>(std::lround(d.fontSize * sy)), 1, 512);
    if (px < 2) return;
    int role = static_cast<int>(d.bold ? FontRole::LatinBold : FontRole::Latin);
    const auto& latin = FontForRole(static_cast<FontRole>(role));
    TTF_Font* latinFont = latin ? Font(role, px, 0) : nullptr;
    for (size_t i = 0; i < d.text.size();) {
        uint32_t cp = NextCodePoint(d.text, i);
        // A text is rendered with one font, so the first character that the Latin face lacks moves
        // the whole text to the CJK role. ASCII characters do not trigger the switch.
        if (cp >= 0x80 && cp != '\n' && (!latinFont || !TTF_GlyphIsProvided32(latinFont, cp))) {
            role = static_cast<int>(FontRole::Cjk) | (d.bold ? 0x100 : 0);
            break;
        }
    }
    int outlinePx = (d.outlineWidth > 0 && d.outlineColor.a > 0)
                        ? std::max(1, static_cast<int>(std::lround(d.outlineWidth * sy)))
                        : 0;
    // At least 1, because 0 tells the renderer to break at newlines only, and a very narrow box
    // would truncate to that.
    int wrapPx = d.wrap ? std::max(1, static_cast<int>(d.local.w * sx)) : 0;
    TextEntry* t = Text(d, role, px, outlinePx, wrapPx);
    if (!t) return;
    t->fill.lastUsed = frame_;
    // Brings the texture's pixels back to local units for alignment; the world transform scales
    // them up again. At scale 1.5, a 90 x 36 texture measures 60 x 24.
    float tw = t->fill.w / sx, th = t->fill.h / sy;
    const Rect& r = d.local;
    float x = d.hAlign == HAlign::Left ? r.x : d.hAlign == HAlign::Right ? r.x + r.w - tw : r.x + (r.w - tw) / 2;
    float y = d.vAlign == VAlign::Bottom ? r.y : d.vAlign == VAlign::Top ? r.y + r.h - th : r.y + (r.h - th) / 2;
    if (t->outline.tex) {
        // The outlined glyphs extend by the outline width on every side, so their rectangle starts
        // that much further left and down to line up with the fill. It is drawn first so that the
        // fill covers its inner part.
        float ox = t->outlinePx / sx, oy = t->outlinePx / sy;
        Color oc = d.outlineColor;
        SDL_SetTextureColorMod(t->outline.tex, 255, 255, 255);
        // The label has already multiplied its alpha into the outline colour.
        SDL_SetTextureAlphaMod(t->outline.tex, ToByte(oc.a));
        DrawQuad(t->outline, UV{}, Rect{x - ox, y - oy, t->outline.w / sx, t->outline.h / sy}, d.world, false, false);
    }
    ApplyTint(t->fill.tex, d.color);
    DrawQuad(t->fill, UV{}, Rect{x, y, tw, th}, d.world, false, false);
}

// ---- alpha probe ----

namespace {
// The alpha channel of one picture, a byte per pixel with rows from the top. A size of 0 x 0 marks
// a picture that could not be read.
struct AlphaMask {
    int w = 0, h = 0;
    std::vector<Uint8> alpha;
};
}  // namespace

// Returns the alpha from 0 to 1 at a point of the picture, with v measured from the bottom. Masks
// are made on first use and kept for the life of the process, failed ones included, and
// ClearCaches does not reach them. The map has no lock, so calls must not overlap between threads.
float PictureAlphaProbe(std::string_view key, float u, float v) {
    // Masks at most this large: hit tests need no finer detail.
    constexpr int kMaskSide = 256;
    static std::unordered_map<std::string, AlphaMask> masks;
    auto it = masks.find(std::string(key));
    if (it == masks.end()) {
        AlphaMask m;
        if (auto path = Resources::PicturePath(key)) {
            SDL_Surface* s = nullptr;
            if (IsSvgFile(*path)) {
                if (auto bytes = ReadFile(*path)) {
                    s = RasteriseSvg(*bytes, 0, 0);
                    // Small SVGs keep their natural size, and only larger ones are rendered again
                    // to fit within 256 x 256.
                    if (s && (s->w > kMaskSide || s->h > kMaskSide)) {
                        SDL_FreeSurface(s);
                        s = RasteriseSvg(*bytes, kMaskSide, kMaskSide);
                    }
                }
            } else {
                s = LoadRaster(*path);
            }
            if (s) {
                m.w = s->w;
                m.h = s->h;
                m.alpha.resize(static_cast<size_t>(m.w) * m.h);
                SDL_LockSurface(s);
                for (int y = 0; y < m.h; ++y) {
                    const Uint8* row = static_cast<const Uint8*>(s->pixels) + y * s->pitch;
                    // RGBA32 stores the bytes as R, G, B, A on every platform, so alpha is the
                    // fourth byte of each pixel.
                    for (int x = 0; x < m.w; ++x) m.alpha[static_cast<size_t>(y) * m.w + x] = row[x * 4 + 3];
                }
                SDL_UnlockSurface(s);
                SDL_FreeSurface(s);
            }
        }
        it = masks.emplace(std::string(key), std::move(m)).first;
    }
    const AlphaMask& m = it->second;
    // Without a mask the whole picture counts as opaque, and this is tested before the range
    // check, so even points outside it give 1.
    if (m.w == 0 || m.h == 0) return 1;
    if (u < 0 || u > 1 || v < 0 || v > 1) return 0;
    // u = 1 would index one past the last column: with w = 256 it gives 256, cut to 255. The row
    // is counted from the top, so v = 1 is row 0 and v = 0 is cut to the last row.
    int x = std::min(m.w - 1, static_cast<int>(u * m.w));
    int y = std::min(m.h - 1, static_cast<int>((1 - v) * m.h));
    return m.alpha[static_cast<size_t>(y) * m.w + x] / 255.0f;
}

void InstallPictureAlphaProbe() { Resources::SetAlphaProbe(&PictureAlphaProbe); }

}  // namespace engine
