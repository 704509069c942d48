/*
 * Asks fontconfig for the best match to a family, weight and upright slant, then accepts it only
 * if the family name agrees. FontForRole runs that lookup for three fixed faces on first use and
 * serves the stored results afterwards. Missing faces are logged and stay empty, so callers must
 * check the optional.
 */
#include "engine/render/Fonts.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <mutex>

#include "engine/util/Log.h"

namespace engine {
namespace {
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}
}  // namespace

std::optional<FontFace> FindFontFamily(const std::string& family, bool bold) {
    // Shared by all callers, so only one thread at a time runs the fontconfig calls below.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    if (!FcInit()) return std::nullopt;
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pat, FC_SLANT, FC_SLANT_ROMAN);
    // Both substitutions must come before FcFontMatch, which expects a pattern already completed
    // by them.
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    FcPatternDestroy(pat);
    if (!match) return std::nullopt;
    std::optional<FontFace> face;
    FcChar8* file = nullptr;
    FcChar8* fam = nullptr;
    int index = 0;
    // The strings fetched here belong to match, so they are copied into face before it is
    // destroyed.
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
        FcPatternGetString(match, FC_FAMILY, 0, &fam) == FcResultMatch) {
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        // fontconfig substitutes any font for an unknown family; only the family we asked for will do.
        std::string got = reinterpret_cast<const char*>(fam);
        // The comparison ignores case, so asking for "dejavu sans" accepts "DejaVu Sans".
        if (Lower(got) == Lower(family)) face = FontFace{reinterpret_cast<const char*>(file), index, got};
    }
    FcPatternDestroy(match);
    return face;
}

const std::optional<FontFace>& FontForRole(FontRole role) {
    static std::array<std::optional<FontFace>, 3> faces;
    static std::once_flag once;
    std::call_once(once, [] {
        faces[0] = FindFontFamily("DejaVu Sans", false);
        faces[1] = FindFontFamily("DejaVu Sans", true);
        faces[2] = FindFontFamily("WenQuanYi Micro Hei", false);
        if (!faces[0]) LogError("font DejaVu Sans not found (fonts-dejavu-core)");
        if (!faces[1]) LogError("font DejaVu Sans Bold not found (fonts-dejavu-core)");
        if (!faces[2]) LogError("font WenQuanYi Micro Hei not found (fonts-wqy-microhei); CJK text cannot show");
    });
    // The slots follow the order of FontRole, so a new role needs its own entry here.
    return faces[static_cast<int>(role)];
}

}  // namespace engine
