// The script runner against the live game, headless and in this process: the title screen and its play
// button, a swap on a small board through the touch cells' pointer events, settle, state and expect, popups
// by their prefab path, and bad input (each failure names its line, ends the run with a non-zero code and
// runs nothing after it).
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "board/GameControl.h"
#include "board/MapData.h"
#include "engine/app/App.h"
#include "engine/res/Resources.h"
#include "engine/scene/Prefab.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Widgets.h"
#include "engine/store/DataDir.h"
#include "engine/time/Scheduler.h"
#include "engine/tween/Tween.h"
#include "shell/Automation.h"
#include "shell/BaseSingelton.h"
#include "shell/Global.h"
#include "shell/StartScene.h"
#include "tests/support/TempDir.h"

using Json = nlohmann::json;

namespace {

// ---- a small board scene: the level controller on an inline level, taking input at once ----

// Five by five, every piece placed (top row first), a wall in the top-right corner. Swapping (2, 0) with (2,
// 1) makes a line of three 1s along the bottom; (0, 4) with (1, 4) makes nothing.
const std::vector<std::string> kRows = {"4512#", "23452", "52341", "34125", "11234"};

MapData SmallLevel() {
    MapData d;
    d.width = 5;
    d.height = 5;
    d.move = 20;
    d.targets = {{1, 10}};
    for (int k = 1; k <= 5; ++k) d.creators.push_back({k, 10});
    d.groundData.assign(36, 0);
    for (int i = 0; i < 5; ++i) {
        const int c = 4 - i;
        for (int r = 0; r < 5; ++r) {
            const char ch = kRows[i][r];
            d.boradData.push_back(ch == '#' ? GameControl::__Not_Fill_Create_ : 0);
            if (ch != '#') d.objBoxes.push_back({0, ch - '0', 0, r, c});
        }
    }
    return d;
}

class SmallBoardScene : public engine::Scene {
  public:
    void Start() override {
        StretchToParent();
        auto* gc = Add<GameControl>();
        gc->SetMapData(SmallLevel());
        if (!gc->Start()) return;
        // The level's start hands over to the player once its targets are presented; this board skips that.
        gc->ControlTouch = true;
    }
};
engine::SceneRegistrar<SmallBoardScene> g_smallBoard("AutomationSmallBoard");

// ---- a popup: a registered prefab with a button that closes it ----

class TestPopup : public engine::Node {
  public:
    void OnBuilt() override {
        if (auto* ok = FindAs<engine::Button>("bg/ok")) ok->AddListener([this] { Destroy(); });
    }
};
engine::PrefabRegistrar<TestPopup> g_popupReg("Prefabs/AutomationTestPopup");

class PopupScene : public engine::Scene {
  public:
    void Start() override {
        StretchToParent();
        // The popup scales in, as the game's popups do, so settle has something to wait for.
        engine::Node* p = engine::Prefabs::Instantiate("Prefabs/AutomationTestPopup", this);
        if (!p) return;
        p->SetScale(0.0f);
        engine::DOScale(p, 1.0f, 0.4);
    }
};
engine::SceneRegistrar<PopupScene> g_popupScene("AutomationPopup");

// A screen that never stops calling itself back: settle can only give up on it.
class BusyScene : public engine::Scene {
  public:
    void Start() override { Tick(); }
    void Tick() {
        engine::Scheduler::Current().After(
            0.1, [this] { Tick(); }, this);
    }
};
engine::SceneRegistrar<BusyScene> g_busyScene("AutomationBusy");

// ---- running a script ----

struct Outcome {
    int code = 0;
    std::string out, err;
    // The JSON lines the script printed, in order.
    std::vector<Json> States() const {
        std::vector<Json> v;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);)
            if (!line.empty() && line[0] == '{') v.push_back(Json::parse(line));
        return v;
    }
};

class ScriptTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::SetDataDir(data_.Path());
        std::filesystem::create_directories(data_.Path() / "Resources" / "Prefabs");
        std::ofstream(data_.Path() / "Resources" / "Prefabs" / "AutomationTestPopup.json") << R"({
            "size": [600, 400],
            "children": [
              {"name": "bg", "type": "Picture", "size": [600, 400], "children": [
                {"name": "ok", "type": "Button", "size": [200, 80], "position": [0, -120]},
                {"name": "hidden", "type": "Button", "size": [200, 80], "active": false}
              ]}
            ]})";
        engine::Resources::ClearCache();
        ResetSingletons();
        Global::Reset();
        engine::Scheduler::Current().Reset();
        engine::Tweens::KillAll();
    }
    void TearDown() override {
        ResetSingletons();
        engine::Resources::ClearCache();
    }

    // Runs `script` on a headless app that starts in `scene`, as swapnest --headless --script would.
    Outcome Run(const std::string& script, const std::string& scene = "Logo") {
        std::istringstream in(script);
        std::ostringstream out, err;
        ScriptRunner runner("test.txt", in, true, out, err);
        Outcome o;
        if (!runner.Load()) {
            o.code = 1;
        } else {
            engine::AppConfig config;
            config.firstScene = scene;
            config.onStart = [&runner](engine::App& app) { runner.Start(app); };
            engine::AppOptions options;
            options.headless = true;
            engine::App app(config, options);
            o.code = app.Run();
            EXPECT_TRUE(runner.Done()) << "the app ended before the script did";
        }
        o.out = out.str();
        o.err = err.str();
        return o;
    }

    fixtures::TempDir data_;
};

// ---- the title screen ----

TEST_F(ScriptTest, TitleScreenToPlay) {
    const Outcome o =
        Run("# from the logo to the title screen, then play\n"
            "settle\n"
            "expect /scene Start\n"
            "settle\n"
            "state\n"
            "press play_group/btn_Play\n"
            "settle\n"
            "expect /scene \"" +
            StartScene::PlayTarget() +
            "\"\n"
            "state\n");
    ASSERT_EQ(o.code, 0) << o.err;
    const auto states = o.States();
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(states[0]["scene"], "Start");
    EXPECT_EQ(states[0]["popups"], Json::array());
    // The save records are there as the save tool prints them.
    EXPECT_EQ(states[0]["walletData"]["gameLevel"], 1);
    EXPECT_TRUE(states[0]["singleData"].is_object());
    EXPECT_TRUE(states[0]["gameProgress"].is_object());
    EXPECT_FALSE(states[0].contains("board"));
    EXPECT_EQ(states[1]["scene"], StartScene::PlayTarget());
}

TEST_F(ScriptTest, PressingAButtonBeforeItShowsFails) {
    // The play button fades in only once the logo has dropped in.
    const Outcome o = Run("press play_group/btn_Play\nstate\n", "Start");
    EXPECT_EQ(o.code, 1);
    EXPECT_NE(
        o.err.find("test.txt:1: press play_group/btn_Play: 'play_group/btn_Play' (scene Start) is hidden"),
        std::string::npos)
        << o.err;
    EXPECT_TRUE(o.States().empty()) << "nothing after the failed line runs";
}

// ---- the board ----

TEST_F(ScriptTest, SwapThroughTheTouchCells) {
    const Outcome o =
        Run("seed 7\n"
            "scene AutomationSmallBoard\n"
            "state\n"
            "swap 0 4 1 4\n"  // no line: refused, no move spent
            "settle\n"
            "expect /board/m_moveNum 20\n"
            "swap 2 0 2 1\n"  // three 1s along the bottom
            "state\n"
            "settle\n"
            "expect /board/ControlTouch true\n"
            "expect /board/m_moveNum 19\n"
            "state\n");
    ASSERT_EQ(o.code, 0) << o.err;
    const auto s = o.States();
    ASSERT_EQ(s.size(), 3u);
    const Json& before = s[0]["board"];
    EXPECT_EQ(before["Row_InMap"], 5);
    EXPECT_EQ(before["ChessBoard_Arr"][4][4], GameControl::__Not_Fill_Create_);
    EXPECT_TRUE(before["Box_Arr"][4][4].is_null());
    EXPECT_EQ(before["Box_Arr"][2][1]["m_type"], 1);
    EXPECT_EQ(before["Box_Arr"][2][0]["m_type"], 2);
    EXPECT_EQ(before["Box_Arr"][2][0]["m_specialType"], 0);
    EXPECT_EQ(before["gameFinish"]["isWin"], false);
    // Right after the drag the board is busy and the grid already shows the exchange.
    const Json& during = s[1]["board"];
    EXPECT_EQ(during["ControlTouch"], false);
    EXPECT_EQ(during["Box_Arr"][2][0]["m_type"], 1);
    EXPECT_EQ(during["Box_Arr"][2][1]["m_type"], 2);
    // At rest: the line is gone, the hole refilled, and the target counted the three 1s (cascades may add
    // more).
    const Json& after = s[2]["board"];
    EXPECT_LE(after["m_targetCounts"][0].get<int>(), 7);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c)
            if (!(r == 4 && c == 4)) {
                EXPECT_FALSE(after["Box_Arr"][r][c].is_null()) << r << ", " << c;
            }
}

TEST_F(ScriptTest, SameSeedSameGame) {
    const std::string script = "seed 11\nscene AutomationSmallBoard\nswap 2 0 2 1\nsettle\nstate\n";
    const Outcome a = Run(script), b = Run(script);
    ASSERT_EQ(a.code, 0) << a.err;
    ASSERT_EQ(b.code, 0) << b.err;
    EXPECT_EQ(a.out, b.out);
}

TEST_F(ScriptTest, ExpectFailureNamesLineAndValues) {
    const Outcome o =
        Run("scene AutomationSmallBoard\n"
            "expect /board/m_moveNum 20\n"
            "\n"
            "expect /board/m_moveNum 5\n"
            "state\n");
    EXPECT_EQ(o.code, 1);
    EXPECT_NE(o.err.find("test.txt:4: expect /board/m_moveNum 5: expectation failed: /board/m_moveNum is 20, "
                         "expected 5"),
              std::string::npos)
        << o.err;
    EXPECT_TRUE(o.States().empty());

    const Outcome missing = Run("expect /board/m_moveNum 20\n", "Start");
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.err.find("test.txt:1:"), std::string::npos);
    EXPECT_NE(missing.err.find("the state has no value at /board/m_moveNum"), std::string::npos)
        << missing.err;
}

TEST_F(ScriptTest, LevelOpensTheBoardScene) {
    const Outcome o = Run("level 1\nexpect /scene game\nexpect /board/m_level 1\nstate\n", "Start");
    ASSERT_EQ(o.code, 0) << o.err;
    const auto s = o.States();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0]["walletData"]["gameLevel"], 1);
    EXPECT_TRUE(s[0]["board"]["Box_Arr"].is_array());
}

// ---- bad input ----

struct BadCase {
    const char* name;
    const char* scene;
    const char* script;
    const char* message;  // what stderr says, line included
};

class BadInput : public ScriptTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadInput, NamesTheLineAndStops) {
    const BadCase& c = GetParam();
    const Outcome o = Run(std::string(c.script) + "\nstate\n", c.scene);
    EXPECT_NE(o.code, 0);
    EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
    EXPECT_TRUE(o.States().empty()) << "a command after the failing line ran: " << o.out;
}

INSTANTIATE_TEST_SUITE_P(
    Script, BadInput,
    ::testing::Values(
        BadCase{"UnknownCommand", "Start", "settle\njump 3", "test.txt:2: unknown command 'jump'"},
        BadCase{"WrongArguments", "Start", "swap 1 2 3", "test.txt:1: swap takes 4 arguments, got 3"},
        BadCase{"NotANumber", "Start", "wait soon",
                "test.txt:1: wait needs seconds of virtual time, got 'soon'"},
        BadCase{"BadPointer", "Start", "expect board/x 1", "test.txt:1: 'board/x' is not a JSON pointer"},
        BadCase{
            "MissingNode", "Start", "settle\npress play_group/nothing",
            "test.txt:2: press play_group/nothing: no node at 'play_group/nothing' under the scene 'Start'"},
        BadCase{"UnknownScene", "Start", "scene Nowhere",
                "test.txt:1: scene Nowhere: no scene is called 'Nowhere'"},
        BadCase{"SwapWithoutBoard", "Start", "swap 0 0 1 0", "test.txt:1: swap 0 0 1 0: no board is open"},
        BadCase{"SwapOutside", "AutomationSmallBoard", "swap 4 0 5 0",
                "test.txt:1: swap 4 0 5 0: (5, 0) is outside the 5 x 5 board"},
        BadCase{"SwapNegative", "AutomationSmallBoard", "swap 0 -1 0 0",
                "test.txt:1: swap 0 -1 0 0: (0, -1) is outside the 5 x 5 board"},
        BadCase{"SwapOnNonCell", "AutomationSmallBoard", "swap 3 4 4 4",
                "(4, 4) is not a cell of the board (board code -3)"},
        BadCase{"SwapNotNeighbours", "AutomationSmallBoard", "swap 0 0 2 0",
                "(0, 0) and (2, 0) are not neighbours"},
        BadCase{"TapOutside", "AutomationSmallBoard", "tap 7 7", "test.txt:1: tap 7 7: (7, 7) is outside"},
        BadCase{"LevelDoesNotLoad", "Start", "level 99999",
                "test.txt:1: level 99999: level 99999 does not load"},
        BadCase{"BoosterSlot", "AutomationSmallBoard", "booster 4",
                "test.txt:1: booster: the booster slot must be a whole number from 0 to 3, got '4'"},
        BadCase{"SettleGivesUp", "AutomationBusy", "settle 2",
                "test.txt:1: settle 2: still busy after 2 s of virtual time"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- popups ----

TEST_F(ScriptTest, PopupsByPrefabPathAndPressInside) {
    const Outcome o =
        Run("settle\n"
            "state\n"
            "press bg/ok\n"
            "state\n"
            "press bg/ok\n",
            "AutomationPopup");
    EXPECT_EQ(o.code, 1);
    const auto s = o.States();
    ASSERT_EQ(s.size(), 2u) << o.err;
    EXPECT_EQ(s[0]["popups"], Json::array({"Prefabs/AutomationTestPopup"}));
    EXPECT_EQ(s[1]["popups"], Json::array());
    // Once the popup has closed its button is gone with it.
    EXPECT_NE(o.err.find("test.txt:5: press bg/ok: no node at 'bg/ok'"), std::string::npos) << o.err;
}

TEST_F(ScriptTest, PressingAHiddenButtonFails) {
    const Outcome o = Run("settle\npress bg/hidden\n", "AutomationPopup");
    EXPECT_EQ(o.code, 1);
    EXPECT_NE(
        o.err.find("test.txt:2: press bg/hidden: 'bg/hidden' (popup Prefabs/AutomationTestPopup) is hidden"),
        std::string::npos)
        << o.err;
}

}  // namespace
