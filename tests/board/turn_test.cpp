// The turn cycle: the waits of a resolve pass, refills and their deferral, cascades and the end-of-refill
// order, the possible-move search, the idle hint and the reshuffle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "board/BaseBox.h"
#include "board/BoardCheck.h"
#include "board/GameControl.h"
#include "board/GameDown.h"
#include "board/GameFinish.h"
#include "board/GameMatch.h"
#include "board/rules/GameAction.h"
#include "board/rules/GameClear.h"
#include "engine/tween/Tween.h"
#include "engine/util/Random.h"
#include "tests/board/BoardFixture.h"
#include "tests/board/StepCheck.h"

using boardtest::BoardFixture;
using boardtest::Obj;
using Pic = std::vector<std::string>;
using Log = std::vector<std::string>;

namespace {

std::string Join(const Pic& p) {
    std::string s;
    for (const auto& row : p) s += row + "\n";
    return s;
}

// New pieces are bottles: they never match, so a refill makes no cascade of its own.
void Bottles(MapData& d) {
    d.creators = {{8, 1}};
}

// What the turn cycle did and when: its steps, the match, shuffle and duck sounds and the shuffle effect,
// each as "seconds what". The board is checked at every step and after every scheduler call.
struct Timeline {
    GameControl& g;
    Log log;
    explicit Timeline(GameControl& gc) : g(gc) {
        g.onTurnStep = [this](std::string_view step) {
            Add(std::string(step));
            const auto broken = CheckInvariants(g);
            if (!broken.empty()) ADD_FAILURE() << "after " << step << ": " << broken.front();
        };
        g.gameAction->onSound = [this](std::string_view n, float) {
            if (n.substr(0, 5) == "match" || n == "m_exchange" || n == "m_duck")
                Add("sound " + std::string(n));
        };
        g.gameAction->onEffect = [this](std::string_view n, int, int, int arg) {
            if (n == "ToolAction") Add("ToolAction " + std::to_string(arg));
        };
    }
    void Add(const std::string& what) {
        char t[32];
        std::snprintf(t, sizeof t, "%.3f ", engine::Scheduler::Current().NowSeconds());
        log.push_back(t + what);
    }
    void Run(double seconds) { boardtest::RunChecked(g, seconds); }
};

std::string Lines(const Log& l) {
    std::string s;
    for (const auto& e : l) s += e + "\n";
    return s;
}

// ---------------------------------------------------------------------------------------------------------------

TEST(TurnCycle, TheFirstMoveOfALevelEndsWithTwoRefillsAndLaterMovesWithOne) {
    // Swapping (2, 0) right makes the bottom row 1 1 1; the pieces above fall one cell and bottles refill the
    // top. The row clearer only keeps a move on the board; nothing ever hits it.
    BoardFixture b({"R346", "4453", "1121"}, Bottles);
    GameControl& g = b.gc();
    Timeline t(g);
    g.SwapCenter(b.At(2, 0), 3, 0);
    t.Run(0.65);
    EXPECT_EQ(Lines(t.log),
              Lines({"0.200 pass", "0.200 sound match1", "0.450 refill", "0.650 refill", "0.650 rest"}));
    EXPECT_EQ(Join(b.Pieces()), Join({"bbb6", "R343", "4452"}));
    EXPECT_TRUE(g.ControlTouch);
    EXPECT_EQ(g.ShowTipTime, 0);
    t.Run(0.35);

    // The second move: (2, 0) up makes 4 4 4; one refill.
    t.log.clear();
    g.SwapCenter(b.At(2, 0), 2, 1);
    t.Run(1);
    EXPECT_EQ(Lines(t.log), Lines({"1.200 pass", "1.200 sound match1", "1.450 refill", "1.650 rest"}));
    EXPECT_EQ(Join(b.Pieces()), Join({"bbb6", "bbb3", "R352"}));
}

TEST(TurnCycle, APassThatFiresNothingRefillsAfter0_25sAndOneWithASeedAfter0_3s) {
    struct Case {
        const char* what;
        Pic board;
        bool seed;
        const char* refill;
    };
    const std::vector<Case> cases = {
        {"plain clear", {"2345", "1623"}, false, "0.250 refill"},
        {"a horizontal four seeds a special", {"2345", "1111"}, true, "0.300 refill"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        BoardFixture b(k.board, Bottles);
        GameControl& g = b.gc();
        g.fillWaiting = false;
        if (k.seed) {
            g.gameMatch->MatchAll(true);
            ASSERT_EQ(b.State(1, 0), GameControl::__Create_Row_Clear_);
        } else {
            g.gameClear->MarkAvail(0, 0, 0);
        }
        Timeline t(g);
        g.DoClear(true);
        if (k.seed) {
            EXPECT_EQ(b.State(1, 0), GameControl::_Build_Special_);
        }
        t.Run(0.35);
        EXPECT_EQ(Lines(t.log), Lines({"0.000 pass", "0.000 sound match1", k.refill}));
        // Every cell was set back to 1 before the refill.
        EXPECT_EQ(b.State(1, 0), 1);
    }
}

TEST(TurnCycle, AWaitOf0_8sOrMoreLetsTheNextPassRefillEvenWithoutTheFlag) {
    struct Case {
        float clearTime;
        Log expect;
    };
    const std::vector<Case> cases = {
        {0.8f, {"0.000 pass", "0.800 pass", "0.800 sound match1", "1.050 refill", "1.050 rest"}},
        {0.5f, {"0.000 pass", "0.500 pass"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.clearTime);
        BoardFixture b({"12R"}, Bottles);
        GameControl& g = b.gc();
        g.fillWaiting = false;
        Timeline t(g);
        g.m_clearTime = k.clearTime;
        g.DoClear(false);
        t.Run(1.1);
        EXPECT_EQ(Lines(t.log), Lines(k.expect));
    }
}

TEST(TurnCycle, ARefillAskedForDuringAColourClearWaitsForTheNextRefillEnd) {
    BoardFixture b({"12R"}, Bottles);
    GameControl& g = b.gc();
    g.fillWaiting = false;
    Timeline t(g);
    g.doingColor = true;
    g.gameClear->MarkAvail(0, 0, 0);
    g.DoClear(true);
    t.Run(0.5);
    EXPECT_TRUE(g.fillWaiting);
    EXPECT_TRUE(g.fillDownEnd);
    // The colour-clear ends and its own pass asks for the refill; that refill's end runs the deferred one.
    g.doingColor = false;
    g.gameClear->MarkAvail(1, 0, 0);
    g.DoClear(true);
    t.Run(1);
    EXPECT_EQ(Lines(t.log), Lines({"0.000 pass", "0.000 sound match1", "0.500 pass", "0.500 sound match1",
                                   "0.750 refill", "0.950 refill", "0.950 rest"}));
}

TEST(TurnCycle, ARefillAskedForWhileOneRunsFollowsIt) {
    // The row clearer falls two cells (0.29 s); the second new piece lands last, at 0.32 s.
    BoardFixture b({"R", ".", "."}, Bottles);
    GameControl& g = b.gc();
    g.fillWaiting = false;
    g.ControlTouch = false;
    Timeline t(g);
    g.gameDown->FillBox();
    t.Run(0.05);
    g.DoClear(true);  // asks for a refill at 0.30 s, while the first is still falling
    t.Run(1);
    EXPECT_EQ(Lines(t.log),
              Lines({"0.000 refill", "0.050 pass", "0.050 sound match1", "0.320 refill", "0.320 rest"}));
}

TEST(TurnCycle, ACascadeCountsTheComboAndTheBoardRestsAfterTheLastRefill) {
    // Clearing (2, 0) drops the 1 above it into the bottom row: 1 1 1 cascades.
    BoardFixture b({"4535", "5616", "112R"}, Bottles);
    GameControl& g = b.gc();
    Timeline t(g);
    int comboAtCascade = 0;
    g.gameClear->MarkAvail(2, 0, 0);
    g.DoClear(true);
    t.Run(0.45);
    comboAtCascade = g.m_combo;
    t.Run(1);
    EXPECT_EQ(comboAtCascade, 2);
    EXPECT_EQ(Lines(t.log), Lines({"0.000 pass", "0.000 sound match1", "0.250 refill", "0.450 pass",
                                   "0.450 sound match2", "0.700 refill", "0.900 rest"}));
    EXPECT_EQ(Join(b.Pieces()), Join({"bbb5", "45b6", "563R"}));
    EXPECT_EQ(g.m_combo, 1);
    EXPECT_FALSE(g.fillWaiting);
}

TEST(TurnCycle, DucksOnTheirExitHoldTheRestUntilTheirRefill) {
    BoardFixture b({"uR", ".3"}, [](MapData& d) {
        Bottles(d);
        d.objTp.push_back(Obj(0, 2, 0, 0, 0));  // duck exit at (0, 0)
        d.targets = {{13, 2}};
    });
    GameControl& g = b.gc();
    g.fillWaiting = false;
    g.ControlTouch = false;
    Timeline t(g);
    g.gameDown->FillBox();
    t.Run(1);
    EXPECT_EQ(Lines(t.log), Lines({"0.000 refill", "0.200 sound m_duck", "0.400 refill", "0.600 rest"}));
    EXPECT_EQ(g.m_targetCounts[0], 1);
}

TEST(TurnCycle, FliesInTheAirAndTheEnergyRewardHoldTheRest) {
    for (int which = 0; which < 2; ++which) {
        SCOPED_TRACE(which ? "energy reward" : "fly piece");
        BoardFixture b({"12R"}, Bottles);
        GameControl& g = b.gc();
        g.fillWaiting = false;
        g.ControlTouch = false;
        if (which)
            g.m_energyFull = true;
        else
            g.m_flyCount = 1;
        g.FillBoxEnd();
        EXPECT_FALSE(g.ControlTouch);
        // When it lands it starts a pass of its own; that pass's refill brings the rest.
        g.m_flyCount = 0;
        g.m_energyFull = false;
        Timeline t(g);
        g.DoClear(true);
        t.Run(0.5);
        EXPECT_EQ(Lines(t.log), Lines({"0.000 pass", "0.000 sound match1", "0.250 refill", "0.250 rest"}));
        EXPECT_TRUE(g.ControlTouch);
    }
}

TEST(TurnCycle, OilSpreadsAtRestOnlyWhenTheBoardHasAMove) {
    struct Case {
        const char* what;
        Pic board;
        bool spreads;
    };
    const std::vector<Case> cases = {
        {"a move exists", {"12R"}, true},
        {"no move: the reshuffle comes first and oil waits", {"123"}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        BoardFixture b(k.board, [](MapData& d) { d.objFloor.push_back(Obj(0, 0, 0, 0, 0)); });
        GameControl& g = b.gc();
        g.fillWaiting = false;
        g.isExtendOil = true;
        g.FillBoxEnd();
        EXPECT_EQ(g.OilBg_Arr[1][0], k.spreads);
        EXPECT_EQ(g.isExtendOil, !k.spreads);
    }
}

TEST(TurnCycle, NothingResolvesOnceTheLevelIsBeingSkipped) {
    BoardFixture b({"12"});
    GameControl& g = b.gc();
    g.gameFinish->isSkip = true;
    g.gameClear->MarkAvail(0, 0, 0);
    g.DoClear(true);
    EXPECT_EQ(Join(b.Pieces()), Join({"12"}));
    EXPECT_EQ(g.ShowTipTime, 0);
    b.Run(0.5);
    EXPECT_TRUE(g.fillDownEnd);
    EXPECT_EQ(b.State(0, 0), GameControl::_Prepare_To_Clear_);
}

// ---------------------------------------------------------------------------------------------------------------

TEST(CheckCanMatch, FindsAMoveByTheRulesOfEachPiece) {
    struct Case {
        const char* what;
        Pic board;
        std::function<void(BoardFixture&)> poke;
        bool move;
    };
    const std::vector<Case> cases = {
        {"no swap makes a line", {"12", "34"}, {}, false},
        {"a row clearer anywhere is a move", {"12", "3R"}, {}, true},
        {"a colour-clear beside a plain piece", {"12", "3X"}, {}, true},
        {"a colour-clear beside nothing it can take", {"Xb"}, {}, false},
        {"a colour-clear beside an iced piece",
         {"X1"},
         [](BoardFixture& b) { b.At(1, 0)->SetIce(1); },
         false},
        {"a colour-clear with no partner leaves it to the plain swaps", {"Xb2232"}, {}, true},
        {"a colour-clear with no partner and no plain swap", {"Xb2234"}, {}, false},
        {"a plain swap to the right", {"1121"}, {}, true},
        {"a plain swap up into an empty cell", {"11.", "..1"}, {}, true},
        {"the line would need a stone to move", {"11s1"}, {}, false},
        {"the line would need an iced piece to move",
         {"1121"},
         [](BoardFixture& b) { b.At(3, 0)->SetIce(1); },
         false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        BoardFixture b(k.board);
        ASSERT_TRUE(b.Built()) << b.gc().m_loadError;
        if (k.poke) k.poke(b);
        const Pic before = b.Pieces();
        EXPECT_EQ(b.gc().gameFinish->CheckCanMatch(false), k.move);
        EXPECT_EQ(Join(b.Pieces()), Join(before));  // the trial swaps are undone
        EXPECT_TRUE(CheckInvariants(b.gc()).empty());
    }
}

TEST(CheckCanMatch, ACagedPieceIsNotAMove) {
    BoardFixture b({"12", "3R"}, [](MapData& d) { d.objCage.push_back(Obj(0, 1, 1, 1, 0)); });
    EXPECT_FALSE(b.gc().gameFinish->CheckCanMatch(false));
}

TEST(CheckCanMatch, HintsTheFirstMoveScanningFromTheTopRowDown) {
    // The top row moves with (2, 3) right, the bottom row with (2, 0) right; the top one is hinted.
    BoardFixture b({"1121", "5656", "6565", "3343"});
    GameControl& g = b.gc();
    ASSERT_TRUE(g.gameFinish->CheckCanMatch(true));
    EXPECT_TRUE(engine::Tweens::IsTweening(b.At(2, 3)->m_texture));
    EXPECT_TRUE(engine::Tweens::IsTweening(b.At(3, 3)->m_texture));
    EXPECT_FALSE(engine::Tweens::IsTweening(b.At(2, 0)->m_texture));
    EXPECT_FALSE(engine::Tweens::IsTweening(b.At(3, 0)->m_texture));
}

TEST(CheckCanMatch, AHintGoesToAPlainMoveOnlyWhenNoSpecialComesFirstInTheScan) {
    // The plain move is (2, c) right in the row of 1 1 2 1; a special found first ends the search unhinted.
    struct Case {
        const char* what;
        Pic board;
        int c;        // the row of the plain move
        bool hinted;  // whether the plain move gets the hint
    };
    const std::vector<Case> cases = {
        {"the special lies above the plain move", {"R565", "1121"}, 0, false},
        {"the special lies below the plain move", {"1121", "5R65"}, 1, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        BoardFixture b(k.board);
        GameControl& g = b.gc();
        ASSERT_TRUE(g.gameFinish->CheckCanMatch(false));
        ASSERT_TRUE(g.gameFinish->CheckCanMatch(true));
        EXPECT_EQ(engine::Tweens::IsTweening(b.At(2, k.c)->m_texture), k.hinted);
        EXPECT_EQ(engine::Tweens::IsTweening(b.At(3, k.c)->m_texture), k.hinted);
    }
}

TEST(Hint, ComesAfterFiveToSixIdleSecondsOnTheFirstMoveFromTheTopAndRepeats) {
    // Moves: (1, 0) up makes the bottom row 1 1 1 (the first found, scanning from the top row down);
    // (0, 0) right would not. Nothing in the top row moves.
    BoardFixture b({"415", "121"});
    GameControl& g = b.gc();
    engine::Picture* low = b.At(1, 0)->m_texture;
    engine::Picture* high = b.At(1, 1)->m_texture;
    const engine::Vec2 lowAt = low->Position(), highAt = high->Position();
    b.Run(5.99);
    EXPECT_FALSE(engine::Tweens::IsTweening(low));
    b.Run(0.01 + 0.2);
    // The pictures lean towards each other by a sixth of a cell; the pieces stay in their cells.
    EXPECT_NEAR(low->Position().y - lowAt.y, 80.0f / 6, 0.01);
    EXPECT_NEAR(high->Position().y - highAt.y, -80.0f / 6, 0.01);
    EXPECT_NEAR(low->Scale().x, 1.05f, 1e-4);
    EXPECT_NEAR(low->Scale().y, 0.9f, 1e-4);
    EXPECT_EQ(b.At(1, 0)->m_texture, low);
    b.Run(1.6);  // two nudges of 0.2 + 0.3 + 0.2 s
    EXPECT_FALSE(engine::Tweens::IsTweening(low));
    EXPECT_NEAR(low->Position().y, lowAt.y, 0.01);
    EXPECT_NEAR(low->Scale().y, 1, 1e-4);
    // Six seconds later it comes again, unless a move keeps it away.
    b.Run(12 - 7.8 - 0.01);
    EXPECT_FALSE(engine::Tweens::IsTweening(low));
    b.Run(0.02);
    EXPECT_TRUE(engine::Tweens::IsTweening(low));
    g.ShowTipTime = 100;
    b.Run(10);
    EXPECT_FALSE(engine::Tweens::IsTweening(low));
}

TEST(Hint, NeedsTheBoardAtRest) {
    BoardFixture b({"415", "121"});
    b.gc().ControlTouch = false;
    b.Run(6.1);
    EXPECT_FALSE(engine::Tweens::IsTweening(b.At(1, 0)->m_texture));
    EXPECT_EQ(b.gc().ShowTipTime, 0);
}

TEST(Reshuffle, BannerThenShuffleAt1_7sThenRefill1_4sLater) {
    engine::Random::Global().Seed(9);
    BoardFixture b({"12", "34"});
    GameControl& g = b.gc();
    g.fillWaiting = false;
    g.m_combo = 3;
    Timeline t(g);
    std::vector<int> types;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) types.push_back(b.At(r, c)->m_type);
    g.FillBoxEnd();
    EXPECT_FALSE(g.ControlTouch);
    EXPECT_EQ(g.m_combo, 1);
    ASSERT_NE(g.m_effectLayer->Find("nomorematch"), nullptr);
    t.Run(1.0);
    EXPECT_TRUE(t.log.empty());
    t.Run(0.7);
    EXPECT_EQ(Lines(t.log), Lines({"1.700 ToolAction 3", "1.700 sound m_exchange", "1.700 shuffle"}));
    t.Run(0.3);
    engine::Node::FlushDestroyed();
    EXPECT_EQ(g.m_effectLayer->Find("nomorematch"), nullptr);
    // Still no move after the shuffle: the refill's end shuffles again.
    t.Run(3);
    EXPECT_EQ(Lines(t.log),
              Lines({"1.700 ToolAction 3", "1.700 sound m_exchange", "1.700 shuffle", "3.100 refill",
                     "4.800 ToolAction 3", "4.800 sound m_exchange", "4.800 shuffle"}));
    std::vector<int> after;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) after.push_back(b.At(r, c)->m_type);
    std::sort(types.begin(), types.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, types);
    EXPECT_FALSE(g.ControlTouch);
}

TEST(Reshuffle, OnlyMovablePlainAndSpecialPiecesChangePlaces) {
    engine::Random::Global().Seed(4);
    BoardFixture b({"1b23", "4s56"}, [](MapData& d) { d.objCage.push_back(Obj(0, 1, 1, 3, 0)); });
    GameControl& g = b.gc();
    BaseBox* bottle = b.At(1, 1);
    BaseBox* stone = b.At(1, 0);
    BaseBox* caged = b.At(3, 0);
    b.At(0, 1)->SetIce(1);
    BaseBox* iced = b.At(0, 1);
    g.gameFinish->ExchangeBox();
    EXPECT_EQ(b.At(1, 1), bottle);
    EXPECT_EQ(b.At(1, 0), stone);
    EXPECT_EQ(b.At(3, 0), caged);
    EXPECT_EQ(b.At(0, 1), iced);
    EXPECT_TRUE(CheckInvariants(g).empty());
    // The movers fly through the centre and are on their new cells after 1 s.
    b.Run(1);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 2; ++c) EXPECT_EQ(b.At(r, c)->Position(), g.GetPoint(r, c).xy()) << r << c;
}

TEST(Reshuffle, WaitsWhileTheEnergyRewardMayStillOpenAMove) {
    BoardFixture b({"12", "34"});
    GameControl& g = b.gc();
    g.m_energyFull2 = true;
    g.gameFinish->NoMoreMatches();
    EXPECT_TRUE(g.ControlTouch);
    EXPECT_EQ(g.m_effectLayer->Find("nomorematch"), nullptr);
    b.Run(4);
    EXPECT_TRUE(g.ControlTouch);
}

}  // namespace

namespace {

// A board with every kind of gravity: a hole, a wall, a spawner, a portal, a blocker, a cage and a bubble
// blocker, four colours so that cascades are frequent.
void SoakLevel(MapData& d) {
    d.move = 100;  // more than the soak plays, so the level never runs out of moves
    d.creators = {{1, 10}, {2, 10}, {3, 10}, {4, 10}};
    d.objIce.clear();                       // every open cell starts with a planned colour
    d.objTp.push_back(Obj(0, 0, 1, 6, 1));  // entrance at (6, 1)
    d.objTp.push_back(Obj(0, 1, 1, 0, 6));  // exit at (0, 6), top row
    d.objObstacles.push_back(Obj(0, 1, 9, 4, 3));
    d.objCage.push_back(Obj(0, 1, 9, 1, 1));
    d.objPaoPao.push_back(Obj(0, 1, 9, 5, 5));
    d.boradData[d.width * (d.height - 1 - 5) + 3] = GameControl::__Can_Create_;  // spawner at (3, 5)
}

TEST(TurnCycle, SoakOfRandomMovesKeepsTheBoardSound) {
    const Pic board = {".......", "...#...", "..._...", ".......", ".......", ".......", "......."};
    for (uint64_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        engine::Random::Global().Seed(seed);
        BoardFixture b(board, [](MapData& d) { SoakLevel(d); });
        ASSERT_TRUE(b.Built()) << b.gc().m_loadError;
        GameControl& g = b.gc();
        int passes = 0;
        g.onTurnStep = [&](std::string_view step) {
            if (step == "pass") ++passes;
            const auto broken = CheckInvariants(g);
            if (!broken.empty()) ADD_FAILURE() << "after " << step << ": " << broken.front();
        };
        for (int move = 0; move < 30; ++move) {
            ASSERT_TRUE(g.ControlTouch) << "move " << move;
            std::vector<std::pair<BaseBox*, engine::Vec2>> swaps;
            for (int r = 0; r < g.Row_InMap; ++r)
                for (int c = 0; c < g.Col_InMap; ++c) {
                    BaseBox* box = g.Box_Arr[r][c];
                    if (!box || !g.gameFinish->CheckCanMove(r, c)) continue;
                    for (Direction dir : {Direction::Right, Direction::Up}) {
                        const engine::Vec2 to = g.GetBox2ByDirection(box, dir);
                        if (to.x < 0) continue;
                        const int r2 = static_cast<int>(to.x), c2 = static_cast<int>(to.y);
                        if (g.gameFinish->CheckSwap(box, r2, c2)) swaps.emplace_back(box, to);
                    }
                }
            ASSERT_FALSE(swaps.empty()) << "move " << move;
            const auto& [box, to] = swaps[engine::Random::Global().Range(0, static_cast<int>(swaps.size()))];
            g.SwapCenter(box, static_cast<int>(to.x), static_cast<int>(to.y));
            for (int step = 0; step < 600 && !(g.ControlTouch && g.fillDownEnd); ++step)
                ASSERT_TRUE(boardtest::RunChecked(g, 0.1));
            ASSERT_TRUE(g.ControlTouch) << "move " << move << " never came to rest";
            // At rest the grid is settled: another settling pass moves and creates nothing.
            for (int r = 0; r < g.Row_InMap; ++r)
                for (int c = 0; c < g.Col_InMap; ++c) {
                    if (BaseBox* p = g.Box_Arr[r][c]) {
                        EXPECT_FALSE(p->IsMoving()) << r << "," << c;
                    }
                }
            const Pic before = b.Pieces();
            g.gameDown->ResetColCount();
            g.gameDown->FindNeedFill();
            EXPECT_EQ(Join(b.Pieces()), Join(before)) << "move " << move;
            EXPECT_EQ(g.m_combo, 1);
        }
        EXPECT_GE(passes, 30);
    }
}

}  // namespace
