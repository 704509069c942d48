#pragma once
// System fonts found through fontconfig: DejaVu Sans for Latin text, WenQuanYi Micro Hei for CJK (it also
// covers Latin, so a string with any CJK character is set entirely in it; SDL_ttf does not fall back per glyph).
#include <optional>
#include <string>

namespace engine {

// A font file and the face index inside it (.ttc collections hold several faces).
struct FontFace {
    std::string file;
    int index = 0;
    std::string family;  // what fontconfig says the file is
};

enum class FontRole { Latin, LatinBold, Cjk };

// Looks up a family through fontconfig; nullopt when what fontconfig returns is some other family (it never
// fails outright, it substitutes).
std::optional<FontFace> FindFontFamily(const std::string& family, bool bold);

// The face for a role, looked up once per process; nullopt when the system lacks it (logged once).
const std::optional<FontFace>& FontForRole(FontRole role);

}  // namespace engine
