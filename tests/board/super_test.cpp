// Combinations of two swapped specials: the shapes they hit and when, the colour + special timings counted
// from the moment the swap lands, the fly that carries a bomb, and the effect catalogue: every effect under
// the action root for exactly its lifetime, nothing of it touching the grid, nothing left once the board
// rests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "board/BaseBox.h"
#include "board/BoardCheck.h"
#include "board/GameControl.h"
#include "board/MapGround.h"
#include "board/rules/EffectKit.h"
#include "board/rules/GameAction.h"
#include "board/rules/GameClear.h"
#include "engine/util/Random.h"
#include "tests/board/BoardFixture.h"
#include "tests/board/StepCheck.h"

using boardtest::BoardFixture;
using boardtest::Obj;
using Pic = std::vector<std::string>;

namespace {

// A swap lands (and its combination starts) this long after the drag.
constexpr double kLand = 0.2;

std::string Join(const Pic& p) {
    std::string s;
    for (const auto& row : p) s += row + "\n";
    return s;
}

std::string Lines(const std::vector<std::string>& l) {
    std::string s;
    for (const auto& e : l) s += e + "\n";
    return s;
}

// New pieces are bottles: they never match, so a refill makes no cascade of its own.
void Bottles(MapData& d) {
    d.creators = {{8, 1}};
}

// From now on new pieces come in the six colours again, so the board finds a move once the test's part is
// over (a board of bottles has none and would reshuffle for ever).
void ColoursFromNowOn(GameControl& g) {
    g.m_creators.clear();
    for (int k = 1; k <= 6; ++k) g.m_creators.push_back({k, 1});
    g.m_showList.clear();
}

// A w x h board of plain pieces without a line or square anywhere.
Pic Plain(int w, int h) {
    Pic out;
    for (int i = 0; i < h; ++i) {
        std::string row;
        for (int r = 0; r < w; ++r) row += static_cast<char>('1' + (r + 2 * i) % 6);
        out.push_back(row);
    }
    return out;
}

// `rows` with the characters of `put` placed at their cells (r, c).
Pic With(Pic rows, const std::vector<std::pair<std::pair<int, int>, char>>& put) {
    const int h = static_cast<int>(rows.size());
    for (const auto& [cell, ch] : put) rows[h - 1 - cell.second][cell.first] = ch;
    return rows;
}

// What the board did and when, counted from the moment the swap landed: turn-cycle steps, and the effects and
// sounds a test names (the row and column line effects both as "line").
struct Timeline {
    GameControl& g;
    std::set<std::string> watch;
    std::vector<std::string> log;
    Timeline(GameControl& gc, std::set<std::string> names) : g(gc), watch(std::move(names)) {
        g.onTurnStep = [this](std::string_view step) {
            if (watch.count(std::string(step))) Add(std::string(step));
        };
        g.gameAction->onSound = [this](std::string_view n, float) {
            if (watch.count("sound " + std::string(n))) Add("sound " + std::string(n));
        };
        g.gameAction->onEffect = [this](std::string_view n, int r, int c, int) {
            std::string name(n);
            if (name == "HengAction" || name == "ShuAction") name = "line";
            if (watch.count(name)) Add(name + " " + std::to_string(r) + "," + std::to_string(c));
        };
    }
    void Add(const std::string& what) {
        char t[32];
        std::snprintf(t, sizeof t, "%.2f ", engine::Scheduler::Current().NowSeconds() - kLand);
        log.push_back(t + what);
    }
    std::string Text() const { return Lines(log); }
};

// Drags the piece at (r, c) one cell the way (dr, dc) points, through its touch cell.
void Drag(BoardFixture& b, int r, int c, int dr, int dc) {
    Board* t = b.Touch(r, c);
    ASSERT_NE(t, nullptr);
    engine::PointerEvent down, move;
    down.screenPosition = {400, 300};
    move.screenPosition = {400.0f + 20 * dr, 300.0f - 20 * dc};
    t->OnPointerDown(down);
    t->OnDrag(move);
}

// Live effects under a node (destroyed ones wait there only until the scene frees them).
std::vector<const AutoDestroy*> LiveEffects(const engine::Node* root) {
    std::vector<const AutoDestroy*> out;
    for (const auto& ch : root->Children())
        if (auto* e = dynamic_cast<const AutoDestroy*>(ch.get()); e && !e->IsDestroyed()) out.push_back(e);
    return out;
}

// Runs until the move is over (or `limit` seconds pass), checking the board's invariants on the way: the
// board rests, or finds no move and reshuffles (a board of bottles). New pieces come in colours from here on.
bool RunToRest(BoardFixture& b, double limit = 20) {
    ColoursFromNowOn(b.gc());
    bool over = false;
    auto old = b.gc().onTurnStep;
    b.gc().onTurnStep = [&](std::string_view step) {
        if (old) old(step);
        if (step == "rest" || step == "shuffle") over = true;
    };
    for (double t = 0; t < limit && !over; t += 0.1)
        if (!boardtest::RunChecked(b.gc(), 0.1)) break;
    b.gc().onTurnStep = old;
    return over;
}

// Once the move is over only effects on their own clocks may still play (the longest lives 3 s): trails,
// flying pieces and colour balls are gone, and everything is once the lifetimes have run out.
void ExpectEffectsRunOut(BoardFixture& b) {
    const engine::Node* root = b.gc().m_effectLayer;
    for (const auto& ch : root->Children()) {
        if (ch->IsDestroyed()) continue;
        auto* e = dynamic_cast<const AutoDestroy*>(ch.get());
        EXPECT_TRUE(e && e->time > 0 && e->time <= 3) << ch->Name() << " would stay";
    }
    b.Run(3);
    size_t left = 0;
    for (const auto& ch : root->Children()) left += !ch->IsDestroyed();
    EXPECT_EQ(left, 0u) << "left under the action root";
    EXPECT_TRUE(LiveEffects(b.gc().m_board).empty()) << "left behind the pieces";
}

// ---------------------------------------------------------------------------------------------------------------
// What each pair hits, and when the first pass comes

TEST(Combination, EachPairHitsItsShapeAtItsMomentAndWaitsItsTimeForTheFirstPass) {
    struct Case {
        const char* what;
        Pic board;
        int r, c, dr, dc;  // the drag
        double at;         // when the shape is complete, after the swap landed
        float superTime;
        Pic marks;
    };
    const Pic p5 = Plain(5, 5), p9 = Plain(9, 9);
    const std::vector<Case> cases = {
        {"row dragged onto column: the cross through the row piece's new cell",
         With(p5, {{{1, 2}, 'R'}, {{2, 2}, 'C'}}),
         1,
         2,
         1,
         0,
         0.6,
         0.8f,
         {"..x..", "..x..", "xxxxx", "..x..", "..x.."}},
        {"column dragged onto row: the cross through the column piece's new cell",
         With(p5, {{{1, 2}, 'R'}, {{2, 2}, 'C'}}),
         2,
         2,
         -1,
         0,
         0.6,
         0.8f,
         {".x...", ".x...", "xxxxx", ".x...", ".x..."}},
        {"row dragged up onto column",
         With(p5, {{{3, 1}, 'R'}, {{3, 2}, 'C'}}),
         3,
         1,
         0,
         1,
         0.6,
         0.8f,
         {"...x.", "...x.", "xxxxx", "...x.", "...x."}},
        {"two row pieces make the same cross",
         With(p5, {{{0, 0}, 'R'}, {{1, 0}, 'R'}}),
         0,
         0,
         1,
         0,
         0.6,
         0.8f,
         {".x...", ".x...", ".x...", ".x...", "xxxxx"}},
        {"bomb and column: three rows and three columns",
         With(p5, {{{2, 2}, 'A'}, {{2, 3}, 'C'}}),
         2,
         3,
         0,
         -1,
         0.6,
         0.8f,
         {".xxx.", "xxxxx", "xxxxx", "xxxxx", ".xxx."}},
        {"two bombs: 45 cells round the dragged bomb's new cell",
         With(p9, {{{4, 4}, 'A'}, {{3, 4}, 'A'}}),
         3,
         4,
         1,
         0,
         0,
         0.9f,
         {".........", "..xxxxx..", ".xxxxxxx.", ".xxxxxxx.", ".xxxxxxx.", ".xxxxxxx.", ".xxxxxxx.",
          "..xxxxx..", "........."}},
        {"two bombs at the edge: only the cells inside the board",
         With(p9, {{{0, 1}, 'A'}, {{1, 1}, 'A'}}),
         1,
         1,
         -1,
         0,
         0,
         0.9f,
         {".........", ".........", ".........", ".........", "xxx......", "xxxx.....", "xxxx.....",
          "xxxx.....", "xxxx....."}},
        {"two fly pieces: the 3 x 3 square at once",
         With(p5, {{{2, 2}, 'F'}, {{2, 1}, 'F'}}),
         2,
         2,
         0,
         -1,
         0,
         0.1f,
         {".....", ".....", ".xxx.", ".xxx.", ".xxx."}},
        {"two colour pieces: the whole board",
         With(p5, {{{0, 4}, 'X'}, {{1, 4}, 'X'}}),
         0,
         4,
         1,
         0,
         0,
         0.8f,
         {"xxxxx", "xxxxx", "xxxxx", "xxxxx", "xxxxx"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        BoardFixture b(k.board, Bottles);
        ASSERT_TRUE(b.Built()) << b.gc().m_loadError;
        GameControl& g = b.gc();
        Drag(b, k.r, k.c, k.dr, k.dc);
        b.Run(kLand);
        EXPECT_FLOAT_EQ(g.m_superTime, k.superTime);
        // Both spent pieces are hidden plain pieces now, waiting for the first pass.
        for (const auto& [r, c] : {std::pair{k.r, k.c}, std::pair{k.r + k.dr, k.c + k.dc}}) {
            ASSERT_NE(b.At(r, c), nullptr);
            EXPECT_EQ(b.At(r, c)->m_specialType, SpecialType::No_Clear) << r << "," << c;
            EXPECT_FALSE(b.At(r, c)->ActiveSelf()) << r << "," << c;
        }
        if (k.at > 0) {
            b.Run(k.at - 0.01);
            EXPECT_EQ(Join(boardtest::HitMarks(g)),
                      Join(Pic(k.marks.size(), std::string(k.marks[0].size(), '.'))))
                << "too early";
            b.Run(0.01);
        }
        EXPECT_EQ(Join(boardtest::HitMarks(g)), Join(k.marks));
        EXPECT_TRUE(RunToRest(b)) << "the move never came back to rest";
    }
}

TEST(Combination, TheFirstPassClearsWhatTheCombinationHit) {
    // Two colour pieces: after 0.8 s the first pass takes every piece of the board, the spent pair among
    // them.
    BoardFixture b(With(Plain(5, 4), {{{2, 1}, 'X'}, {{2, 2}, 'X'}, {{4, 0}, 'b'}}), Bottles);
    GameControl& g = b.gc();
    Timeline t(g, {"pass", "DbColorAction", "sound color_color"});
    Pic atFirstPass;
    auto log = g.onTurnStep;
    g.onTurnStep = [&](std::string_view step) {
        if (atFirstPass.empty() && step == "pass") atFirstPass = b.Pieces();
        log(step);
    };
    Drag(b, 2, 1, 0, 1);
    b.Run(kLand + 0.8);
    EXPECT_EQ(Join(atFirstPass), Join({".....", ".....", ".....", "....."}));
    EXPECT_EQ(t.Text(), Lines({"0.00 sound color_color", "0.00 DbColorAction 2,2", "0.80 pass"}));
    EXPECT_TRUE(RunToRest(b));
}

TEST(Combination, PairsThatAreNoCombinationTakeTheOrdinaryPath) {
    struct Case {
        const char* what;
        Pic board;
    };
    const std::vector<Case> cases = {
        {"fly and a plain piece", {"F2", "34"}},  {"rocket and a plain piece", {"R2", "34"}},
        {"bomb and a plain piece", {"A2", "34"}}, {"two plain pieces", {"12", "34"}},
        {"colour and a bottle", {"Xb", "34"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        BoardFixture b(k.board, Bottles);
        GameControl& g = b.gc();
        g.m_superTime = 0;
        EXPECT_FALSE(g.gameClear->MatchSuper(b.At(0, 1), b.At(1, 1)));
        EXPECT_FALSE(g.gameClear->MatchSuper(b.At(1, 1), b.At(0, 1)));
        EXPECT_FALSE(g.gameClear->MatchSuper(b.At(0, 1), nullptr));
        EXPECT_EQ(Join(boardtest::HitMarks(g)), Join({"..", ".."}));
        EXPECT_FLOAT_EQ(g.m_superTime, 0);
        EXPECT_TRUE(b.At(0, 1)->ActiveSelf());
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Colour with a plain piece: the swapped piece's own colour (or every balloon)

TEST(Combination, AColourPieceClearsTheColourOfThePieceItWasSwappedWith) {
    struct Case {
        const char* what;
        Pic board;
        Pic marks;  // right after the swap lands
        float superTime;
    };
    const std::vector<Case> cases = {
        {"colour 3: every 3 and the colour piece's cell",
         {"X3121", "23434", "15313"},
         {"xx...", ".x.x.", "..x.x"},
         5 * 0.06f + 0.8f},
        {"a balloon: every balloon",
         {"Xq1q1", "23434", "q5313"},
         {"xx.x.", ".....", "x...."},
         3 * 0.06f + 0.8f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        BoardFixture b(k.board, Bottles);
        GameControl& g = b.gc();
        // Every piece of the colour is taken, however the colour-clear of a fired colour piece would choose.
        engine::Random::Global().Seed(3);
        Drag(b, 0, 2, 1, 0);
        b.Run(kLand);
        EXPECT_EQ(Join(boardtest::HitMarks(g)), Join(k.marks));
        EXPECT_NEAR(g.m_superTime, k.superTime, 1e-5);
        EXPECT_EQ(b.At(1, 2)->m_specialType, SpecialType::No_Clear);
        EXPECT_TRUE(RunToRest(b));
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Colour with a special: the pieces of one colour turn special and fire one pass each

// A 7 x 7 board of bottles with six pieces of colour 3 on the diagonal (no two on a row or column, none on
// the bottom row, so no piece's line reaches another before its own pass), a colour piece and a rocket at the
// bottom.
Pic SixOnTheDiagonal(char special) {
    Pic rows(7, std::string(7, 'b'));
    for (int i = 1; i <= 6; ++i) rows[6 - i][i] = '3';
    rows[6][0] = 'X';
    rows[6][1] = special;
    return rows;
}

TEST(ColourCombination, SixPiecesTurnAtI006Plus05AndFireAtI012Plus15WithTheRocketInTheFirstPass) {
    BoardFixture b(SixOnTheDiagonal('R'), Bottles);
    ASSERT_TRUE(b.Built()) << b.gc().m_loadError;
    GameControl& g = b.gc();
    g.fillWaiting = false;
    Timeline t(g, {"pass", "refill", "BuildAction", "line"});
    Drag(b, 0, 0, 1, 0);  // the colour piece onto the rocket: it stands at (1, 0), the rocket at (0, 0)
    b.Run(kLand);
    EXPECT_FLOAT_EQ(g.m_superTime, -1);
    EXPECT_EQ(b.State(0, 0), GameControl::_Prepare_To_Clear_) << "the rocket waits for the first pass";
    // No adjacent hits, no pieces held for the trails.
    EXPECT_EQ(Join(boardtest::HitMarks(g)),
              Join({".......", ".......", ".......", ".......", ".......", ".......", "xx....."}));
    for (int i = 1; i <= 6; ++i) EXPECT_FALSE(b.At(i, i)->m_aim);

    b.Run(0.85);
    EXPECT_EQ(b.At(6, 6)->m_specialType, SpecialType::No_Clear) << "the sixth turns at 0.86 s";
    b.Run(0.01);
    EXPECT_TRUE(b.At(6, 6)->m_specialType == SpecialType::Row_Clear ||
                b.At(6, 6)->m_specialType == SpecialType::Col_Clear);
    b.Run(2.7 - 0.86);
    EXPECT_EQ(t.Text(), Lines({
                            "0.56 BuildAction 1,1",
                            "0.62 BuildAction 2,2",
                            "0.68 BuildAction 3,3",
                            "0.74 BuildAction 4,4",
                            "0.80 BuildAction 5,5",
                            "0.86 BuildAction 6,6",
                            "1.62 pass",  // the first piece and the swapped rocket
                            "1.72 line 0,0",
                            "1.72 line 1,1",
                            "1.74 pass",
                            "1.82 pass",
                            "1.84 line 2,2",
                            "1.86 pass",
                            "1.94 pass",
                            "1.96 line 3,3",
                            "1.98 pass",
                            "2.06 pass",
                            "2.08 line 4,4",
                            "2.10 pass",
                            "2.18 pass",
                            "2.20 line 5,5",
                            "2.22 pass",  // the sixth, the only pass allowed to refill
                            "2.30 pass",
                            "2.32 line 6,6",
                            "2.42 pass",
                            "2.67 refill",
                        }));
    EXPECT_TRUE(RunToRest(b));
}

TEST(ColourCombination, EachSpecialKindTurnsThePiecesIntoItsOwn) {
    struct Case {
        char special;
        std::set<SpecialType> kinds;
    };
    const std::vector<Case> cases = {
        {'C', {SpecialType::Row_Clear, SpecialType::Col_Clear}},
        {'A', {SpecialType::Area_Clear}},
        {'F', {SpecialType::Fly_Clear}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string("with ") + k.special);
        BoardFixture b(SixOnTheDiagonal(k.special), Bottles);
        GameControl& g = b.gc();
        Drag(b, 1, 0, -1, 0);  // the special dragged onto the colour piece this time: the colour piece moves
        b.Run(kLand + 0.86);
        EXPECT_FLOAT_EQ(g.m_superTime, -1);
        std::set<SpecialType> seen;
        for (int i = 1; i <= 6; ++i) seen.insert(b.At(i, i)->m_specialType);
        if (k.special == 'C') {
            EXPECT_FALSE(seen.count(SpecialType::No_Clear));
            EXPECT_TRUE(std::includes(k.kinds.begin(), k.kinds.end(), seen.begin(), seen.end()));
        } else {
            EXPECT_EQ(seen, k.kinds);
        }
        EXPECT_TRUE(RunToRest(b, 40)) << "the move never came back to rest";
        EXPECT_EQ(g.m_flyCount, 0);
        ExpectEffectsRunOut(b);
    }
}

TEST(ColourCombination, AConvertedPieceThatMovedBeforeItsPassFiresWhereItStandsNow) {
    // A refill between the passes (after a fly landed) can move a turned piece; here it is moved by hand.
    BoardFixture b({"bbbbb", "bbbbb", "bbb3b", "bbbbb", "XRbbb"}, Bottles);
    GameControl& g = b.gc();
    Drag(b, 0, 0, 1, 0);
    b.Run(kLand + 0.56);
    BaseBox* turned = b.At(3, 2);
    ASSERT_NE(turned->m_specialType, SpecialType::No_Clear);
    BaseBox* bottle = b.At(3, 3);
    g.ChangeBoxWithBox(turned, 3, 3);
    b.Run(1.62 - 0.56);
    EXPECT_EQ(b.At(3, 3), nullptr) << "the turned piece went off in its pass";
    EXPECT_EQ(b.At(3, 2), bottle) << "what took its old cell stays";
    EXPECT_TRUE(RunToRest(b));
}

TEST(ColourCombination, WithNothingOfTheColourAbleToMatchTheRocketFiresAfterOneSecond) {
    // Every piece of the only colour wears rubber: the colour is chosen, but none of it can take the trail.
    BoardFixture b({"b3b3", "3bb3", "XRbb"}, [](MapData& d) {
        Bottles(d);
        for (auto [r, c] : {std::pair{1, 2}, {3, 2}, {0, 1}, {3, 1}})
            d.objRubber.push_back(Obj(0, 0, 1, r, c));
    });
    GameControl& g = b.gc();
    Timeline t(g, {"pass", "BuildAction", "line", "ColorEnd"});
    Drag(b, 0, 0, 1, 0);
    b.Run(kLand);
    EXPECT_FLOAT_EQ(g.m_superTime, 1) << "the combination answers 1: the turn cycle starts the pass";
    b.Run(1.2);
    EXPECT_EQ(t.Text(), Lines({"0.60 ColorEnd 1,0", "1.00 pass", "1.10 line 0,0", "1.20 pass"}));
    EXPECT_TRUE(RunToRest(b));
}

// ---------------------------------------------------------------------------------------------------------------
// Fly pieces that carry a line or a bomb

TEST(FlyCombination, HitsTheDraggedCellAndItsNeighboursAtOnceAndLandsWithTheOtherSpecialsEffect) {
    struct Case {
        char other;
        const char* landing;
    };
    const std::vector<Case> cases = {{'A', "BombAction 4,4"}, {'R', "line 4,4"}, {'C', "line 4,4"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string("fly with ") + k.other);
        // The only bottle is the level's target, so the fly goes there.
        BoardFixture b(With(Plain(5, 5), {{{1, 1}, 'F'}, {{2, 1}, k.other}, {{4, 4}, 'b'}}), [](MapData& d) {
            Bottles(d);
            d.targets = {{7, 1},
                         {16, 1}};  // no bread machine here: the level is not won when the bottle goes
        });
        GameControl& g = b.gc();
        g.fillWaiting = false;
        Timeline t(g, {"FlyAction", "FlySpark", "BombAction", "line"});
        Drag(b, 1, 1, 1, 0);
        b.Run(kLand);
        EXPECT_EQ(Join(boardtest::HitMarks(g)), Join({".....", ".....", "..x..", ".xxx.", "..x.."}));
        EXPECT_FLOAT_EQ(g.m_superTime, 0.1f);
        EXPECT_EQ(g.m_flyCount, 1);
        // The flight: 0.1 s to choose, 0.075 s a cell of the way plus 0.8 s, 0.2 s to shrink.
        b.Run(0.1 + 0.075 * std::hypot(2.0, 3.0) + 0.8 + 0.2 + 0.01);
        EXPECT_EQ(t.Text(),
                  Lines({"0.00 FlyAction 2,1", "1.37 FlySpark 4,4", std::string("1.37 ") + k.landing}));
        EXPECT_TRUE(RunToRest(b));
        EXPECT_EQ(g.m_flyCount, 0);
    }
}

TEST(FlyCombination, TwoFlyPiecesSendThreeFliesOutTwoTenthsApart) {
    BoardFixture b(With(Plain(6, 6), {{{2, 2}, 'F'}, {{3, 2}, 'F'}}), Bottles);
    GameControl& g = b.gc();
    Timeline t(g, {"FlyAction"});
    Drag(b, 3, 2, -1, 0);
    b.Run(kLand + 0.61);
    EXPECT_EQ(t.Text(), Lines({"0.20 FlyAction 2,2", "0.40 FlyAction 2,2", "0.60 FlyAction 2,2"}));
    EXPECT_EQ(g.m_flyCount, 3);
    EXPECT_TRUE(RunToRest(b));
    EXPECT_EQ(g.m_flyCount, 0);
}

// ---------------------------------------------------------------------------------------------------------------
// Effects

TEST(Effects, EveryCatalogueEffectLivesItsLifetimeUnderItsParentAndLeavesTheGridAlone) {
    struct Case {
        const char* what;
        std::function<void(GameAction&)> play;
        std::vector<const char*> names;  // the effect nodes, in the order they appear
        double lifetime;
        bool underBoard = false;  // behind the pieces, under the board object
        double secondAt = 0;      // a second part that appears this long after the first
        double secondLifetime = 0;
    };
    const std::vector<Case> cases = {
        {"BoxAction", [](GameAction& a) { a.BoxAction(1, 1, 3); }, {"m3game/effect/boxAction/element"}, 1},
        {"HengAction", [](GameAction& a) { a.HengAction(1, 1); }, {"m3game/effect/line/remove_3"}, 1},
        {"ShuAction", [](GameAction& a) { a.ShuAction(1, 1); }, {"m3game/effect/line/remove_3"}, 1},
        {"BombAction", [](GameAction& a) { a.BombAction(1, 1); }, {"m3game/effect/bomb/zhadna"}, 2},
        {"ColorAction",
         [](GameAction& a) { a.ColorAction(1, 1); },
         {"m3game/effect/colorLine/color_start"},
         2},
        {"ColorEnd", [](GameAction& a) { a.ColorEnd(1, 1); }, {"m3game/effect/colorLine/color_disapear"}, 2},
        {"FlyAction", [](GameAction& a) { a.FlyAction(1, 1); }, {"m3game/effect/effects/ring"}, 2},
        {"FlySpark", [](GameAction& a) { a.FlySpark(1, 1); }, {"m3game/effect/fly/airSpark"}, 2},
        {"BuildAction", [](GameAction& a) { a.BuildAction(1, 1); }, {"m3game/effect/effects/rocket"}, 2},
        {"BringAction", [](GameAction& a) { a.BringAction(1, 1); }, {"m3game/effect/effects/transfer"}, 2},
        {"FloorAction", [](GameAction& a) { a.FloorAction(1, 1); }, {"m3game/effect/effects/frame"}, 1},
        {"IceAction", [](GameAction& a) { a.IceAction(1, 1); }, {"m3game/effect/effects/ice"}, 1},
        {"RubberAction", [](GameAction& a) { a.RubberAction(1, 1); }, {"m3game/effect/effects/bubble"}, 1},
        {"DoFengShanAction",
         [](GameAction& a) { a.DoFengShanAction(1, 1); },
         {"m3game/effect/effects/fengshan"},
         1},
        {"ChocolateAction", [](GameAction& a) { a.ChocolateAction(1, 1); }, {"lizi/chocolate"}, 1},
        {"OilAction", [](GameAction& a) { a.OilAction(1, 1); }, {"lizi/po"}, 1},
        {"CageAction", [](GameAction& a) { a.CageAction(1, 1); }, {"m3game/effect/effects/cageAni"}, 1},
        {"ObstacleAction 1",
         [](GameAction& a) { a.ObstacleAction(1, 1, 1); },
         {"m3game/effect/effects/box"},
         2},
        {"ObstacleAction 2",
         [](GameAction& a) { a.ObstacleAction(1, 1, 2); },
         {"m3game/effect/effects/light"},
         2},
        {"WashingAction",
         [](GameAction& a) { a.WashingAction(1, 1); },
         {"m3game/effect/effects/washingAni"},
         1},
        {"GiftBoxAction", [](GameAction& a) { a.GiftBoxAction(1, 1); }, {"lizi/giftBox 1"}, 1},
        {"GiftTonyAction 1", [](GameAction& a) { a.GiftTonyAction(1, 1, 1); }, {"lizi/chick"}, 1},
        {"GiftTonyAction 2", [](GameAction& a) { a.GiftTonyAction(1, 1, 2); }, {"lizi/wood 1"}, 1},
        {"IceMachineAction", [](GameAction& a) { a.IceMachineAction(1, 1); }, {"lizi/iceBox"}, 1},
        {"ToolAction 0", [](GameAction& a) { a.ToolAction(1, 1, 0); }, {"m3game/effect/tool/hammer"}, 1},
        {"ToolAction 1", [](GameAction& a) { a.ToolAction(1, 1, 1); }, {"m3game/effect/tool/cross"}, 3},
        {"ToolAction 3", [](GameAction& a) { a.ToolAction(1, 1, 3); }, {"m3game/effect/tool/windmill"}, 3},
        {"GrassAction",
         [](GameAction& a) { a.GrassAction(1, 1); },
         {"m3game/effect/effects/grassImage"},
         0.3,
         true},
        {"OilExtendAction",
         [](GameAction& a) { a.OilExtendAction(1, 1); },
         {"m3game/effect/effects/oilImage"},
         0.3,
         true},
        {"TimeNumAction",
         [](GameAction& a) { a.TimeNumAction(1, 1); },
         {"m3game/effect/num_guang"},
         0.5,
         true},
        {"BombColAction", [](GameAction& a) { a.BombColAction(1, 1); }, {"m3game/effect/effects/bombcol"}, 2},
        {"ColColAction", [](GameAction& a) { a.ColColAction(1, 1); }, {"m3game/effect/effects/bombcol"}, 2},
        {"DbColorAction",
         [](GameAction& a) { a.DbColorAction(1, 1); },
         {"m3game/effect/effects/bombcol", "m3game/effect/dbcolor/doubleColor"},
         2,
         false,
         0.7,
         3},
        {"DbBombAction",
         [](GameAction& a) { a.DbBombAction(1, 1); },
         {"m3game/effect/effects/bombcol", "m3game/effect/bomb/dbzha"},
         2,
         false,
         0.7,
         2},
        {"QiuBombAtion: the pop ends with its animation, the balloon lives 2 s",
         [](GameAction& a) { a.QiuBombAtion(1, 1); },
         {"m3game/effect/qiu/qiubomb", "m3game/effect/qiu/balloon"},
         0.6,
         false,
         0,
         2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        BoardFixture b({"123", "456", "231"});
        GameControl& g = b.gc();
        const Pic pieces = b.Pieces(), states = b.States();
        const engine::Node* parent = k.underBoard ? g.m_board : g.m_effectLayer;
        auto names = [&] {
            std::vector<std::string> out;
            for (const AutoDestroy* e : LiveEffects(parent)) out.push_back(e->Name());
            return out;
        };
        using Names = std::vector<std::string>;
        const Names first{k.names[0]};
        k.play(*g.gameAction);
        EXPECT_EQ(names(),
                  k.secondAt > 0 || k.names.size() == 1 ? first : Names(k.names.begin(), k.names.end()));
        if (k.secondAt > 0) {
            b.Run(k.secondAt);
            EXPECT_EQ(names(), Names(k.names.begin(), k.names.end()));
        }
        // The first part lives exactly its lifetime (counted from its start), the second its own.
        b.Run(k.lifetime - k.secondAt - 0.01);
        EXPECT_EQ(names().size(), k.names.size()) << "gone too early";
        b.Run(0.01);
        EXPECT_EQ(names().size(), k.names.size() - 1) << "not gone at the end of its lifetime";
        if (k.names.size() > 1) {
            const double end2 = k.secondAt + k.secondLifetime;
            b.Run(end2 - k.lifetime - 0.01);
            EXPECT_EQ(names().size(), 1u);
            b.Run(0.01);
            EXPECT_TRUE(names().empty());
        }
        EXPECT_EQ(Join(b.Pieces()), Join(pieces));
        EXPECT_EQ(Join(b.States()), Join(states));
    }
}

TEST(Effects, BehindPiecesEffectsLieUnderThePieceLayerAndOneNumberGlowShowsAtATime) {
    BoardFixture b({"123", "456", "231"});
    GameControl& g = b.gc();
    g.gameAction->GrassAction(0, 0);
    const auto live = LiveEffects(g.m_board);
    ASSERT_EQ(live.size(), 1u);
    EXPECT_LT(live[0]->SiblingIndex(), g.m_boxLayer->SiblingIndex());
    EXPECT_GT(live[0]->SiblingIndex(), g.m_grassGround->SiblingIndex());
    b.Run(0.3);

    int glows = 0;
    g.gameAction->onEffect = [&](std::string_view n, int, int, int) { glows += n == "TimeNumAction"; };
    g.gameAction->TimeNumAction(0, 0);
    EXPECT_TRUE(g.gameAction->numAction);
    g.gameAction->TimeNumAction(1, 1);
    EXPECT_EQ(glows, 1) << "a second glow while the first shows is ignored";
    b.Run(0.5);
    EXPECT_FALSE(g.gameAction->numAction);
    g.gameAction->TimeNumAction(1, 1);
    EXPECT_EQ(glows, 2);
    // A glow taken away with the board does not keep the next one away.
    for (const AutoDestroy* e : LiveEffects(g.m_board)) const_cast<AutoDestroy*>(e)->Destroy();
    g.gameAction->TimeNumAction(2, 2);
    EXPECT_EQ(glows, 3);
}

TEST(Effects, SpecialPiecesPlayTheirIdleLoopWithoutKeepingTheBoardBusy) {
    BoardFixture b({"R1C", "2A3", "XF4"});
    GameControl& g = b.gc();
    for (auto [r, c] : {std::pair{0, 2}, {2, 2}, {1, 1}, {0, 0}, {1, 0}})
        EXPECT_TRUE(engine::Tweens::IsTweening(b.At(r, c)->m_texture)) << r << "," << c;
    EXPECT_FALSE(engine::Tweens::IsTweening(b.At(1, 2)->m_texture)) << "a plain piece stays still";
    // The loops never end, yet a board at rest has nothing left to wait for.
    EXPECT_TRUE(engine::Scheduler::Current().RunUntilIdle(30));
    EXPECT_TRUE(g.ControlTouch);
}

TEST(Effects, NothingIsLeftUnderTheActionRootOnceTheBoardRestsAndTheLifetimesRunOut) {
    // Chains of combinations and specials with blockers in the way: every effect they placed is gone at rest.
    struct Case {
        const char* what;
        int r, c, dr, dc;
    };
    const Pic board = {"1F2R3A", "2X1C2q", "3AA41j", "4b5XFR", "RC1X2A", "1R2Cb3"};
    const std::vector<Case> cases = {
        {"two bombs", 2, 3, -1, 0},        {"colour and fly", 1, 4, 0, 1}, {"row and column", 0, 1, 1, 0},
        {"colour and colour", 3, 1, 0, 1}, {"fly and rocket", 4, 2, 1, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        engine::Random::Global().Seed(11);
        BoardFixture b(board, [](MapData& d) {
            d.targets = {{7, 3}, {16, 1}};  // never all met: the move must come back to rest
            d.objCage.push_back(Obj(0, 1, 1, 2, 2));
            d.objFloor.push_back(Obj(0, 1, 1, 4, 4));
        });
        GameControl& g = b.gc();
        Drag(b, k.r, k.c, k.dr, k.dc);
        b.Run(kLand);
        ASSERT_NE(g.m_superTime, 0) << "not a combination";
        EXPECT_TRUE(RunToRest(b, 60)) << "the move never came back to rest";
        ExpectEffectsRunOut(b);
    }
}

}  // namespace
