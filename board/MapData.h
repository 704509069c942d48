#pragma once
// The level record: one JSON object per level ("maps/map" + level number), read by the board build, the level
// entry popup and the difficulty lookup, written by the level editor. The reader checks everything the board
// build relies on, so a level that passes it can be built without further checks.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

// One collection target of a level: a target code and how many must be collected.
struct Target {
    int type = 0;  // target code 0..23
    int num = 0;   // how many must be collected
};

// One spawn weight: new pieces of type k are drawn with weight v.
struct Creator {
    int k = 0;  // piece type: 1..6 colours, 7 balloon, 8 bottle
    int v = 0;  // weight, >= 0
};

// One entry of an object list; what kind, type and level mean depends on the list.
struct ObjElement {
    int kind = 0;
    int type = 0;
    int level = 0;
    int x = 0;  // column r, 0 = left
    int y = 0;  // row c, 0 = bottom
};

// The level record, field names as the level files spell them.
struct MapData {
    int mode = 0;                   // reserved, never read by the board
    int width = 9;                  // columns (Row_InMap), 1..11
    int height = 9;                 // rows (Col_InMap), 1..11
    int move = 20;                  // moves the player has
    int difficulty = 0;             // 0 normal, 1 hard, 2 super hard
    std::vector<Target> targets;    // at most two
    std::vector<Creator> creators;  // spawn weights of new pieces
    std::vector<int> boradData;     // board codes, top row first, each row left to right
    std::vector<int> groundData;    // vertex tile codes, top vertex row first, each left to right
    std::vector<ObjElement> objBoxes;
    std::vector<ObjElement> objObstacles;
    std::vector<ObjElement> objCage;
    std::vector<ObjElement> objPaoPao;
    std::vector<ObjElement> objFloor;
    std::vector<ObjElement> objGrass;
    std::vector<ObjElement> objRubber;
    std::vector<ObjElement> objIce;
    std::vector<ObjElement> objTp;
    std::vector<ObjElement> objSetup;  // reserved, kept for the editor, never checked or read

    // Board code of cell (r, c): "boradData" runs from the top row down.
    int BoardCode(int r, int c) const { return boradData[width * (height - 1 - c) + r]; }
    // Ground code of vertex (j, i), j from the left edge and i from the top edge.
    int GroundCode(int j, int i) const { return groundData[j + i * (width + 1)]; }

    // Resource key of a level: "maps/map" followed by the number.
    static std::string ResourceKey(int level);
    // Reads level `level` from the resources; nullopt with a message naming the level, key and value on
    // failure.
    static std::optional<MapData> Load(int level, std::string* error = nullptr);
    // Reads a level file from any path (tools and tests).
    static std::optional<MapData> LoadFile(const std::filesystem::path& file, std::string* error = nullptr);
    // Reads a level from JSON text; `name` names the level in messages.
    static std::optional<MapData> Parse(std::string_view text, std::string_view name,
                                        std::string* error = nullptr);
    // Reads a level from a parsed JSON value.
    static std::optional<MapData> FromJson(const nlohmann::json& j, std::string_view name,
                                           std::string* error = nullptr);
    // Checks a record against the level format; empty when it is sound, else the first problem (without the
    // name).
    std::string Validate() const;
    // The record as the level files write it, every key present.
    nlohmann::json ToJson() const;
};
