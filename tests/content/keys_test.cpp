// A missing picture, sound or layout must show up here, not on a player's screen. The test collects every key the
// game can ask for: the string literals of the game's sources that look like resource keys (and the names handed
// to the sound calls), the pictures of the layouts, the generated art and sound lists, and whatever the shipped
// level files make the board show once built. Each key must name a file under resources/.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "board/GameControl.h"
#include "board/LevelEndPopups.h"
#include "board/MapData.h"
#include "engine/scene/Node.h"
#include "engine/scene/Prefab.h"
#include "engine/scene/Widgets.h"
#include "engine/time/Scheduler.h"
#include "engine/tween/Tween.h"
#include "engine/util/Log.h"

namespace {
namespace fs = std::filesystem;

const fs::path kSource = SWAPNEST_SOURCE_DIR;
const fs::path kResources = kSource / "resources";

// ---------------------------------------------------------------------------------------------------------------
// String literals of C++ sources

struct Literal {
    std::string text;
    int line = 0;
    std::string call;          // the function whose argument list holds the literal ("" at top level)
    bool appended = false;     // followed by '+': the start of a key built at run time
};

// The identifier that names a call whose '(' is at `open` ("PlaySound", "FindAs" in FindAs<T>(...)).
std::string CallNameBefore(const std::string& src, size_t open) {
    size_t i = open;
    auto skipSpace = [&] {
        while (i > 0 && std::isspace(static_cast<unsigned char>(src[i - 1]))) --i;
    };
    skipSpace();
    if (i > 0 && src[i - 1] == '>') {  // template arguments
        int depth = 0;
        while (i > 0) {
            const char ch = src[--i];
            if (ch == '>') ++depth;
            else if (ch == '<' && --depth == 0) break;
        }
        skipSpace();
    }
    const size_t end = i;
    while (i > 0 && (std::isalnum(static_cast<unsigned char>(src[i - 1])) || src[i - 1] == '_')) --i;
    return src.substr(i, end - i);
}

// The string literals of a C++ source, outside comments; raw strings are skipped (they hold test data, not keys).
std::vector<Literal> ScanLiterals(const std::string& src) {
    std::vector<Literal> out;
    std::vector<std::string> calls;
    int line = 1;
    for (size_t i = 0; i < src.size(); ++i) {
        const char ch = src[i];
        if (ch == '\n') {
            ++line;
        } else if (ch == '/' && i + 1 < src.size() && src[i + 1] == '/') {
            while (i < src.size() && src[i] != '\n') ++i;
            --i;
        } else if (ch == '/' && i + 1 < src.size() && src[i + 1] == '*') {
            const size_t end = src.find("*/", i + 2);
            const size_t stop = end == std::string::npos ? src.size() : end + 2;
            line += static_cast<int>(std::count(src.begin() + i, src.begin() + stop, '\n'));
            i = stop - 1;
        } else if (ch == 'R' && i + 1 < src.size() && src[i + 1] == '"' &&
                   (i == 0 || !(std::isalnum(static_cast<unsigned char>(src[i - 1])) || src[i - 1] == '_'))) {
            const size_t paren = src.find('(', i + 2);
            if (paren == std::string::npos) break;
            const std::string close = ")" + src.substr(i + 2, paren - i - 2) + "\"";
            const size_t end = src.find(close, paren);
            const size_t stop = end == std::string::npos ? src.size() : end + close.size();
            line += static_cast<int>(std::count(src.begin() + i, src.begin() + stop, '\n'));
            i = stop - 1;
        } else if (ch == '\'') {
            for (++i; i < src.size() && src[i] != '\''; ++i)
                if (src[i] == '\\') ++i;
        } else if (ch == '"') {
            Literal lit;
            lit.line = line;
            for (++i; i < src.size() && src[i] != '"'; ++i) {
                if (src[i] == '\\' && i + 1 < src.size()) ++i;
                lit.text += src[i];
            }
            size_t j = i + 1;
            while (j < src.size() && std::isspace(static_cast<unsigned char>(src[j]))) ++j;
            lit.appended = j < src.size() && src[j] == '+';
            lit.call = calls.empty() ? "" : calls.back();
            out.push_back(std::move(lit));
        } else if (ch == '(') {
            calls.push_back(CallNameBefore(src, i));
        } else if (ch == ')') {
            if (!calls.empty()) calls.pop_back();
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------------------------------
// Resource keys

enum class Kind { Picture, Sound, Prefab, Text };

const std::vector<std::string>& Extensions(Kind k) {
    static const std::vector<std::string> pic{".svg", ".png"}, snd{".wav", ".ogg"}, pre{".json"},
        txt{".json", ".txt"};
    switch (k) {
        case Kind::Picture: return pic;
        case Kind::Sound: return snd;
        case Kind::Prefab: return pre;
        case Kind::Text: return txt;
    }
    return pic;
}

const char* KindName(Kind k) {
    switch (k) {
        case Kind::Picture: return "picture";
        case Kind::Sound: return "sound";
        case Kind::Prefab: return "layout";
        case Kind::Text: return "text";
    }
    return "?";
}

// The kind of key a literal names by its first folder, if it names one at all.
std::optional<Kind> KindOfKey(const std::string& key) {
    static const std::vector<std::pair<std::string, Kind>> roots{
        {"m3game/guide/", Kind::Text},  // the tutorial files sit among the board's pictures
        {"m3game/", Kind::Picture}, {"UI/", Kind::Picture}, {"Audios/", Kind::Sound},
        {"Prefabs/", Kind::Prefab}, {"maps/", Kind::Text}};
    for (const auto& [root, kind] : roots)
        if (key.rfind(root, 0) == 0) return kind;
    return std::nullopt;
}

// Every file under resources/ as a key of each kind its extension serves.
class ResourceIndex {
public:
    ResourceIndex() {
        for (const auto& e : fs::recursive_directory_iterator(kResources)) {
            if (!e.is_regular_file()) continue;
            const fs::path rel = fs::relative(e.path(), kResources);
            const std::string ext = rel.extension().string();
            std::string key = rel.generic_string();
            key.resize(key.size() - ext.size());
            for (Kind k : {Kind::Picture, Kind::Sound, Kind::Prefab, Kind::Text}) {
                const auto& exts = Extensions(k);
                if (std::find(exts.begin(), exts.end(), ext) != exts.end()) keys_[k].insert(key);
            }
        }
    }
    bool Has(Kind k, const std::string& key) const {
        auto it = keys_.find(k);
        return it != keys_.end() && it->second.count(key) > 0;
    }
    // Keys of that kind starting with `prefix`.
    std::vector<std::string> WithPrefix(Kind k, const std::string& prefix) const {
        std::vector<std::string> out;
        auto it = keys_.find(k);
        if (it == keys_.end()) return out;
        for (auto p = it->second.lower_bound(prefix); p != it->second.end() && p->rfind(prefix, 0) == 0; ++p)
            out.push_back(*p);
        return out;
    }
    size_t Count(Kind k) const {
        auto it = keys_.find(k);
        return it == keys_.end() ? 0 : it->second.size();
    }

private:
    std::map<Kind, std::set<std::string>> keys_;
};

const ResourceIndex& Index() {
    static const ResourceIndex index;
    return index;
}

// Why a key the code builds at run time from `prefix` (followed by a number or a name) cannot be served, or "".
// Numbered families must run without a gap from 0 or 1, so every level a blocker can be lowered to has its file.
std::string CheckPrefix(Kind kind, const std::string& prefix) {
    const auto keys = Index().WithPrefix(kind, prefix);
    if (keys.empty()) return "no " + std::string(KindName(kind)) + " starts with it";
    // Only some levels have a tutorial; the others have no file and none is asked for.
    if (kind == Kind::Text && prefix == "m3game/guide/level") return "";
    std::set<int> numbers;
    for (const std::string& k : keys) {
        size_t i = prefix.size(), j = i;
        while (j < k.size() && std::isdigit(static_cast<unsigned char>(k[j]))) ++j;
        if (j > i) numbers.insert(std::stoi(k.substr(i, j - i)));
    }
    if (numbers.empty()) return "";
    if (*numbers.begin() > 1) return "its numbers start at " + std::to_string(*numbers.begin());
    for (int n = *numbers.begin(); n <= *numbers.rbegin(); ++n)
        if (!numbers.count(n)) return "number " + std::to_string(n) + " is missing";
    return "";
}

// One problem per key, with where the key came from.
struct Problems {
    std::map<std::string, std::string> byKey;
    void Add(const std::string& key, const std::string& what) { byKey.emplace(key, what); }
    std::string Text() const {
        std::ostringstream s;
        for (const auto& [k, w] : byKey) s << "  " << k << ": " << w << "\n";
        return s.str();
    }
};

// Function calls whose string arguments are node names or paths, not resources.
bool NamesNodes(const std::string& call) { return call == "SetName" || call == "Find" || call == "FindAs"; }
// Function calls that take a sound's name ("swap" plays "Audios/swap").
bool PlaysSound(const std::string& call) {
    return call.find("Sound") != std::string::npos || call.find("Music") != std::string::npos;
}

// Checks one literal of a game source; `where` names it in messages.
void CheckLiteral(const Literal& lit, const std::string& where, Problems& problems, std::set<std::string>& seen) {
    if (lit.text.empty() || NamesNodes(lit.call)) return;
    std::string key = lit.text;
    std::optional<Kind> kind = KindOfKey(key);
    if (!kind && PlaysSound(lit.call) && key.find('/') == std::string::npos &&
        std::all_of(key.begin(), key.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; })) {
        key = "Audios/" + key;
        kind = Kind::Sound;
    }
    if (!kind) return;
    seen.insert(key);
    if (Index().Has(*kind, key)) return;
    // Not a whole key: a prefix the code completes at run time (appended here, or handed to a helper that appends
    // the number, as the 2 x 2 blockers' part pictures are).
    if (lit.appended || !Index().WithPrefix(*kind, key).empty()) {
        if (std::string why = CheckPrefix(*kind, key); !why.empty())
            problems.Add(key + "<...>", std::string(KindName(*kind)) + " prefix from " + where + ": " + why);
        return;
    }
    problems.Add(key, std::string(KindName(*kind)) + " named at " + where);
}

std::vector<fs::path> GameSources() {
    std::vector<fs::path> out;
    for (const char* dir : {"board", "shell", "home", "events"}) {
        const fs::path d = kSource / dir;
        if (!fs::exists(d)) continue;
        for (const auto& e : fs::recursive_directory_iterator(d)) {
            const std::string ext = e.path().extension().string();
            if (e.is_regular_file() && (ext == ".cpp" || ext == ".h")) out.push_back(e.path());
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::string ReadFile(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Every "picture" value of a layout file, with the node path that holds it.
void LayoutPictures(const nlohmann::json& node, const std::string& path,
                    std::vector<std::pair<std::string, std::string>>& out) {
    if (!node.is_object()) return;
    const std::string here = path + "/" + node.value("name", std::string("?"));
    if (auto it = node.find("picture"); it != node.end() && it->is_string()) out.emplace_back(*it, here);
    if (auto it = node.find("children"); it != node.end() && it->is_array())
        for (const auto& c : *it) LayoutPictures(c, here, out);
}

// Every picture key in a subtree, hidden ones too (they show later); shown pictures without a key, which draw
// as blank squares, go to `blank`.
void TreePictures(const engine::Node& n, std::set<std::string>& out, std::vector<std::string>& blank,
                  bool shown = true) {
    shown = shown && n.ActiveSelf();
    if (auto* p = dynamic_cast<const engine::Picture*>(&n)) {
        if (!p->Key().empty()) out.insert(p->Key());
        else if (shown && p->GetColor().a > 0) blank.push_back(p->PathName());
    }
    for (const auto& c : n.Children()) TreePictures(*c, out, blank, shown);
}

// ---------------------------------------------------------------------------------------------------------------

TEST(KeyScanTest, FindsKeysPrefixesAndSoundNamesOutsideComments) {
    const std::string src = R"src(
        // "m3game/box/commented" in a line comment
        /* "m3game/box/blocked"
           across lines */
        void f() {
            Show("m3game/box/carton" + Num(level), true);
            big->SetName(o.type == 1 ? "m3game/big_obstacle1" : "m3game/big_obstacle2");
            auto* p = Add<engine::Picture>("tp", "m3game/hole/tp_down");
            act->PlaySound("m_cage");
            PlaySound("match" + std::to_string(m_combo));
            char q = '"';
            Log("a \"quoted\" word");
        }
    )src";
    const auto lits = ScanLiterals(src);
    auto find = [&](const std::string& t) -> const Literal* {
        for (const auto& l : lits)
            if (l.text == t) return &l;
        return nullptr;
    };
    EXPECT_EQ(find("m3game/box/commented"), nullptr);
    EXPECT_EQ(find("m3game/box/blocked"), nullptr);
    ASSERT_NE(find("m3game/box/carton"), nullptr);
    EXPECT_TRUE(find("m3game/box/carton")->appended);
    EXPECT_EQ(find("m3game/box/carton")->call, "Show");
    EXPECT_EQ(find("m3game/box/carton")->line, 6);
    ASSERT_NE(find("m3game/big_obstacle2"), nullptr);
    EXPECT_EQ(find("m3game/big_obstacle2")->call, "SetName");
    ASSERT_NE(find("m3game/hole/tp_down"), nullptr);
    EXPECT_FALSE(find("m3game/hole/tp_down")->appended);
    EXPECT_EQ(find("m3game/hole/tp_down")->call, "Add");
    EXPECT_EQ(find("m_cage")->call, "PlaySound");
    EXPECT_TRUE(find("match")->appended);
    EXPECT_NE(find("a \"quoted\" word"), nullptr);
    EXPECT_EQ(lits.size(), 8u);  // "tp" and the two obstacle names included

    // A prefix must be served by a gap-free numbered family; a whole key by its file.
    EXPECT_EQ(CheckPrefix(Kind::Picture, "m3game/box/carton"), "");
    EXPECT_EQ(CheckPrefix(Kind::Sound, "Audios/match"), "");
    EXPECT_NE(CheckPrefix(Kind::Picture, "m3game/box/no_such_family"), "");
    Problems p;
    std::set<std::string> seen;
    CheckLiteral({"m3game/box/no_such_picture", 3, "Show", false}, "x.cpp:3", p, seen);
    CheckLiteral({"m_no_such_sound", 4, "PlaySound", false}, "x.cpp:4", p, seen);
    CheckLiteral({"m3game/big_obstacle1", 5, "SetName", false}, "x.cpp:5", p, seen);
    CheckLiteral({"m3game/hole/tp_down", 6, "Add", false}, "x.cpp:6", p, seen);
    EXPECT_EQ(p.byKey.size(), 2u) << p.Text();
    EXPECT_TRUE(p.byKey.count("m3game/box/no_such_picture"));
    EXPECT_TRUE(p.byKey.count("Audios/m_no_such_sound"));
}

TEST(ContentKeysTest, GeneratedArtAndSoundListsAreOnDisk) {
    Problems problems;
    size_t listed = 0;
    for (const auto& [list, kind] : {std::pair{"tools/art/keys.txt", Kind::Picture},
                                      std::pair{"tools/sound/sounds.txt", Kind::Sound}}) {
        std::ifstream f(kSource / list);
        ASSERT_TRUE(f) << list;
        std::string key;
        while (std::getline(f, key)) {
            if (key.empty()) continue;
            ++listed;
            if (!Index().Has(kind, key)) problems.Add(key, std::string("listed in ") + list);
        }
    }
    EXPECT_GT(listed, 300u);
    EXPECT_TRUE(problems.byKey.empty()) << "generated keys without a file:\n" << problems.Text();
}

TEST(ContentKeysTest, EveryKeyTheGameSourcesNameExists) {
    Problems problems;
    std::set<std::string> seen;
    const auto sources = GameSources();
    ASSERT_FALSE(sources.empty());
    for (const fs::path& file : sources) {
        const std::string rel = fs::relative(file, kSource).generic_string();
        for (const Literal& lit : ScanLiterals(ReadFile(file)))
            CheckLiteral(lit, rel + ":" + std::to_string(lit.line), problems, seen);
    }
    // The scan reached the board's pictures and sounds and the screens' layouts (a scan that finds nothing
    // would pass vacuously).
    for (const char* known : {"m3game/box/box_row", "m3game/map/ground", "Audios/m_cage", "Prefabs/GameScene"})
        EXPECT_TRUE(seen.count(known)) << known << " not found by the scan";
    // The level end opens its popups only once their classes are registered (they come with their own screens);
    // until then their layouts may be missing. A registered one is checked like any other key.
    for (const char* popup : {LevelEndPopups::kFuhuoLayer, LevelEndPopups::kWinLayer, LevelEndPopups::kLoseLayer})
        if (!engine::Prefabs::IsRegistered(popup)) problems.byKey.erase(popup);
    // The booster purchase popup comes with the shop's screens; the board opens it only once it is registered.
    for (const char* popup : {"Prefabs/PropLayer"})
        if (!engine::Prefabs::IsRegistered(popup)) problems.byKey.erase(popup);
    EXPECT_TRUE(problems.byKey.empty()) << "keys the code asks for that have no file:\n" << problems.Text();
}

TEST(ContentKeysTest, EveryPictureOfTheLayoutsExists) {
    Problems problems;
    size_t pictures = 0;
    const fs::path dir = kResources / "Prefabs";
    ASSERT_TRUE(fs::exists(dir));
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (!e.is_regular_file() || e.path().extension() != ".json") continue;
        const auto j = nlohmann::json::parse(ReadFile(e.path()), nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << e.path();
        std::vector<std::pair<std::string, std::string>> found;
        LayoutPictures(j, fs::relative(e.path(), kResources).generic_string(), found);
        for (const auto& [key, where] : found) {
            ++pictures;
            if (!Index().Has(Kind::Picture, key)) problems.Add(key, "picture of " + where);
        }
    }
    EXPECT_GT(pictures, 0u);
    EXPECT_TRUE(problems.byKey.empty()) << "layout pictures without a file:\n" << problems.Text();
}

TEST(ContentKeysTest, EveryLevelFileBuildsWithPicturesThatExist) {
    engine::SetLogQuiet(true);
    Problems problems, bags;
    int levels = 0;
    const fs::path dir = kResources / "maps";
    ASSERT_TRUE(fs::exists(dir)) << "no level files";
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file() && e.path().extension() == ".json") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        const std::string name = "maps/" + file.stem().string();
        std::string error;
        std::optional<MapData> data = MapData::LoadFile(file, &error);
        if (!data) {
            problems.Add(name, "unreadable: " + error);
            continue;
        }
        ++levels;
        // The board's own build decides what the level shows: pieces, blockers, coats, tiles, portals.
        engine::Scheduler::Current().Reset();
        engine::Tweens::KillAll();
        std::set<std::string> keys;
        {
            auto gc = std::make_unique<GameControl>();
            gc->SetMapData(*data);
            if (!gc->Start()) {
                problems.Add(name, "does not build: " + gc->m_loadError);
            } else {
                std::vector<std::string> blank;
                TreePictures(*gc, keys, blank);
                for (const std::string& path : blank) problems.Add(path, "a shown picture without a key in " + name);
                // The first board's colours come out of the colour bag without refilling it; cells the bag cannot
                // cover get colourless fly pieces, and a board full of paper planes is not a level.
                std::set<std::pair<int, int>> placed;
                for (const ObjElement& o : data->objBoxes) placed.insert({o.x, o.y});
                int randomCells = 0;
                for (int r = 0; r < gc->Row_InMap; ++r)
                    for (int c = 0; c < gc->Col_InMap; ++c)
                        if (gc->ChessBoard_Arr[r][c] >= 0 && gc->Status_Arr[r][c] != GameControl::_Disabled_ &&
                            !gc->Obstacle_Arr[r][c] && !placed.count({r, c}))
                            ++randomCells;
                int bag = 0;
                for (const Creator& cr : data->creators) bag += 3 * cr.v;
                if (bag < randomCells)
                    bags.Add(name, "the colour bag holds " + std::to_string(bag) + " pieces (3 x the creators' weights)" +
                                       " but the first board draws " + std::to_string(randomCells) +
                                       "; the rest become colourless fly pieces");
            }
            gc->End();
        }
        engine::Node::FlushDestroyed();
        engine::Tweens::KillAll();
        engine::Scheduler::Current().Reset();
        for (const Target& t : data->targets) keys.insert("m3game/target/" + std::to_string(t.type));
        for (const std::string& k : keys)
            if (!Index().Has(Kind::Picture, k)) problems.Add(k, "shown by " + name);
    }
    engine::SetLogQuiet(false);
    EXPECT_GT(levels, 0);
    EXPECT_TRUE(problems.byKey.empty()) << "level files showing pictures without a file:\n" << problems.Text();
    EXPECT_TRUE(bags.byKey.empty()) << "levels whose first board runs the colour bag dry:\n" << bags.Text();
}

}  // namespace
