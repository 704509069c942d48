// Resources by key: which file a key reads, the data folder's override, caches, JSON errors with their
// position, picture sizes from file headers, bundles, and keys that must not escape the resources folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/res/Resources.h"
#include "engine/store/DataDir.h"
#include "engine/util/Log.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace engine {
namespace {
namespace fs = std::filesystem;

using fixtures::LogCapture;

// A resources root and a data folder of the test's own.
class ResTest : public ::testing::Test {
protected:
    // Resources is reached through static calls, so its root and caches outlive a test. Clearing
    // here keeps an answer cached for another test's folder from being returned for the same key.
    void SetUp() override {
        Resources::SetRoot(dir_ / "resources");
        SetDataDir(dir_ / "data");
        Resources::ClearCache();
    }
    void TearDown() override {
        Resources::SetRoot({});
        Resources::ClearCache();
    }
    // Paths are relative to the temporary folder, so a leading "resources/" or "data/" picks which
    // of the two folders set in SetUp gets the file.
    void Write(const fs::path& rel, const std::string& text) { tmp_.Write(rel, text); }
    fixtures::TempDir tmp_{"res"};
    // A reference into tmp_, so it has to be declared after it: members are initialised in
    // declaration order.
    const fs::path& dir_ = tmp_.Path();
};

TEST_F(ResTest, KeysMapToFilesWithTheDataFolderFirst) {
    Write("resources/m3game/box/box_row.svg", "<svg/>");
    Write("resources/m3game/box/box_row.png", "png");
    Write("resources/ui/coin.png", "png");
    Write("resources/Audios/swap.ogg", "ogg");
    Write("resources/maps/map3.json", "{\"shipped\": true}");
    // An override repeats the key's path below "Resources" in the data folder. The two texts
    // differ so that the checks can tell which file was read.
    Write("data/Resources/maps/map3.json", "{\"edited\": true}");

    EXPECT_EQ(Resources::PicturePath("m3game/box/box_row"), dir_ / "resources/m3game/box/box_row.svg")
        << "SVG before PNG";
    EXPECT_EQ(Resources::PicturePath("ui/coin"), dir_ / "resources/ui/coin.png");
    EXPECT_EQ(Resources::SoundPath("Audios/swap"), dir_ / "resources/Audios/swap.ogg");
    EXPECT_EQ(*Resources::LoadText("maps/map3"), "{\"edited\": true}") << "the editor's saved level wins";
    auto j = Resources::LoadJson("maps/map3");
    ASSERT_TRUE(j);
    EXPECT_TRUE(j->value("edited", false));

    // Caches hold until cleared: the editor saves, then clears.
    Write("data/Resources/ui/coin.svg", "<svg/>");
    // Both new files would win a fresh lookup, so the old answers below show that found paths and
    // loaded texts are each cached.
    Write("data/Resources/maps/map3.json", "{\"edited\": 2}");
    EXPECT_EQ(Resources::PicturePath("ui/coin"), dir_ / "resources/ui/coin.png");
    EXPECT_EQ(*Resources::LoadText("maps/map3"), "{\"edited\": true}");
    Resources::ClearCache();
    EXPECT_EQ(Resources::PicturePath("ui/coin"), dir_ / "data/Resources/ui/coin.svg");
    EXPECT_EQ(*Resources::LoadText("maps/map3"), "{\"edited\": 2}");

    // Choosing another data folder drops what was cached for the old one.
    SetDataDir(dir_ / "other-data");
    // There is no ClearCache before this, and the new folder holds no map3, so the lookup falls
    // back to the shipped file.
    EXPECT_EQ(*Resources::LoadText("maps/map3"), "{\"shipped\": true}");
}

TEST_F(ResTest, AMissingKeyIsLoggedOnceByNameAndNeverCrashes) {
    LogCapture log;
    EXPECT_FALSE(Resources::PicturePath("m3game/box/nothing"));
    EXPECT_FALSE(Resources::PicturePath("m3game/box/nothing"));
    EXPECT_FALSE(Resources::PictureSize("m3game/box/nothing"));
    EXPECT_FALSE(Resources::LoadText("maps/map9999"));
    std::string err;
    // LoadText has already reported this key. LoadJson must still fill err, yet add no second log
    // entry, as the count below checks.
    EXPECT_FALSE(Resources::LoadJson("maps/map9999", &err));
    EXPECT_NE(err.find("maps/map9999"), std::string::npos);
    EXPECT_FALSE(Resources::SoundPath("Audios/none"));
    EXPECT_EQ(log.ErrorsWith("\"m3game/box/nothing\""), 1) << "once per key";
    EXPECT_EQ(log.ErrorsWith("\"maps/map9999\""), 1);
    EXPECT_EQ(log.ErrorsWith("\"Audios/none\""), 1);
    EXPECT_FALSE(Resources::Resolve("also/missing", {".svg"})) << "a plain probe";
    EXPECT_EQ(log.ErrorsWith("also/missing"), 0) << "probing is not an error";
}

TEST_F(ResTest, KeysCannotReachOutsideTheResourceFolders) {
    // This file lies beside the resources folder, where "../secret" would lead if the key were
    // simply joined to the root.
    Write("secret.json", "{\"password\": 1}");
    Write("resources/ok.json", "{}");
    LogCapture log;
    for (std::string key : {"../secret", "/etc/passwd", "maps/../../secret", "..", "a\\b", ""}) {
        EXPECT_FALSE(Resources::IsSafeKey(key)) << key;
        EXPECT_FALSE(Resources::LoadText(key)) << key;
    }
    EXPECT_FALSE(Resources::BundlePath("../resources"));
    // Only a whole ".." path component is refused; a name that merely begins with two dots is an
    // ordinary key.
    EXPECT_TRUE(Resources::IsSafeKey("maps/..map"));
    EXPECT_TRUE(Resources::LoadText("ok"));
    EXPECT_GE(log.ErrorsWith("../secret"), 1);
}

TEST_F(ResTest, JsonErrorsNameTheFileLineAndColumn) {
    struct Case {
        const char* text;
        const char* where;
    };
    // Columns count from 1 and a tab counts as one. In the first case the third line has two
    // spaces, "b" in columns 3 to 5, a space, then the 2 in column 7. Text that is cut short is
    // reported one past its last character: seven characters give column 8.
    const Case cases[] = {
        {"{\n  \"a\": 1,\n  \"b\" 2\n}", "line 3, column 7"},  // missing colon: the 2 is the fault
        {"{\"a\": [1, 2,]}", "line 1, column 13"},              // trailing comma
        {"{\n\t\"a\": tru\n}", "line 2, column 10"},             // bad literal, found at the end of its line
        {"{\"a\": 1", "line 1, column 8"},                       // cut short
        {"", "line 1, column 1"},
    };
    for (const Case& c : cases) {
        Write("resources/tables/bad.json", c.text);
        // Each case rewrites the same file, so without this the text cached from the case before
        // would be parsed again.
        Resources::ClearCache();
        LogCapture log;
        std::string err;
        EXPECT_FALSE(Resources::LoadJson("tables/bad", &err)) << c.text;
        EXPECT_NE(err.find((dir_ / "resources/tables/bad.json").string()), std::string::npos) << err;
        EXPECT_NE(err.find(c.where), std::string::npos) << "got: " << err;
        EXPECT_EQ(log.ErrorsWith(c.where), 1) << "logged too";
    }
    LogCapture log;
    std::string err;
    EXPECT_FALSE(Resources::ParseJson("[1,\n2,\n}", "inline", &err));
    // rfind with start position 0 can match only at the beginning, so this checks that err starts
    // with the given name and position.
    EXPECT_EQ(err.rfind("inline: line 3, column 1: ", 0), 0u) << err;
}

TEST_F(ResTest, PictureSizesComeFromTheFileHeaders) {
    // Builds just the signature and the header chunk's length, type and 13 data bytes, with no
    // pixel data. The explicit lengths keep the zero bytes, which would otherwise end the string
    // early.
    auto png = [](uint32_t w, uint32_t h) {
        std::string s("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
        // Width and height are written as four bytes each, highest first: 128 becomes 0, 0, 0,
        // 128.
        for (uint32_t v : {w, h})
            for (int sh = 24; sh >= 0; sh -= 8) s += static_cast<char>((v >> sh) & 255);
        return s + std::string("\x08\x06\0\0\0", 5);
    };
    struct Case {
        const char* key;
        std::string content;
        std::optional<Vec2> want;
    };
    // A size missing one side takes it from the viewBox's proportions: 60 wide at 120 by 80 gives
    // 60 * 80 / 120 = 40. Percentages fall back to the viewBox's width and height, whatever its
    // origin. Units convert at 96 to the inch, so 12pt is 16 and 3in is 288. A tag inside a
    // comment, or a ">" inside quotes, must not mislead the scan.
    const std::vector<Case> cases = {
        {"a", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"96\" height=\"48\"/>", Vec2{96, 48}},
        {"b", "<?xml version=\"1.0\"?>\n<!-- <svg width=\"1\" -->\n<svg viewBox=\"0 0 120 80\">", Vec2{120, 80}},
        {"c", "<svg width='60px' viewBox='0,0,120,80' >", Vec2{60, 40}},
        {"d", "<svg width=\"100%\" height=\"100%\" viewBox=\"-10 -10 64 32\">", Vec2{64, 32}},
        {"e", "<svg data-x=\"a>b\" width=\"12pt\" height=\"3in\">", Vec2{16, 288}},
        {"f", "<svg>", std::nullopt},
        {"g", png(128, 64), Vec2{128, 64}},
        {"h", "not a png at all, really not", std::nullopt},
    };
    LogCapture log;
    for (auto& c : cases) {
        // Keys from "g" onwards are written as PNG files, the earlier ones as SVG.
        Write(std::string("resources/pics/") + c.key + (c.key[0] >= 'g' ? ".png" : ".svg"), c.content);
        auto got = Resources::PictureSize(std::string("pics/") + c.key);
        // This has to stop the test on a mismatch, since c.want is dereferenced below whenever got
        // holds a value.
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.key;
        if (got) {
            EXPECT_NEAR(got->x, c.want->x, 1e-3) << c.key;
            EXPECT_NEAR(got->y, c.want->y, 1e-3) << c.key;
        }
    }
    EXPECT_EQ(log.ErrorsWith("\"pics/h\""), 1) << "an unreadable picture is reported";
}

TEST_F(ResTest, BundlesAreFoldersUnderStreamingAssets) {
    Write("resources/StreamingAssets/levelconfig/LevelConfig.json", "[{\"roomLength\": 3}]");
    Write("resources/StreamingAssets/level0/scene1/Scene1.json", "{}");
    auto p = Resources::BundlePath("/levelconfig");
    ASSERT_TRUE(p);
    EXPECT_EQ(*p, dir_ / "resources/StreamingAssets/levelconfig");
    EXPECT_TRUE(Resources::BundlePath("/level0/scene1"));
    // The leading slash is dropped and the result is an ordinary key under the resources root,
    // which is why LoadJson can take it directly.
    EXPECT_EQ(Resources::BundleKey("/levelconfig", "LevelConfig"), "StreamingAssets/levelconfig/LevelConfig");
    auto j = Resources::LoadJson(Resources::BundleKey("/levelconfig", "LevelConfig"));
    ASSERT_TRUE(j);
    EXPECT_EQ((*j)[0]["roomLength"], 3);
    LogCapture log;
    EXPECT_FALSE(Resources::BundlePath("/festival/scene9"));
    EXPECT_EQ(log.ErrorsWith("festival/scene9"), 1);
}

}  // namespace
}  // namespace engine
