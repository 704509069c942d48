/*
 * Turns resource keys into files, texts, parsed JSON and picture sizes, and remembers the answers.
 * A lookup goes through Resolve, which tries the data folder's Resources before the resources
 * root; the loaders for pictures, sounds and texts add a logged message when nothing is found.
 * Answers live in one mutex-guarded state shared by all threads, and resolved paths and picture
 * sizes are also copied into a per-thread cache that is read without the lock. A version counter
 * ties the two together: dropping the shared caches raises it, and a thread empties its copy when
 * it next sees a different number.
 */
#include "engine/res/Resources.h"

#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "engine/store/AtomicFile.h"
#include "engine/store/DataDir.h"
#include "engine/util/Log.h"

namespace engine {
namespace fs = std::filesystem;

namespace {

// Everything cached, under one lock: the simulator loads level files from several threads.
struct State {
    // Not recursive: Root() and LogMissingOnce() lock it themselves, so code that holds it must
    // not call them.
    std::mutex mutex;
    fs::path root;                 // empty until first needed
    fs::path cacheRoot, cacheOverride;  // the folders the caches below were filled from
    // A stored nullopt means the search was made and found nothing, which spares the disk on
    // repeated misses.
    std::map<std::string, std::optional<fs::path>> resolved;  // key + '\n' + extensions -> file
    std::map<std::string, std::string> texts;                 // file -> contents
    std::map<std::string, std::optional<Vec2>> sizes;         // picture file -> natural size
    // Holds bare keys, not messages, so a key is logged once whatever the reason or kind. A change
    // of folders leaves it alone; ClearCache empties it.
    std::set<std::string> loggedMissing;
    std::atomic<Resources::AlphaProbe> probe{nullptr};
    // Goes up whenever the caches above are dropped or the root changes; the per-thread copies follow it.
    std::atomic<uint64_t> version{0};
};

// Built on the first call, which the language makes thread-safe, so it also works during static
// initialisation elsewhere.
State& S() {
    static State s;
    return s;
}

// The transparent hash, together with std::equal_to<>, lets find() take a string_view without
// building a std::string for each lookup.
struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view k) const { return std::hash<std::string_view>{}(k); }
};

// What this thread already looked up, read without the lock: effects ask for the same few pictures every
// frame, from every simulator thread at once. Valid while neither version moved.
struct ThreadCache {
    // Starts at the largest value, which differs from the shared counter's starting 0, so a
    // thread's first Local() call syncs the numbers.
    uint64_t version = ~uint64_t{0}, dataVersion = ~uint64_t{0};
    std::unordered_map<std::string, std::optional<fs::path>, KeyHash, std::equal_to<>> resolved;
    std::unordered_map<std::string, std::optional<Vec2>, KeyHash, std::equal_to<>> sizes;
};

// Compares both versions on each call and empties the maps when either moved. Calling it again
// after a step that may raise the version is therefore meaningful: iterators taken before that
// call may no longer be valid.
ThreadCache& Local() {
    thread_local ThreadCache c;
    const uint64_t v = S().version.load(std::memory_order_acquire);
    const uint64_t d = DataDirVersion();
    if (c.version != v || c.dataVersion != d) {
        c.resolved.clear();
        c.sizes.clear();
        c.version = v;
        c.dataVersion = d;
    }
    return c;
}

// Asks Linux's /proc for the running binary; an empty path on failure makes FindRoot skip its
// upward search.
fs::path ExecutableDir() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path{} : exe.parent_path();
}

// The first "resources" folder beside the executable or up to three folders above it (a build folder sits in
// the source tree), else in the working folder.
fs::path FindRoot() {
    if (const char* env = std::getenv("SWAPNEST_RESOURCES"); env && *env) return fs::path(env);
    std::error_code ec;
    fs::path dir = ExecutableDir();
    // For /src/build/bin/app this tries /src/build/bin, /src/build, /src and then /. The parent of
    // the filesystem root is itself, hence the early break.
    for (int up = 0; up < 4 && !dir.empty(); ++up) {
        if (fs::is_directory(dir / "resources", ec)) return dir / "resources";
        if (dir == dir.parent_path()) break;
        dir = dir.parent_path();
    }
    return fs::current_path(ec) / "resources";
}

// Caller holds the lock. Drops the caches when the resources root or the data folder changed under them.
void CheckCacheFolders(State& s, const fs::path& root, const fs::path& over) {
    // The usual case: same folders as last time, nothing to drop. Otherwise the version goes up
    // too, so that threads let go of paths from the old folders.
    if (s.cacheRoot == root && s.cacheOverride == over) return;
    s.version.fetch_add(1, std::memory_order_release);
    s.resolved.clear();
    s.texts.clear();
    s.sizes.clear();
    s.cacheRoot = root;
    s.cacheOverride = over;
}

void LogMissingOnce(std::string_view key, std::string_view what) {
    State& s = S();
    {
        std::lock_guard lock(s.mutex);
        // insert() reports whether the key is new, so the test and the marking are one step under
        // the lock and two threads cannot both log it. The lock ends before LogError runs.
        if (!s.loggedMissing.insert(std::string(key)).second) return;
    }
    LogError(std::string(what));
}

// For {"", ".png"} this gives "no extension, .png".
std::string JoinExts(const std::vector<std::string>& exts) {
    std::string out;
    for (auto& e : exts) out += (out.empty() ? "" : ", ") + (e.empty() ? std::string("no extension") : e);
    return out;
}

std::optional<fs::path> ResolveLogged(std::string_view key, const std::vector<std::string>& exts,
                                      std::string_view kind) {
    auto p = Resources::Resolve(key, exts);
    // Resolve has already logged a refused key with its own message, so the missing message is
    // built just for keys that passed the check.
    if (!p && Resources::IsSafeKey(key))
        LogMissingOnce(key, "missing " + std::string(kind) + " \"" + std::string(key) + "\" (looked for " +
                                JoinExts(exts) + " under " + Resources::Root().string() + ")");
    return p;
}

// ---- picture headers ----

uint32_t Be32(const unsigned char* p) {
    // Big-endian, as PNG stores its numbers: bytes 00 00 02 80 give 640. Widening before the shift
    // keeps a top byte of 128 or more out of the sign bit of int.
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// Reads just the fixed start of the file: 8 bytes of signature, a 4-byte chunk length, the chunk
// type at 12, then width at 16 and height at 20. A file shorter than 24 bytes has no size.
std::optional<Vec2> PngSize(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    unsigned char h[24];
    if (!in.read(reinterpret_cast<char*>(h), sizeof h)) return std::nullopt;
    static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (std::memcmp(h, sig, 8) != 0 || std::memcmp(h + 12, "IHDR", 4) != 0) return std::nullopt;
    uint32_t w = Be32(h + 16), hgt = Be32(h + 20);
    if (w == 0 || hgt == 0) return std::nullopt;
    return Vec2{static_cast<float>(w), static_cast<float>(hgt)};
}

// An SVG length in user units; nullopt for percentages, unknown units or garbage.
std::optional<float> SvgLength(const std::string& v) {
    const char* b = v.c_str();
    char* end = nullptr;
    float n = std::strtof(b, &end);
    // Written as !(n > 0) so that NaN is refused along with zero and negatives; the upper bound
    // also stops infinity.
    if (end == b || !(n > 0) || n > 1e6f) return std::nullopt;
    std::string unit(end);
    while (!unit.empty() && (unit.back() == ' ' || unit.back() == '\t')) unit.pop_back();
    // CSS units at 96 pixels per inch: "72pt", "6pc" and "1in" all come to 96, while "100%"
    // matches no unit and falls through to nullopt.
    if (unit.empty() || unit == "px") return n;
    if (unit == "pt") return n * 96.0f / 72.0f;
    if (unit == "pc") return n * 16.0f;
    if (unit == "in") return n * 96.0f;
    if (unit == "cm") return n * 96.0f / 2.54f;
    if (unit == "mm") return n * 96.0f / 25.4f;
    return std::nullopt;
}

// The attributes of the root <svg ...> element (quoted values may hold '>').
std::map<std::string, std::string> SvgRootAttributes(const std::string& text) {
    std::map<std::string, std::string> attrs;
    size_t pos = 0;
    for (;;) {
        pos = text.find('<', pos);
        if (pos == std::string::npos) return attrs;
        if (text.compare(pos, 4, "<!--") == 0) {  // a commented-out tag is not the root
            pos = text.find("-->", pos + 4);
            if (pos == std::string::npos) return attrs;
            continue;
        }
        // The character after "<svg" must end the tag name, so a longer name that merely starts
        // with svg is passed over.
        char next = pos + 4 < text.size() ? text[pos + 4] : '\0';
        if (text.compare(pos, 4, "<svg") == 0 &&
            (next == ' ' || next == '\t' || next == '\n' || next == '\r' || next == '>' || next == '/'))
            break;
        ++pos;
    }
    size_t i = pos + 4;
    // Counting '-' and ':' as name characters keeps stroke-width or a prefixed name whole, so its
    // tail is not mistaken for the plain width attribute.
    auto isName = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == ':'; };
    while (i < text.size() && text[i] != '>') {
        if (!isName(text[i])) {
            ++i;
            continue;
        }
        size_t ns = i;
        while (i < text.size() && isName(text[i])) ++i;
        std::string name = text.substr(ns, i - ns);
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        // A name without a value is dropped. The scan already moved past it, so the loop still
        // advances.
        if (i >= text.size() || text[i] != '=') continue;
        ++i;
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        if (i >= text.size() || (text[i] != '"' && text[i] != '\'')) continue;
        char q = text[i++];
        size_t vs = i;
        while (i < text.size() && text[i] != q) ++i;
        attrs[name] = text.substr(vs, i - vs);
        if (i < text.size()) ++i;
    }
    return attrs;
}

// Width and height together win over the view box; a view box alone gives the size itself. With
// neither, or one side and no view box, the size is unknown.
std::optional<Vec2> SvgSize(const fs::path& file) {
    auto text = ReadFile(file);
    if (!text) return std::nullopt;
    auto attrs = SvgRootAttributes(*text);
    std::optional<float> w, h;
    if (auto it = attrs.find("width"); it != attrs.end()) w = SvgLength(it->second);
    if (auto it = attrs.find("height"); it != attrs.end()) h = SvgLength(it->second);
    std::optional<Vec2> box;
    if (auto it = attrs.find("viewBox"); it != attrs.end()) {
        // sscanf's spaces match whitespace but not commas, and "0,0,200,100" is as valid a view
        // box as "0 0 200 100".
        std::string v = it->second;
        for (char& c : v)
            if (c == ',') c = ' ';
        float minX, minY, bw, bh;
        // The four floats are uninitialised until sscanf fills them, so the count is tested before
        // they are read. Positive sides also keep the aspect divisions below away from zero.
        if (std::sscanf(v.c_str(), "%f %f %f %f", &minX, &minY, &bw, &bh) == 4 && bw > 0 && bh > 0) box = Vec2{bw, bh};
    }
    if (w && h) return Vec2{*w, *h};
    // One side given: the other follows the view box's aspect.
    if (box && w) return Vec2{*w, *w * box->y / box->x};
    // With a 200 x 100 view box, height 50 gives 100 x 50, just as width 50 gives 50 x 25 above.
    if (box && h) return Vec2{*h * box->x / box->y, *h};
    return box;
}

}  // namespace

// ---- folders ----

fs::path Resources::Root() {
    State& s = S();
    std::lock_guard lock(s.mutex);
    if (s.root.empty()) s.root = FindRoot();
    return s.root;
}

void Resources::SetRoot(const fs::path& root) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    // An empty path makes the next Root() call search again. The shared maps stay filled here;
    // CheckCacheFolders drops them at the next locked lookup if the folder really differs.
    s.root = root;
    s.version.fetch_add(1, std::memory_order_release);
}

// Looks at whole path parts: "a/../b" is refused, while "a/..b" passes because that part is not
// exactly "..". Empty parts, as in "a//b", pass too.
bool Resources::IsSafeKey(std::string_view key) {
    if (key.empty() || key.front() == '/') return false;
    if (key.find('\\') != std::string_view::npos || key.find('\0') != std::string_view::npos) return false;
    size_t start = 0;
    while (start <= key.size()) {
        size_t slash = key.find('/', start);
        std::string_view part = key.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (part == "..") return false;
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return true;
}

std::optional<fs::path> Resources::Resolve(std::string_view key, const std::vector<std::string>& exts) {
    if (!IsSafeKey(key)) {
        LogMissingOnce(key, "refused resource key \"" + std::string(key) + "\" (it must be a relative path without \"..\")");
        return std::nullopt;
    }
    // The extensions are part of the cache key, in their order, since the first match wins. "a/b"
    // with .svg and .png becomes "a/b\n.svg\n.png\n".
    std::string cacheKey(key);
    cacheKey += '\n';
    for (auto& e : exts) cacheKey += e + '\n';
    ThreadCache& local = Local();
    if (auto it = local.resolved.find(cacheKey); it != local.resolved.end()) return it->second;
    // Both folders are fetched before the lock is taken, because Root() takes the same mutex.
    const fs::path root = Root();
    const fs::path over = DataDir() / "Resources";
    State& s = S();
    {
        std::lock_guard lock(s.mutex);
        CheckCacheFolders(s, root, over);
        if (auto it = s.resolved.find(cacheKey); it != s.resolved.end()) {
            // Local() is called afresh because CheckCacheFolders may just have raised the version;
            // the old contents go before the new answer is added.
            Local().resolved.emplace(cacheKey, it->second);
            return it->second;
        }
    }
    std::optional<fs::path> found;
    std::error_code ec;
    // Folder before extension: a .png in the override folder beats a .svg in the root. The disk is
    // searched without the lock, so two threads may look for the same key at once and the later
    // store stands.
    for (const fs::path* dir : {&over, &root}) {
        for (auto& ext : exts) {
            fs::path p = *dir / (std::string(key) + ext);
            if (fs::is_regular_file(p, ec)) {
                found = p;
                break;
            }
        }
        if (found) break;
    }
    {
        std::lock_guard lock(s.mutex);
        // Misses are stored too, so a file created afterwards is not found until the caches are
        // dropped.
        s.resolved[cacheKey] = found;
    }
    Local().resolved.emplace(cacheKey, found);
    return found;
}

std::optional<fs::path> Resources::PicturePath(std::string_view key) {
    return ResolveLogged(key, {".svg", ".png"}, "picture");
}

std::optional<fs::path> Resources::SoundPath(std::string_view key) {
    return ResolveLogged(key, {".wav", ".ogg"}, "sound");
}

// ---- text and JSON ----

std::optional<std::string> Resources::LoadText(std::string_view key) {
    auto file = ResolveLogged(key, {".json", ".txt"}, "text asset");
    if (!file) return std::nullopt;
    State& s = S();
    {
        std::lock_guard lock(s.mutex);
        // Keyed by the resolved file rather than the key, so an override and the root's version of
        // a text never share an entry.
        if (auto it = s.texts.find(file->string()); it != s.texts.end()) return it->second;
    }
    auto text = ReadFile(*file);
    if (!text) {
        LogMissingOnce(key, "cannot read text asset \"" + std::string(key) + "\" from " + file->string());
        return std::nullopt;
    }
    std::lock_guard lock(s.mutex);
    s.texts[file->string()] = *text;
    return text;
}

// Does not let nlohmann's exceptions out: both kinds are logged, copied to `error` when given, and
// end in nullopt. The parse_error handler must come first because that type derives from the
// general exception.
std::optional<nlohmann::json> Resources::ParseJson(std::string_view text, std::string_view name, std::string* error) {
    try {
        return nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::parse_error& e) {
        // e.byte counts the characters read, the failing one included.
        size_t pos = e.byte > 0 ? e.byte - 1 : 0;
        if (pos > text.size()) pos = text.size();
        size_t line = 1, lineStart = 0;
        for (size_t i = 0; i < pos; ++i) {
            if (text[i] == '\n') {
                ++line;
                lineStart = i + 1;
            }
        }
        size_t column = pos - lineStart + 1;
        // nlohmann's text is "[json.exception.parse_error.101] parse error at line 1, column 2: <what>".
        std::string what = e.what();
        // The search text has a space, so it skips the "parse_error" in the bracketed tag and
        // finds the phrase before the position. Cutting after the next ": " removes nlohmann's own
        // position.
        if (size_t p = what.find("parse error"); p != std::string::npos) {
            size_t colon = what.find(": ", p);
            if (colon != std::string::npos) what = what.substr(colon + 2);
        }
        std::string msg = std::string(name) + ": line " + std::to_string(line) + ", column " +
                          std::to_string(column) + ": " + what;
        LogError(msg);
        if (error) *error = msg;
    } catch (const nlohmann::json::exception& e) {
        std::string msg = std::string(name) + ": " + e.what();
        LogError(msg);
        if (error) *error = msg;
    }
    return std::nullopt;
}

std::optional<nlohmann::json> Resources::LoadJson(std::string_view key, std::string* error) {
    // Resolved separately because LoadText returns the contents without the path, and parse errors
    // should name the actual file.
    auto file = Resolve(key, {".json", ".txt"});
    auto text = LoadText(key);
    if (!text || !file) {
        if (error) *error = "missing text asset \"" + std::string(key) + "\"";
        return std::nullopt;
    }
    return ParseJson(*text, file->string(), error);
}

// ---- pictures ----

std::optional<Vec2> Resources::PictureSize(std::string_view key) {
    if (ThreadCache& local = Local(); true) {
        // A hit returns without touching the lock or comparing folders; the version check inside
        // Local() stands in for both.
        if (auto it = local.sizes.find(key); it != local.sizes.end()) return it->second;
    }
    // Resolving first also drops the caches when the folders changed.
    auto file = PicturePath(key);
    if (!file) return std::nullopt;
    State& s = S();
    {
        std::lock_guard lock(s.mutex);
        if (auto it = s.sizes.find(file->string()); it != s.sizes.end()) {
            Local().sizes.emplace(std::string(key), it->second);
            return it->second;
        }
    }
    // PicturePath yields .svg or .png, so whatever is not a PNG is read as SVG.
    std::optional<Vec2> size = file->extension() == ".png" ? PngSize(*file) : SvgSize(*file);
    if (!size) LogMissingOnce(key, "picture \"" + std::string(key) + "\" has no readable size: " + file->string());
    {
        std::lock_guard lock(s.mutex);
        // An unreadable size is stored as nullopt as well, so a broken picture is not parsed again
        // on each request.
        s.sizes[file->string()] = size;
    }
    Local().sizes.emplace(std::string(key), size);
    return size;
}

float Resources::PictureAlphaAt(std::string_view key, float u, float v) {
    // Loaded once into a local, so the null test and the call use the same pointer even if another
    // thread swaps the probe in between.
    AlphaProbe p = S().probe.load();
    return p ? p(key, u, v) : 1.0f;
}

void Resources::SetAlphaProbe(AlphaProbe probe) { S().probe.store(probe); }

// ---- bundles ----

namespace {
// Strips repeated slashes at both ends but keeps inner ones: "//a/b/" becomes "a/b".
std::string_view StripSlashes(std::string_view s) {
    while (!s.empty() && s.front() == '/') s.remove_prefix(1);
    while (!s.empty() && s.back() == '/') s.remove_suffix(1);
    return s;
}
}  // namespace

std::optional<fs::path> Resources::BundlePath(std::string_view name) {
    // Must come before the key check, which refuses a leading slash. A name made of slashes alone
    // ends up empty and is refused.
    name = StripSlashes(name);
    if (!IsSafeKey(name)) {
        LogMissingOnce(name, "refused bundle name \"" + std::string(name) + "\"");
        return std::nullopt;
    }
    // Looks under the root alone and asks the disk on each call, unlike Resolve with its override
    // folder and caches.
    fs::path p = Root() / "StreamingAssets" / std::string(name);
    std::error_code ec;
    if (!fs::is_directory(p, ec)) {
        LogMissingOnce("StreamingAssets/" + std::string(name), "missing bundle \"" + std::string(name) + "\" (" + p.string() + ")");
        return std::nullopt;
    }
    return p;
}

std::string Resources::BundleKey(std::string_view bundle, std::string_view asset) {
    return "StreamingAssets/" + std::string(StripSlashes(bundle)) + "/" + std::string(StripSlashes(asset));
}

void Resources::ClearCache() {
    State& s = S();
    std::lock_guard lock(s.mutex);
    s.resolved.clear();
    s.texts.clear();
    s.sizes.clear();
    s.loggedMissing.clear();
    // Other threads' copies cannot be cleared from here; the new version makes them do it
    // themselves at their next lookup. The root stays as it was.
    s.version.fetch_add(1, std::memory_order_release);
}

}  // namespace engine
