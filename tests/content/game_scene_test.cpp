// The "game" scene headless: the layout around the controller's board, the panels handed to the controller, what
// the panels show of the level and the wallet, the wide-screen fit and the start animations, a level that cannot
// be read, and the road from the title screen's play button. Levels are written into the data folder's resource
// override, so no test depends on the shipped levels.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "board/Board.h"
#include "board/GameControl.h"
#include "board/GameScene.h"
#include "engine/res/Resources.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Widgets.h"
#include "engine/store/DataDir.h"
#include "engine/time/Scheduler.h"
#include "engine/tween/Tween.h"
#include "engine/util/Log.h"
#include "shell/Global.h"
#include "shell/ProcessState.h"
#include "shell/SaveManager.h"
#include "shell/StartScene.h"
#include "tests/support/TempDir.h"

namespace {
namespace fs = std::filesystem;

// A plain 9 x 9 level with the given targets and moves.
nlohmann::json Level(const nlohmann::json& targets, int moves) {
    nlohmann::json j;
    j["width"] = 9;
    j["height"] = 9;
    j["move"] = moves;
    j["targets"] = targets;
    // One zero for each of the 9 * 9 = 81 cells, so changing the width or height above means
    // changing this count as well.
    j["boradData"] = std::vector<int>(81, 0);
    j["groundData"] = std::vector<int>(100, 1);
    nlohmann::json creators = nlohmann::json::array();
    // Five kinds with equal weight. The key test counts a level's colour bag as 3 x the weights,
    // here 3 * 5 * 10 = 150 pieces, which more than covers the 81 cells of the first board.
    for (int k = 1; k <= 5; ++k) creators.push_back({{"k", k}, {"v", 10}});
    j["creators"] = creators;
    // The outer braces make an array and the inner ones its single object, so the level has one
    // obstacle, at x 4, y 4. Dropping a pair of braces would change the JSON's shape.
    j["objObstacles"] = {{{"kind", 0}, {"type", 1}, {"level", 2}, {"x", 4}, {"y", 4}}};
    return j;
}

// The scene manager, scheduler, tweens, resource root and wallet are shared by the whole process,
// so the fixture resets them on both sides of a test. Each test calls Open to get a scene and Run
// to move its animations on.
class GameSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::SetLogQuiet(true);
        ResetProcessState();
        engine::SetDataDir(dir_.Path());
        engine::Resources::SetRoot(fs::path(SWAPNEST_SOURCE_DIR) / "resources");
        // Level 901 has two targets and 902 has one, to cover both panel arrangements. No file is
        // written for 903, which the unreadable-level test relies on.
        WriteLevel(901, Level({{{"type", 8}, {"num", 6}}, {{"type", 3}, {"num", 12}}}, 17));
        WriteLevel(902, Level({{{"type", 11}, {"num", 9}}}, 30));
        // Cleared after the levels are written, so nothing cached by an earlier test can stand in
        // for the new files.
        engine::Resources::ClearCache();
        engine::Scheduler::Current().Reset();
        engine::Tweens::KillAll();
    }
    void TearDown() override {
        // The scene goes first, and the flush then finishes off destroyed nodes, before the
        // tweens, scheduler and saved state they may use are reset.
        engine::SceneManager::Instance().Clear();
        engine::Node::FlushDestroyed();
        engine::Tweens::KillAll();
        engine::Scheduler::Current().Reset();
        // Open changes the size on the shared scene manager, so a test that ended at 2340 x 1080
        // would otherwise pass that size on to later tests.
        engine::SceneManager::Instance().SetScreenSize(1280, 720);
        engine::Resources::SetRoot({});
        engine::Resources::ClearCache();
        ResetProcessState();
        engine::SetLogQuiet(false);
    }
    void WriteLevel(int n, const nlohmann::json& j) {
        const fs::path p = dir_.Path() / "Resources" / "maps" / ("map" + std::to_string(n) + ".json");
        fs::create_directories(p.parent_path());
        // The temporary stream is closed at the end of this statement, so the whole file is on
        // disk before a scene tries to read it.
        std::ofstream(p) << j.dump();
    }
    // Opens the scene on a screen of that size with the wallet's next level at `level`.
    GameScene* Open(int level, int w = 1280, int h = 720) {
        // Must be set before the scene is applied, because the scene takes its level number from
        // the wallet.
        SaveManager::Instance().GetWalletData().gameLevel = level;
        auto& sm = engine::SceneManager::Instance();
        sm.SetScreenSize(w, h);
        sm.LoadScene("game");
        // LoadScene only requests the change; the new scene becomes Current once the pending
        // request is applied.
        EXPECT_TRUE(sm.ApplyPending());
        // Null when the current scene is of another type, so callers check the result before using
        // it. The scene manager keeps ownership, and the pointer is dead after Clear.
        return dynamic_cast<GameScene*>(sm.Current());
    }
    void Run(double s) { engine::Scheduler::Current().RunFor(s); }

    // Google Test builds a new fixture for each test and destroys it after TearDown, so the folder
    // is new each time and still exists during the cleanup above.
    fixtures::TempDir dir_;
};

TEST_F(GameSceneTest, LaysOutThePanelsAroundTheBoardAndShowsTheLevel) {
    // The three leading 3s belong to no slot shown here. They expose a wrong offset: slot 0 would
    // read 3 instead of 5.
    SaveManager::Instance().GetWalletData().toolNums = {3, 3, 3, 5, 0, 2, 1};
    GameScene* s = Open(901);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->levelLoaded);
    GameControl* gc = s->gameControl;
    ASSERT_NE(gc, nullptr);
    EXPECT_EQ(GameControl::gameControl, gc);
    EXPECT_EQ(Global::curLevel, 901);
    EXPECT_EQ(gc->m_level, 901);
    EXPECT_EQ(gc->Parent(), s->layout->Find("control"));

    // Every named node a later rule fills was found.
    for (engine::Node* n : std::initializer_list<engine::Node*>{s->targetBg, s->moveText, s->levelText, s->energyBar, s->energyFill, s->energyIcon,
                            s->energyLock, s->toolBg, s->videoTool, s->settingsBtn, s->fiveMoveLeft, s->skipPanel,
                            s->skipTip})
        EXPECT_NE(n, nullptr);
    for (int i = 0; i < 2; ++i)
        for (engine::Node* n : std::initializer_list<engine::Node*>{s->targetBoxes[i], s->targetIcons[i],
                                s->targetTexts[i], s->targetTicks[i]})
            EXPECT_NE(n, nullptr) << "target box " << i;
    for (int i = 0; i < 4; ++i)
        for (engine::Node* n : std::initializer_list<engine::Node*>{s->toolBtns[i], s->toolIcons[i], s->toolNumBgs[i],
                                s->toolTexts[i]})
            EXPECT_NE(n, nullptr) << "booster slot " << i;
    EXPECT_EQ(s->Find("GameScene/leftDock/targetBg/targets/box0/Text"), s->targetTexts[0]);

    // The controller writes into the layout's panels and moves them, not into stand-ins of its own.
    EXPECT_EQ(gc->m_targetBg, s->targetBg);
    EXPECT_EQ(gc->m_toolBg, s->toolBg);
    EXPECT_EQ(gc->m_moveText, s->moveText);
    EXPECT_EQ(gc->m_levelText, s->levelText);
    EXPECT_EQ(s->moveText->Text(), "17");
    EXPECT_EQ(s->levelText->Text(), "lv 901");

    EXPECT_TRUE(s->targetBoxes[0]->ActiveSelf());
    EXPECT_TRUE(s->targetBoxes[1]->ActiveSelf());
    EXPECT_EQ(s->targetIcons[0]->Key(), "m3game/target/8");
    EXPECT_EQ(s->targetIcons[1]->Key(), "m3game/target/3");
    EXPECT_EQ(s->targetTexts[0]->Text(), "6");
    EXPECT_EQ(s->targetTexts[1]->Text(), "12");
    EXPECT_FALSE(s->targetTicks[0]->ActiveSelf());

    // Slot i counts wallet element i + 3; an empty slot offers to buy.
    const std::string counts[4] = {"5", "", "2", "1"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(s->toolTexts[i]->Text(), counts[i]) << "slot " << i;
    EXPECT_EQ(s->toolNumBgs[0]->Key(), "m3game/ui/num_bg");
    EXPECT_EQ(s->toolNumBgs[1]->Key(), "m3game/ui/add_bg");

    EXPECT_FLOAT_EQ(s->energyFill->FillAmount(), 0.0f);
    EXPECT_FALSE(s->skipPanel->ActiveSelf());
    EXPECT_FALSE(s->videoTool->ActiveSelf());
}

TEST_F(GameSceneTest, AFingerOverACellReachesItsTouchCellAndNothingOfTheLayoutCoversTheBoard) {
    for (auto [w, h] : {std::pair{1280, 720}, std::pair{2340, 1080}}) {
        GameScene* s = Open(901, w, h);
        ASSERT_TRUE(s && s->levelLoaded);
        Run(1);  // panels in place
        GameControl* gc = s->gameControl;
        for (int r = 0; r < 9; ++r)
            for (int c = 0; c < 9; ++c) {
                // GetPoint works in the board's own coordinates. Converting to world space takes
                // in the board's scale, so the same loop holds for both screen sizes.
                const engine::Vec2 at = gc->m_board->LocalToWorld(gc->GetPoint(r, c).xy());
                // The cast gives null when a panel or other node is picked instead of a cell,
                // which is how a covered cell shows up.
                auto* cell = dynamic_cast<Board*>(engine::PickNode(*s, at));
                ASSERT_NE(cell, nullptr) << "cell " << r << "," << c << " on " << w << "x" << h;
                EXPECT_EQ(cell->row, r);
                EXPECT_EQ(cell->col, c);
            }
        EXPECT_EQ(engine::PickNode(*s, s->settingsBtn->WorldPosition()), s->settingsBtn);
        EXPECT_EQ(engine::PickNode(*s, s->toolBtns[2]->WorldPosition()), s->toolBtns[2]);
        // Ends this scene before the next size is opened; s and gc must not be used after it.
        engine::SceneManager::Instance().Clear();
    }
}

TEST_F(GameSceneTest, ALoneTargetSitsInTheMiddleOfThePanel) {
    GameScene* s = Open(902);
    ASSERT_TRUE(s && s->levelLoaded);
    EXPECT_TRUE(s->targetBoxes[0]->ActiveSelf());
    EXPECT_FALSE(s->targetBoxes[1]->ActiveSelf());
    EXPECT_FLOAT_EQ(s->targetBoxes[0]->Position().y, 39.0f);
    EXPECT_EQ(s->targetIcons[0]->Key(), "m3game/target/11");
    EXPECT_EQ(s->targetTexts[0]->Text(), "9");
}

TEST_F(GameSceneTest, BoardFadesInAndPanelsSlideInFromTheirSides) {
    GameScene* s = Open(901);
    ASSERT_TRUE(s && s->levelLoaded);
    GameControl* gc = s->gameControl;
    const float targetHome = -233, toolHome = 0;
    EXPECT_FLOAT_EQ(gc->m_board->GroupAlpha(), 0.0f);
    // Just before the slide begins, both panels still wait 400 units outside their homes: the
    // targets at -633 and the tools at 400.
    Run(0.29);
    EXPECT_FLOAT_EQ(s->targetBg->Position().x, targetHome - 400);
    EXPECT_FLOAT_EQ(s->toolBg->Position().x, toolHome + 400);
    // 0.51 s in total, by which time the fade must be complete.
    Run(0.22);
    EXPECT_FLOAT_EQ(gc->m_board->GroupAlpha(), 1.0f);
    // 0.81 s in total, by which time both panels must have arrived.
    Run(0.3);
    EXPECT_FLOAT_EQ(s->targetBg->Position().x, targetHome);
    EXPECT_FLOAT_EQ(s->toolBg->Position().x, toolHome);
}

TEST_F(GameSceneTest, WideScreensShrinkTheBoardAndPanelsToFitTheHeight) {
    struct Case {
        int w, h;
        float board, panels;
    };
    // The usual 0.95 times the ratio of 1280/720 to 2340/1080, about 0.95 * 0.8205 = 0.7795. The
    // 1280 x 960 case is narrower than 1280/720 and keeps 0.95.
    const float a = 1080.0f * 1280.0f * 0.95f / (2340.0f * 720.0f);
    for (const Case& c : {Case{1280, 720, 0.95f, 1.0f}, Case{1280, 960, 0.95f, 1.0f}, Case{2340, 1080, a, a}}) {
        GameScene* s = Open(901, c.w, c.h);
        ASSERT_TRUE(s && s->levelLoaded);
        GameControl* gc = s->gameControl;
        EXPECT_NEAR(gc->m_board->Scale().x, c.board, 1e-4) << c.w << "x" << c.h;
        EXPECT_NEAR(gc->m_winScale, c.board, 1e-4) << c.w << "x" << c.h;
        EXPECT_NEAR(s->targetBg->Scale().x, c.panels, 1e-4) << c.w << "x" << c.h;
        EXPECT_NEAR(s->toolBg->Scale().y, c.panels, 1e-4) << c.w << "x" << c.h;
        // The whole board (9 cells and the frame the border tiles draw about 12 units beyond them) stays on the
        // canvas.
        const float canvasH = engine::SceneManager::Instance().CanvasSize().y;
        // The board and frame span 744 units, which come to 706.8 at scale 0.95 and about 580 at
        // 0.7795.
        EXPECT_LE((9 * 80 + 2 * 12) * gc->m_board->Scale().y, canvasH) << c.w << "x" << c.h;
        engine::SceneManager::Instance().Clear();
    }
}

TEST_F(GameSceneTest, ALevelThatCannotBeReadLeavesAMessageAndLeavingEndsTheLevel) {
    GameScene* s = Open(903);
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->levelLoaded);
    auto* problem = s->FindAs<engine::Label>("problem/Text");
    ASSERT_NE(problem, nullptr);
    EXPECT_NE(problem->Text().find("903"), std::string::npos);
    // ActiveInHierarchy also counts a hidden parent, so the check holds whether the panel itself
    // or its dock is switched off.
    EXPECT_FALSE(s->targetBg->ActiveInHierarchy());
    EXPECT_FALSE(s->toolBg->ActiveInHierarchy());
    Run(3);  // the idle timer never started, nothing else runs on an unbuilt board
    // Its button leads back to the title screen while there is no home screen.
    auto* back = s->FindAs<engine::Button>("problem/back");
    ASSERT_NE(back, nullptr);
    // The press only requests the change of scene. Once it is applied, s, problem and back point
    // into a scene that has been left, so s is assigned anew below.
    back->Press();
    ASSERT_TRUE(engine::SceneManager::Instance().ApplyPending());
    EXPECT_EQ(engine::SceneManager::Instance().CurrentName(),
              engine::SceneManager::IsRegistered("Main") ? "Main" : "Start");
    EXPECT_EQ(GameControl::gameControl, nullptr);

    s = Open(901);
    ASSERT_TRUE(s && s->levelLoaded);
    // The same check for a level that did load: clearing the scene must also reset the static
    // controller pointer.
    engine::SceneManager::Instance().Clear();
    EXPECT_EQ(GameControl::gameControl, nullptr);
}

TEST_F(GameSceneTest, TheTitleScreensPlayButtonOpensTheBoard) {
    SaveManager::Instance().GetWalletData().gameLevel = 902;
    auto& sm = engine::SceneManager::Instance();
    sm.LoadScene("Start");
    ASSERT_TRUE(sm.ApplyPending());
    auto* title = dynamic_cast<StartScene*>(sm.Current());
    ASSERT_NE(title, nullptr);
    Run(1.5);  // the logo lands and the button appears
    title->btn_Play->Press();
    ASSERT_TRUE(sm.ApplyPending());
    EXPECT_EQ(sm.CurrentName(), "game");
    auto* s = dynamic_cast<GameScene*>(sm.Current());
    ASSERT_TRUE(s && s->levelLoaded);
    // The number set in the wallet at the start must come through the title screen to the
    // controller.
    EXPECT_EQ(s->gameControl->m_level, 902);
}

}  // namespace
