/*
 * Turns a level between JSON and the MapData record, and checks it on the way in. LoadFile reads
 * text for Parse, while Parse and Load each obtain a JSON value; both paths end in FromJson, which
 * fills a record with the small readers above it and then runs Validate. The readers report a bad
 * value by throwing ReadError, which FromJson catches and turns into a message that starts with
 * the level's name. ToJson is the way back and checks nothing.
 */
#include "board/MapData.h"

#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <utility>

#include <nlohmann/json.hpp>

#include "board/BoardTypes.h"
#include "engine/res/Resources.h"

using nlohmann::json;

namespace {

// Short text of a JSON value for messages (long arrays would drown the point).
std::string Shown(const json& v) {
    // A dump over 60 bytes becomes its first 57 plus three dots, so the result never exceeds 60;
    // the whole value is still written out first.
    std::string s = v.dump();
    if (s.size() > 60) s = s.substr(0, 57) + "...";
    return s;
}

std::string Quoted(std::string_view key) {
    return "\"" + std::string(key) + "\"";
}

// A reading failure; carries the message without the level's name.
struct ReadError {
    std::string what;
};

// Floating-point values fail both tests, so 5.0 is refused although it has no fraction.
bool IsWhole(const json& v) {
    return v.is_number_integer() || v.is_number_unsigned();
}

int ToInt(const json& v, const std::string& where) {
    if (!IsWhole(v)) throw ReadError{"key " + where + " value " + Shown(v) + " is not a whole number"};
    // The parser stores non-negative numbers as unsigned, and they must be compared that way: read
    // as int64_t, 18446744073709551615 would turn into -1 and pass the range test.
    if (v.is_number_unsigned()) {
        auto u = v.get<uint64_t>();
        if (u > static_cast<uint64_t>(std::numeric_limits<int>::max()))
            throw ReadError{"key " + where + " value " + Shown(v) + " is out of range"};
        return static_cast<int>(u);
    }
    auto i = v.get<int64_t>();
    // The comparison happens in 64 bits, before the cast, so a value just past the limit such as
    // -2147483649 is reported instead of wrapping.
    if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max())
        throw ReadError{"key " + where + " value " + Shown(v) + " is out of range"};
    return static_cast<int>(i);
}

// An absent key is not an error: `out` keeps the value it came with, which is the record's
// default. A key that is present with the wrong type, null included, throws. The prefix only
// serves the message: prefix "targets"[0] with key type gives "targets"[0].type.
void ReadInt(const json& obj, const char* key, int& out, const std::string& prefix = "") {
    auto it = obj.find(key);
    if (it == obj.end()) return;
    out = ToInt(*it, prefix.empty() ? Quoted(key) : prefix + "." + key);
}

// Returns nullptr for an absent key and throws for a value that is not an array, so the caller
// decides what absence means: ReadIntArray refuses it, ReadObjects takes it as an empty list. The
// pointer leads into `obj` and is good only while that value lives unchanged.
const json* ArrayOf(const json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end()) return nullptr;
    if (!it->is_array()) throw ReadError{"key " + Quoted(key) + " value " + Shown(*it) + " is not an array"};
    return &*it;
}

// The key must be present here, but an empty array is let through; the count is left to Validate.
// A message names the entry by its index from 0, as in "boradData"[12].
std::vector<int> ReadIntArray(const json& obj, const char* key) {
    std::vector<int> out;
    const json* a = ArrayOf(obj, key);
    if (!a) throw ReadError{"key " + Quoted(key) + " is missing"};
    out.reserve(a->size());
    for (size_t i = 0; i < a->size(); ++i)
        out.push_back(ToInt((*a)[i], Quoted(key) + "[" + std::to_string(i) + "]"));
    return out;
}

// `fill` receives one JSON object, the T to fill and the entry's place for messages. A bad entry
// throws and ends the reading of the whole level, unlike in ReadSetupLeniently. Keys that `fill`
// does not ask for are ignored, so they are lost when the record is written back.
template <class T, class F>
std::vector<T> ReadObjects(const json& obj, const char* key, F fill) {
    std::vector<T> out;
    const json* a = ArrayOf(obj, key);
    if (!a) return out;
    out.reserve(a->size());
    for (size_t i = 0; i < a->size(); ++i) {
        const json& e = (*a)[i];
        std::string where = Quoted(key) + "[" + std::to_string(i) + "]";
        if (!e.is_object()) throw ReadError{"key " + where + " value " + Shown(e) + " is not an object"};
        // A new T for each entry makes an absent key fall back to its default and not to the
        // previous entry's value.
        T t;
        fill(e, t, where);
        out.push_back(t);
    }
    return out;
}

// Only the types of the values are checked here; which numbers make sense differs from list to
// list and is left to Validate.
std::vector<ObjElement> ReadElements(const json& obj, const char* key) {
    return ReadObjects<ObjElement>(obj, key, [](const json& e, ObjElement& o, const std::string& where) {
        ReadInt(e, "kind", o.kind, where);
        ReadInt(e, "type", o.type, where);
        ReadInt(e, "level", o.level, where);
        ReadInt(e, "x", o.x, where);
        ReadInt(e, "y", o.y, where);
    });
}

// The reserved list is kept for the editor but never relied on: entries it cannot read are dropped.
std::vector<ObjElement> ReadSetupLeniently(const json& obj) {
    std::vector<ObjElement> out;
    auto it = obj.find("objSetup");
    if (it == obj.end() || !it->is_array()) return out;
    for (const json& e : *it) {
        if (!e.is_object()) continue;
        // The try sits inside the loop so that a bad entry costs only itself. The push comes after
        // all five reads, so an entry that fails halfway is dropped whole: a text in "y" drops it
        // even when the other four were read.
        try {
            ObjElement o;
            ReadInt(e, "kind", o.kind, "objSetup");
            ReadInt(e, "type", o.type, "objSetup");
            ReadInt(e, "level", o.level, "objSetup");
            ReadInt(e, "x", o.x, "objSetup");
            ReadInt(e, "y", o.y, "objSetup");
            out.push_back(o);
        } catch (const ReadError&) {
        }
    }
    return out;
}

json ElementJson(const ObjElement& o) {
    return json{{"kind", o.kind}, {"type", o.type}, {"level", o.level}, {"x", o.x}, {"y", o.y}};
}

json ElementsJson(const std::vector<ObjElement>& v) {
    // Must start as an array: a default json value is null, so an empty list would be written as
    // null, which ArrayOf refuses when the level is read again.
    json a = json::array();
    for (const auto& o : v) a.push_back(ElementJson(o));
    return a;
}

std::string EntryText(const char* list, size_t i, const ObjElement& o) {
    return "key " + Quoted(list) + "[" + std::to_string(i) + "] value " + ElementJson(o).dump();
}

// Line and column (from 1) of a byte offset, for syntax errors.
std::pair<size_t, size_t> LineColumn(std::string_view text, size_t byte) {
    size_t line = 1, col = 1;
    for (size_t i = 0; i < byte && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            col = 1;
        } else {
            ++col;
        }
    }
    return {line, col};
}

}  // namespace

std::string MapData::ResourceKey(int level) {
    return "maps/map" + std::to_string(level);
}

// Stops at the first problem, and the order of the checks matters: width and height bound the
// expected array sizes, the sizes make BoardCode usable, and the cell checks keep its index inside
// the array. The mode, the move count and objSetup pass unchecked.
std::string MapData::Validate() const {
    auto range = [](const char* key, int v, int lo, int hi) -> std::string {
        if (v >= lo && v <= hi) return "";
        return "key " + Quoted(key) + " value " + std::to_string(v) + " is outside " + std::to_string(lo) +
               "-" + std::to_string(hi);
    };
    if (auto e = range("width", width, 1, kMapCapacity); !e.empty()) return e;
    if (auto e = range("height", height, 1, kMapCapacity); !e.empty()) return e;
    if (auto e = range("difficulty", difficulty, 0, 2); !e.empty()) return e;
    if (targets.size() > 2)
        return "key \"targets\" holds " + std::to_string(targets.size()) + " targets, at most 2 are allowed";
    for (size_t i = 0; i < targets.size(); ++i) {
        const Target& t = targets[i];
        // The entry is written out only for a message: most levels have nothing to report.
        auto where = [&] {
            return "key \"targets\"[" + std::to_string(i) + "] value " +
                   json{{"type", t.type}, {"num", t.num}}.dump();
        };
        if (t.type < 0 || t.type > 23)
            return where() + ": target code " + std::to_string(t.type) + " is outside 0-23";
        if (t.num < 0) return where() + ": a negative count";
    }
    for (size_t i = 0; i < creators.size(); ++i) {
        const Creator& c = creators[i];
        auto where = [&] {
            return "key \"creators\"[" + std::to_string(i) + "] value " + json{{"k", c.k}, {"v", c.v}}.dump();
        };
        if (c.k < 1 || c.k > 8) return where() + ": piece type " + std::to_string(c.k) + " is outside 1-8";
        // Weights are small in practice; the cap keeps a bad file from making a bag of billions of entries.
        if (c.v < 0 || c.v > 1000) return where() + ": weight " + std::to_string(c.v) + " is outside 0-1000";
    }
    // Both factors are already known to lie in 1 to kMapCapacity, so a negative size cannot turn
    // into a huge count here. A 9 x 9 board needs 81 codes.
    const size_t cells = static_cast<size_t>(width) * height;
    if (boradData.size() != cells)
        return "key \"boradData\" holds " + std::to_string(boradData.size()) + " entries, " +
               std::to_string(width) + " x " + std::to_string(height) + " needs " + std::to_string(cells);
    for (size_t i = 0; i < boradData.size(); ++i)
        if (boradData[i] < -3 || boradData[i] > 0)
            return "key \"boradData\"[" + std::to_string(i) + "] value " + std::to_string(boradData[i]) +
                   " is not a board code (0, -1, -2, -3)";
    // Ground codes belong to the corners of the cells, one more than the cells in each direction:
    // a 9 x 9 board needs 10 x 10 = 100.
    const size_t vertices = static_cast<size_t>(width + 1) * (height + 1);
    if (groundData.size() != vertices)
        return "key \"groundData\" holds " + std::to_string(groundData.size()) + " entries, " +
               std::to_string(width) + " x " + std::to_string(height) + " needs " + std::to_string(vertices);
    for (size_t i = 0; i < groundData.size(); ++i)
        if (groundData[i] < 0 || groundData[i] > 79)
            return "key \"groundData\"[" + std::to_string(i) + "] value " + std::to_string(groundData[i]) +
                   " is not a tile code (0-79)";

    // This pass must stay ahead of the box checks, because BoardCode turns x and y into an index
    // without testing them. It tests only the entry's own cell; the other cells of a 2 x 2 blocker
    // are tested below. objSetup is left out on purpose, since nothing relies on it.
    const std::pair<const char*, const std::vector<ObjElement>*> lists[] = {
        {"objBoxes", &objBoxes},   {"objObstacles", &objObstacles},
        {"objCage", &objCage},     {"objPaoPao", &objPaoPao},
        {"objFloor", &objFloor},   {"objGrass", &objGrass},
        {"objRubber", &objRubber}, {"objIce", &objIce},
        {"objTp", &objTp}};
    for (auto [name, list] : lists) {
        for (size_t i = 0; i < list->size(); ++i) {
            const ObjElement& o = (*list)[i];
            if (o.x < 0 || o.y < 0 || o.x >= width || o.y >= height)
                return EntryText(name, i, o) + ": cell (" + std::to_string(o.x) + ", " + std::to_string(o.y) +
                       ") is outside the " + std::to_string(width) + " x " + std::to_string(height) +
                       " board";
        }
    }

    // Cells an obstacle fills, to keep pieces from being placed under them.
    std::set<std::pair<int, int>> obstacleCells;
    for (size_t i = 0; i < objObstacles.size(); ++i) {
        const ObjElement& o = objObstacles[i];
        if (o.kind == 1) {
            if (o.type < 1 || o.type > 3) continue;  // an unknown 2 x 2 variant places nothing
            // Rows count up from the bottom and the entry names the upper left cell, so the block
            // reaches one column right and one row down. An entry at (3, 4) fills (3, 4), (3, 3),
            // (4, 4) and (4, 3). On a board 9 wide, x = 8 fails because 8 + 1 reaches the width; y
            // = 0 fails on any board.
            if (o.x + 1 >= width || o.y - 1 < 0)
                return EntryText("objObstacles", i, o) + ": a 2 x 2 blocker at (" + std::to_string(o.x) +
                       ", " + std::to_string(o.y) + ") does not fit the " + std::to_string(width) + " x " +
                       std::to_string(height) + " board";
            for (int dr = 0; dr < 2; ++dr)
                for (int dc = 0; dc < 2; ++dc) obstacleCells.insert({o.x + dr, o.y - dc});
            continue;
        }
        // Only kind 7 has its type limited here; the remaining kinds fill their one cell whatever
        // their type.
        if (o.kind == 7 && (o.type < 1 || o.type > 6))
            return EntryText("objObstacles", i, o) + ": colour " + std::to_string(o.type) + " is outside 1-6";
        obstacleCells.insert({o.x, o.y});
    }

    // Runs after the obstacle loop has finished, because it needs the full set of filled cells to
    // find an overlap.
    for (size_t i = 0; i < objBoxes.size(); ++i) {
        const ObjElement& o = objBoxes[i];
        auto where = [&] { return EntryText("objBoxes", i, o); };
        // The meaning of type and level depends on kind: kind 0 limits both, kinds 5 and 7 limit
        // type only, and an entry of another kind is tested just for its cell.
        if (o.kind == 0) {
            if (o.type < 1 || o.type > 8)
                return where() + ": piece type " + std::to_string(o.type) + " is outside 1-8";
            if (o.level < 0 || o.level > 5)
                return where() + ": special kind " + std::to_string(o.level) + " is outside 0-5";
        } else if (o.kind == 5 && (o.type < 1 || o.type > 6)) {
            return where() + ": time bomb colour " + std::to_string(o.type) + " is outside 1-6";
        } else if (o.kind == 7 && (o.type < 1 || o.type > 2)) {
            return where() + ": stone type " + std::to_string(o.type) + " is outside 1-2";
        }
        // Codes were limited to -3 to 0 above, so only code 0 can hold an entry. BoardCode flips
        // the rows: on a 9 x 9 board cell (2, 8) is entry 2 and cell (2, 0) is entry 9 * 8 + 2 =
        // 74.
        if (BoardCode(o.x, o.y) < 0)
            return where() + ": cell (" + std::to_string(o.x) + ", " + std::to_string(o.y) +
                   ") is not a board cell";
        if (obstacleCells.count({o.x, o.y}))
            return where() + ": cell (" + std::to_string(o.x) + ", " + std::to_string(o.y) +
                   ") holds an obstacle";
    }

    for (size_t i = 0; i < objTp.size(); ++i) {
        const ObjElement& o = objTp[i];
        // Only types 0 and 1 carry a portal id in level; entries of another type pass with any
        // level.
        if ((o.type == 0 || o.type == 1) && (o.level < 1 || o.level > 19))
            return EntryText("objTp", i, o) + ": portal id " + std::to_string(o.level) + " is outside 1-19";
    }
    return "";
}

// Absent numbers and object lists keep their defaults, but the two code arrays are required. A
// level without "width" and "height" counts as 9 x 9 and so must bring 81 board codes and 100
// ground codes. `error` may be null, and it is left untouched on success.
std::optional<MapData> MapData::FromJson(const json& j, std::string_view name, std::string* error) {
    auto fail = [&](const std::string& what) -> std::optional<MapData> {
        if (error) *error = "level " + std::string(name) + ": " + what;
        return std::nullopt;
    };
    if (!j.is_object()) return fail("the level is " + Shown(j) + ", not a JSON object");
    MapData d;
    try {
        ReadInt(j, "mode", d.mode);
        ReadInt(j, "width", d.width);
        ReadInt(j, "height", d.height);
        ReadInt(j, "move", d.move);
        ReadInt(j, "difficulty", d.difficulty);
        d.targets = ReadObjects<Target>(j, "targets", [](const json& e, Target& t, const std::string& where) {
            ReadInt(e, "type", t.type, where);
            ReadInt(e, "num", t.num, where);
        });
        d.creators =
            ReadObjects<Creator>(j, "creators", [](const json& e, Creator& c, const std::string& where) {
                ReadInt(e, "k", c.k, where);
                ReadInt(e, "v", c.v, where);
            });
        d.boradData = ReadIntArray(j, "boradData");
        d.groundData = ReadIntArray(j, "groundData");
        d.objBoxes = ReadElements(j, "objBoxes");
        d.objObstacles = ReadElements(j, "objObstacles");
        d.objCage = ReadElements(j, "objCage");
        d.objPaoPao = ReadElements(j, "objPaoPao");
        d.objFloor = ReadElements(j, "objFloor");
        d.objGrass = ReadElements(j, "objGrass");
        d.objRubber = ReadElements(j, "objRubber");
        d.objIce = ReadElements(j, "objIce");
        d.objTp = ReadElements(j, "objTp");
        d.objSetup = ReadSetupLeniently(j);
    } catch (const ReadError& e) {
        return fail(e.what);
    }
    // Runs only once every key has been read, so a wrongly typed value in the last list is
    // reported before a width of 0.
    if (std::string problem = d.Validate(); !problem.empty()) return fail(problem);
    return d;
}

std::optional<MapData> MapData::Parse(std::string_view text, std::string_view name, std::string* error) {
    json j;
    try {
        j = json::parse(text.begin(), text.end());
    } catch (const json::parse_error& e) {
        // The library counts the byte from 1 and LineColumn from 0. The test keeps a byte of 0
        // from wrapping round to a huge offset.
        auto [line, col] = LineColumn(text, e.byte > 0 ? e.byte - 1 : 0);
        if (error)
            *error = "level " + std::string(name) + ": JSON syntax error at line " + std::to_string(line) +
                     ", column " + std::to_string(col) + " (byte " + std::to_string(e.byte) + ")";
        return std::nullopt;
    } catch (const json::exception& e) {
        // parse_error derives from json::exception, so this wider handler has to come second. It
        // takes the other failures, such as a number too large for a double (1e999).
        if (error) *error = "level " + std::string(name) + ": unreadable JSON (" + e.what() + ")";
        return std::nullopt;
    }
    return FromJson(j, name, error);
}

std::optional<MapData> MapData::LoadFile(const std::filesystem::path& file, std::string* error) {
    // Binary mode keeps line ends as they are on disk, so the byte offset in a syntax message fits
    // the file on Windows too.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        if (error) *error = "level " + file.string() + ": the file cannot be read";
        return std::nullopt;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    return Parse(ss.str(), file.string(), error);
}

std::optional<MapData> MapData::Load(int level, std::string* error) {
    std::string key = ResourceKey(level);
    // The reason is collected apart from `error`, which may be null; an empty reason is reported
    // as "missing".
    std::string why;
    auto j = engine::Resources::LoadJson(key, &why);
    if (!j) {
        if (error)
            *error = "level " + std::to_string(level) + " (" + key + "): " + (why.empty() ? "missing" : why);
        return std::nullopt;
    }
    return FromJson(*j, std::to_string(level), error);
}

json MapData::ToJson() const {
    json targetsJson = json::array();
    for (const auto& t : targets) targetsJson.push_back(json{{"type", t.type}, {"num", t.num}});
    json creatorsJson = json::array();
    for (const auto& c : creators) creatorsJson.push_back(json{{"k", c.k}, {"v", c.v}});
    // The library keeps the keys of an object sorted by name, so the order of these assignments
    // does not show in the written text.
    json j = json::object();
    j["mode"] = mode;
    j["width"] = width;
    j["height"] = height;
    j["move"] = move;
    j["difficulty"] = difficulty;
    j["targets"] = targetsJson;
    j["creators"] = creatorsJson;
    j["boradData"] = boradData;
    j["groundData"] = groundData;
    j["objBoxes"] = ElementsJson(objBoxes);
    j["objObstacles"] = ElementsJson(objObstacles);
    j["objCage"] = ElementsJson(objCage);
    j["objPaoPao"] = ElementsJson(objPaoPao);
    j["objFloor"] = ElementsJson(objFloor);
    j["objGrass"] = ElementsJson(objGrass);
    j["objRubber"] = ElementsJson(objRubber);
    j["objIce"] = ElementsJson(objIce);
    j["objTp"] = ElementsJson(objTp);
    j["objSetup"] = ElementsJson(objSetup);
    return j;
}
