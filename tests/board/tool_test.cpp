// Boosters: when the start-of-level gifts turn their pieces, which wallet element each booster of the bar and
// each pre-level booster draws on, the slots each level unlocks, the selection rules of the bar, and what
// each booster does to the board.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "board/BaseBox.h"
#include "board/GameControl.h"
#include "board/rules/GameAction.h"
#include "board/rules/GameTool.h"
#include "board/rules/ToolPanelCtrl.h"
#include "board/rules/VideoTool.h"
#include "engine/scene/Widgets.h"
#include "engine/time/Scheduler.h"
#include "engine/tween/Tween.h"
#include "shell/Global.h"
#include "shell/SaveManager.h"
#include "tests/board/ToolFixture.h"

using tooltest::PlainRows;
using tooltest::ToolBoard;

namespace {

// Runs the scheduler call by call for `seconds` and notes, at the time it happens (counted from now), every
// piece that becomes special ("3.500 A") and the moment input comes on ("4.700 input").
std::vector<std::string> Watch(ToolBoard& b, double seconds) {
    GameControl& g = b.gc();
    std::map<const BaseBox*, SpecialType> seen;
    std::vector<std::string> out;
    bool input = g.ControlTouch;
    engine::Scheduler& s = engine::Scheduler::Current();
    const engine::Micros start = s.Now(), end = start + engine::ToMicros(seconds);
    auto note = [&](const std::string& what) {
        char t[16];
        std::snprintf(t, sizeof t, "%.3f ", static_cast<double>(s.Now() - start) / 1e6);
        out.push_back(t + what);
    };
    while (auto due = s.NextDue()) {
        if (*due > end) break;
        s.Step();
        for (int c = 0; c < g.Col_InMap; ++c)
            for (int r = 0; r < g.Row_InMap; ++r) {
                const BaseBox* box = g.Box_Arr[r][c];
                if (!box || box->m_specialType == SpecialType::No_Clear || seen.count(box)) continue;
                seen[box] = box->m_specialType;
                note(std::string(1, boardtest::SpecialLetter(box->m_specialType)));
            }
        if (g.ControlTouch && !input) note("input");
        input = g.ControlTouch;
    }
    return out;
}

int Specials(GameControl& g) {
    int n = 0;
    for (int r = 0; r < g.Row_InMap; ++r)
        for (int c = 0; c < g.Col_InMap; ++c)
            if (g.Box_Arr[r][c] && g.Box_Arr[r][c]->m_specialType != SpecialType::No_Clear) ++n;
    return n;
}

// ---------------------------------------------------------------------------------------------------------------
// Start-of-level gifts

TEST(StartGifts, StreakOfThreeAllThreeBoostersAndTheFreeGiftTurnTheirPiecesOnTime) {
    ToolBoard b(40, PlainRows(6, 6));
    ASSERT_TRUE(b.Built());
    GameControl& g = b.gc();
    SingleData& single = SaveManager::Instance().GetSingleData();
    single.winStreakOpen = true;
    single.winCount = 3;
    Global::bringBoosts = {true, true, true};
    Global::freeBoosts = true;
    b.Wallet().toolNums = {2, 2, 2, 3, 3, 3, 3};
    g.ControlTouch = false;

    g.gameTool->InitBringBoost();
    // The flags are used up at once: they belong to this one level start.
    EXPECT_EQ(Global::bringBoosts, (std::array<bool, 3>{false, false, false}));
    EXPECT_FALSE(Global::freeBoosts);
    // Past the free levels each pre-level booster costs one; the bar's boosters and the free gift cost
    // nothing.
    EXPECT_EQ(b.Wallet().toolNums, (std::array<int32_t, 7>{1, 1, 1, 3, 3, 3, 3}));

    EXPECT_EQ(Watch(b, 5),
              (std::vector<std::string>{"2.200 X", "2.400 F", "2.600 C", "3.500 A", "3.700 A", "3.900 C",
                                        "4.100 R", "4.300 X", "4.500 X", "4.700 input"}));
    EXPECT_EQ(Specials(g), 9);
}

TEST(StartGifts, APreLevelBoosterIsFreeUpToItsLevel) {
    struct Case {
        int level;
        int flag;
        int walletAfter;
        std::string specials;
    };
    const std::vector<Case> cases = {
        {14, 0, 2, "AA"}, {15, 0, 1, "AA"}, {18, 1, 2, "CR"},
        {19, 1, 1, "CR"}, {22, 2, 2, "X"},  {23, 2, 1, "X"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE("level " + std::to_string(k.level) + ", booster " + std::to_string(k.flag));
        ToolBoard b(k.level, PlainRows(6, 6));
        b.Wallet().toolNums = {2, 2, 2, 0, 0, 0, 0};
        Global::bringBoosts[k.flag] = true;
        b.gc().ControlTouch = false;
        b.gc().gameTool->InitBringBoost();
        EXPECT_EQ(b.Wallet().toolNums[k.flag], k.walletAfter);
        std::string got;
        for (const std::string& e : Watch(b, 2))
            if (e.find("input") == std::string::npos) got += e.back();
        EXPECT_EQ(got, k.specials);
        EXPECT_TRUE(b.gc().ControlTouch);
    }
}

TEST(StartGifts, AGiftWithNoPlainPieceLeftIsSkippedAndInputStillComesOn) {
    // Two plain pieces for three gifts (two bombs and a colour piece); the rest of the board is bottles.
    ToolBoard b(30, {"bbbb", "b1b2", "bbbb"});
    GameControl& g = b.gc();
    Global::bringBoosts = {true, false, true};
    g.ControlTouch = false;
    g.gameTool->InitBringBoost();
    // The colour piece's turn (0.5 s) passes without a piece; input comes on after all three turns (0.9 s).
    EXPECT_EQ(Watch(b, 2), (std::vector<std::string>{"0.100 A", "0.300 A", "0.900 input"}));
}

TEST(StartGifts, APieceMatchedAwayBeforeItsTimeLosesItsGiftAndNothingElseIsTouched) {
    ToolBoard b(30, PlainRows(6, 6));
    GameControl& g = b.gc();
    Global::freeBoosts = true;
    std::vector<BaseBox*> before = g.gameTool->InitBoxList();
    ASSERT_EQ(before.size(), 36u);
    g.gameTool->InitBringBoost();
    // Whichever piece was chosen is marked for clearing before 0.1 s: it is no longer a plain piece at rest.
    for (BaseBox* box : before) g.Status_Arr[box->m_row][box->m_col] = GameControl::_Prepare_To_Clear_;
    b.Run(0.2);
    EXPECT_EQ(Specials(g), 0);
}

TEST(GiftPieces, OnlyMovablePlainColoursAtRestCanReceiveAGift) {
    // Row by row from the bottom: a bottle, a special, a stone, a piece in a cage, a coated piece, and plain
    // ones.
    ToolBoard b(30, {"1234", "bRs5", "6123"}, [](MapData& d) {
        d.objCage.push_back(boardtest::Obj(0, 1, 1, 3, 1));
        d.objRubber.push_back(boardtest::Obj(1, 0, 0, 0, 2));  // a bubble coat on (0, 2)
    });
    GameControl& g = b.gc();
    g.Status_Arr[2][0] = GameControl::_Prepare_To_Clear_;
    std::vector<std::string> cells;
    for (BaseBox* box : g.gameTool->InitBoxList())
        cells.push_back(std::to_string(box->m_row) + std::to_string(box->m_col));
    // Scanned bottom row first, left to right; (2, 0) is being cleared, (3, 1) is caged.
    EXPECT_EQ(cells, (std::vector<std::string>{"00", "10", "30", "02", "12", "22", "32"}));
    std::vector<std::string> noBubble;
    for (BaseBox* box : g.gameTool->InitNotBubbleBoxList())
        noBubble.push_back(std::to_string(box->m_row) + std::to_string(box->m_col));
    EXPECT_EQ(noBubble, (std::vector<std::string>{"00", "10", "30", "12", "22", "32"}));

    std::vector<BaseBox*> list = g.gameTool->InitBoxList();
    for (size_t n = list.size(); n > 0; --n) {
        ASSERT_NE(g.gameTool->GetBoxByList(list), nullptr);
        EXPECT_EQ(list.size(), n - 1);
    }
    EXPECT_EQ(g.gameTool->GetBoxByList(list), nullptr);
}

// ---------------------------------------------------------------------------------------------------------------
// The bar

TEST(BoosterBar, EachSlotOpensAtItsLevelAndShowsItsWalletElement) {
    struct Case {
        int level;
        std::array<bool, 4> open;
    };
    const std::vector<Case> cases = {
        {11, {false, false, false, false}}, {12, {true, false, false, false}},
        {20, {true, false, false, false}},  {24, {true, true, false, false}},
        {27, {true, true, true, false}},    {31, {true, true, true, false}},
        {32, {true, true, true, true}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE("level " + std::to_string(k.level));
        ToolBoard b(k.level, PlainRows(4, 4));
        // Elements 3 to 6 are the bar's: hammer, cross, bomb, windmill.
        b.Wallet().toolNums = {9, 9, 9, 5, 7, 0, 2};
        b.gc().gameTool->InitTool();
        const GameTool& t = *b.gc().gameTool;
        const std::array<std::string, 4> counts{"5", "7", "", "2"};
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE("slot " + std::to_string(i));
            EXPECT_EQ(t.toolBtns[i]->Interactable(), k.open[i]);
            EXPECT_EQ(t.toolBtns[i]->Key(), k.open[i] ? "m3game/ui/tool_slot" : "m3game/ui/tool_slot_lock");
            EXPECT_EQ(t.toolIcon[i]->ActiveSelf(), k.open[i]);
            EXPECT_EQ(t.toolText[i]->ActiveSelf(), k.open[i]);
            if (!k.open[i]) continue;
            EXPECT_EQ(t.toolText[i]->Text(), counts[i]);
            EXPECT_EQ(t.toolAdd[i]->Key(), i == 2 ? "m3game/ui/add_bg" : "m3game/ui/num_bg");
        }
        // A locked slot does nothing even when pressed in code.
        b.gc().ControlTouch = true;
        b.gc().OnToolClick(3);
        EXPECT_EQ(b.gc().m_toolIndex, k.open[3] ? 3 : -1);
    }
}

TEST(BoosterBar, ABoardNothingShowsKeepsEachSlotsCountAndLockWithoutItsPictures) {
    const bool callbacksOnly = engine::Tweens::CallbacksOnly();
    engine::Tweens::SetCallbacksOnly(true);
    {
        ToolBoard b(24, PlainRows(4, 4));
        b.Wallet().toolNums = {9, 9, 9, 5, 7, 0, 2};
        b.gc().gameTool->InitTool();
        const GameTool& t = *b.gc().gameTool;
        const std::array<int, 4> counts{5, 7, 0, 2};
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE("slot " + std::to_string(i));
            EXPECT_EQ(t.toolNums[i], counts[i]);
            EXPECT_EQ(t.toolBtns[i]->Interactable(), i < 2);
            EXPECT_EQ(t.toolIcon[i], nullptr);
            EXPECT_EQ(t.toolText[i], nullptr);
        }
        // The slots still answer the rules: an open one with boosters is selected, a spent one counts down.
        b.gc().ControlTouch = true;
        b.gc().OnToolClick(1);
        EXPECT_EQ(b.gc().m_toolIndex, 1);
        b.gc().gameTool->UseTool(1);
        EXPECT_EQ(t.toolNums[1], 6);
        EXPECT_EQ(b.Wallet().toolNums[4], 6);
    }
    engine::Tweens::SetCallbacksOnly(callbacksOnly);
}

TEST(BoosterBar, TheCrossDrawsOnElementFourAndTheBombOnFive) {
    ToolBoard b(40, PlainRows(6, 6));
    GameControl& g = b.gc();
    b.Wallet().toolNums = {0, 0, 0, 3, 4, 5, 6};
    g.gameTool->InitTool();
    g.ControlTouch = true;

    g.OnToolClick(GameTool::kCross);
    ASSERT_EQ(g.m_toolIndex, GameTool::kCross);
    g.UseTool(2, 2);
    EXPECT_EQ(b.Wallet().toolNums, (std::array<int32_t, 7>{0, 0, 0, 3, 3, 5, 6}));
    EXPECT_EQ(g.gameTool->toolText[1]->Text(), "3");
    ASSERT_TRUE(b.RunToRest());

    // The bottom-left corner is out of the cross's reach: still a plain piece.
    g.OnToolClick(GameTool::kBomb);
    g.UseTool(0, 0);
    EXPECT_EQ(b.At(0, 0)->m_specialType, SpecialType::Area_Clear);
    EXPECT_EQ(b.Wallet().toolNums, (std::array<int32_t, 7>{0, 0, 0, 3, 3, 4, 6}));
    EXPECT_EQ(g.gameTool->toolNums, (std::array<int, 4>{3, 3, 4, 6}));
    // A booster never costs a move.
    EXPECT_EQ(g.m_moveNum, 20);
}

TEST(BoosterBar, PressingASlotWhileOneIsSelectedOnlyPutsTheSelectionDown) {
    ToolBoard b(40, PlainRows(5, 5));
    GameControl& g = b.gc();
    g.ControlTouch = true;
    g.OnToolClick(GameTool::kHammer);
    EXPECT_EQ(g.m_toolIndex, GameTool::kHammer);
    ASSERT_NE(g.m_toolPanel, nullptr);
    EXPECT_TRUE(g.m_toolPanel->Shown());
    // The selected slot is lifted above the panel's dimming.
    EXPECT_EQ(g.gameTool->toolBtns[0]->Parent(), g.m_toolPanel);
    g.OnToolClick(GameTool::kCross);
    EXPECT_EQ(g.m_toolIndex, -1);
    EXPECT_EQ(g.gameTool->toolBtns[0]->Parent(), g.m_toolBg);
    b.Run(0.3);
    EXPECT_FALSE(g.m_toolPanel->Shown());
    // Without input the bar does nothing.
    g.ControlTouch = false;
    g.OnToolClick(GameTool::kHammer);
    EXPECT_EQ(g.m_toolIndex, -1);
}

TEST(BoosterBar, AnEmptySlotOffersTheBoosterAndABoughtOneIsSelectedAtOnce) {
    ToolBoard b(40, PlainRows(5, 5));
    GameControl& g = b.gc();
    b.Wallet().toolNums = {3, 3, 3, 0, 3, 3, 3};
    g.gameTool->InitTool();
    g.ControlTouch = true;
    std::vector<std::string> sounds;
    g.gameAction->onSound = [&](std::string_view n, float) { sounds.emplace_back(n); };
    g.OnToolClick(GameTool::kHammer);
    EXPECT_EQ(g.m_toolIndex, -1);
    EXPECT_EQ(g.m_clickToolIndex, GameTool::kHammer);
    EXPECT_EQ(sounds, std::vector<std::string>{"ui_prop_show"});
    // What the purchase popup does once the player bought one hammer.
    b.Wallet().toolNums[3] += 1;
    g.BuyCallBack();
    EXPECT_EQ(g.m_toolIndex, GameTool::kHammer);
    EXPECT_EQ(g.gameTool->toolText[0]->Text(), "1");
    EXPECT_EQ(g.gameTool->toolAdd[0]->Key(), "m3game/ui/num_bg");
    EXPECT_TRUE(g.m_toolPanel->Shown());
}

TEST(BoosterBar, ARewardDuringTheLevelRefreshesTheCounts) {
    ToolBoard b(40, PlainRows(5, 5));
    GameControl& g = b.gc();
    b.Wallet().toolNums[6] = 0;
    g.gameTool->InitTool();
    EXPECT_EQ(g.gameTool->toolText[3]->Text(), "");
    b.Wallet().toolNums[6] = 4;
    g.OnGetReward({});
    EXPECT_EQ(g.gameTool->toolText[3]->Text(), "4");
    EXPECT_EQ(g.m_toolIndex, -1);
}

// ---------------------------------------------------------------------------------------------------------------
// Using a booster

TEST(UsingBoosters, ARejectedBombTapLeavesTheBombSelected) {
    // (0, 0) a bottle, (1, 0) a special, (2, 0) an iced piece, (3, 0) a piece in a bubble blocker.
    ToolBoard b(40, {"1234", "3412", "bR56"}, [](MapData& d) {
        d.objIce.push_back(boardtest::Obj(0, 0, 1, 2, 0));
        d.objPaoPao.push_back(boardtest::Obj(0, 1, 1, 3, 0));
    });
    GameControl& g = b.gc();
    b.Wallet().toolNums[5] = 2;
    g.gameTool->InitTool();
    g.ControlTouch = true;
    g.OnToolClick(GameTool::kBomb);
    for (int r = 0; r < 4; ++r) {
        SCOPED_TRACE("cell (" + std::to_string(r) + ", 0)");
        g.UseTool(r, 0);
        EXPECT_EQ(g.m_toolIndex, GameTool::kBomb);
        EXPECT_EQ(b.Wallet().toolNums[5], 2);
        EXPECT_TRUE(g.m_toolPanel->Shown());
    }
    EXPECT_EQ(b.At(0, 0)->m_specialType, SpecialType::No_Clear);
    EXPECT_EQ(b.At(2, 0)->m_specialType, SpecialType::No_Clear);

    // A normal piece takes it: it becomes a bomb that waits for the player, and the board stays at rest.
    g.UseTool(1, 1);
    EXPECT_EQ(b.At(1, 1)->m_specialType, SpecialType::Area_Clear);
    EXPECT_EQ(g.m_toolIndex, -1);
    EXPECT_EQ(b.Wallet().toolNums[5], 1);
    EXPECT_TRUE(g.ControlTouch);
    b.Run(2);
    EXPECT_EQ(b.At(1, 1)->m_specialType, SpecialType::Area_Clear);
    EXPECT_TRUE(g.fillDownEnd);
}

TEST(UsingBoosters, TheHammerHitsItsCellAndResolvesAfterItsSwing) {
    ToolBoard b(40, PlainRows(5, 5));
    GameControl& g = b.gc();
    std::vector<std::string> log;
    g.gameAction->onSound = [&](std::string_view n, float) {
        if (n == "m_tool1") log.push_back("sound");
    };
    g.gameAction->onEffect = [&](std::string_view n, int r, int c, int arg) {
        if (n == "ToolAction")
            log.push_back("tool " + std::to_string(r) + std::to_string(c) + std::to_string(arg));
    };
    g.onTurnStep = [&](std::string_view s) {
        if (s == "pass") log.push_back("pass");
    };
    g.ControlTouch = true;
    g.OnToolClick(GameTool::kHammer);
    BaseBox* hit = b.At(2, 3);
    g.UseTool(2, 3);
    EXPECT_EQ(g.Status_Arr[2][3], GameControl::_Prepare_To_Clear_);
    b.Run(0.69);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(b.At(2, 3), hit);
    b.Run(0.01);
    EXPECT_EQ(log, (std::vector<std::string>{"sound", "pass", "tool 230"}));
    EXPECT_EQ(b.At(2, 3), nullptr);
    ASSERT_TRUE(b.RunToRest());
}

TEST(UsingBoosters, TheCrossSweepsARowAndAColumnThroughItsCell) {
    ToolBoard b(40, PlainRows(5, 5));
    GameControl& g = b.gc();
    g.ControlTouch = true;
    g.OnToolClick(GameTool::kCross);
    g.UseTool(1, 3);
    b.Run(0.1);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(g.Status_Arr[i][3], GameControl::_Prepare_To_Clear_) << "row cell " << i;
        EXPECT_EQ(g.Status_Arr[1][i], GameControl::_Prepare_To_Clear_) << "column cell " << i;
    }
    EXPECT_EQ(g.Status_Arr[0][0], GameControl::_Available_);
    // The resolve pass follows after 1 s and clears the nine cells.
    b.Run(0.89);
    EXPECT_NE(b.At(1, 3), nullptr);
    b.Run(0.02);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(b.At(i, 3), nullptr);
        EXPECT_EQ(b.At(1, i), nullptr);
    }
    ASSERT_TRUE(b.RunToRest());
}

TEST(UsingBoosters, TheWindmillShufflesAndTheBoardComesBackToRest) {
    ToolBoard b(40, PlainRows(5, 5));
    GameControl& g = b.gc();
    bool shuffled = false;
    g.onTurnStep = [&](std::string_view s) { shuffled = shuffled || s == "shuffle"; };
    g.ControlTouch = true;
    g.OnToolClick(GameTool::kWindmill);
    g.UseTool(0, 0);
    EXPECT_FALSE(g.ControlTouch);
    b.Run(0.29);
    EXPECT_FALSE(shuffled);
    b.Run(0.01);
    EXPECT_TRUE(shuffled);
    ASSERT_TRUE(b.RunToRest());
    // Whatever lines the shuffle made have resolved and the board is full again.
    int pieces = 0;
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c) pieces += b.At(r, c) != nullptr;
    EXPECT_EQ(pieces, 25);
    EXPECT_EQ(g.m_moveNum, 20);
}

TEST(UsingBoosters, TheVideoBoostersWatchedAdvertTurnsAPieceIntoAFlyPiece) {
    ToolBoard b(40, PlainRows(5, 5));
    GameControl& g = b.gc();
    ASSERT_NE(g.m_videoTool, nullptr);
    VideoTool& v = *g.m_videoTool;
    EXPECT_FALSE(v.button->ActiveSelf());
    v.SetCallback([&g] { g.gameTool->VideoGetColor(); });
    v.Pop();
    EXPECT_TRUE(v.button->ActiveSelf());
    // Closing the advert early grants nothing.
    v.onCloseCallBack();
    b.Run(1);
    EXPECT_EQ(Specials(g), 0);
    v.onCompleteCallBack();
    b.Run(0.01);
    EXPECT_TRUE(v.button->ActiveSelf());
    b.Run(0.01);
    EXPECT_FALSE(v.button->ActiveSelf());
    b.Run(0.2);
    int fly = 0;
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c) fly += b.At(r, c)->m_specialType == SpecialType::Fly_Clear;
    EXPECT_EQ(fly, 1);
    EXPECT_EQ(Specials(g), 1);
}

}  // namespace
