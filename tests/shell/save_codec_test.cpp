/*
 * Tests the two outside forms of a save tree: the binary stream and the cloud JSON. The binary
 * tests encode a fixture, often read it into a generic graph, edit nodes there, write the graph
 * back and decode the result, which yields streams that are well formed but wrong in one chosen
 * way. Errors in the stream itself surface as nrbf::Error, errors in the tree's shape as
 * SaveDataError. The JSON tests cover field order, the conversion between step dictionaries and
 * step lists, and which input is tolerated.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/nrbf/Nrbf.h"
#include "shell/SaveCodec.h"
#include "shell/SaveJson.h"
#include "tests/support/SaveFixtures.h"

namespace {

using engine::nrbf::Graph;

TEST(SaveCodec, RoundTripsARichTreeByteForByte) {
    const SaveData tree = fixtures::RichTree();
    const std::string bytes = EncodeSave(tree);
    std::vector<std::string> notes;
    const SaveData back = DecodeSave(bytes, &notes);
    EXPECT_EQ(back, tree);
    EXPECT_TRUE(notes.empty()) << notes.front();
    // Equal trees must give equal bytes, so encoding may not depend on anything outside the tree.
    EXPECT_EQ(EncodeSave(back), bytes);
    // The generic layer reproduces the same stream from what it read.
    EXPECT_EQ(engine::nrbf::Write(engine::nrbf::Read(bytes)), bytes);
}

TEST(SaveCodec, WritesTheShapesOfTheDotNetLibrary) {
    const SaveData tree = fixtures::RichTree();
    const Graph g = engine::nrbf::Read(EncodeSave(tree));
    ASSERT_EQ(g.libraries, std::vector<std::string>{std::string(kSaveLibrary)});
    EXPECT_EQ(g.Meta(g.root).name, "SaveData");
    const auto progress = g.Member(g.root, "gameProgress")->node;
    const auto levels = g.Member(progress, "levelDatas")->node;
    // rfind with position 0 is a prefix test, which leaves the rest of the assembly-qualified name
    // open.
    EXPECT_EQ(g.Meta(levels).name.rfind("System.Collections.Generic.List`1[[Level, Assembly-CSharp", 0), 0u);
    EXPECT_EQ(g.Meta(levels).library, -1) << "lists are system classes";
    const auto items = g.Member(levels, "_items")->node;
    // Three houses sit in an array of four slots, so _size is 3 and the last slot is null. A
    // reader has to go by _size and not by the array's length.
    EXPECT_EQ(g.Members(items).size(), 4u) << "capacity, not size";
    EXPECT_EQ(g.Member(levels, "_size")->AsInt(), 3);
    EXPECT_TRUE(g.Members(items)[3].IsNull());

    const auto house = g.Members(items)[0].node;
    const auto rooms = g.Members(g.Member(g.Member(house, "roomDatas")->node, "_items")->node);
    const auto emptyDict = g.Member(rooms[0].node, "steps")->node;
    EXPECT_EQ(g.Meta(emptyDict).members.size(), 3u) << "a never-filled dictionary has no KeyValuePairs";
    const auto dict = g.Member(rooms[2].node, "steps")->node;
    EXPECT_GT(g.Member(dict, "HashSize")->AsInt(), 0) << "Mono drops the pairs of a zero-sized table";
    const auto pairs = g.Members(g.Member(dict, "KeyValuePairs")->node);
    ASSERT_EQ(pairs.size(), 9u);
    // The pairs are structs, so they stand inside the array's record instead of being referenced
    // from it.
    EXPECT_TRUE(g.nodes[pairs[0].node].inlined);
    EXPECT_EQ(g.Text(g.Member(pairs[6].node, "key")->node), "卧室·床");
    // Equal node numbers mean one object referenced twice, not two equal copies.
    EXPECT_EQ(g.Member(dict, "Comparer")->node, g.Member(emptyDict, "Comparer")->node)
        << "one shared comparer";
}

// Imitates a file from another build by editing the graph: a different library version, a
// namespace before a class name and a renamed member. Decoding must still succeed and report the
// differences as notes.
TEST(SaveCodec, MatchesClassesByNameAndToleratesOtherBuilds) {
    Graph g = engine::nrbf::Read(EncodeSave(fixtures::RichTree()));
    g.libraries[0] = "SwapnestGame, Version=2.3.0.0, Culture=neutral, PublicKeyToken=null";
    for (auto& m : g.metas) {
        if (m.name == "WalletData") {
            m.name = "Game.Records.WalletData";  // a namespace
            m.members[m.FindMember("festivalGold")].name = "seasonCoins";
        }
    }
    std::vector<std::string> notes;
    const SaveData back = DecodeSave(engine::nrbf::Write(g), &notes);
    SaveData expected = fixtures::RichTree();
    expected.walletData.festivalGold = 0;  // missing in that build: the constructed value
    EXPECT_EQ(back, expected);
    // The one rename gives two notes: the expected festivalGold is absent, and seasonCoins is
    // unknown. The changed version and the namespace give none.
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_NE(notes[0].find("has no member festivalGold"), std::string::npos) << notes[0];
    EXPECT_NE(notes[1].find("seasonCoins"), std::string::npos) << notes[1];
}

// Each case makes one edit to a fresh graph and names the text that the error must contain,
// including the path from the root to the bad value.
TEST(SaveCodec, RejectsTreesOfTheWrongShapeWithTheirPath) {
    struct Case {
        const char* what;
        void (*edit)(Graph&);
        const char* message;
    };
    const Case cases[] = {
        {"gold as a string",
         [](Graph& g) {
             auto w = g.Member(g.root, "walletData")->node;
             auto& meta = g.metas[g.nodes[w].info];
             // The class's declared member type changes together with the value, so the stream
             // really holds a string in this place and the complaint comes from the tree decoder.
             meta.members[0].type = {engine::nrbf::BinaryType::String, {}, "", -1};
             g.Set(w, 0, engine::nrbf::Value::Ref(g.AddString("lots")));
         },
         "walletData.gold: expected an Int32"},
        {"a null wallet", [](Graph& g) { g.Set(g.root, 0, engine::nrbf::Value::Null()); },
         "walletData: is null, expected a WalletData"},
        {"a list whose size exceeds its items",
         [](Graph& g) {
             auto single = g.Member(g.root, "singleData")->node;
             auto list = g.Member(single, "passFreeClaimList")->node;
             // Member 0 of a list is its _items array and member 1 its _size, so this claims 99
             // entries without touching the array.
             g.Set(list, 1, engine::nrbf::Value::Int32(99));
         },
         "singleData.passFreeClaimList: the list's size exceeds its item array"},
        {"a duplicate step name",
         [](Graph& g) {
             for (uint32_t n = 0; n < g.nodes.size(); ++n) {
                 if (g.nodes[n].kind == engine::nrbf::NodeKind::String && g.Text(n) == "house2_room2_1") {
                     // Both names have the same length, so overwriting the shared text in place
                     // leaves the offsets of the other strings valid.
                     g.text.replace(g.nodes[n].first, g.nodes[n].count, "house2_room2_0");
                 }
             }
         },
         "gameProgress.levelDatas[2].roomDatas[2].steps[1]: the step name \"house2_room2_0\" appears twice"},
        {"a house where a room belongs",
         [](Graph& g) {
             auto progress = g.Member(g.root, "gameProgress")->node;
             auto levels = g.Member(progress, "levelDatas")->node;
             auto house = g.Members(g.Member(levels, "_items")->node)[0].node;
             auto rooms = g.Member(house, "roomDatas")->node;
             auto items = g.Member(rooms, "_items")->node;
             // The room slot now points back to the house that contains it, which makes a cycle.
             // The class check has to stop at this slot, before the decoder would descend into the
             // same house again.
             g.Set(items, 1, engine::nrbf::Value::Ref(house));
         },
         "gameProgress.levelDatas[0].roomDatas[1]: expected a RoomData, found a Level"},
    };
    for (const Case& c : cases) {
        Graph g = engine::nrbf::Read(EncodeSave(fixtures::RichTree()));
        c.edit(g);
        try {
            // An exception of another type is not caught here and fails the test as well.
            DecodeSave(engine::nrbf::Write(g));
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const SaveDataError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
        }
    }
}

// With 4000 house slots, each leading to the same 4000 room slots, the tree would hold 4000 * 4000
// = 16,000,000 rooms, although the graph gains only two arrays.
TEST(SaveCodec, SharedObjectsCannotBlowUpTheTree) {
    // Every house slot points at one house, every room slot at one room: a few kilobytes that would
    // expand to millions of steps if sharing were followed blindly.
    SaveData d = fixtures::MidGameTree();
    Graph g = engine::nrbf::Read(EncodeSave(d));
    auto progress = g.Member(g.root, "gameProgress")->node;
    auto levels = g.Member(progress, "levelDatas")->node;
    auto house = g.Members(g.Member(levels, "_items")->node)[0].node;
    auto room = g.Members(g.Member(g.Member(house, "roomDatas")->node, "_items")->node)[0].node;
    // Adds an array of 4000 references to one and the same element and returns its node number.
    auto big = [&](uint32_t element, const char* cls) {
        engine::nrbf::ArrayInfo a;
        a.record = engine::nrbf::ArrayRecord::Binary;
        a.element = {engine::nrbf::BinaryType::Class, {}, cls, 0};
        a.lengths = {4000};
        const uint32_t arr = g.AddArray(a);
        for (uint32_t i = 0; i < 4000; ++i) g.Set(arr, i, engine::nrbf::Value::Ref(element));
        return arr;
    };
    const uint32_t rooms = big(room, "RoomData");
    auto roomList = g.Member(house, "roomDatas")->node;
    g.Set(roomList, 0, engine::nrbf::Value::Ref(rooms));
    // The size has to be replaced along with the array, or the list would still expose only its
    // old number of entries.
    g.Set(roomList, 1, engine::nrbf::Value::Int32(4000));
    const uint32_t houses = big(house, "Level");
    g.Set(levels, 0, engine::nrbf::Value::Ref(houses));
    g.Set(levels, 1, engine::nrbf::Value::Int32(4000));
    EXPECT_THROW(DecodeSave(engine::nrbf::Write(g)), SaveDataError);
}

TEST(SaveCodec, TruncatedAndCorruptedFilesAreRejectedCleanly) {
    const std::string bytes = EncodeSave(fixtures::RichTree());
    // Covers every proper prefix, from the empty string to one byte short. The stream layer itself
    // must notice the cut, hence nrbf::Error and not SaveDataError.
    for (size_t len = 0; len < bytes.size(); ++len) {
        EXPECT_THROW(DecodeSave(std::string_view(bytes).substr(0, len)), engine::nrbf::Error) << len;
    }
    // Any single damaged byte either still decodes to some tree or is rejected with an error; the
    // sanitizers watch for anything worse.
    size_t rejected = 0;
    // The masks flip the lowest bit, the highest bit or the whole byte. They take turns by
    // position: byte 0 gets 0x01, byte 1 gets 0x80, byte 2 gets 0xFF and byte 3 gets 0x01 again.
    constexpr uint8_t kFlips[] = {0x01, 0x80, 0xFF};
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::string bad = bytes;
        bad[i] = static_cast<char>(bad[i] ^ kFlips[i % 3]);
        try {
            DecodeSave(bad);
        } catch (const engine::nrbf::Error&) {
            ++rejected;
        } catch (const SaveDataError&) {
            ++rejected;
        }
    }
    // Damage inside a number or a text can still decode to a different tree, so only a share is
    // demanded: for 3000 bytes, more than 1000 rejections.
    EXPECT_GT(rejected, bytes.size() / 3) << "most damage to structure must be caught";
}

TEST(SaveJson, CloudFormUsesStepListsAndTableOrder) {
    GameProgress g;
    Level l;
    l.isUnlock = true;
    RoomData r;
    r.isUnlock = true;
    // Added as b before a, so that insertion order and alphabetical order give different results.
    r.steps.Add("b", fixtures::Step("b", true, 1));
    r.steps.Add("a", fixtures::Step("a", false, 0));
    l.roomDatas.push_back(r);
    g.levelDatas.push_back(l);
    // ToJson writes the step list, so the dictionaries have to be turned into lists first.
    for (auto& room : g.levelDatas[0].roomDatas) room.DictToList();

    const nlohmann::ordered_json j = ToJson(g);
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys,
              (std::vector<std::string>{"currentLevel", "currentRoom", "selectLevel", "selectRoom",
                                        "levelDatas", "festivalDatas", "festivalRoom", "festivalIndex"}));
    const auto& room = j["levelDatas"][0]["roomDatas"][0];
    EXPECT_FALSE(room.contains("steps"));
    EXPECT_EQ(room["stepList"][0]["stepName"], "b") << "dictionary order";
    // An unset optional is written as an explicit null, and its key stays in the output.
    EXPECT_TRUE(j["festivalDatas"].is_null());

    // Down again: the list becomes the dictionary and is emptied.
    GameProgress back = ProgressFromJson(nlohmann::ordered_json::parse(j.dump()));
    for (auto& house : back.levelDatas) {
        for (auto& rr : house.roomDatas) rr.ListToDict();
    }
    const RoomData& br = back.levelDatas[0].roomDatas[0];
    // r was copied into the level before DictToList ran, so it still holds the original dictionary
    // to compare with.
    EXPECT_EQ(br.steps, r.steps);
    ASSERT_TRUE(br.stepList.has_value());
    EXPECT_TRUE(br.stepList->empty());
}

TEST(SaveJson, ListToDictRejectsDuplicatesAndKeepsTheRoom) {
    RoomData r;
    r.steps.Add("old", fixtures::Step("old", true, 0));
    r.stepList = std::vector<StepData>{fixtures::Step("x", true, 0), fixtures::Step("x", false, 1)};
    // Snapshot of both the dictionary and the list: a rejected conversion must leave neither of
    // them half changed.
    const RoomData before = r;
    EXPECT_THROW(r.ListToDict(), SaveDataError);
    EXPECT_EQ(r, before);

    // An unset list differs from an empty one: it means there is nothing to convert, so the
    // dictionary must not be cleared.
    RoomData none;  // no list: the dictionary stays
    none.steps.Add("keep", fixtures::Step("keep", true, 0));
    none.ListToDict();
    EXPECT_TRUE(none.steps.ContainsKey("keep"));
    EXPECT_FALSE(none.stepList.has_value());
}

TEST(SaveJson, CloudReadingIsLenientToMissingFieldsButNotToWrongTypes) {
    // The database drops empty lists and older builds wrote fewer fields.
    const auto w =
        WalletFromJson(nlohmann::ordered_json::parse(R"({"gold": 900, "toolNums": [1, 2], "extra": 1})"));
    EXPECT_EQ(w.gold, 900);
    // Two values for seven slots: the array is filled from the front and the other five stay 0.
    // The unknown key extra is ignored.
    EXPECT_EQ(w.toolNums, (std::array<int32_t, 7>{1, 2, 0, 0, 0, 0, 0}));
    EXPECT_EQ(w.energy, 0);
    const auto s =
        SingleFromJson(nlohmann::ordered_json::parse(R"({"lastTime": 63776396000.0, "winCount": 2})"));
    // A number written with a decimal point is accepted when it is whole, while 1.5 below is not.
    // This value also needs more than 32 bits.
    EXPECT_EQ(s.lastTime, 63776396000LL);
    EXPECT_EQ(s.winCount, 2);
    EXPECT_EQ(s.dailyDay, -1);
    EXPECT_THROW(WalletFromJson(nlohmann::ordered_json::parse(R"({"gold": "900"})")), SaveDataError);
    // Above 2147483647, the largest int32_t, so it must be refused and not wrapped.
    EXPECT_THROW(WalletFromJson(nlohmann::ordered_json::parse(R"({"gold": 3000000000})")), SaveDataError);
    EXPECT_THROW(WalletFromJson(nlohmann::ordered_json::parse(R"({"gold": 1.5})")), SaveDataError);
    EXPECT_THROW(WalletFromJson(nlohmann::ordered_json::parse(R"([1])")), SaveDataError);
}

}  // namespace
