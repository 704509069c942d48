// Stored settings and the files behind them: values survive a restart, and a crash between writing the
// temporary file and renaming it never loses or corrupts what was stored before.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/store/AtomicFile.h"
#include "engine/store/DataDir.h"
#include "engine/store/Prefs.h"
#include "engine/util/Log.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace engine {
namespace {
namespace fs = std::filesystem;

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        file_ = dir_ / "prefs.json";
    }
    fixtures::TempDir tmp_{"store"};
    const fs::path& dir_ = tmp_.Path();
    fs::path file_;
};

TEST_F(StoreTest, SettingsSurviveARestart) {
    {
        Prefs p;
        p.Open(file_);
        p.SetInt("is_sound", 0);
        p.SetInt("Reserve_total", 500);
        p.SetFloat("volume", 0.1f);
        p.SetString("UserId", "fb-\"42\"\n\u00e9");
        p.SetInt("first_video", 1);
        p.DeleteKey("first_video");
        p.SetString("rate", "was a string");
        p.SetInt("rate", 3);  // a key changes type when written again
    }
    Prefs again;  // a new process reading the same file
    again.Open(file_);
    EXPECT_EQ(again.GetInt("is_sound", 1), 0);
    EXPECT_EQ(again.GetInt("Reserve_total"), 500);
    EXPECT_EQ(again.GetFloat("volume"), 0.1f) << "floats round-trip exactly";
    EXPECT_EQ(again.GetString("UserId"), "fb-\"42\"\n\u00e9");
    EXPECT_EQ(again.GetInt("rate"), 3);
    EXPECT_FALSE(again.HasKey("first_video"));
    EXPECT_EQ(again.GetInt("first_video", -1), -1);
    EXPECT_TRUE(again.HasKey("is_sound"));
    // Types are kept: an int is not read back as a string or a float.
    EXPECT_EQ(again.GetString("is_sound", "none"), "none");
    EXPECT_EQ(again.GetFloat("Reserve_total", -1), -1);

    again.DeleteAll();
    Prefs third;
    third.Open(file_);
    EXPECT_FALSE(third.HasKey("is_sound"));
}

TEST_F(StoreTest, ACrashBeforeTheRenameKeepsTheOldSettings) {
    {
        Prefs p;
        p.Open(file_);
        p.SetInt("new_user", 1);
        p.SetString("UserId", "old");
    }
    const std::string before = *ReadFile(file_);

    fixtures::LogCapture log;
    {
        Prefs p;
        p.Open(file_);
        FailNextAtomicWriteBeforeRename();
        p.SetString("UserId", "new");  // the process "dies" after the temporary file is written
    }
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("stored settings"), std::string::npos) << log.Errors()[0];

    EXPECT_EQ(*ReadFile(file_), before) << "the settings file is untouched";
    EXPECT_TRUE(fs::exists(file_.string() + ".tmp")) << "the crash left the half-done temporary file";
    Prefs restarted;
    restarted.Open(file_);
    EXPECT_EQ(restarted.GetString("UserId"), "old");
    EXPECT_EQ(restarted.GetInt("new_user"), 1);

    // The next write replaces the stale temporary file and lands.
    restarted.SetString("UserId", "newer");
    EXPECT_FALSE(fs::exists(file_.string() + ".tmp"));
    Prefs last;
    last.Open(file_);
    EXPECT_EQ(last.GetString("UserId"), "newer");
    EXPECT_EQ(last.GetInt("new_user"), 1);
}

TEST_F(StoreTest, UnreadableSettingsStartFromDefaults) {
    for (std::string junk : {std::string("{\"is_music\": {\"i\": 0"), std::string("[1, 2]"), std::string("\0\x01", 2)}) {
        std::ofstream(file_, std::ios::binary | std::ios::trunc) << junk;
        SetLogQuiet(true);
        Prefs p;
        p.Open(file_);
        SetLogQuiet(false);
        EXPECT_EQ(p.GetInt("is_music", 1), 1);
        EXPECT_FALSE(p.HasKey("is_music"));
        p.SetInt("is_music", 0);
        Prefs q;
        q.Open(file_);
        EXPECT_EQ(q.GetInt("is_music", 1), 0) << "a fresh file is written over the junk";
    }
    // Entries of an unknown shape are skipped, the rest is read.
    std::ofstream(file_, std::ios::trunc) << R"({"a": {"i": 4}, "b": 7, "c": {"s": 3}, "d": {"f": 0.5}})";
    Prefs p;
    p.Open(file_);
    EXPECT_EQ(p.GetInt("a"), 4);
    EXPECT_FALSE(p.HasKey("b"));
    EXPECT_FALSE(p.HasKey("c"));
    EXPECT_EQ(p.GetFloat("d"), 0.5f);
}

TEST_F(StoreTest, AtomicWritesReplaceWholeFilesOrNothing) {
    const fs::path f = dir_ / "sub" / "GameConfig.save";
    std::string err;
    ASSERT_TRUE(WriteFileAtomic(f, std::string("first\0bytes", 11), &err)) << err;
    EXPECT_EQ(*ReadFile(f), std::string("first\0bytes", 11)) << "binary-safe, folders made";
    FailNextAtomicWriteBeforeRename();
    EXPECT_FALSE(WriteFileAtomic(f, "second", &err));
    EXPECT_FALSE(err.empty());
    EXPECT_EQ(*ReadFile(f), std::string("first\0bytes", 11));
    EXPECT_TRUE(WriteFileAtomic(f, "third", &err));
    EXPECT_EQ(*ReadFile(f), "third");
    // A place that cannot hold the file (its folder is a file) reports failure instead of pretending.
    std::ofstream(dir_ / "blocker") << "x";
    err.clear();
    EXPECT_FALSE(WriteFileAtomic(dir_ / "blocker" / "inside", "x", &err));
    EXPECT_NE(err.find("blocker"), std::string::npos) << err;
    EXPECT_FALSE(ReadFile(dir_ / "missing"));
}

TEST_F(StoreTest, TheLogGoesToAFileInTheDataFolder) {
    SetDataDir(dir_ / "data");
    const fs::path log = DataDir() / "swapnest.log";
    EXPECT_TRUE(fs::is_directory(dir_ / "data")) << "the data folder is made when first needed";
    SetLogFile(log);
    SetLogQuiet(true);
    LogInfo("加载scence0");
    LogError("missing picture \"m3game/box/ICE\"");
    SetLogQuiet(false);
    SetLogFile({});
    EXPECT_EQ(*ReadFile(log), "加载scence0\n[error] missing picture \"m3game/box/ICE\"\n");
}

}  // namespace
}  // namespace engine
