// Hits and damage: how a direct hit marks a cell, what one resolve pass does to each kind of cell content,
// time bombs in scan order, grass counting and the oil count with jam pieces.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "board/BaseBox.h"
#include "board/BoardCheck.h"
#include "board/GameControl.h"
#include "board/GameDown.h"
#include "board/GameMatch.h"
#include "board/rules/Cage.h"
#include "board/rules/Floor.h"
#include "board/rules/GameAction.h"
#include "board/rules/GameClear.h"
#include "board/rules/GameDoObj.h"
#include "board/rules/PaoPao.h"
#include "tests/board/BoardFixture.h"

using boardtest::BoardFixture;
using boardtest::Obj;
using Pic = std::vector<std::string>;
using Names = std::vector<std::string>;
using Cells = std::initializer_list<std::pair<int, int>>;

namespace {

// Rows are joined top row first, one to a line, so a failed comparison prints two small board
// pictures instead of two lists.
std::string Join(const Pic& p) {
    std::string s;
    for (const auto& row : p) s += row + "\n";
    return s;
}

// Records the sounds and effects of the board.
struct Trace {
    Names sounds, effects;
    explicit Trace(GameControl& g) {
        // Both callbacks hold this object's address, so a Trace has to stay where it was made for
        // as long as the board runs. Names are kept in the order they arrive, and the tests
        // compare the whole list: an extra, missing or swapped report fails just as a wrong one
        // does.
        g.gameAction->onSound = [this](std::string_view n, float) { sounds.emplace_back(n); };
        g.gameAction->onEffect = [this](std::string_view n, int, int, int) { effects.emplace_back(n); };
    }
};

// ---------------------------------------------------------------------------------------------------------------

TEST(MarkAvail, MarksPiecesOrTheirBlockerByTheCellState) {
    // Cells are written (r, c), with r counted from the left and c from the bottom, so the last
    // string of a picture is c = 0. In the picture used here, (0, 0) is the '1', (1, 0) the
    // bottle, (2, 0) the stone and (0, 1) the '2' above the '1'.
    struct Case {
        const char* what;
        int r, c;
        std::function<void(BoardFixture&)> poke;
        int state, hit;  // expected Status_Arr and ObsStatus_Arr of (r, c)
    };
    const int kHit = GameControl::_Obs_Hit_;
    // A hit lands in one of two layers. Either the cell's own state rises to 3, or the state stays
    // 1 and the blocker layer gets kHit. The last three cases start from a state other than 1: a 2
    // falls back to 1 so that the new special is not cleared, while 5 and 0 stay as they are.
    const std::vector<Case> cases = {
        {"plain piece", 0, 0, {}, 3, 0},
        {"empty cell, for the floor under it", 4, 0, {}, 3, 0},
        {"bottle: the piece-blocker takes it", 1, 0, {}, 1, kHit},
        {"stone is a colour type and is marked", 2, 0, {}, 3, 0},
        {"blocker over the cell", 3, 0, {}, 1, kHit},
        {"bubble blocker", 0, 1, {}, 1, kHit},
        {"a special formed this pass survives", 0, 0, [](BoardFixture& b) { b.State(0, 0) = 2; }, 1, 0},
        {"already marked", 0, 0, [](BoardFixture& b) { b.State(0, 0) = 5; }, 5, 0},
        {"out of the pass", 0, 0, [](BoardFixture& b) { b.State(0, 0) = 0; }, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        BoardFixture b({"2....", "1bs.."}, [](MapData& d) {
            // These two cover cells (3, 0) and (0, 1). The second lies over the '2', so that case
            // has both a piece and a blocker in one cell, and the hit must go to the blocker.
            d.objObstacles.push_back(Obj(0, 1, 1, 3, 0));
            d.objPaoPao.push_back(Obj(0, 1, 1, 0, 1));
        });
        ASSERT_TRUE(b.Built()) << b.gc().m_loadError;
        // Most cases leave the function empty, and calling an empty std::function throws.
        if (k.poke) k.poke(b);
        b.gc().gameClear->MarkAvail(k.r, k.c, 0);
        EXPECT_EQ(b.State(k.r, k.c), k.state);
        EXPECT_EQ(b.gc().ObsStatus_Arr[k.r][k.c], k.hit);
    }
    BoardFixture b({"1"});
    // One step off each side of a board with a single cell. Every call must be ignored, so the
    // only cell keeps its starting state of 1.
    for (auto [r, c] : Cells{{-1, 0}, {0, -1}, {1, 0}, {0, 1}}) b.gc().gameClear->MarkAvail(r, c, 3);
    EXPECT_EQ(b.State(0, 0), 1);
}

// The steps of a pass visit only the cells marked as it began, each step in its own order; on the largest
// board, out to its last row and column, they must meet the cells a walk over every cell would meet.
TEST(PassCells, VisitsTheMarkedCellsInTheOrderOfAWalkOverTheBoard) {
    BoardFixture b(Pic(kMapCapacity, std::string(kMapCapacity, '.')));
    ASSERT_TRUE(b.Built());
    GameControl& g = b.gc();
    ASSERT_EQ(g.Row_InMap, kMapCapacity);
    const int states[] = {GameControl::_Disabled_, GameControl::_Available_, GameControl::_Build_Special_,
                          GameControl::_Prepare_To_Clear_, GameControl::__Create_Qiu_Clear_};
    for (int r = 0; r < kMapCapacity; ++r)
        for (int c = 0; c < kMapCapacity; ++c) {
            // Stepping c by one moves the index by 3 modulo 5, so any five neighbours along c hold
            // all five states. The second layer follows a pattern of period 4, which keeps the two
            // from lining up. Cell (2, 1), for example, gets 17 % 5 = 2, a state that does not
            // mark it, but 4 % 4 = 0 gives it a hit in the blocker layer, so it has to be visited
            // all the same.
            g.Status_Arr[r][c] = states[(r * 7 + c * 3) % 5];
            g.ObsStatus_Arr[r][c] = (r + 2 * c) % 4 == 0 ? GameControl::_Obs_Hit_ : GameControl::_Available_;
        }
    // The pattern alone might leave the far corner unmarked, and then an index that stops one row
    // or column short would go unnoticed.
    g.Status_Arr[kMapCapacity - 1][kMapCapacity - 1] = GameControl::_Prepare_To_Clear_;
    // This is the reference rule: a mark in either layer is enough, and a cell marked in both
    // still counts once.
    auto isMarked = [&](int r, int c) {
        return g.Status_Arr[r][c] > GameControl::_Build_Special_ ||
               g.ObsStatus_Arr[r][c] == GameControl::_Obs_Hit_;
    };
    // The reference lists come from plain nested loops. In byC the outer loop runs over c, in byR
    // over r, so the same cells appear in two different orders and a mix-up of the two walks
    // shows.
    std::vector<std::pair<int, int>> byC, byR, seenByC, seenByR;
    for (int c = 0; c < kMapCapacity; ++c)
        for (int r = 0; r < kMapCapacity; ++r)
            if (isMarked(r, c)) byC.emplace_back(r, c);
    for (int r = 0; r < kMapCapacity; ++r)
        for (int c = 0; c < kMapCapacity; ++c)
            if (isMarked(r, c)) byR.emplace_back(r, c);
    const PassCells marked(g);
    marked.EachByC([&](int r, int c) { seenByC.emplace_back(r, c); });
    marked.EachByR([&](int r, int c) { seenByR.emplace_back(r, c); });
    EXPECT_EQ(seenByC, byC);
    EXPECT_EQ(seenByR, byR);
    // The bounds keep the comparison meaningful: two empty lists would also be equal, and so would
    // lists holding the whole board.
    EXPECT_GT(byC.size(), 20u);
    EXPECT_LT(byC.size(), 100u) << "unmarked cells are left out";
}

// The layers are as large as the largest board; what their cells past a smaller board hold is never visited.
TEST(PassCells, LeavesOutTheCellsPastTheBoard) {
    // Four cells wide and three high, so Row_InMap is 4 and Col_InMap is 3. The unequal sides
    // reveal a swap of the two limits.
    BoardFixture b({"....", "....", "...."});
    ASSERT_TRUE(b.Built());
    GameControl& g = b.gc();
    ASSERT_LT(g.Col_InMap, kMapCapacity);
    ASSERT_LT(g.Row_InMap, kMapCapacity);
    for (int r = 0; r < kMapCapacity; ++r)
        for (int c = 0; c < kMapCapacity; ++c)
            if (!g.InBoard(r, c)) {
                // Each cell outside the board is marked in both layers, so a walk that runs to the
                // capacity instead of the board's size would report it.
                g.Status_Arr[r][c] = GameControl::_Prepare_To_Clear_;
                g.ObsStatus_Arr[r][c] = GameControl::_Obs_Hit_;
            }
    // These are 3 and 2, so the only marks on the board are (3, 2) in the state layer and (0, 2)
    // in the blocker layer. Both share c = 2, and the walk by c must give the smaller r first.
    const int lastR = g.Row_InMap - 1, lastC = g.Col_InMap - 1;
    g.Status_Arr[lastR][lastC] = GameControl::_Prepare_To_Clear_;
    g.ObsStatus_Arr[0][lastC] = GameControl::_Obs_Hit_;
    std::vector<std::pair<int, int>> seen;
    PassCells(g).EachByC([&](int r, int c) { seen.emplace_back(r, c); });
    const std::vector<std::pair<int, int>> want = {{0, lastC}, {lastR, lastC}};
    EXPECT_EQ(seen, want);
}

// Tweens that only keep the times of their calls, as in the simulator, for the life of this object.
struct CallbacksOnly {
    // The switch is static and shared by all tweens. The destructor sets it to false rather than
    // to its earlier value, so these objects must not be nested: the end of an inner one would end
    // the mode for the outer one too. Copying is deleted for the same reason, as a copy's
    // destructor would end the mode early.
    explicit CallbacksOnly(bool on) { engine::Tweens::SetCallbacksOnly(on); }
    ~CallbacksOnly() { engine::Tweens::SetCallbacksOnly(false); }
    CallbacksOnly(const CallbacksOnly&) = delete;
    CallbacksOnly& operator=(const CallbacksOnly&) = delete;
};

// Effect nodes anywhere under `n`: they are named after the effect resources they stand for.
int EffectNodes(const engine::Node& n) {
    // The node itself adds one or zero and the recursion adds its whole subtree, so an effect
    // nested inside another one counts separately.
    int count = n.Name().starts_with("m3game/effect/") || n.Name().starts_with("lizi/");
    for (const auto& child : n.Children()) count += EffectNodes(*child);
    return count;
}

// One direct hit on (0, 0), then one resolve pass.
struct HitCase {
    const char* what;
    Pic board;
    // The order of use matters: edit changes the level data before the board is built, poke
    // changes the finished board before the hit, and check looks at it after the pass. Each may be
    // empty.
    std::function<void(MapData&)> edit;
    std::function<void(BoardFixture&)> poke;
    Pic after;
    Names sounds, effects;
    std::function<void(BoardFixture&)> check = {};
};

// Two layers are used so that a single hit leaves a tile whose level can still be read: 1 if the
// floor was hit, 2 if it was spared.
void Floor2(MapData& d) {
    d.objFloor.push_back(Obj(0, 1, 2, 0, 0));
}
// The second number of a target is the amount still wanted, and m_targetCounts runs down from it
// in the same order as this list. A target of {9, 3} reads 2 after one matching report.
void Targets(MapData& d, std::vector<Target> t) {
    d.targets = std::move(t);
}

// The expected lists also fix the order of reports: the sound of whatever took the hit comes first
// and match1 closes the list. The balloon and the grass bag have no match1, and these are the two
// cases whose pass is held back.
TEST(DoClear, EachKindOfCellAnswersADirectHitByItsRule) {
    const std::vector<HitCase> cases = {
        {"plain piece is cleared", {"12"}, {}, {}, {".2"}, {"match1"}, {"BoxAction"}},
        {"the floor under an empty cell loses a layer",
         {".2"},
         Floor2,
         {},
         {".2"},
         {"m_sand", "match1"},
         {"FloorAction"},
         [](BoardFixture& b) { EXPECT_EQ(b.gc().Floor_Arr[0][0]->m_level, 1); }},
        {"the last floor layer goes and is reported",
         {"12"},
         [](MapData& d) {
             // With a single layer, the same hit that clears the piece also removes the tile, so
             // its entry in Floor_Arr becomes null.
             d.objFloor.push_back(Obj(0, 1, 1, 0, 0));
             Targets(d, {{9, 3}});
         },
         {},
         {".2"},
         {"m_sand", "match1"},
         {"FloorAction", "BoxAction"},
         [](BoardFixture& b) {
             EXPECT_EQ(b.gc().Floor_Arr[0][0], nullptr);
             EXPECT_EQ(b.gc().m_targetCounts[0], 2);
         }},
        {"a jelly takes the hit and shields its floor",
         {"j2"},
         [](MapData& d) {
             Floor2(d);
             Targets(d, {{15, 2}});
         },
         {},
         {".2"},
         {"m_jelly", "match1"},
         {},
         [](BoardFixture& b) {
             EXPECT_EQ(b.gc().Floor_Arr[0][0]->m_level, 2);
             EXPECT_EQ(b.gc().m_targetCounts[0], 1);
         }},
        {"a jelly with layers left keeps its place",
         {"j2"},
         {},
         [](BoardFixture& b) { b.At(0, 0)->m_level = 2; },
         {"j2"},
         {"m_jelly", "match1"},
         {"DoFengShanAction"},
         [](BoardFixture& b) { EXPECT_EQ(b.At(0, 0)->m_level, 1); }},
        {"a caged piece stays even when its cage breaks, and its floor is spared",
         {"12"},
         [](MapData& d) {
             Floor2(d);
             d.objCage.push_back(Obj(0, 1, 1, 0, 0));
         },
         {},
         {"12"},
         {"m_cage", "match1"},
         {"CageAction"},
         [](BoardFixture& b) {
             // The cage had one layer and is gone, yet the piece was not cleared with it. Its
             // state is back at 1, so a later hit can reach it.
             EXPECT_EQ(b.gc().Cage_Arr[0][0], nullptr);
             EXPECT_EQ(b.gc().Floor_Arr[0][0]->m_level, 2);
             EXPECT_EQ(b.State(0, 0), 1);
         }},
        {"a bubble blocker loses a layer; its piece stays and the cell sits out the pass",
         {"12"},
         [](MapData& d) { d.objPaoPao.push_back(Obj(0, 1, 2, 0, 0)); },
         {},
         {"12"},
         {"m_wood", "match1"},
         {"ObstacleAction"},
         [](BoardFixture& b) {
             EXPECT_EQ(b.gc().PaoPao_Arr[0][0]->m_level, 1);
             EXPECT_EQ(b.State(0, 0), 0);
             // A second hit within the same pass must not register. The cell's state is 0, so
             // MarkAvail leaves the blocker layer at 1, and the blocker goes from 2 layers to 1
             // rather than to none.
             b.gc().gameClear->MarkAvail(0, 0, 0);
             EXPECT_EQ(b.gc().ObsStatus_Arr[0][0], 1);
         }},
        {"an iced piece loses one layer and stays",
         {"12"},
         {},
         [](BoardFixture& b) { b.At(0, 0)->SetIce(2); },
         {"12"},
         {"m_ice", "match1"},
         {"IceAction"},
         [](BoardFixture& b) { EXPECT_EQ(b.At(0, 0)->iceLv, 1); }},
        {"a rubber coat loses a layer and its piece stays",
         {"12"},
         {},
         [](BoardFixture& b) { b.At(0, 0)->SetRubber(1); },
         {"12"},
         {"m_rubber", "match1"},
         {"RubberAction"},
         [](BoardFixture& b) { EXPECT_EQ(b.At(0, 0)->rubberLv, 0); }},
        {"a diamond whose last rubber goes is collected",
         {"d2"},
         [](MapData& d) {
             // The diamond is collected by the hit that takes its rubber from 1 to 0. The next
             // case shows that a hit on a diamond with no rubber does nothing, so removing the
             // last layer is what triggers the collection.
             Targets(d, {{12, 1}});
         },
         [](BoardFixture& b) { b.At(0, 0)->SetRubber(1); },
         {".2"},
         {"m_rubber", "match1"},
         {"RubberAction"},
         [](BoardFixture& b) { EXPECT_EQ(b.gc().m_targetCounts[0], 0); }},
        {"a diamond without rubber takes nothing", {"d2"}, {}, {}, {"d2"}, {"match1"}, {}},
        {"a bottle breaks, and its bubble coat counts too",
         {"b2"},
         [](MapData& d) {
             // Two targets are needed because one hit must report twice, once for the bottle and
             // once for its coat. Each wants 1, so a missed report leaves a 1 behind.
             Targets(d, {{7, 1}, {18, 1}});
         },
         [](BoardFixture& b) { b.At(0, 0)->SetBubble(); },
         {".2"},
         {"m_bubble", "m_pingzi", "match1"},
         {},
         [](BoardFixture& b) {
             EXPECT_EQ(b.gc().m_targetCounts[0], 0);
             EXPECT_EQ(b.gc().m_targetCounts[1], 0);
         }},
        {"a stone loses a layer",
         {"s2"},
         {},
         [](BoardFixture& b) { b.At(0, 0)->m_level = 2; },
         {"s2"},
         {"m_stone", "match1"},
         {"ChocolateAction"},
         [](BoardFixture& b) { EXPECT_EQ(b.At(0, 0)->m_level, 1); }},
        {"a grass stone at its last layer is reported",
         {"s2"},
         [](MapData& d) {
             // The first listed piece is the 's' of the picture. Its type is changed before the
             // build, so the board creates the grass kind from the start.
             d.objBoxes[0].type = 2;
             Targets(d, {{19, 1}});
         },
         {},
         {".2"},
         {"m_stone", "match1"},
         {"ChocolateAction"},
         [](BoardFixture& b) { EXPECT_EQ(b.gc().m_targetCounts[0], 0); }},
        {"ducks and time bombs take no hit",
         {"ut"},
         {},
         [](BoardFixture& b) { b.gc().gameClear->MarkAvail(1, 0, 0); },
         {"ut"},
         {"match1"},
         {},
         [](BoardFixture& b) {
             EXPECT_EQ(b.At(1, 0)->m_level, 9);
             EXPECT_EQ(b.State(1, 0), 1);
         }},
        {"a plain piece in a bubble coat counts the coat",
         {"12"},
         [](MapData& d) {
             Targets(d, {{18, 1}});
         },
         [](BoardFixture& b) { b.At(0, 0)->SetBubble(); },
         {".2"},
         {"m_bubble", "match1"},
         {"BoxAction"},
         [](BoardFixture& b) { EXPECT_EQ(b.gc().m_targetCounts[0], 0); }},
        {"a balloon bursts, counts as a balloon and plays no colour effect; its burst holds the pass back",
         {"q2"},
         [](MapData& d) {
             Targets(d, {{11, 1}});
         },
         {},
         {".2"},
         {},
         {"QiuBombAtion"},
         [](BoardFixture& b) { EXPECT_EQ(b.gc().m_targetCounts[0], 0); }},
        {"a collected colour plays no clear effect",
         {"12"},
         [](MapData& d) {
             Targets(d, {{1, 2}});
         },
         {},
         {".2"},
         {"match1"},
         {},
         [](BoardFixture& b) { EXPECT_EQ(b.gc().m_targetCounts[0], 1); }},
        {"a grass bag at its last layer leaves grass, counted in the same pass, and holds the refill",
         {"g2"},
         {},
         {},
         {".2"},
         {"m_grassbag", "grass"},
         {"GrassAction"},
         [](BoardFixture& b) {
             EXPECT_TRUE(b.gc().GrassBg_Arr[0][0]);
             EXPECT_TRUE(b.gc().GrassSp_Arr[0][0]);
         }},
    };
    // Where nothing is shown (the simulator) the pass must do and report the same, and draw no effect.
    for (const bool callbacksOnly : {false, true}) {
        // Declared ahead of the fixtures of this round, so every board is built, run and destroyed
        // under the same setting.
        const CallbacksOnly mode(callbacksOnly);
        for (const HitCase& k : cases) {
            SCOPED_TRACE(k.what);
            SCOPED_TRACE(callbacksOnly ? "nothing shown" : "shown");
            BoardFixture b(k.board, k.edit);
            ASSERT_TRUE(b.Built()) << b.gc().m_loadError;
            if (k.poke) k.poke(b);
            Trace t(b.gc());
            b.gc().gameClear->MarkAvail(0, 0, 0);
            b.gc().DoClear(true);
            EXPECT_EQ(Join(b.Pieces()), Join(k.after));
            EXPECT_EQ(t.sounds, k.sounds);
            EXPECT_EQ(t.effects, k.effects);
            // The trace is filled in both modes, but effect nodes may exist only when things are
            // shown and the case expects an effect. Comparing the two conditions also catches
            // nodes drawn by a case that should draw none.
            EXPECT_EQ(EffectNodes(b.gc()) > 0, !callbacksOnly && !k.effects.empty());
            EXPECT_TRUE(CheckInvariants(b.gc()).empty());
            if (k.check) k.check(b);
        }
    }
}

TEST(DoClear, AGrassBagThatBreaksDelaysTheNextPassBy0_3Seconds) {
    BoardFixture b({"g2"});
    GameControl& g = b.gc();
    g.fillWaiting = false;
    g.gameClear->MarkAvail(0, 0, 0);
    g.DoClear(true);
    // The pass has already taken over the 0.3 s and put the field back to -1, so the wait can only
    // be seen from the timing below.
    EXPECT_FLOAT_EQ(g.m_clearTime, -1);  // consumed by this pass as its wait
    // The steps add up to 0.549 s, where the refill must not have begun, and then to 0.55 s, which
    // is the 0.3 s wait plus the 0.25 s before a refill. Clearing fillDownEnd is the sign that it
    // began.
    b.Run(0.29);
    EXPECT_EQ(g.ShowTipTime, 100);
    EXPECT_TRUE(g.fillDownEnd);
    // The pass after the wait has nothing to wait for and refills 0.25 s after it ran.
    b.Run(0.01 + 0.249);
    EXPECT_TRUE(g.fillDownEnd);
    b.Run(0.001);
    EXPECT_FALSE(g.fillDownEnd);
}

TEST(DoClear, AJellyBesideTwoMatchesLosesOneLayer) {
    BoardFixture b({"111", "2j2", "111"});
    GameControl& g = b.gc();
    // The jelly at (1, 1) lies between a line above and a line below, so both reach it in one
    // pass. With two layers, the expected 1 differs from the 0 that counting each line would give.
    b.At(1, 1)->m_level = 2;
    // MatchAll marks the matched pieces, MatchObstacle passes the hit on to what lies beside them,
    // and DoClear resolves the marks. Each step works on what the one before left, so the order
    // cannot change.
    ASSERT_TRUE(g.gameMatch->MatchAll(false));
    g.gameMatch->MatchAll(true);
    g.gameMatch->MatchObstacle();
    g.DoClear(true);
    EXPECT_EQ(Join(b.Pieces()), Join({"...", "2j2", "..."}));
    EXPECT_EQ(b.At(1, 1)->m_level, 1);
}

TEST(DoClear, AMatchThroughAnIcedPieceMeltsOneLayerAndHitsNothingBesideIt) {
    BoardFixture b({"3b3", "111"});
    GameControl& g = b.gc();
    // The bottle at (1, 1) touches the matched line only through this iced piece, as the two ends
    // are diagonal to it. If a melting piece hit its neighbours, the bottle would break.
    b.At(1, 0)->SetIce(2);
    g.gameMatch->MatchAll(true);
    g.gameMatch->MatchObstacle();
    g.DoClear(true);
    EXPECT_EQ(Join(b.Pieces()), Join({"3b3", ".1."}));
    EXPECT_EQ(b.At(1, 0)->iceLv, 1);
}

TEST(DoClear, ClearedPiecesGo0_2SecondsLaterInTheirPlaceAmongTheCallsDueThen) {
    BoardFixture b({"234", "111"});
    GameControl& g = b.gc();
    // The pointers are taken first because the pass empties the cells at once, while the pieces
    // themselves live on for another 0.2 s.
    std::vector<BaseBox*> line = {b.At(0, 0), b.At(1, 0), b.At(2, 0)};
    engine::Scheduler& s = engine::Scheduler::Current();
    auto gone = [&] {
        return std::count_if(line.begin(), line.end(), [](const BaseBox* x) { return x->IsDestroyed(); });
    };
    // Starting at -1 tells a call that never ran from one that ran and counted 0.
    long before = -1, after = -1;
    // This call, the pass's own removal and the call made after the pass all fall due at 0.2 s.
    // Calls due at the same time run in the order they were made, so the first counts 0 pieces
    // gone and the last counts 3.
    s.After(0.2, [&] { before = gone(); });
    g.gameMatch->MatchAll(true);
    g.DoClear(false);
    s.After(0.2, [&] { after = gone(); });
    EXPECT_EQ(Join(b.Pieces()), Join({"234", "..."}));
    b.Run(0.199);
    EXPECT_EQ(gone(), 0);
    b.Run(0.001);
    EXPECT_EQ(before, 0) << "a call made before the pass runs first";
    EXPECT_EQ(after, 3) << "a call made after the pass finds every cleared piece gone";
}

TEST(DoClear, ARebuildWhilePiecesPopLeavesThePiecesMadeAfterItAlone) {
    BoardFixture b({"234", "111"});
    GameControl& g = b.gc();
    g.gameMatch->MatchAll(true);
    g.DoClear(false);
    // The level is built again before the pops are due; the old pieces become spares and come back as the
    // pieces made next.
    ASSERT_TRUE(g.InitMap());
    engine::Node::FlushDestroyed();
    std::vector<BaseBox*> made;
    // Three pieces are made because three were popping, so each old object can return in a new
    // role. A removal still tied to the old object would then destroy a new piece.
    for (int r = 0; r < 3; ++r) made.push_back(g.CreateBox(r, 0));
    for (BaseBox* box : made) box->InitType(box->m_row, 0, 5, 0);
    // Long enough to pass the 0.2 s at which the old pops were due.
    b.Run(0.3);
    engine::Node::FlushDestroyed();
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(b.At(r, 0), made[static_cast<size_t>(r)]);
        EXPECT_FALSE(made[static_cast<size_t>(r)]->IsDestroyed()) << "cell " << r;
    }
}

TEST(DoClear, AnIcedSeedMeltsAndCanStartALineAgain) {
    // A cascade four whose seed cell (the second from the left) is iced: the others fly into it, it only
    // melts.
    BoardFixture b({"2345", "1111"});
    GameControl& g = b.gc();
    BaseBox* seed = b.At(1, 0);
    seed->SetIce(1);
    g.gameMatch->MatchAll(true);
    ASSERT_EQ(b.State(1, 0), GameControl::__Create_Row_Clear_);
    g.DoClear(false);
    EXPECT_EQ(Join(b.Pieces()), Join({"2345", ".1.."}));
    // The single layer of ice takes the whole hit. The line special planned for this cell is not
    // built, so the type stays No_Clear, and m_bContract has to be down again for the piece to
    // serve as a seed later.
    EXPECT_EQ(seed->iceLv, 0);
    EXPECT_EQ(seed->m_specialType, SpecialType::No_Clear);
    EXPECT_FALSE(seed->m_bContract);
}

TEST(DoTimeBomb, EachClearedPieceTicksTheFirstBombOfItsColourInScanOrder) {
    // Bombs of colour 1 at (0, 1) and (1, 0): scanning r before c, (0, 1) comes first.
    struct Case {
        const char* what;
        int first, second;  // countdowns of the bombs at (0, 1) and (1, 0)
        Pic after;
        int firstAfter, secondAfter;  // firstAfter -1: it went off
    };
    // Three pieces of colour 1 give three ticks. With countdowns 1 and 5, the first tick takes the
    // bomb at (0, 1) to 0 and off the board, and the other two bring the second bomb from 5 to 3.
    // With 5 and 1, the first bomb takes all three and stops at 2, so the second stays at 1
    // although it was nearer to going off.
    const std::vector<Case> cases = {
        {"the bomb at 1 comes first: it goes off, the other takes the rest",
         1,
         5,
         {"...", ".23", "4t5"},
         -1,
         3},
        {"the bomb at 5 comes first: it takes all three", 5, 1, {"...", "t23", "4t5"}, 2, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        BoardFixture b({"111", "t23", "4t5"});
        GameControl& g = b.gc();
        // Both pointers are fetched before the pass, since a bomb that goes off leaves its cell
        // and At would no longer find it.
        BaseBox* first = b.At(0, 1);
        BaseBox* second = b.At(1, 0);
        first->m_level = k.first;
        second->m_level = k.second;
        Trace t(g);
        // The top row is marked directly rather than matched, so nothing beside it is hit and the
        // countdowns change through ticks alone.
        for (int r = 0; r < 3; ++r) g.gameClear->MarkAvail(r, 2, 0);
        g.DoClear(true);
        EXPECT_EQ(Join(b.Pieces()), Join(k.after));
        EXPECT_EQ(second->m_level, k.secondAfter);
        const bool wentOff = std::find(t.sounds.begin(), t.sounds.end(), "m_timebomb") != t.sounds.end();
        if (k.firstAfter < 0) {
            EXPECT_EQ(first->m_level, 0);
            EXPECT_TRUE(wentOff);
            // The bomb's cross blast lands on the next pass, 0.3 s later.
            EXPECT_FLOAT_EQ(g.m_clearTime, 0.3f);
        } else {
            EXPECT_EQ(first->m_level, k.firstAfter);
            EXPECT_FALSE(wentOff);
        }
    }
}

// The argument is a colour and the result a wait in seconds, with -1 for none. A tick from 2 to 1
// returns -1 just as a call that finds no bomb does, so only the level tells them apart. The tick
// to 0 returns 0.3, and after it no bomb is left to find.
TEST(DoTimeBomb, ReturnsTheWaitOnlyWhenABombGoesOff) {
    BoardFixture b({"t2"});
    GameControl& g = b.gc();
    b.At(0, 0)->m_level = 2;
    EXPECT_FLOAT_EQ(g.gameDoObj->DoTimeBomb(2), -1);  // no bomb of that colour
    EXPECT_EQ(b.At(0, 0)->m_level, 2);
    EXPECT_FLOAT_EQ(g.gameDoObj->DoTimeBomb(1), -1);
    EXPECT_EQ(b.At(0, 0)->m_level, 1);
    EXPECT_FLOAT_EQ(g.gameDoObj->DoTimeBomb(1), 0.3f);
    EXPECT_EQ(b.At(0, 0), nullptr);
    EXPECT_FLOAT_EQ(g.gameDoObj->DoTimeBomb(1), -1);
}

TEST(DoTimeBomb, ABombThatGoesOffTakesItsCageWithIt) {
    // The cage has two layers, so one ordinary hit would leave it standing. Its entry must be null
    // after the blast, which shows that it goes as a whole.
    BoardFixture b({"t2"}, [](MapData& d) { d.objCage.push_back(Obj(0, 1, 2, 0, 0)); });
    GameControl& g = b.gc();
    b.At(0, 0)->m_level = 1;
    ASSERT_NE(g.Cage_Arr[0][0], nullptr);
    EXPECT_FLOAT_EQ(g.gameDoObj->DoTimeBomb(1), 0.3f);
    EXPECT_EQ(g.Cage_Arr[0][0], nullptr);
    EXPECT_EQ(b.At(0, 0), nullptr);
}

TEST(Grass, EveryNewlyCoveredCellCountsOnce) {
    BoardFixture b({"123", "456"}, [](MapData& d) {
        d.targets = {{10, 5}};
        d.objCage.push_back(Obj(0, 1, 1, 2, 0));
    });
    GameControl& g = b.gc();
    b.At(1, 0)->SetIce(1);
    // SetGrassBg only lays the grass, and two of the five calls succeed. DoGrass does the
    // counting, so the target goes from 5 to 3. The second DoGrass finds the same two cells
    // already counted and must leave it at 3.
    g.gameDoObj->SetGrassBg(0, 0);
    g.gameDoObj->SetGrassBg(0, 1);
    g.gameDoObj->SetGrassBg(1, 0);  // iced: refused
    g.gameDoObj->SetGrassBg(2, 0);  // caged: refused
    g.gameDoObj->SetGrassBg(5, 0);  // off the board: ignored
    EXPECT_TRUE(g.GrassBg_Arr[0][0] && g.GrassBg_Arr[0][1]);
    EXPECT_FALSE(g.GrassBg_Arr[1][0] || g.GrassBg_Arr[2][0]);
    g.gameDoObj->DoGrass();
    EXPECT_EQ(g.m_targetCounts[0], 3);
    g.gameDoObj->DoGrass();
    EXPECT_EQ(g.m_targetCounts[0], 3);
}

TEST(Oil, TheCountIsOilCellsPlusNineForEveryJam) {
    // Oil on (1, 2), (3, 0), (4, 0), (4, 2); jams on (0, 1) and (4, 1).
    BoardFixture b({"12345", "m234m", "12345"}, [](MapData& d) {
        d.targets = {{20, 50}};
        // Entries with zeros ahead of the position lay oil, whereas the 1 and 2 in Floor2 lay a
        // floor tile with two layers.
        for (auto [x, y] : Cells{{1, 2}, {3, 0}, {4, 0}, {4, 2}}) d.objFloor.push_back(Obj(0, 0, 0, x, y));
    });
    GameControl& g = b.gc();
    g.gameDoObj->DoOil();
    // The starting 50 is replaced, not counted down: four oil cells plus nine for each of two jams
    // is 4 + 18 = 22.
    EXPECT_EQ(g.m_targetCounts[0], 22);
    EXPECT_EQ(g.m_targetCounts2[0], 22);

    // Cleaning one oil cell, and with it the spreading at the end of the move.
    g.isExtendOil = true;
    g.gameClear->MarkAvail(3, 0, 0);
    g.DoClear(false);
    EXPECT_FALSE(g.OilBg_Arr[3][0]);
    EXPECT_FALSE(g.isExtendOil);
    EXPECT_EQ(g.m_targetCounts[0], 21);

    // The jam at (0, 1) splashes the five cells of its square that can take oil ((1, 2) has some): 5 - 9.
    g.ResetStatus();
    g.gameClear->MarkAvail(0, 1, 0);
    g.DoClear(false);
    EXPECT_EQ(b.At(0, 1), nullptr);
    // The jam at the left edge has six cells of its square on the board, its own included, and (1,
    // 2) is already oily. That leaves 3 + 5 = 8 oil cells and one jam, so 8 + 9 = 17.
    EXPECT_EQ(g.m_targetCounts[0], 17);
    for (auto [x, y] : Cells{{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}})
        EXPECT_TRUE(g.OilBg_Arr[x][y]) << x << y;
}

TEST(Oil, ATargetThatReachedZeroStaysDone) {
    BoardFixture b({"12"}, [](MapData& d) {
        d.targets = {{20, 5}};
        d.objFloor.push_back(Obj(0, 0, 0, 0, 0));
    });
    GameControl& g = b.gc();
    Trace t(g);
    g.gameClear->MarkAvail(0, 0, 0);
    g.DoClear(false);
    // The oil is recounted rather than reduced by one: no oil cell is left, so the target reads 0
    // and not 4.
    EXPECT_EQ(g.m_targetCounts[0], 0);
    EXPECT_EQ(t.effects, (Names{"OilAction", "DaGouAction", "BoxAction"}));
    EXPECT_EQ(t.sounds, (Names{"m_sand", "game_target_complete"}));
    // Oil appears again after the target is done. A plain recount would give 1, but a finished
    // target must not reopen.
    g.OilBg_Arr[1][0] = true;
    g.gameDoObj->DoOil();
    EXPECT_EQ(g.m_targetCounts[0], 0);
}

TEST(Oil, CellsThatCanTakeOil) {
    BoardFixture b({"1#", ".2"}, [](MapData& d) {
        d.objFloor.push_back(Obj(0, 1, 1, 1, 0));
        d.objObstacles.push_back(Obj(0, 1, 1, 0, 0));
    });
    GameDoObj& o = *b.gc().gameDoObj;
    // Cell (0, 1) holds a plain '1' with nothing over or under it, and it is the only one of the
    // four cells that qualifies. Each refusal below has a single cause, so a broken check points
    // to its own line.
    EXPECT_TRUE(o.CheckCanExtendOil(0, 1));
    EXPECT_FALSE(o.CheckCanExtendOil(1, 1));  // wall
    EXPECT_FALSE(o.CheckCanExtendOil(1, 0));  // floor tile
    EXPECT_FALSE(o.CheckCanExtendOil(0, 0));  // blocker
    EXPECT_FALSE(o.CheckCanExtendOil(2, 0));  // off the board
    b.gc().OilBg_Arr[0][1] = true;
    EXPECT_FALSE(o.CheckCanExtendOil(0, 1));  // already oily
}

}  // namespace
