/*
 * Turns picture files and SVG source into RGBA32 surfaces that the caller must free, with ToRgba
 * passing a failed load through as nullptr.
 */
#include "engine/render/PictureFile.h"

#include <SDL.h>
#include <SDL_image.h>

namespace engine {
namespace {
SDL_Surface* ToRgba(SDL_Surface* s) {
    if (!s) return nullptr;
    if (s->format->format == SDL_PIXELFORMAT_RGBA32) return s;
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    // The conversion made a new surface, so the source is freed here, even when the conversion
    // failed and c is nullptr.
    SDL_FreeSurface(s);
    return c;
}
}  // namespace

bool IsSvgFile(const std::filesystem::path& file) {
    std::string ext = file.extension().string();
    return ext == ".svg" || ext == ".SVG";
}

SDL_Surface* RasteriseSvg(const std::string& svg, int w, int h) {
    SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
    if (!rw) return nullptr;
    SDL_Surface* s = (w > 0 || h > 0) ? IMG_LoadSizedSVG_RW(rw, w, h) : IMG_LoadSVG_RW(rw);
    SDL_RWclose(rw);
    return ToRgba(s);
}

SDL_Surface* LoadRaster(const std::filesystem::path& file) { return ToRgba(IMG_Load(file.string().c_str())); }

}  // namespace engine
