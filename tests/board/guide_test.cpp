// The in-level tutorial: which step each tutorial level shows at each point, the board's restriction to the
// guided cells, the overlay's holes, and the booster tutorial's hand-over from the bar to the board.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/BaseBox.h"
#include "board/Board.h"
#include "board/GameControl.h"
#include "board/GameGuide.h"
#include "board/Guide.h"
#include "board/rules/GameAction.h"
#include "board/rules/GameTool.h"
#include "board/rules/ToolPanelCtrl.h"
#include "engine/scene/Node.h"
#include "shell/Global.h"
#include "shell/SaveManager.h"
#include "tests/board/ToolFixture.h"

using tooltest::PlainRows;
using tooltest::ToolBoard;

namespace {

// Rows top first. Dragging (1, 2) down makes the row 1 1 1 at c = 1: the guided swap. (3, 1) with (4, 1)
// makes the column 3 3 3 at r = 4: a valid swap the tutorial does not ask for.
const std::vector<std::string> kLevel1Rows = {"45612", "31453", "12134", "56523"};

GuideConfig Config(const std::string& json) {
    std::string error;
    auto c = GuideConfig::Parse(json, "fixture", &error);
    EXPECT_TRUE(c.has_value()) << error;
    return c.value_or(GuideConfig{});
}

const char* kLevel1Guide = R"({
  "level": 1,
  "stepList": [
    {"step": 1, "guideSprite": "", "guideText": "Drag the heart down!",
     "showPoints": [{"x": 0, "y": 1}, {"x": 1, "y": 1}, {"x": 2, "y": 1}, {"x": 1, "y": 2}],
     "swapPoints": [{"x": 1, "y": 2}, {"x": 1, "y": 1}],
     "isShowTap": false, "maskPos": {"x": 0, "y": 170}, "maskRect": {"x": 0, "y": 0}},
    {"step": 2, "guideSprite": "", "guideText": "Collect these. Tap to play!", "showPoints": [], "swapPoints": [],
     "isShowTap": true, "maskPos": {"x": -525, "y": -50}, "maskRect": {"x": 180, "y": 380}}
  ]
})";

// A booster step, then the cell the booster goes on.
const char* kBoosterGuide = R"({
  "level": 12,
  "stepList": [
    {"step": 1, "guideText": "Meet the hammer!", "showPoints": [], "swapPoints": [], "isShowTap": false,
     "maskPos": {"x": 0, "y": 0}, "maskRect": {"x": 0, "y": 0}},
    {"step": 2, "guideText": "Tap this piece.", "showPoints": [{"x": 3, "y": 2}], "swapPoints": [{"x": 3, "y": 2}],
     "isShowTap": false, "maskPos": {"x": 0, "y": -210}, "maskRect": {"x": 0, "y": 0}}
  ]
})";

// What the end of the target presentation does: the tutorial's first step, with input on when one shows. (The
// boards here have run their own level start before the tutorial file was handed to them.)
bool HandOver(GameControl& g) {
    const bool shown = g.gameGuide->ShowGuide();
    if (shown) g.ControlTouch = true;
    return shown;
}

int Marks(const GameControl& g) {
    int n = 0;
    for (int r = 0; r < g.Row_InMap; ++r)
        for (int c = 0; c < g.Col_InMap; ++c) n += g.Guide_Arr[r][c];
    return n;
}

Board* TouchAt(GameControl& g, int r, int c) {
    for (Board* b : g.m_boards)
        if (b->row == r && b->col == c) return b;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------------------------

TEST(LevelTutorial, LevelOneAllowsOnlyTheGuidedSwapThenShowsATapClosedStep) {
    ToolBoard b(1, kLevel1Rows);
    GameControl& g = b.gc();
    g.gameGuide->config = Config(kLevel1Guide);
    Global::bringBoosts = {true, false, false};

    ASSERT_TRUE(HandOver(g));
    EXPECT_EQ(g.gameGuide->stepNum, 1);
    EXPECT_TRUE(g.GuideSwitch);
    EXPECT_EQ(Marks(g), 2);
    EXPECT_EQ(g.Guide_Arr[1][2], 1);
    EXPECT_EQ(g.Guide_Arr[1][1], 1);
    Guide* tip = g.gameGuide->gradeTip;
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(tip->Shown());
    EXPECT_EQ(tip->_guideTxt->Text(), "Drag the heart down!");
    EXPECT_EQ(tip->_panel->HoleRects().size(), 4u);
    EXPECT_TRUE(tip->_handObj->ActiveSelf());

    // The dark layer lets a finger through only where a hole is.
    Board* guided = TouchAt(g, 1, 1);
    EXPECT_EQ(engine::PickNode(g, guided->WorldPosition()), guided);
    EXPECT_EQ(engine::PickNode(g, TouchAt(g, 4, 1)->WorldPosition()), tip->_panel);

    // A swap the tutorial does not show is refused, though it would make a line; so is one with a single
    // guided cell. Input stays on and no move is spent.
    BaseBox* other = b.At(3, 1);
    g.SwapCenter(other, 4, 1);
    g.SwapCenter(b.At(1, 1), 0, 1);
    EXPECT_TRUE(g.ControlTouch);
    EXPECT_EQ(b.At(3, 1), other);
    EXPECT_TRUE(g.GuideSwitch);
    b.Run(1);
    EXPECT_EQ(g.m_moveNum, 20);

    // The guided swap goes through and ends the step.
    g.SwapCenter(b.At(1, 2), 1, 1);
    EXPECT_FALSE(g.ControlTouch);
    EXPECT_FALSE(g.GuideSwitch);
    EXPECT_EQ(Marks(g), 0);
    EXPECT_FALSE(tip->Shown());
    ASSERT_TRUE(b.RunToRest());
    EXPECT_EQ(g.m_moveNum, 19);

    // At rest the second step points at the targets; it leaves the board free and closes on a tap.
    EXPECT_EQ(g.gameGuide->stepNum, 2);
    EXPECT_TRUE(tip->Shown());
    EXPECT_FALSE(g.GuideSwitch);
    EXPECT_EQ(tip->_panel->HoleRects().size(), 1u);
    EXPECT_TRUE(tip->_tapObject->ActiveSelf());
    tip->OnPanelClick();
    EXPECT_TRUE(tip->IsDestroyed());

    // Nothing more, and the first levels never start boosters from the tutorial.
    EXPECT_FALSE(g.gameGuide->ShowGuide());
    EXPECT_TRUE(Global::bringBoosts[0]);
    EXPECT_TRUE(g.ControlTouch);
}

TEST(LevelTutorial, LevelTwelvesBoosterStepHandsOverToTheCellWhereTheHammerGoes) {
    ToolBoard b(12, PlainRows(5, 5));
    GameControl& g = b.gc();
    g.gameGuide->config = Config(kBoosterGuide);
    // No hammer left: the tutorial's hammer is free, so it is handed over all the same.
    b.Wallet().toolNums[3] = 0;
    g.gameTool->InitTool();
    Global::freeBoosts = true;

    ASSERT_TRUE(HandOver(g));
    EXPECT_TRUE(Global::freeBoosts) << "the gifts wait for the end of the tutorial";
    Guide* tip = g.gameGuide->gradeTip;
    ASSERT_NE(tip, nullptr);
    engine::Button* hammer = g.gameTool->toolBtns[0];
    // The hammer button is lifted above the dark layer with the hand on it; every swap is held back.
    EXPECT_TRUE(g.GuideSwitch);
    EXPECT_EQ(Marks(g), 0);
    EXPECT_EQ(hammer->Parent(), tip);
    EXPECT_EQ(engine::PickNode(g, hammer->WorldPosition()), hammer);

    // Picking the hammer ends that step; the next one marks the one cell it may be used on.
    hammer->Press();
    EXPECT_EQ(g.m_toolIndex, GameTool::kHammer);
    EXPECT_TRUE(g.GuideSwitch);
    EXPECT_EQ(Marks(g), 1);
    EXPECT_EQ(g.Guide_Arr[3][2], 1);
    EXPECT_EQ(g.gameGuide->stepNum, 2);
    EXPECT_EQ(hammer->Parent(), g.m_toolPanel);
    EXPECT_TRUE(tip->Shown());
    EXPECT_EQ(tip->_panel->HoleRects().size(), 1u);

    // Elsewhere the hammer does nothing; on the marked cell it works, for free.
    BaseBox* elsewhere = b.At(0, 0);
    g.UseTool(0, 0);
    EXPECT_EQ(g.Status_Arr[0][0], GameControl::_Available_);
    EXPECT_EQ(g.m_toolIndex, GameTool::kHammer);
    g.UseTool(3, 2);
    EXPECT_EQ(g.Status_Arr[3][2], GameControl::_Prepare_To_Clear_);
    EXPECT_EQ(g.m_toolIndex, -1);
    EXPECT_FALSE(g.GuideSwitch);
    EXPECT_FALSE(tip->Shown());
    EXPECT_EQ(b.Wallet().toolNums[3], 0);
    EXPECT_EQ(hammer->Parent(), g.m_toolBg);

    // The rest after the hammer's work (its pass at 0.7 s, the refill after it) starts the level's boosters,
    // once.
    b.Run(0.69);
    EXPECT_EQ(g.gameGuide->stepNum, 2);
    b.Run(2);
    EXPECT_EQ(b.At(0, 0), elsewhere);
    EXPECT_EQ(g.gameGuide->stepNum, 3);
    EXPECT_FALSE(Global::freeBoosts);
    EXPECT_FALSE(g.gameGuide->ShowGuide());
}

TEST(LevelTutorial, TheTutorialsFreeBoosterPutDownCanBePickedUpAgain) {
    ToolBoard b(24, PlainRows(5, 5));
    GameControl& g = b.gc();
    g.gameGuide->config = Config(kBoosterGuide);
    b.Wallet().toolNums[4] = 0;
    g.gameTool->InitTool();
    std::vector<std::string> sounds;
    g.gameAction->onSound = [&](std::string_view n, float) { sounds.emplace_back(n); };
    ASSERT_TRUE(HandOver(g));
    g.OnToolClick(GameTool::kCross);
    ASSERT_EQ(g.m_toolIndex, GameTool::kCross);
    g.OnToolClick(GameTool::kCross);
    EXPECT_EQ(g.m_toolIndex, -1);
    // Still the tutorial's cross: no purchase offer. Picking it again ends the cell step, as any pick during
    // a step does, and the tutorial moves on to the level's boosters.
    g.OnToolClick(GameTool::kCross);
    EXPECT_EQ(g.m_toolIndex, GameTool::kCross);
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "ui_prop_show"), 0);
    EXPECT_FALSE(g.GuideSwitch);
    EXPECT_EQ(g.gameGuide->stepNum, 3);
    b.Run(0.3);
    ASSERT_TRUE(g.ControlTouch);
    // Outside the tutorial the slot is an ordinary one again: with none left it offers the purchase.
    g.UseTool(3, 2);
    EXPECT_EQ(b.Wallet().toolNums[4], 0);
    ASSERT_TRUE(b.RunToRest());
    g.OnToolClick(GameTool::kCross);
    EXPECT_EQ(g.m_toolIndex, -1);
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "ui_prop_show"), 1);
}

TEST(LevelTutorial, EachTutorialLevelShowsItsStepsAndStartsItsBoostersOnce) {
    // What successive calls do: 'T' a step shown, 'B' the booster start (input off, gifts placed), 'F'
    // nothing.
    struct Case {
        int level;
        std::string calls;
    };
    const std::vector<Case> cases = {
        {2, "TTFF"},  {5, "TTFF"},  {6, "TFFF"},  {7, "TBFF"},  {17, "TBFF"}, {52, "TBFF"}, {350, "TBFF"},
        {24, "TTBF"}, {32, "TTBF"}, {96, "TTBF"}, {62, "TFFF"}, {10, "FFFF"}, {60, "FFFF"},
    };
    // Three steps of each kind; the steps a level does not use are never read.
    const std::string step = R"({"guideText": "x", "showPoints": [{"x": 1, "y": 1}],
        "swapPoints": [{"x": 1, "y": 1}, {"x": 2, "y": 1}], "isShowTap": false, "maskPos": {"x": 0, "y": 0},
        "maskRect": {"x": 100, "y": 100}})";
    const std::string json = R"({"level": 0, "stepList": [)" + step + "," + step + "," + step + "]}";
    for (const Case& k : cases) {
        SCOPED_TRACE("level " + std::to_string(k.level));
        ToolBoard b(k.level, PlainRows(5, 5), {}, false);
        GameControl& g = b.gc();
        g.gameGuide->config = Config(json);
        std::string got;
        for (size_t i = 0; i < k.calls.size(); ++i) {
            g.ControlTouch = true;
            Global::freeBoosts = true;
            const bool shown = g.gameGuide->ShowGuide();
            const bool boosters = !Global::freeBoosts;
            got += shown ? 'T' : boosters ? 'B' : 'F';
            if (boosters) {
                EXPECT_FALSE(g.ControlTouch) << "input stays off until the gifts are placed";
            }
        }
        EXPECT_EQ(got, k.calls);
    }
}

TEST(LevelTutorial, TheTapStepOfLevelSixtyTwoLeavesTheBoardFreeAndItsTapStartsTheBoosters) {
    ToolBoard b(62, PlainRows(5, 5));
    GameControl& g = b.gc();
    g.gameGuide->config = Config(kLevel1Guide);
    Global::freeBoosts = true;
    ASSERT_TRUE(HandOver(g));
    EXPECT_EQ(g.gameGuide->stepNum, 1);
    EXPECT_TRUE(Global::freeBoosts);
    EXPECT_FALSE(g.GuideSwitch);
    EXPECT_EQ(Marks(g), 0);
    Guide* tip = g.gameGuide->gradeTip;
    ASSERT_NE(tip, nullptr);
    // The overlay is over everything the board holds.
    EXPECT_EQ(tip, g.Children().back().get());
    g.ControlTouch = false;
    tip->OnPanelClick();
    EXPECT_TRUE(tip->IsDestroyed());
    EXPECT_TRUE(g.ControlTouch);
    EXPECT_FALSE(Global::freeBoosts);
    b.Run(0.1);
    int specials = 0;
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c) specials += b.At(r, c)->m_specialType == SpecialType::Color_Clear;
    EXPECT_EQ(specials, 1);
}

TEST(LevelTutorial, ABoardPlayingARecordHasNoTutorialAndAMissingStepEndsIt) {
    // Boards made from a record in code (tests, the editor's try-out) never read a tutorial file.
    ToolBoard b(1, kLevel1Rows, {}, false);
    EXPECT_FALSE(b.gc().gameGuide->ShowGuide());
    EXPECT_FALSE(b.gc().GuideSwitch);
    EXPECT_EQ(b.gc().gameGuide->getConfig(), nullptr);

    // A tutorial with fewer steps than its level shows: the missing step is skipped and, past the first step,
    // the level's boosters start at once.
    ToolBoard t(12, PlainRows(5, 5), {}, false);
    GameControl& g = t.gc();
    GuideConfig one = Config(kBoosterGuide);
    one.stepList.resize(1);
    g.gameGuide->config = one;
    Global::freeBoosts = true;
    EXPECT_TRUE(g.gameGuide->ShowGuide());
    EXPECT_FALSE(g.gameGuide->ShowGuide());
    EXPECT_FALSE(Global::freeBoosts);
    EXPECT_FALSE(g.gameGuide->ShowGuide());
}

}  // namespace
