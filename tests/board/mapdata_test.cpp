// The level record: defaults, array orders, unknown keys, the resource and file readers, and the bad-input
// table.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "LevelFixture.h"
#include "board/MapData.h"
#include "engine/res/Resources.h"
#include "engine/util/Log.h"

using boardfx::Obj;
using boardfx::PlainLevel;
using nlohmann::json;

namespace {

// A scratch folder for level files, removed afterwards.
struct ScratchDir {
    ScratchDir() {
        // The process id keeps test programs running side by side apart, and the static counter
        // does the same for folders made within one process: the first ends in "-0", the next in
        // "-1".
        static int n = 0;
        path = std::filesystem::temp_directory_path() /
               ("swapnest-board-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
        std::filesystem::create_directories(path);
    }
    ~ScratchDir() {
        // This overload reports a failed removal through ec, which is dropped. The throwing form
        // would end the program, because an exception may not leave a destructor.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    const std::filesystem::path& Path() const { return path; }
    std::filesystem::path path;
};

// Goes through the dumped text, so the cases test parsing from text and not from a ready tree. The
// name "t1" is what refusals must carry in their prefix "level t1: ".
std::optional<MapData> ParseJ(const json& j, std::string* err) {
    return MapData::Parse(j.dump(), "t1", err);
}

}  // namespace

TEST(MapData, AbsentKeysKeepTheirDefaultsAndUnknownKeysAreIgnored) {
    json j;
    // Width and height are left out, so the lists are sized for the default 9 x 9 board: 9 * 9 =
    // 81 cells and 10 * 10 = 100 ground vertices.
    j["boradData"] = std::vector<int>(81, 0);
    j["groundData"] = std::vector<int>(100, 0);
    j["somethingNew"] = {{"nested", {1, 2, 3}}};
    j["objSetup"] = "not even a list";  // reserved and never read
    std::string err;
    auto d = ParseJ(j, &err);
    ASSERT_TRUE(d) << err;
    EXPECT_EQ(d->mode, 0);
    EXPECT_EQ(d->width, 9);
    EXPECT_EQ(d->height, 9);
    EXPECT_EQ(d->move, 20);
    EXPECT_EQ(d->difficulty, 0);
    EXPECT_TRUE(d->targets.empty());
    EXPECT_TRUE(d->creators.empty());
    EXPECT_TRUE(d->objBoxes.empty() && d->objObstacles.empty() && d->objTp.empty() && d->objSetup.empty());
}

TEST(MapData, EveryKeyIsReadAndWrittenBack) {
    json j = PlainLevel(4, 3);
    j["mode"] = 2;
    j["move"] = 31;
    j["difficulty"] = 1;
    j["targets"] = {{{"type", 13}, {"num", 4}}, {{"type", 2}, {"num", 30}}};
    // The second to fifth arguments of Obj are type, level, x and y: Obj(0, 1, 7, 3, 0) for objTp
    // is checked below as type 1, level 7, x 3. On this 4 x 3 board x may be 0 to 3 and y 0 to 2.
    j["objBoxes"] = {Obj(0, 3, 1, 0, 0)};
    j["objObstacles"] = {Obj(0, 1, 2, 3, 2)};
    j["objCage"] = {Obj(0, 1, 1, 1, 1)};
    j["objPaoPao"] = {Obj(0, 1, 2, 2, 1)};
    j["objFloor"] = {Obj(0, 1, 3, 0, 2)};
    j["objGrass"] = {Obj(0, 0, 0, 1, 2)};
    j["objRubber"] = {Obj(0, 0, 2, 0, 0)};
    j["objIce"] = {Obj(1, 0, 0, 2, 2)};
    j["objTp"] = {Obj(0, 1, 7, 3, 0)};
    j["objSetup"] = {Obj(5, 6, 7, 1, 1)};
    std::string err;
    auto d = ParseJ(j, &err);
    ASSERT_TRUE(d) << err;
    EXPECT_EQ(d->mode, 2);
    EXPECT_EQ(d->move, 31);
    EXPECT_EQ(d->difficulty, 1);
    ASSERT_EQ(d->targets.size(), 2u);
    EXPECT_EQ(d->targets[0].type, 13);
    EXPECT_EQ(d->targets[1].num, 30);
    // The six creators come from PlainLevel, as this test sets none and an absent key leaves the
    // list empty.
    ASSERT_EQ(d->creators.size(), 6u);
    EXPECT_EQ(d->creators[5].k, 6);
    ASSERT_EQ(d->objTp.size(), 1u);
    EXPECT_EQ(d->objTp[0].type, 1);
    EXPECT_EQ(d->objTp[0].level, 7);
    EXPECT_EQ(d->objTp[0].x, 3);
    EXPECT_EQ(d->objSetup.at(0).level, 7);

    // What the editor writes reads back the same.
    auto again = MapData::Parse(d->ToJson().dump(), "t1-again", &err);
    ASSERT_TRUE(again) << err;
    // Comparing the whole trees also covers the lists without a check of their own above, such as
    // objCage and objIce.
    EXPECT_EQ(again->ToJson(), d->ToJson());
}

TEST(MapData, BoardCodesRunFromTheTopRowAndGroundCodesFromTheTopVertexRow) {
    // 3 x 2 board: entries 0..2 are the top row (c = 1), entries 3..5 the bottom row (c = 0).
    json j = PlainLevel(3, 2);
    // Cell (r, c) reads entry (height - 1 - c) * width + r. So (0, 1) reads entry 0, which is -3,
    // and (0, 0) reads entry (2 - 1 - 0) * 3 + 0 = 3, which is -2.
    j["boradData"] = {-3, -1, 0, -2, 0, 0};
    j["groundData"] = json::array();
    // 12 is (3 + 1) * (2 + 1). Each entry holds its own index, so the code read back tells which
    // entry was picked: vertex (2, 2) is 2 * 4 + 2 = 10.
    for (int n = 0; n < 12; ++n) j["groundData"].push_back(n);
    std::string err;
    auto d = ParseJ(j, &err);
    ASSERT_TRUE(d) << err;
    EXPECT_EQ(d->BoardCode(0, 1), -3);
    EXPECT_EQ(d->BoardCode(1, 1), -1);
    EXPECT_EQ(d->BoardCode(0, 0), -2);
    EXPECT_EQ(d->BoardCode(2, 0), 0);
    // Vertex (j, i): j from the left edge, i from the top edge, rows of width + 1 entries.
    EXPECT_EQ(d->GroundCode(0, 0), 0);
    EXPECT_EQ(d->GroundCode(3, 0), 3);
    EXPECT_EQ(d->GroundCode(0, 1), 4);
    EXPECT_EQ(d->GroundCode(2, 2), 10);
}

TEST(MapData, ReadsFromTheLevelResourceAndFromAnyFile) {
    ScratchDir dir;
    std::filesystem::create_directories(dir.Path() / "maps");
    json j = PlainLevel(5, 4);
    j["move"] = 12;
    std::ofstream(dir.Path() / "maps" / "map250.json") << j.dump();
    std::ofstream(dir.Path() / "broken.json") << "{\"width\": 5,\n  \"height\": }";

    // The root outlives this test, so it is saved here and put back below. The checks in between
    // are EXPECT and not ASSERT: a failed ASSERT returns at once and would leave later tests with
    // a root whose folder is gone.
    const auto oldRoot = engine::Resources::Root();
    engine::Resources::SetRoot(dir.Path());
    std::string err;
    auto d = MapData::Load(250, &err);
    EXPECT_TRUE(d) << err;
    if (d) {
        EXPECT_EQ(d->move, 12);
    }
    EXPECT_EQ(MapData::ResourceKey(250), "maps/map250");

    engine::SetLogQuiet(true);
    EXPECT_FALSE(MapData::Load(251, &err));
    EXPECT_NE(err.find("251"), std::string::npos) << err;
    engine::SetLogQuiet(false);
    engine::Resources::SetRoot(oldRoot);

    // The old root is back by now, so LoadFile has to manage with the given path alone.
    auto f = MapData::LoadFile(dir.Path() / "maps" / "map250.json", &err);
    ASSERT_TRUE(f) << err;
    EXPECT_EQ(f->width, 5);
    EXPECT_FALSE(MapData::LoadFile(dir.Path() / "broken.json", &err));
    // Columns count from 1: two blanks, the quoted key in 3 to 10, the colon in 11, a blank, and
    // in 13 the brace that stands where a value is due.
    EXPECT_NE(err.find("line 2, column 13"), std::string::npos) << err;
    EXPECT_FALSE(MapData::LoadFile(dir.Path() / "absent.json", &err));
}

// Every refusal names the level, the key and the offending value.
TEST(MapData, RejectsWhatIsOutsideTheFormat) {
    // One way to spoil a valid 9 x 9 level. The refusal must contain each of the mentions, in
    // whatever order.
    struct Case {
        const char* what;
        std::function<void(json&)> edit;
        std::vector<std::string> mentions;
    };
    const std::vector<Case> cases = {
        {"width 12",
         [](json& j) {
             j = PlainLevel(9, 9);
             j["width"] = 12;
         },
         {"\"width\"", "12", "1-11"}},
        {"width 0", [](json& j) { j["width"] = 0; }, {"\"width\"", "0"}},
        {"height 12", [](json& j) { j["height"] = 12; }, {"\"height\"", "12"}},
        {"width as text", [](json& j) { j["width"] = "nine"; }, {"\"width\"", "\"nine\""}},
        {"width fractional", [](json& j) { j["width"] = 8.5; }, {"\"width\"", "8.5"}},
        {"move beyond int", [](json& j) { j["move"] = 1e12; }, {"\"move\""}},
        {"boradData short", [](json& j) { j["boradData"].erase(0); }, {"\"boradData\"", "80", "81"}},
        {"boradData missing", [](json& j) { j.erase("boradData"); }, {"\"boradData\"", "missing"}},
        {"boradData not a list", [](json& j) { j["boradData"] = 5; }, {"\"boradData\"", "5"}},
        {"board code 4", [](json& j) { j["boradData"][10] = 4; }, {"\"boradData\"[10]", "4"}},
        {"groundData long", [](json& j) { j["groundData"].push_back(1); }, {"\"groundData\"", "101", "100"}},
        {"ground code 80", [](json& j) { j["groundData"][3] = 80; }, {"\"groundData\"[3]", "80"}},
        {"box x past the edge",
         [](json& j) { j["objBoxes"] = {Obj(0, 1, 0, 9, 0)}; },
         {"\"objBoxes\"[0]", "\"x\":9", "outside"}},
        {"grass y below",
         [](json& j) { j["objGrass"] = {Obj(0, 0, 0, 0, -1)}; },
         {"\"objGrass\"[0]", "\"y\":-1"}},
        {"setup-like field of wrong type",
         [](json& j) {
             // The brace depth matters: the innermost pair is a key with its value, the next level
             // makes an object of it, and the outermost makes a list holding that object.
             j["objCage"] = {{{"x", "a"}}};
         },
         {"\"objCage\"[0].x", "\"a\""}},
        {"2x2 at the right edge",
         [](json& j) { j["objObstacles"] = {Obj(1, 1, 8, 8, 5)}; },
         {"\"objObstacles\"[0]", "\"x\":8", "2 x 2"}},
        {"2x2 on the bottom row",
         [](json& j) { j["objObstacles"] = {Obj(1, 3, 0, 2, 0)}; },
         {"\"objObstacles\"[0]", "\"y\":0", "2 x 2"}},
        {"portal id 0", [](json& j) { j["objTp"] = {Obj(0, 0, 0, 1, 1)}; }, {"\"objTp\"[0]", "portal id 0"}},
        {"portal id 20",
         [](json& j) { j["objTp"] = {Obj(0, 1, 20, 1, 1)}; },
         {"\"objTp\"[0]", "portal id 20"}},
        {"three targets",
         [](json& j) {
             j["targets"] = {{{"type", 1}, {"num", 1}}, {{"type", 2}, {"num", 1}}, {{"type", 3}, {"num", 1}}};
         },
         {"\"targets\"", "3"}},
        {"creator of type 0",
         [](json& j) {
             j["creators"] = {{{"k", 0}, {"v", 2}}};
         },
         {"\"creators\"[0]", "\"k\":0"}},
        {"piece type 9", [](json& j) { j["objBoxes"] = {Obj(0, 9, 0, 1, 1)}; }, {"\"objBoxes\"[0]", "9"}},
        {"piece on a wall",
         [](json& j) {
             // Entry 0 of the board list is the left cell of the top row, which is x 0, y 8 on
             // nine rows, so the box below lands on exactly this cell.
             j["boradData"][0] = -3;
             j["objBoxes"] = {Obj(0, 1, 0, 0, 8)};
         },
         {"\"objBoxes\"[0]", "not a board cell"}},
        {"piece under a 2x2",
         [](json& j) {
             // A 2 x 2 piece reaches right and down from its anchor, so (3, 5) covers x 3 to 4 and
             // y 4 to 5. The box at (4, 4) sits on the corner farthest from the anchor.
             j["objObstacles"] = {Obj(1, 1, 8, 3, 5)};
             j["objBoxes"] = {Obj(0, 2, 0, 4, 4)};
         },
         {"\"objBoxes\"[0]", "obstacle"}},
        {"not an object",
         [](json& j) {
             j = json::array({1, 2});
         },
         {"not a JSON object"}},
    };
    for (const Case& c : cases) {
        json j = PlainLevel(9, 9);
        c.edit(j);
        std::string err;
        EXPECT_FALSE(ParseJ(j, &err)) << c.what;
        // Searching backwards from position 0 can match only at the very start, so this checks a
        // prefix.
        EXPECT_EQ(err.rfind("level t1: ", 0), 0u) << c.what << ": " << err;
        for (const std::string& m : c.mentions)
            EXPECT_NE(err.find(m), std::string::npos) << c.what << ": " << err;
    }
}

TEST(MapData, SyntaxErrorsGiveTheirPosition) {
    std::string err;
    // The colon after "height" is missing, so the parser stops on the third line.
    EXPECT_FALSE(MapData::Parse("{\n  \"width\": 9,\n  \"height\" 9\n}", "42", &err));
    EXPECT_NE(err.find("level 42"), std::string::npos) << err;
    EXPECT_NE(err.find("line 3"), std::string::npos) << err;
    EXPECT_FALSE(MapData::Parse("", "42", &err));
    EXPECT_FALSE(MapData::Parse("{\"width\": 9", "42", &err));
}
