// Special-piece effects: sweeps and their jelly stops and grass, the area blast, the colour-clear's timings
// and its hold on the refill, fly pieces and their target search, the energy fly, bonus coins, and chains of
// specials that must always come back to rest with a sound board.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "board/BaseBox.h"
#include "board/BoardCheck.h"
#include "board/GameControl.h"
#include "board/GameDown.h"
#include "board/GameFinish.h"
#include "board/GameMatch.h"
#include "board/rules/GameAction.h"
#include "board/rules/GameClear.h"
#include "board/rules/Obstacle.h"
#include "engine/util/Random.h"
#include "tests/board/BoardFixture.h"
#include "tests/board/StepCheck.h"

using boardtest::BoardFixture;
using boardtest::Obj;
using Pic = std::vector<std::string>;
using Cells = std::vector<BoardCell>;

namespace {

std::string Join(const Pic& p) {
    std::string s;
    for (const auto& row : p) s += row + "\n";
    return s;
}

std::string Text(const Cells& cells) {
    std::string s;
    for (const BoardCell& k : cells) s += "(" + std::to_string(k.r) + "," + std::to_string(k.c) + ")";
    return s;
}

// New pieces are bottles: they never match, so a refill makes no cascade of its own.
void Bottles(MapData& d) {
    d.creators = {{8, 1}};
}

// Grass cover, top row first: 'g' where the cell has grass.
Pic Grass(const GameControl& g) {
    Pic out;
    for (int c = g.Col_InMap - 1; c >= 0; --c) {
        std::string row;
        for (int r = 0; r < g.Row_InMap; ++r) row += g.GrassBg_Arr[r][c] ? 'g' : '.';
        out.push_back(row);
    }
    return out;
}

// The cells fly pieces in the air are heading for.
Cells Claimed(const GameControl& g) {
    Cells out;
    for (int c = 0; c < g.Col_InMap; ++c)
        for (int r = 0; r < g.Row_InMap; ++r)
            for (int k = 0; k < g.FlySearch_Arr[r][c]; ++k) out.push_back({r, c});
    return out;
}

// What the board did and when, as "seconds what": turn-cycle steps and the effects and sounds a test names.
struct Timeline {
    GameControl& g;
    std::set<std::string> watch;
    std::vector<std::string> log;
    Timeline(GameControl& gc, std::set<std::string> names) : g(gc), watch(std::move(names)) {
        g.onTurnStep = [this](std::string_view step) { Add(std::string(step)); };
        g.gameAction->onSound = [this](std::string_view n, float) {
            if (watch.count(std::string(n))) Add("sound " + std::string(n));
        };
        g.gameAction->onEffect = [this](std::string_view n, int r, int c, int) {
            if (watch.count(std::string(n)))
                Add(std::string(n) + " " + std::to_string(r) + "," + std::to_string(c));
        };
    }
    void Add(const std::string& what) {
        char t[32];
        std::snprintf(t, sizeof t, "%.2f ", engine::Scheduler::Current().NowSeconds());
        log.push_back(t + what);
    }
    std::string Text() const {
        std::string s;
        for (const auto& e : log) s += e + "\n";
        return s;
    }
};

std::string Lines(const std::vector<std::string>& l) {
    std::string s;
    for (const auto& e : l) s += e + "\n";
    return s;
}

// Fires the special at (r, c) as a match or a hit would: marks it and runs a resolve pass.
void Fire(BoardFixture& b, int r, int c) {
    b.gc().gameClear->MarkAvail(r, c, 0);
    b.gc().DoClear(true);
}

// What must hold whenever the board is at rest after effects: no mark left over for the next move, nothing
// in the air, no piece still waiting for an effect.
void ExpectSettled(const GameControl& g) {
    EXPECT_EQ(g.m_flyCount, 0);
    EXPECT_FALSE(g.doingColor);
    EXPECT_EQ(Text(Claimed(g)), "");
    for (int r = 0; r < g.Row_InMap; ++r)
        for (int c = 0; c < g.Col_InMap; ++c) {
            EXPECT_EQ(g.Status_Arr[r][c], GameControl::_Available_) << r << "," << c;
            EXPECT_EQ(g.ObsStatus_Arr[r][c], GameControl::_Available_) << r << "," << c;
            if (const BaseBox* box = g.Box_Arr[r][c]) {
                EXPECT_FALSE(box->m_aim) << r << "," << c;
            }
        }
    const auto broken = CheckInvariants(g);
    EXPECT_TRUE(broken.empty()) << (broken.empty() ? "" : broken.front());
}

// ---------------------------------------------------------------------------------------------------------------
// Sweeps

TEST(Sweep, StopsAtTheFirstJellyEachWayUnlessABubbleBlockerCoversIt) {
    struct Case {
        const char* what;
        Pic board;
        bool column;
        int from;  // index along the line
        std::function<void(MapData&)> edit;
        Pic marks;
    };
    const std::vector<Case> cases = {
        {"forward jelly at 7: 4..7 and everything back to the edge",
         {"2345362j34"},
         false,
         4,
         {},
         {"xxxxxxxx.."}},
        {"a jelly on each side", {"3j45362j34"}, false, 4, {}, {".xxxxxxx.."}},
        {"a jelly under a bubble blocker lets the sweep pass",
         {"2345362j34"},
         false,
         4,
         [](MapData& d) { d.objPaoPao.push_back(Obj(0, 1, 1, 7, 0)); },
         {"xxxxxxxxxx"}},
        {"the sweep's own cell is never a stop (a fly landing on a jelly)",
         {"23j4j5"},
         false,
         2,
         {},
         {"xxxxx."}},
        {"column: jelly above at c = 3", {"1", "j", "2", "3", "4"}, true, 1, {}, {".", "x", "x", "x", "x"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        BoardFixture b(k.board, k.edit);
        ASSERT_TRUE(b.Built()) << b.gc().m_loadError;
        GameControl& g = b.gc();
        Timeline t(g, {"HengAction", "ShuAction"});
        if (k.column)
            g.gameClear->MatchCol(0, k.from, 1);
        else
            g.gameClear->MatchRow(k.from, 0, 1);
        EXPECT_EQ(Join(boardtest::HitMarks(g)), Join(k.marks));
        const std::string effect = k.column ? "ShuAction 0," + std::to_string(k.from)
                                            : "HengAction " + std::to_string(k.from) + ",0";
        EXPECT_EQ(t.Text(), Lines({"0.00 " + effect}));
    }
}

TEST(Sweep, AFiredRowClearerTakesOneJellyLayerAndLeavesTheCellsBeyond) {
    BoardFixture b({"2345R62j34"}, Bottles);
    GameControl& g = b.gc();
    g.fillWaiting = false;
    b.At(7, 0)->m_level = 2;
    Timeline t(g, {"hengshu"});
    Fire(b, 4, 0);
    b.Run(0.1);
    EXPECT_EQ(Join(boardtest::HitMarks(g)), Join({"xxxxxxxx.."}));
    b.Run(0.15);
    EXPECT_EQ(Join(b.Pieces()), Join({".......j34"}));
    EXPECT_EQ(b.At(7, 0)->m_level, 1);
    EXPECT_EQ(t.Text(), Lines({"0.00 pass", "0.10 sound hengshu", "0.20 pass"}));
}

TEST(Sweep, GrassSpreadsFromTheNearestGrassOutToTheEndsOfTheSweptStretch) {
    struct Case {
        const char* what;
        Pic board;
        std::vector<int> grass;  // r of the grass cells on the line
        Pic after;
    };
    const std::vector<Case> cases = {
        {"from a grass cell: the whole stretch, up to the jelly", {"2345362j34"}, {4}, {"ggggggg..."}},
        {"from a cell without grass, grass at 6: from 6 to the forward end only",
         {"2345362134"},
         {6},
         {"......gggg"}},
        {"grass beyond the jelly spreads nothing forward; the grass behind spreads to the edge",
         {"2345362j34"},
         {1, 8},
         {"gg......g."}},
        {"grass nearest the origin wins on each side", {"2345362134"}, {2, 0, 7}, {"ggg....ggg"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        BoardFixture b(k.board);
        GameControl& g = b.gc();
        for (int r : k.grass) g.GrassBg_Arr[r][0] = true;
        g.gameClear->MatchRow(4, 0, 0);
        EXPECT_EQ(Join(Grass(g)), Join(k.after));
    }
    // The same along a column, where the line runs up the board.
    BoardFixture b({"3", "2", "1", "4", "2", "3"});
    GameControl& g = b.gc();
    g.GrassBg_Arr[0][1] = true;
    g.gameClear->MatchCol(0, 3, 0);
    EXPECT_EQ(Join(Grass(g)), Join({".", ".", ".", ".", "g", "g"}));
}

// ---------------------------------------------------------------------------------------------------------------
// Area blast and balloon burst

TEST(AreaBlast, HitsTheTwentyOneCellShapeInsideTheBoard) {
    struct Case {
        const char* what;
        int r, c;
        Pic marks;
    };
    const Pic board = {"1234561", "2345612", "3456123", "4561234", "5612345", "6123456"};
    const std::vector<Case> cases = {
        {"in the open", 3, 2, {".......", "..xxx..", ".xxxxx.", ".xxxxx.", ".xxxxx.", "..xxx.."}},
        {"at the bottom-left corner",
         0,
         0,
         {".......", ".......", ".......", "xx.....", "xxx....", "xxx...."}},
        {"at the top-right corner", 6, 5, {"....xxx", "....xxx", ".....xx", ".......", ".......", "......."}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        BoardFixture b(board);
        GameControl& g = b.gc();
        Timeline t(g, {"BombAction"});
        g.gameClear->MatchArea(k.r, k.c);
        EXPECT_EQ(Join(boardtest::HitMarks(g)), Join(k.marks));
        EXPECT_EQ(t.Text(), Lines({"0.00 BombAction " + std::to_string(k.r) + "," + std::to_string(k.c)}));
    }
    // From a grass cell every cell of the shape gets grass.
    BoardFixture b(board);
    GameControl& g = b.gc();
    g.GrassBg_Arr[0][0] = true;
    g.gameClear->MatchArea(0, 0);
    EXPECT_EQ(Join(Grass(g)), Join({".......", ".......", ".......", "gg.....", "ggg....", "ggg...."}));
}

// ---------------------------------------------------------------------------------------------------------------
// Colour-clear

TEST(ColorClear, MarksAtOnceSendsTrailsAndHoldsTheRefillUntilItsAnimationEnds) {
    // Five 2s and bottles, so the colour is 2. The bottles beside a 2 or beside the centre take adjacent
    // hits; (4, 2) and the top row right of (1, 3) stand beside none. The row clearer is never hit: it keeps
    // a move on the board.
    BoardFixture b({"bbbbR", "X2bbb", "2bb2b", "b2b2b"}, Bottles);
    GameControl& g = b.gc();
    g.fillWaiting = false;
    Timeline t(g, {"color_begin", "color_line", "ColorAction", "BuildAction", "ColorEnd"});
    Fire(b, 0, 2);
    b.Run(0.1);
    // The marks land with the effect: the five 2s, the centre, and the bottles beside them.
    EXPECT_EQ(Join(boardtest::HitMarks(g)), Join({"xx...", "xxxx.", "xxxxx", "xxxxx"}));
    EXPECT_TRUE(g.doingColor);
    for (auto [r, c] : std::vector<std::pair<int, int>>{{1, 0}, {3, 0}, {0, 1}, {3, 1}, {1, 2}})
        EXPECT_TRUE(b.At(r, c)->m_aim) << r << "," << c;
    b.Run(0.57);  // 0.67 s: the first trail (to (1, 0)) has arrived, the last is still flying
    EXPECT_FALSE(b.At(1, 0)->m_aim);
    EXPECT_EQ(b.At(1, 0)->m_animation, "color_share");
    EXPECT_TRUE(b.At(1, 2)->m_aim);
    b.Run(0.23);  // 0.90 s: the last trail has arrived

    // A fly piece landing now starts a pass of its own; its refill comes at 1.15 s, while the colour
    // animation still plays (it ends at 1.2 s).
    g.gameClear->MarkAvail(4, 2, 0);
    g.DoClear(true);
    b.Run(0.25);
    EXPECT_TRUE(g.fillWaiting);
    EXPECT_TRUE(g.fillDownEnd);
    b.Run(1);
    ASSERT_EQ(t.log.size(), 19u) << t.Text();
    EXPECT_EQ(t.Text(),
              Lines({
                  "0.00 pass",
                  "0.10 sound color_begin",
                  "0.10 ColorAction 0,2",
                  "0.26 sound color_line",
                  "0.32 sound color_line",
                  "0.38 sound color_line",
                  "0.44 sound color_line",
                  "0.50 sound color_line",
                  "0.66 BuildAction 1,0",
                  "0.72 BuildAction 3,0",
                  "0.78 BuildAction 0,1",
                  "0.84 BuildAction 3,1",
                  "0.90 BuildAction 1,2",
                  "0.90 pass",
                  "1.00 ColorEnd 0,2",
                  // the colour-clear's own pass: 5 x 0.06 + 0.8 s after firing
                  "1.10 pass",
                  // the refill once the animation is over; the deferred one follows it, then the rest
                  "1.35 refill",
              }) + t.log[17].substr(0, 5) +
                  "refill\n" + t.log[17].substr(0, 5) + "rest\n");
    EXPECT_FALSE(g.doingColor);
    ExpectSettled(g);
}

TEST(ColorClear, WithNothingOfItsColourTakes0_8sAndHitsOnlyItsOwnCell) {
    // Stones and diamonds: no colour to choose, and nothing that answers an adjacent hit.
    BoardFixture b({"sds", "Xsd"}, Bottles);
    GameControl& g = b.gc();
    g.fillWaiting = false;
    EXPECT_EQ(g.gameClear->GetColorType(), 1);
    EXPECT_FLOAT_EQ(g.gameClear->MatchColorTime(1, 0), 0.8f);
    Timeline t(g, {});
    Fire(b, 0, 0);
    b.Run(0.1);
    EXPECT_EQ(Join(boardtest::HitMarks(g)), Join({"...", "x.."}));
    b.Run(1);
    EXPECT_EQ(t.log.at(1), "0.80 pass");
}

TEST(ColorClear, TheColourIsThatOfARandomPlainPiece) {
    // Three 3s against one 5: over many draws both come up, 3 about three times as often; bottles and
    // specials never.
    engine::Random::Global().Seed(5);
    BoardFixture b({"3b3", "R53"});
    GameControl& g = b.gc();
    int threes = 0, fives = 0;
    for (int i = 0; i < 400; ++i) {
        const int t = g.gameClear->GetColorType();
        ASSERT_TRUE(t == 3 || t == 5) << t;
        (t == 3 ? threes : fives) += 1;
    }
    EXPECT_GT(threes, 2 * fives);
    EXPECT_GT(fives, 50);
}

// ---------------------------------------------------------------------------------------------------------------
// Fly pieces

TEST(FlyPiece, TwoInTheAirGoToDifferentCells) {
    // Two fly pieces fired in one pass, a colour target with exactly two pieces of it on the board.
    for (uint64_t seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(seed);
        engine::Random::Global().Seed(seed);
        BoardFixture b({"24342", "34343", "F343F"}, [](MapData& d) {
            Bottles(d);
            d.targets = {{2, 5}};
        });
        GameControl& g = b.gc();
        g.fillWaiting = false;
        g.gameClear->MarkAvail(0, 0, 0);
        Fire(b, 4, 0);
        b.Run(0.21);
        EXPECT_EQ(g.m_flyCount, 2);
        EXPECT_EQ(Text(Claimed(g)), "(0,2)(4,2)");
        EXPECT_TRUE(b.At(0, 2)->m_aim);
        EXPECT_TRUE(b.At(4, 2)->m_aim);
        ASSERT_TRUE(boardtest::RunChecked(g, 3));
        EXPECT_EQ(g.m_targetCounts[0], 3);
        ExpectSettled(g);
    }
}

TEST(FlyPiece, HitsItsNeighboursAtOnceAndItsTargetOnLanding) {
    // A 2 as the only target piece, 2 across and 1 up: the flight takes 0.075 x sqrt(5) + 0.8 s.
    engine::Random::Global().Seed(3);
    BoardFixture b({"bbb", "bbb", "bbb", "bb2", "Fbb"}, [](MapData& d) {
        Bottles(d);
        d.targets = {{2, 1}};
    });
    GameControl& g = b.gc();
    g.fillWaiting = false;
    Timeline t(g, {"FlyAction", "FlySpark", "rookie_fly", "game_fly_end"});
    Fire(b, 0, 0);
    b.Run(0.1);
    EXPECT_EQ(Join(boardtest::HitMarks(g)), Join({"...", "...", "...", "x..", ".x."}));
    b.Run(0.1);
    EXPECT_EQ(Text(Claimed(g)), "(2,1)");
    const double landing = 0.2 + 0.075 * std::sqrt(5.0) + 0.8 + 0.2;
    b.Run(landing - 0.2 - 0.001);
    EXPECT_EQ(g.m_flyCount, 1);
    EXPECT_NE(b.At(2, 1), nullptr);
    b.Run(0.002);
    EXPECT_EQ(g.m_flyCount, 0);
    EXPECT_EQ(b.At(2, 1), nullptr);  // hit on landing and cleared by the pass the landing starts
    EXPECT_EQ(g.m_targetCounts[0], 0);
    char at[16];
    std::snprintf(at, sizeof at, "%.2f", landing);
    // The pass after take-off refills at once; the aimed piece waits in its cell for the landing.
    EXPECT_EQ(t.Text(), Lines({"0.00 pass", "0.10 FlyAction 0,0", "0.10 sound rookie_fly", "0.20 pass",
                               "0.45 refill", std::string(at) + " FlySpark 2,1",
                               std::string(at) + " sound game_fly_end", std::string(at) + " pass"}));
}

TEST(FlyPiece, AGrassOnlyTargetSteersFliesFromGrassAndOnlyThem) {
    // Grass everywhere but (2, 0) and (3, 0); the level only wants grass.
    engine::Random::Global().Seed(4);
    BoardFixture b({"3434", "4343", "1F23"}, [](MapData& d) {
        Bottles(d);
        d.targets = {{10, 5}};
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c)
                if (!(c == 0 && r >= 2)) d.objGrass.push_back(Obj(0, 0, 0, r, c));
    });
    GameControl& g = b.gc();
    std::set<std::pair<int, int>> fromGrass, fromBare;
    for (int i = 0; i < 60; ++i) {
        const BoardCell a = g.gameClear->SearchTarget(true);
        const BoardCell n = g.gameClear->SearchTarget(false);
        fromGrass.insert({a.r, a.c});
        fromBare.insert({n.r, n.c});
    }
    EXPECT_EQ(fromGrass, (std::set<std::pair<int, int>>{{2, 0}, {3, 0}}));
    // Without grass the grass target is ignored and any playable cell will do, grass or not.
    EXPECT_GT(fromBare.size(), 4u);

    // A fly from the grass cell (1, 0): its neighbour (2, 0) gets grass at take-off, so the search finds (3,
    // 0) only, and the landing covers it.
    g.fillWaiting = false;
    Fire(b, 1, 0);
    b.Run(0.21);
    EXPECT_EQ(Text(Claimed(g)), "(3,0)");
    ASSERT_TRUE(boardtest::RunChecked(g, 3));
    EXPECT_EQ(Join(Grass(g)), Join({"gggg", "gggg", "gggg"}));
    EXPECT_EQ(g.m_targetCounts[0], 3);
    ExpectSettled(g);
}

TEST(FlyPiece, ADiamondWhoseLastRubberLayerWasHitThisPassIsNotChosen) {
    // A fly leaves (0, 0) as a combination sends it: its neighbour (1, 0), a diamond in rubber, takes the hit
    // at take-off, before the search 0.1 s later; the other diamond, at (3, 1), is untouched.
    struct Case {
        int layers;  // rubber of the diamond beside the fly
        std::set<std::pair<int, int>> targets;
    };
    const std::vector<Case> cases = {
        {1, {{3, 1}}},
        {2, {{1, 0}, {3, 1}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.layers);
        std::set<std::pair<int, int>> seen;
        for (uint64_t seed = 1; seed <= 12; ++seed) {
            engine::Random::Global().Seed(seed);
            BoardFixture b({"343d", "1d43"}, [](MapData& d) {
                Bottles(d);
                d.targets = {{12, 2}};
            });
            GameControl& g = b.gc();
            b.At(1, 0)->SetRubber(k.layers);
            b.At(3, 1)->SetRubber(1);
            g.gameClear->MatchFly(0, 0, 0);
            EXPECT_EQ(g.ObsStatus_Arr[1][0], GameControl::_Obs_Hit_);
            b.Run(0.1);
            const Cells claimed = Claimed(g);
            ASSERT_EQ(claimed.size(), 1u);
            seen.insert({claimed[0].r, claimed[0].c});
        }
        EXPECT_EQ(seen, k.targets);
    }
}

TEST(FlyPiece, TargetCandidatesFollowEachCodesRuleAndTheFlowerpotFallback) {
    // c=3: 1 2(bubble coat) balloon bottle | carton lamp | cake cake
    // c=2: diamond jelly stone duck        | bread toybox | cake cake
    // c=1: 1 1(claimed, oil) 3 3           | jewelry pot(2) | 5 5
    // c=0: 1(floor? no) 1(floor, claimed) pot(1, floor) 4 | empty(floor) wall | 5 5
    BoardFixture b({"12qb....", "djsu....", "1133..55", "11.4.#55"}, [](MapData& d) {
        d.objObstacles.push_back(Obj(0, 1, 1, 4, 3));  // carton box
        d.objObstacles.push_back(Obj(0, 2, 1, 5, 3));  // lamp
        d.objObstacles.push_back(Obj(1, 1, 8, 6, 3));  // cake over (6..7, 2..3)
        d.objObstacles.push_back(Obj(2, 0, 1, 4, 2));  // bread machine
        d.objObstacles.push_back(Obj(3, 0, 1, 5, 2));  // toy box
        d.objObstacles.push_back(Obj(6, 0, 2, 4, 1));  // jewelry
        d.objObstacles.push_back(Obj(8, 1, 2, 5, 1));  // flowerpot with two layers: the fallback
        d.objObstacles.push_back(Obj(8, 1, 1, 2, 0));  // flowerpot with one layer
        for (auto [x, y] : std::vector<std::pair<int, int>>{{1, 0}, {2, 0}, {4, 0}, {3, 2}})
            d.objFloor.push_back(Obj(0, 1, 1, x, y));
        for (auto [x, y] : std::vector<std::pair<int, int>>{{0, 1}, {1, 1}, {3, 2}})
            d.objFloor.push_back(Obj(0, 2, 1, x, y));  // oil
    });
    ASSERT_TRUE(b.Built()) << b.gc().m_loadError;
    GameControl& g = b.gc();
    b.At(1, 3)->SetBubble();
    g.FlySearch_Arr[1][0] = 1;
    g.FlySearch_Arr[1][1] = 1;
    for (int r = 0; r < 8; ++r) g.GrassBg_Arr[r][3] = true;

    struct Case {
        int code;
        const char* cells;
    };
    const std::vector<Case> cases = {
        // A stone's variant is its m_type, so a grey stone (variant 1) is a candidate for colour 1.
        {1, "(0,0)(0,1)(5,1)(2,2)(0,3)"},
        {7, "(5,1)(3,3)"},
        {8, "(4,3)"},
        {9, "(4,0)(5,1)"},
        {11, "(5,1)(2,3)"},
        {12, "(5,1)(0,2)"},
        {13, "(3,1)(3,0)(5,2)"},
        {14, "(6,2)(7,2)(6,3)(7,3)"},
        {21, "(6,2)(7,2)(6,3)(7,3)"},
        {15, "(5,1)(1,2)"},
        {16, "(4,2)"},
        {17, "(5,3)"},
        {18, "(5,1)(1,3)"},
        {19, "(5,1)(2,2)"},
        {20, "(0,1)(5,1)"},
        {22, "(4,1)"},
        {23, "(5,1)"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(Text(g.gameClear->SearchTarget(k.code)), k.cells) << "code " << k.code;

    // Any playable cell, claimed or not; the wall is not one.
    const Cells any = g.gameClear->SearchTarget(0);
    EXPECT_EQ(any.size(), 31u);
    EXPECT_NE(Text(any).find("(1,1)"), std::string::npos);
    EXPECT_EQ(Text(any).find("(5,0)"), std::string::npos);
    // Grass: every free playable cell without grass (the top row has it, two cells are claimed).
    const Cells bare = g.gameClear->SearchTarget(10);
    EXPECT_EQ(bare.size(), 21u);
    EXPECT_EQ(Text(bare).find("(1,0)"), std::string::npos);
    EXPECT_EQ(Text(bare).find(",3)"), std::string::npos);

    // Blockers already hit in this pass: the bread machine and the toy box drop out; the cake, with pieces
    // left, does not.
    g.ObsStatus_Arr[4][2] = g.ObsStatus_Arr[5][2] = g.ObsStatus_Arr[6][3] = GameControl::_Obs_Hit_;
    EXPECT_EQ(Text(g.gameClear->SearchTarget(16)), "");
    EXPECT_EQ(Text(g.gameClear->SearchTarget(13)), "(3,1)(3,0)");
    EXPECT_EQ(Text(g.gameClear->SearchTarget(14)), "(6,2)(7,2)(6,3)(7,3)");
}

TEST(FlyPiece, ADuckIsHelpedByTheBlockersBelowItElseByTheCellsBelow) {
    // Column r = 0 from the top: duck, carton box, 1, hole, 2. The walk stops at the hole.
    BoardFixture b({"u3", ".4", "13", "_4", "23"},
                   [](MapData& d) { d.objObstacles.push_back(Obj(0, 1, 1, 0, 3)); });
    ASSERT_TRUE(b.Built()) << b.gc().m_loadError;
    GameControl& g = b.gc();
    EXPECT_EQ(Text(g.gameClear->SearchDuck(0, 4)), "(0,3)");
    g.ObsStatus_Arr[0][3] = GameControl::_Obs_Hit_;
    EXPECT_EQ(Text(g.gameClear->SearchDuck(0, 4)), "(0,2)");
}

TEST(FlyPiece, TheEnergyFlyLandsAfter1_2sAndEmptiesTheBar) {
    // The row clearer is never hit: it keeps a move on the board for the rest.
    engine::Random::Global().Seed(6);
    BoardFixture b({"34R", "43b", "12b"}, [](MapData& d) {
        Bottles(d);
        d.targets = {{2, 1}, {16, 1}};  // no bread machine here: the level is not won at the rest
    });
    GameControl& g = b.gc();
    g.fillWaiting = false;
    g.ControlTouch = false;
    g.m_energy = 1000;
    g.m_energyFull = g.m_energyFull2 = true;
    g.gameClear->FlyEnergy();
    EXPECT_EQ(g.m_flyCount, 1);
    EXPECT_EQ(g.m_energy, 0);
    EXPECT_FALSE(g.m_energyFull2);
    EXPECT_TRUE(b.At(1, 0)->m_aim);
    EXPECT_EQ(Text(Claimed(g)), "");  // the energy fly claims nothing
    b.Run(0.6);
    EXPECT_FALSE(g.m_energyFull);
    b.Run(0.599);
    EXPECT_NE(b.At(1, 0), nullptr);
    b.Run(0.002);
    EXPECT_EQ(b.At(1, 0), nullptr);
    EXPECT_EQ(g.m_flyCount, 0);
    EXPECT_EQ(g.m_targetCounts[0], 0);
    ASSERT_TRUE(boardtest::RunChecked(g, 2));
    EXPECT_TRUE(g.ControlTouch);
}

// ---------------------------------------------------------------------------------------------------------------
// Bonus coins

TEST(BonusCoins, OnlyOnceTheLevelIsWonEachSpecialPaysTwoGoldWhenItsCoinArrives) {
    for (bool won : {false, true}) {
        SCOPED_TRACE(won);
        engine::Random::Global().Seed(9);
        BoardFixture b({"3434", "R343"}, Bottles);
        GameControl& g = b.gc();
        g.gameFinish->isWin = won;
        g.m_coinNum = 400;
        Fire(b, 0, 0);
        b.Run(0.749);
        EXPECT_EQ(g.m_coinNum, 400);
        b.Run(0.252);
        EXPECT_EQ(g.m_coinNum, won ? 402 : 400);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Chains

TEST(Chain, ARowClearerSetsOffABombABalloonAndAFly) {
    // The row clearer at (0, 0) sweeps the bottom row: the bomb at (1, 0) and the balloon at (3, 0) go off in
    // the next pass, the bomb's blast reaches the fly piece at (2, 2), which goes off in the pass after.
    engine::Random::Global().Seed(8);
    BoardFixture b({"34F345", "453453", "RA3q45"});
    GameControl& g = b.gc();
    g.fillWaiting = false;
    g.ControlTouch = false;
    Timeline t(g, {"HengAction", "BombAction", "QiuBombAtion", "FlyAction", "FlySpark", "m_qiqiu"});
    Fire(b, 0, 0);
    ASSERT_TRUE(boardtest::RunChecked(g, 0.3));
    // The blast around (1, 0) and the burst around (3, 0), both 0.1 s after the pass that fired them.
    EXPECT_EQ(Join(boardtest::HitMarks(g)), Join({"xxx...", "xxxxx.", "xxxxx."}));
    ASSERT_TRUE(boardtest::RunChecked(g, 5));
    ASSERT_GE(t.log.size(), 10u);
    EXPECT_EQ(
        Lines({t.log.begin(), t.log.begin() + 9}),
        Lines({"0.00 pass", "0.10 HengAction 0,0", "0.20 QiuBombAtion 3,0", "0.20 pass",
               "0.30 BombAction 1,0", "0.40 sound m_qiqiu", "0.50 pass", "0.60 FlyAction 2,2", "0.70 pass"}));
    EXPECT_NE(t.Text().find("FlySpark"), std::string::npos);
    EXPECT_TRUE(g.ControlTouch);
    ExpectSettled(g);
}

TEST(Chain, LongRandomPlayWithEverySpecialAlwaysComesBackToRest) {
    const Pic board = {
        "1234R12", "34q1234", "2j41C31", "4123A4b", "12X4d21", "3F12341", "412g3s2",
    };
    int fired[5] = {0, 0, 0, 0, 0};
    const char* kinds[5] = {"HengAction", "ShuAction", "BombAction", "ColorAction", "FlyAction"};
    for (uint64_t seed : {21u, 22u, 23u}) {
        SCOPED_TRACE(seed);
        engine::Random::Global().Seed(seed);
        BoardFixture b(board, [](MapData& d) {
            d.move = 500;
            // Four colours for frequent cascades, with a bag deep enough that it never hands back only the
            // colour of a line it just lost.
            d.creators = {{1, 10}, {2, 10}, {3, 10}, {4, 10}};
            d.targets = {{12, 1}, {10, 999}};  // never all met: the level goes on for every move
            d.objFloor.push_back(Obj(0, 1, 2, 3, 3));
            d.objGrass.push_back(Obj(0, 0, 0, 6, 6));
            d.objCage.push_back(Obj(0, 1, 1, 2, 2));
            d.objRubber.push_back(Obj(0, 0, 1, 4, 2));  // rubber on the diamond
        });
        ASSERT_TRUE(b.Built()) << b.gc().m_loadError;
        GameControl& g = b.gc();
        g.gameAction->onEffect = [&](std::string_view n, int, int, int) {
            for (int k = 0; k < 5; ++k)
                if (n == kinds[k]) ++fired[k];
        };
        // The board as built may hold lines; the first refill resolves them like any cascade.
        g.ControlTouch = false;
        g.gameDown->FillBox();
        for (int step = 0; step < 600 && !g.ControlTouch; ++step) ASSERT_TRUE(boardtest::RunChecked(g, 0.1));
        for (int move = 0; move < 40; ++move) {
            ASSERT_TRUE(g.ControlTouch) << "move " << move;
            std::vector<std::pair<BaseBox*, BoardCell>> swaps;
            for (int r = 0; r < g.Row_InMap; ++r)
                for (int c = 0; c < g.Col_InMap; ++c) {
                    BaseBox* box = g.Box_Arr[r][c];
                    if (!box || !g.gameFinish->CheckCanMove(r, c)) continue;
                    for (Direction dir :
                         {Direction::Right, Direction::Up, Direction::Left, Direction::Down}) {
                        const engine::Vec2 to = g.GetBox2ByDirection(box, dir);
                        if (to.x < 0) continue;
                        const int r2 = static_cast<int>(to.x), c2 = static_cast<int>(to.y);
                        const BaseBox* other = g.Box_Arr[r2][c2];
                        const bool special = box->m_specialType != SpecialType::No_Clear ||
                                             (other && other->m_specialType != SpecialType::No_Clear);
                        if (special || g.gameFinish->CheckSwap(box, r2, c2)) swaps.push_back({box, {r2, c2}});
                    }
                }
            ASSERT_FALSE(swaps.empty()) << "move " << move;
            const auto& [box, to] = swaps[engine::Random::Global().Range(0, static_cast<int>(swaps.size()))];
            g.SwapCenter(box, to.r, to.c);
            for (int step = 0; step < 600 && !g.ControlTouch; ++step)
                ASSERT_TRUE(boardtest::RunChecked(g, 0.1));
            ASSERT_TRUE(g.ControlTouch) << "move " << move << " never came to rest";
            ExpectSettled(g);
            if (HasFailure()) return;
        }
    }
    for (int k = 0; k < 5; ++k) EXPECT_GT(fired[k], 0) << kinds[k] << " never went off";
}

}  // namespace
