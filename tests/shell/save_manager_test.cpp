/*
 * Tests the manager that owns the loaded save tree: first-run values, the rules for lives, pass
 * and festival coins, and saving, loading and recovery from bad files. Each test works in its own
 * temporary directory with a fixed clock and a captured log. The tree is loaded on first access
 * and stays in memory, so a test that wants to see the file read again resets the process state.
 * After such a reset the data directory is set again before the manager is used.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/store/AtomicFile.h"
#include "engine/store/DataDir.h"
#include "engine/util/Log.h"
#include "shell/LifeMgr.h"
#include "shell/LocalTime.h"
#include "shell/ProcessState.h"
#include "shell/SaveCodec.h"
#include "shell/SaveManager.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SaveFixtures.h"
#include "tests/support/TempDir.h"

namespace {

// Fixed local time, 13 January 2022 at 15:00:00, which also shows up as 20220113-150000 in the
// name of a file kept aside.
const int64_t kNow = ToLocalSeconds({2022, 1, 13, 15, 0, 0});

class SaveManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetProcessState();
        engine::SetDataDir(dir_.Path());
        SetLocalNowForTests(kNow);
    }
    void TearDown() override {
        SetLocalNowForTests(std::nullopt);
        ResetProcessState();
    }
    SaveManager& Save() { return SaveManager::Instance(); }
    // Bare file names in sorted order, since a directory iterator promises no order of its own.
    std::vector<std::filesystem::path> Files() const {
        std::vector<std::filesystem::path> out;
        for (const auto& e : std::filesystem::directory_iterator(dir_.Path()))
            out.push_back(e.path().filename());
        std::sort(out.begin(), out.end());
        return out;
    }

    // Fixture members outlive TearDown, so the directory still exists while the process state is
    // being reset.
    fixtures::TempDir dir_;
    fixtures::LogCapture log_;
};

TEST_F(SaveManagerTest, FirstRunValuesWithoutWritingAFile) {
    const WalletData& w = Save().GetWalletData();
    EXPECT_EQ(w.gold, 500);
    EXPECT_EQ(w.diamond, 0);
    EXPECT_EQ(w.energy, 5);
    EXPECT_EQ(w.gameLevel, 1);
    EXPECT_EQ(w.toolNums, (std::array<int32_t, 7>{3, 3, 3, 3, 3, 3, 3}));
    EXPECT_FALSE(w.removeAds);
    EXPECT_EQ(w.festivalGold, 0);

    const SingleData& s = Save().GetSingleData();
    EXPECT_EQ(s.winCount, -1);
    EXPECT_EQ(s.dailyDay, -1);
    EXPECT_EQ(s.lastTime, kNow);
    EXPECT_EQ(s.unlimitTime, 0);
    EXPECT_FALSE(s.unlimitOpen);
    EXPECT_TRUE(s.passFreeClaimList.empty());
    EXPECT_TRUE(s.passGoldClaimList.empty());
    SingleData expected;  // every other field as constructed
    // The start time is the only field in which first-run data differs from a default-constructed
    // record, so comparing whole records covers the fields not listed above.
    expected.lastTime = kNow;
    EXPECT_EQ(s, expected);

    const GameProgress& g = Save().GetGameProgress();
    EXPECT_EQ(g, GameProgress{});
    EXPECT_FALSE(g.festivalDatas.has_value());

    EXPECT_TRUE(Files().empty()) << "the first save point writes the file, not the first start";
    EXPECT_TRUE(log_.Errors().empty());
}

TEST_F(SaveManagerTest, AccessorsReturnTheSameRecordsUntilReplaced) {
    // The accessor returns a reference into the tree, so this write needs no setter to become
    // visible through GetSaveData.
    Save().GetWalletData().gold = 42;
    EXPECT_EQ(Save().GetSaveData().walletData.gold, 42);
    WalletData w;
    w.gold = 7;
    Save().SetWalletData(w);
    EXPECT_EQ(Save().GetWalletData().gold, 7);
    GameProgress g;
    g.currentRoom = 3;
    Save().SetGameProgress(g);
    EXPECT_EQ(Save().GetGameProgress().currentRoom, 3);
}

TEST_F(SaveManagerTest, SpendingALifeStartsTheClockOnlyFromFullLives) {
    SingleData& s = Save().GetSingleData();
    WalletData& w = Save().GetWalletData();
    // An arbitrary old value, so that a restarted clock can be told from an untouched one.
    s.lastTime = 1000;
    SetLocalNowForTests(kNow + 60);
    Save().UseOneLife();  // from full
    EXPECT_EQ(w.energy, 4);
    EXPECT_EQ(s.lastTime, kNow + 60);
    SetLocalNowForTests(kNow + 120);
    Save().UseOneLife();  // below full: the running period goes on
    EXPECT_EQ(w.energy, 3);
    EXPECT_EQ(s.lastTime, kNow + 60);

    LifeMgr::Max_Life = 8;  // the gold pass raised the maximum: 3 is not full
    // Full is measured against the raised maximum: going from 8 to 7 starts the clock again at
    // kNow + 500.
    w.energy = 8;
    SetLocalNowForTests(kNow + 500);
    Save().UseOneLife();
    EXPECT_EQ(s.lastTime, kNow + 500);

    s.unlimitOpen = true;
    Save().UseOneLife();
    EXPECT_EQ(w.energy, 7) << "unlimited lives cost nothing";

    s.unlimitOpen = false;  // unlimited lives ran out during a level played at no lives
    w.energy = 0;
    // The count stops at 0 and does not become -1.
    Save().UseOneLife();
    EXPECT_EQ(w.energy, 0);
}

TEST_F(SaveManagerTest, UnlimitedLivesLengthenWithoutMovingTheStart) {
    Save().SetUnlimit(3600);
    SingleData& s = Save().GetSingleData();
    EXPECT_TRUE(s.unlimitOpen);
    EXPECT_EQ(s.unlimitTime, kNow);
    EXPECT_EQ(s.unlimitNum, 3600);
    SetLocalNowForTests(kNow + 100);
    Save().SetUnlimit(1800);
    EXPECT_EQ(s.unlimitTime, kNow);
    // 3600 + 1800 = 5400 seconds, still counted from kNow. The second grant extends the running
    // period, although it was made 100 seconds later.
    EXPECT_EQ(s.unlimitNum, 5400);
    // Unlimited lives count as full whatever the energy is.
    EXPECT_TRUE(Save().IsFullLife());

    Save().ResetUnlimit();
    EXPECT_FALSE(s.unlimitOpen);
    EXPECT_EQ(s.unlimitNum, 0);
    // The clock moves on so that the new start, kNow + 200, cannot be mistaken for the old one.
    SetLocalNowForTests(kNow + 200);
    Save().SetUnlimit(60);
    EXPECT_EQ(s.unlimitTime, kNow + 200) << "a new period starts now";
}

TEST_F(SaveManagerTest, LifeQueries) {
    struct Case {
        int energy;
        bool unlimited;
        bool full;
        bool none;
    };
    // A full count is 5 here and a negative one counts as none. The last row shows that unlimited
    // lives override an energy of 0 in both queries.
    for (const Case c :
         {Case{5, false, true, false}, Case{4, false, false, false}, Case{0, false, false, true},
          Case{-1, false, false, true}, Case{0, true, true, false}}) {
        Save().GetWalletData().energy = c.energy;
        Save().GetSingleData().unlimitOpen = c.unlimited;
        EXPECT_EQ(Save().IsFullLife(), c.full) << c.energy << " " << c.unlimited;
        EXPECT_EQ(Save().IsNoEnoughLife(), c.none) << c.energy << " " << c.unlimited;
    }
}

TEST_F(SaveManagerTest, ResetPassStatusClearsTheSeason) {
    SingleData& s = Save().GetSingleData();
    s.passLv = 20;
    s.passExp = 5;
    s.buyGoldPass = true;
    s.passFreeClaimList = {0, 1};
    s.passGoldClaimList = {1};
    s.passPlayCount = 3;
    Save().ResetPassStatus();
    EXPECT_EQ(s.passLv, 0);
    EXPECT_EQ(s.passExp, 0);
    EXPECT_FALSE(s.buyGoldPass);
    EXPECT_TRUE(s.passFreeClaimList.empty());
    EXPECT_TRUE(s.passGoldClaimList.empty());
    EXPECT_EQ(s.passPlayCount, 3) << "not part of the season's gains";
}

TEST_F(SaveManagerTest, FestivalRoomsWithoutFestivalData) {
    GameProgress& g = Save().GetGameProgress();
    g.festivalRoom = 3;
    EXPECT_EQ(Save().GetRoomId(), -1);
    EXPECT_EQ(Save().GetRoomId(3), -1);
    EXPECT_EQ(Save().GetFestivaCoin(), 0);
    // An engaged but empty vector is a different state from an unset one; the lookup has to check
    // for a first house before reading it.
    g.festivalDatas.emplace();  // opened but empty
    EXPECT_EQ(Save().GetRoomId(), -1);
    // Room 3 cannot be found, so the coins go to the wallet and are not lost.
    Save().AddFestivaCoin(25, 3);
    EXPECT_EQ(Save().GetWalletData().festivalGold, 25);
}

// Rooms are addressed by their roomId, and GetRoomId turns that into an index in the first
// festival house: 9 gives 1, 4 gives 0, and 11 gives -1 because only the second house has it.
// Without an argument it looks up festivalRoom.
TEST_F(SaveManagerTest, FestivalCoinsGoToTheirRoomOrTheWallet) {
    GameProgress& g = Save().GetGameProgress();
    Level house;
    for (int id : {4, 9}) {
        RoomData r;
        r.roomId = id;
        house.roomDatas.push_back(r);
    }
    Level second;  // only the first festival house counts
    RoomData other;
    other.roomId = 11;
    second.roomDatas.push_back(other);
    g.festivalDatas = std::vector<Level>{house, second};
    g.festivalRoom = 9;
    g.festivalIndex = 4;

    EXPECT_EQ(Save().GetRoomId(), 1);
    EXPECT_EQ(Save().GetRoomId(4), 0);
    EXPECT_EQ(Save().GetRoomId(11), -1);
    // True because festivalRoom is 9 and festivalIndex is 4; once both are 4, at the end of the
    // test, it turns false.
    EXPECT_TRUE(Save().NotActivyRoom());

    Save().AddFestivaCoin(30, 9);
    Save().AddFestivaCoin(5, 4);
    Save().AddFestivaCoin(7, 11);  // no such room in the first house: the wallet's coins
    EXPECT_EQ(g.festivalDatas->at(0).roomDatas[1].festivalGold, 30);
    EXPECT_EQ(g.festivalDatas->at(0).roomDatas[0].festivalGold, 5);
    EXPECT_EQ(g.festivalDatas->at(1).roomDatas[0].festivalGold, 0);
    EXPECT_EQ(Save().GetWalletData().festivalGold, 7);
    // Reads the coins of the current festival room, 9, and not the 7 in the wallet.
    EXPECT_EQ(Save().GetFestivaCoin(), 30);

    g.festivalRoom = 4;
    EXPECT_FALSE(Save().NotActivyRoom());
}

TEST_F(SaveManagerTest, SaveAndLoadKeepTheTree) {
    Save().GetSaveData() = fixtures::RichTree();
    ASSERT_TRUE(Save().SaveGameData());
    EXPECT_EQ(Files(), std::vector<std::filesystem::path>{"GameConfig.save"});
    EXPECT_EQ(SaveManager::SavePath().string(), dir_.Path().string() + "/GameConfig.save");

    // Drops the tree in memory, so the comparison below can only succeed by reading the file.
    ResetProcessState();
    engine::SetDataDir(dir_.Path());
    EXPECT_EQ(Save().GetSaveData(), fixtures::RichTree());
}

TEST_F(SaveManagerTest, SavingBeforeAnyAccessLoadsFirstAndKeepsTheFile) {
    Save().GetWalletData().gold = 9999;
    ASSERT_TRUE(Save().SaveGameData());
    ResetProcessState();
    engine::SetDataDir(dir_.Path());
    ASSERT_TRUE(Save().SaveGameData());  // nothing loaded yet: must not write an empty tree
    ResetProcessState();
    engine::SetDataDir(dir_.Path());
    EXPECT_EQ(Save().GetWalletData().gold, 9999);
}

TEST_F(SaveManagerTest, AFailedWriteKeepsTheOldFileAndMemory) {
    Save().GetWalletData().gold = 111;
    ASSERT_TRUE(Save().SaveGameData());
    const auto before = engine::ReadFile(SaveManager::SavePath());

    Save().GetWalletData().gold = 222;
    // Makes the next write stop before the new file takes the old one's place. It affects that one
    // write only, so the later save in this test goes through.
    engine::FailNextAtomicWriteBeforeRename();
    EXPECT_FALSE(Save().SaveGameData());
    EXPECT_EQ(engine::ReadFile(SaveManager::SavePath()), before);
    EXPECT_EQ(Save().GetWalletData().gold, 222);
    ASSERT_EQ(log_.Errors().size(), 1u);
    EXPECT_NE(log_.Errors()[0].find("cannot write the save file"), std::string::npos) << log_.Errors()[0];

    ASSERT_TRUE(Save().SaveGameData()) << "the next save point tries again";
    ResetProcessState();
    engine::SetDataDir(dir_.Path());
    EXPECT_EQ(Save().GetWalletData().gold, 222);
}

TEST_F(SaveManagerTest, AnUnreadableFileIsKeptAsideAndTheGameStartsAfresh) {
    const std::string good = EncodeSave(fixtures::RichTree());
    const std::vector<std::string> bad = {
        good.substr(0, good.size() / 2),  // truncated
        "not a save file at all",         // garbage
        std::string(),                    // empty
    };
    for (const std::string& bytes : bad) {
        // The manager loads only once per process state, so each sample needs a reset, an emptied
        // directory and a cleared log.
        ResetProcessState();
        engine::SetDataDir(dir_.Path());
        for (const auto& f : Files()) std::filesystem::remove(dir_.Path() / f);
        log_.Clear();
        { std::ofstream(SaveManager::SavePath(), std::ios::binary) << bytes; }
        // The block above has closed the stream, so the bytes are on disk when this first access
        // triggers the load.
        EXPECT_EQ(Save().GetWalletData().gold, 500) << "first-run data";
        ASSERT_FALSE(log_.Errors().empty());
        EXPECT_NE(log_.Errors()[0].find("the save file cannot be read: NRBF:"), std::string::npos) << log_.Errors()[0];

        const auto files = Files();
        // A single file means the bad one was renamed and not copied; nothing is left under the
        // normal save name.
        ASSERT_EQ(files.size(), 1u);
        // Only the start of the name is compared, so anything may follow the time stamp.
        EXPECT_EQ(files[0].string().rfind("GameConfig.save.unreadable-20220113-150000", 0), 0u) << files[0];
        EXPECT_EQ(engine::ReadFile(dir_.Path() / files[0]), bytes) << "kept byte for byte";

        ASSERT_TRUE(Save().SaveGameData());
        EXPECT_EQ(Files().size(), 2u) << "the new save does not replace the kept one";
    }
}

TEST_F(SaveManagerTest, AFileWhoseRootIsNoSaveDataIsKeptAside) {
    // A well-formed stream of the wrong tree: a lone WalletData as root.
    std::string bytes = EncodeSave(fixtures::RichTree());
    const std::string from = "SaveData", to = "SaveDatX";
    // Renames the first occurrence to a name of the same length, which keeps the stream's length
    // prefixes correct. It still parses, and the failure comes from the check of the root's class.
    bytes.replace(bytes.find(from), from.size(), to);
    { std::ofstream(SaveManager::SavePath(), std::ios::binary) << bytes; }
    EXPECT_EQ(Save().GetWalletData().gold, 500);
    ASSERT_FALSE(log_.Errors().empty());
    EXPECT_NE(log_.Errors()[0].find("expected a SaveData, found a SaveDatX"), std::string::npos) << log_.Errors()[0];
    EXPECT_EQ(Files().size(), 1u);
}

}  // namespace
