#pragma once
// Reading picture files into SDL surfaces, shared by the renderer and the alpha probe.
#include <filesystem>
#include <string>

struct SDL_Surface;

namespace engine {

// Whether a picture file is an SVG (by extension).
bool IsSvgFile(const std::filesystem::path& file);
// Rasterises SVG source at a uniform scale fitting (w, h); w = h = 0 gives the natural size. RGBA32 or nullptr.
SDL_Surface* RasteriseSvg(const std::string& svg, int w, int h);
// Decodes a raster file (PNG) at its own size as RGBA32, or nullptr.
SDL_Surface* LoadRaster(const std::filesystem::path& file);

}  // namespace engine
