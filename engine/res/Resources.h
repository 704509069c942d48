#pragma once
// Resources by path key. A key such as "m3game/box/ICE" names a file under the resources folder with one of
// the extensions its kind allows ("m3game/box/ICE.svg"); a key that the data folder's Resources/ also holds is
// read from there first (levels saved by the editor). Text is cached; missing keys are logged once by name.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/scene/Math.h"

namespace engine {

class Resources {
public:
    // The resources folder in use: set by SetRoot, else $SWAPNEST_RESOURCES, else the first "resources" folder
    // beside the executable or up to three folders above it (a build folder inside the source tree), else the
    // working folder's. SetRoot({}) goes back to that search.
    static std::filesystem::path Root();
    static void SetRoot(const std::filesystem::path& root);

    // The file for a key with one of the extensions (".svg", ".png", ...), override folder first. A probe: a
    // missing key is not logged here.
    static std::optional<std::filesystem::path> Resolve(std::string_view key, const std::vector<std::string>& exts);
    // Picture file of a key (.svg or .png); a missing key is logged once.
    static std::optional<std::filesystem::path> PicturePath(std::string_view key);
    // Sound file of a key (.wav or .ogg); a missing key is logged once.
    static std::optional<std::filesystem::path> SoundPath(std::string_view key);
    // A text asset (.json or .txt); nullopt (and an error naming the key in the log) when missing.
    static std::optional<std::string> LoadText(std::string_view key);
    // A JSON text asset parsed; a syntax error is logged with the file name, line and column.
    // `error` receives the message when given.
    static std::optional<nlohmann::json> LoadJson(std::string_view key, std::string* error = nullptr);
    // Parses JSON text, reporting errors as "<name>: line L, column C: <what>".
    static std::optional<nlohmann::json> ParseJson(std::string_view text, std::string_view name,
                                                   std::string* error = nullptr);
    // Natural size of a picture in units (SVG width/height or viewBox, PNG header); nullopt when unknown.
    static std::optional<Vec2> PictureSize(std::string_view key);
    // Alpha 0..1 at a point of a picture (u, v in 0..1 from the lower-left); 1 where the backend cannot tell.
    static float PictureAlphaAt(std::string_view key, float u, float v);
    // Installed by the renderer so alpha hit tests can read real pixels.
    using AlphaProbe = float (*)(std::string_view key, float u, float v);
    static void SetAlphaProbe(AlphaProbe probe);

    // The folder of a bundle ("StreamingAssets/<name>"; a leading "/" is allowed); nullopt when absent.
    static std::optional<std::filesystem::path> BundlePath(std::string_view name);
    // The resource key of an asset inside a bundle: BundleKey("/levelconfig", "LevelConfig") is
    // "StreamingAssets/levelconfig/LevelConfig", which every loader above accepts.
    static std::string BundleKey(std::string_view bundle, std::string_view asset);
    // Whether a key is safe to map to a file: relative, no "..", no backslash or NUL. Unsafe keys are refused
    // (and logged) by every loader, so a layout or table can never read outside the resources folders.
    static bool IsSafeKey(std::string_view key);
    // Forgets cached files, texts and sizes, and which missing keys were logged (after the editor saves a level).
    static void ClearCache();
};

}  // namespace engine
