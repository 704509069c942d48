/*
 * Runs the dump and write commands in process on files in a temporary folder and checks exit
 * codes, printed JSON and error text. Saves are made by encoding one rich tree, and its dump then
 * serves as input for writing, so the round trip and the bad edits both start from JSON the dump
 * itself printed. Dump clears both streams first, so a test reads just what its latest call
 * printed.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/store/AtomicFile.h"
#include "shell/SaveCodec.h"
#include "shell/SaveTool.h"
#include "tests/support/SaveFixtures.h"
#include "tests/support/TempDir.h"

namespace {

class SaveToolTest : public ::testing::Test {
  protected:
    // The stream is a temporary that dies at the end of its statement, so the file is flushed and
    // closed before a command gets the path.
    std::string Write(const std::string& name, const std::string& bytes) {
        const auto p = dir_.Path() / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }
    int Dump(const std::string& file) {
        out_.str("");
        err_.str("");
        return DumpSaveCommand(file, out_, err_);
    }
    fixtures::TempDir dir_;
    std::ostringstream out_, err_;
};

TEST_F(SaveToolTest, DumpPrintsTheTreeInFieldAndFileOrder) {
    const std::string save = Write("GameConfig.save", EncodeSave(fixtures::RichTree()));
    ASSERT_EQ(Dump(save), 0) << err_.str();
    // ordered_json keeps the keys as printed; plain json would sort them and the order checks
    // below would prove nothing.
    const auto j = nlohmann::ordered_json::parse(out_.str());
    std::vector<std::string> top, wallet;
    for (auto it = j.begin(); it != j.end(); ++it) top.push_back(it.key());
    for (auto it = j["walletData"].begin(); it != j["walletData"].end(); ++it) wallet.push_back(it.key());
    EXPECT_EQ(top, (std::vector<std::string>{"walletData", "singleData", "gameProgress"}));
    EXPECT_EQ(wallet, (std::vector<std::string>{"gold", "diamond", "energy", "gameLevel", "toolNums",
                                                "removeAds", "festivalGold"}));
    EXPECT_EQ(j["singleData"]["unlimitTime"], std::numeric_limits<int64_t>::max());
    const auto& room = j["gameProgress"]["levelDatas"][0]["roomDatas"][2];
    ASSERT_TRUE(room["steps"].is_object());
    std::vector<std::string> names;
    for (auto it = room["steps"].begin(); it != room["steps"].end(); ++it) names.push_back(it.key());
    ASSERT_EQ(names.size(), 9u);
    EXPECT_EQ(names[0], "house0_room2_0");
    EXPECT_EQ(names[6], "卧室·床");
    // The map key and the stepName inside the entry are separate values, so one must not be
    // printed for the other.
    EXPECT_EQ(room["steps"]["key-only"]["stepName"], "a different name");
    // Null and present lists stay distinct: room 2 prints null, room 1 an array.
    EXPECT_TRUE(room["stepList"].is_null());
    EXPECT_TRUE(j["gameProgress"]["levelDatas"][0]["roomDatas"][1]["stepList"].is_array());
    EXPECT_TRUE(j["gameProgress"]["levelDatas"][1]["roomDatas"].empty());
}

TEST_F(SaveToolTest, WriteFromADumpGivesTheSameFile) {
    const std::string bytes = EncodeSave(fixtures::RichTree());
    ASSERT_EQ(Dump(Write("in.save", bytes)), 0);
    const std::string json = Write("tree.json", out_.str());
    const auto out = (dir_.Path() / "out.save").string();
    std::ostringstream err;
    ASSERT_EQ(WriteSaveCommand(json, out, err), 0) << err.str();
    // Byte equality means the JSON carries all that the encoder needs, order and nulls included.
    EXPECT_EQ(engine::ReadFile(out), bytes);
}

TEST_F(SaveToolTest, BadInputIsExplainedAndFails) {
    ASSERT_EQ(Dump(Write("tree.save", EncodeSave(fixtures::RichTree()))), 0);
    const std::string good = out_.str();
    // Parses the good dump afresh for each edit, so a case holds one fault and inherits none from
    // an earlier case.
    auto edited = [&](auto edit) {
        auto j = nlohmann::ordered_json::parse(good);
        edit(j);
        return j.dump();
    };
    struct Case {
        std::string json;
        const char* message;
    };
    // Messages are matched as substrings and name the value by its path, with indexes in brackets
    // and map keys in quotes. 1.0e12 is a number, yet far above the int32 maximum of 2147483647.
    const Case cases[] = {
        {"{ not json", "is not valid JSON"},
        {edited([](auto& j) { j["walletData"].erase("gold"); }), "walletData.gold: missing"},
        {edited([](auto& j) { j["walletData"]["gold"] = "many"; }), "walletData.gold: expected an int32"},
        {edited([](auto& j) { j["walletData"]["golld"] = 1; }), "walletData: unexpected key \"golld\""},
        {edited([](auto& j) { j["walletData"]["toolNums"].push_back(1); }),
         "walletData.toolNums: expected exactly 7"},
        {edited([](auto& j) { j["singleData"]["passLv"] = 1.0e12; }), "singleData.passLv: expected an int32"},
        {edited([](auto& j) { j["gameProgress"]["levelDatas"] = nullptr; }),
         "gameProgress.levelDatas: expected an array"},
        {edited([](auto& j) {
             j["gameProgress"]["levelDatas"][0]["roomDatas"][2]["steps"]["卧室·床"]["isUnlock"] = 1;
         }),
         "gameProgress.levelDatas[0].roomDatas[2].steps.\"卧室·床\".isUnlock: expected true or false"},
    };
    // Shared by all cases and checked after each, to show that a rejected input creates no output
    // file.
    const auto out = (dir_.Path() / "never.save").string();
    for (const Case& c : cases) {
        std::ostringstream err;
        EXPECT_EQ(WriteSaveCommand(Write("bad.json", c.json), out, err), 1) << c.message;
        EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    std::ostringstream err;
    EXPECT_EQ(WriteSaveCommand((dir_.Path() / "absent.json").string(), out, err), 1);
    EXPECT_NE(err.str().find("cannot open"), std::string::npos);
}

TEST_F(SaveToolTest, DumpRejectsWhatIsNoSave) {
    EXPECT_EQ(Dump((dir_.Path() / "absent.save").string()), 1);
    EXPECT_NE(err_.str().find("cannot open save file"), std::string::npos);
    const std::string bytes = EncodeSave(fixtures::RichTree());
    // The first 100 bytes are a valid start without an end, so decoding fails midway; the empty
    // output shows that no partial JSON was printed.
    EXPECT_EQ(Dump(Write("cut.save", bytes.substr(0, 100))), 1);
    EXPECT_NE(err_.str().find("is not a readable save file: NRBF: "), std::string::npos) << err_.str();
    EXPECT_TRUE(out_.str().empty());
}

}  // namespace
