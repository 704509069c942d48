// The blockers' rules: one hit on each kind, the 2 x 2 blockers' one hit per refill cycle, the cloth's colour
// order, colour cartons, flowerpots vanishing together, jewelry growing back, the ice machines' one ice per
// move, oil that does not spread after a cleaning move, toy boxes leaving ducks and gift boxes sending
// specials; and long random play on a level with every blocker and special.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <map>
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
#include "board/rules/BigObstacle.h"
#include "board/rules/GameAction.h"
#include "board/rules/GameClear.h"
#include "board/rules/GameDoObj.h"
#include "board/rules/Obstacle.h"
#include "engine/util/Random.h"
#include "tests/board/BoardFixture.h"
#include "tests/board/StepCheck.h"

using boardtest::BoardFixture;
using boardtest::Obj;
using Cell = std::pair<int, int>;

namespace {

// New pieces are bottles: they never match, so a refill makes no cascade of its own.
void Bottles(MapData& d) {
    d.creators = {{8, 1}};
}

// Direct hits on cells in a pass of a new refill cycle, answered by the blocker step.
void Hit(GameControl& g, std::initializer_list<Cell> cells) {
    g.ResetStatus();
    for (const auto& [r, c] : cells) g.gameClear->MarkAvail(r, c, 0);
    g.gameDoObj->DoObstacle();
}

// A match of `colour` beside (r, c), in a pass of a new refill cycle.
void Beside(GameControl& g, int r, int c, int colour) {
    g.ResetStatus();
    g.gameMatch->MatchObstacle2(r, c, colour);
    g.gameDoObj->DoObstacle();
}

// What is left of target i.
int Left(const GameControl& g, int i) {
    return g.m_targetCounts[i];
}

// The effects placed, as "name r,c arg".
struct Effects {
    std::vector<std::string> log;
    explicit Effects(GameControl& g) {
        g.gameAction->onEffect = [this](std::string_view n, int r, int c, int arg) {
            log.push_back(std::string(n) + " " + std::to_string(r) + "," + std::to_string(c) + " " +
                          std::to_string(arg));
        };
    }
    int Count(std::string_view name) const {
        return static_cast<int>(std::count_if(log.begin(), log.end(), [&](const std::string& e) {
            return e.compare(0, name.size() + 1, std::string(name) + " ") == 0;
        }));
    }
};

int CountSpecials(const GameControl& g) {
    int n = 0;
    for (int r = 0; r < g.Row_InMap; ++r)
        for (int c = 0; c < g.Col_InMap; ++c)
            if (const BaseBox* b = g.Box_Arr[r][c]; b && b->m_specialType != SpecialType::No_Clear) ++n;
    return n;
}

std::vector<Cell> Iced(const GameControl& g) {
    std::vector<Cell> out;
    for (int r = 0; r < g.Row_InMap; ++r)
        for (int c = 0; c < g.Col_InMap; ++c)
            if (const BaseBox* b = g.Box_Arr[r][c]; b && b->iceLv > 0) out.emplace_back(r, c);
    return out;
}

int CountOil(const GameControl& g) {
    int n = 0;
    for (int r = 0; r < g.Row_InMap; ++r)
        for (int c = 0; c < g.Col_InMap; ++c) n += g.OilBg_Arr[r][c] ? 1 : 0;
    return n;
}

// Runs the board (checking it after every scheduler call) until it is back at rest; false if it never is.
bool RunToRest(GameControl& g, double limit = 60) {
    for (double t = 0; t < limit && !g.ControlTouch; t += 0.1)
        if (!boardtest::RunChecked(g, 0.1)) return false;
    return g.ControlTouch;
}

// ---------------------------------------------------------------------------------------------------------------

TEST(Blocker, OneHitOnEachOneCellBlocker) {
    struct Case {
        const char* what;
        ObjElement obs;
        int target;         // the level's target (0: none)
        int levelAfter;     // -1: removed
        int targetLeft;     // what is left of the target (num 5)
        const char* sound;  // the hit's sound
        int boxEffects;     // ObstacleAction effects placed
    };
    const Case cases[] = {
        {"carton box with layers left", Obj(0, 1, 2, 1, 1), 8, 1, 5, "m_wood", 1},
        {"last carton layer flies to its target", Obj(0, 1, 1, 1, 1), 8, -1, 4, "m_wood", 0},
        {"last carton layer without a target breaks", Obj(0, 1, 1, 1, 1), 0, -1, 0, "m_wood", 1},
        {"lamp with layers left", Obj(0, 2, 3, 1, 1), 17, 2, 5, "m_dengpao", 1},
        {"last lamp layer", Obj(0, 2, 1, 1, 1), 17, -1, 4, "m_dengpao", 0},
        {"bread machine gives an item and stays", Obj(2, 0, 0, 1, 1), 16, 0, 4, "m_washing", 0},
        {"ice machine takes nothing", Obj(5, 0, 0, 1, 1), 0, 0, 0, nullptr, 0},
        {"colour carton layer", Obj(7, 3, 2, 1, 1), 0, 1, 0, "m_wood", 0},
        {"last colour carton layer", Obj(7, 3, 1, 1, 1), 0, -1, 0, "m_wood", 0},
        {"jewelry layer", Obj(6, 0, 2, 1, 1), 22, 1, 5, "m_jerry1", 0},
        {"last jewelry layer", Obj(6, 0, 1, 1, 1), 22, -1, 4, "m_jerry1", 0},
        {"gift box layer", Obj(4, 0, 2, 1, 1), 0, 1, 0, "m_giftbox", 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        BoardFixture b({"123", "4.5", "612"}, [&](MapData& d) {
            d.objObstacles.push_back(k.obs);
            if (k.target) d.targets = {{k.target, 5}};
        });
        ASSERT_TRUE(b.Built()) << b.gc().m_loadError;
        GameControl& g = b.gc();
        Effects fx(g);
        std::vector<std::string> sounds;
        g.gameAction->onSound = [&](std::string_view n, float) { sounds.emplace_back(n); };
        Obstacle* obs = g.Obstacle_Arr[1][1];
        Hit(g, {{1, 1}});
        if (k.levelAfter < 0) {
            EXPECT_EQ(g.Obstacle_Arr[1][1], nullptr);
        } else {
            ASSERT_EQ(g.Obstacle_Arr[1][1], obs);
            EXPECT_EQ(obs->m_level, k.levelAfter);
        }
        if (k.target) {
            EXPECT_EQ(Left(g, 0), k.targetLeft);
        }
        if (k.sound) {
            EXPECT_NE(std::find(sounds.begin(), sounds.end(), k.sound), sounds.end());
        } else {
            EXPECT_TRUE(sounds.empty());
        }
        EXPECT_EQ(fx.Count("ObstacleAction"), k.boxEffects);
        // Whatever the blocker did, its cell takes no further part in this pass.
        EXPECT_EQ(g.Status_Arr[1][1], GameControl::_Disabled_);
        EXPECT_EQ(g.ObsStatus_Arr[1][1], GameControl::_Available_);
        b.Run(0.2);
        EXPECT_TRUE(CheckInvariants(g).empty());
    }
}

TEST(Blocker, ACakeLosesOnePiecePerRefillCycleHoweverManyOfItsCellsAreHit) {
    // The cake covers (1..2, 2..3). The line of 1s beneath it hits two of its cells beside the match, and the
    // row clearer at (0, 3) sweeps its other two in the next pass of the same chain.
    BoardFixture b({"R..2", "4..5", "1113", "3456"}, [](MapData& d) {
        Bottles(d);
        d.objObstacles.push_back(Obj(1, 1, 8, 1, 3));
        d.targets = {{14, 20}};
    });
    ASSERT_TRUE(b.Built()) << b.gc().m_loadError;
    GameControl& g = b.gc();
    auto* cake = dynamic_cast<BigObstacle*>(g.Obstacle_Arr[1][3]);
    ASSERT_NE(cake, nullptr);
    Effects fx(g);
    int cakeHits = 0;
    g.gameAction->onSound = [&](std::string_view n, float) { cakeHits += n == "m_cake"; };

    g.ControlTouch = false;
    ASSERT_TRUE(g.gameMatch->MatchAll(false));
    g.gameMatch->MatchAll(true);
    g.gameMatch->MatchObstacle();
    EXPECT_EQ(b.Hits()[1], ".xx.");
    g.gameClear->MarkAvail(0, 3, 0);
    g.DoClear(true);
    // Run the chain until its refill starts: every pass of the cycle is over by then.
    for (int i = 0; i < 100 && g.fillDownEnd; ++i) ASSERT_TRUE(boardtest::RunChecked(g, 0.05));
    ASSERT_FALSE(g.fillDownEnd) << "the chain never refilled";
    EXPECT_EQ(fx.Count("HengAction"), 1) << "the sweep went through the cake's row";
    EXPECT_EQ(cake->m_level, 7);
    EXPECT_EQ(cakeHits, 1);
    EXPECT_EQ(Left(g, 0), 19);
    EXPECT_FALSE(cake->m_cakeObject[0]->ActiveSelf());
    EXPECT_TRUE(cake->m_cakeObject[1]->ActiveSelf());

    // After the refill it can lose another piece.
    for (int i = 0; i < 100 && !g.fillDownEnd; ++i) ASSERT_TRUE(boardtest::RunChecked(g, 0.05));
    EXPECT_TRUE(cake->m_can);
    Hit(g, {{1, 3}, {2, 3}, {1, 2}, {2, 2}});
    EXPECT_EQ(cake->m_level, 6);
    EXPECT_EQ(Left(g, 0), 18);
    EXPECT_FALSE(cake->m_cakeObject[1]->ActiveSelf());
}

TEST(Blocker, ACakeAtItsLastPieceLeavesAllFourCells) {
    BoardFixture b({"....", "....", "1234"}, [](MapData& d) { d.objObstacles.push_back(Obj(1, 1, 1, 1, 2)); });
    ASSERT_TRUE(b.Built()) << b.gc().m_loadError;
    GameControl& g = b.gc();
    Hit(g, {{2, 1}, {1, 2}});
    for (const auto& [r, c] : {Cell{1, 2}, Cell{2, 2}, Cell{1, 1}, Cell{2, 1}}) {
        EXPECT_EQ(g.Obstacle_Arr[r][c], nullptr) << r << "," << c;
        EXPECT_EQ(g.ObsStatus_Arr[r][c], GameControl::_Available_) << r << "," << c;
    }
    b.Run(0.2);
    EXPECT_TRUE(CheckInvariants(g).empty());
}

TEST(Blocker, TheClothLosesTheMatchedColourElseItsLastOne) {
    // The cloth covers (0..1, 1..2); each step is a new refill cycle unless it says otherwise.
    BoardFixture b({"..3", "..4", "123"}, [](MapData& d) {
        d.objObstacles.push_back(Obj(1, 2, 0, 0, 2));
        d.targets = {{21, 9}};
    });
    ASSERT_TRUE(b.Built()) << b.gc().m_loadError;
    GameControl& g = b.gc();
    auto* cloth = dynamic_cast<BigObstacle*>(g.Obstacle_Arr[0][2]);
    ASSERT_NE(cloth, nullptr);
    auto shown = [&] {
        std::vector<int> out;
        for (int k = 1; k <= 5; ++k)
            if (cloth->m_cakeObject[k - 1]->ActiveSelf()) out.push_back(k);
        return out;
    };
    struct Step {
        const char* what;
        bool sameCycle;  // the cloth was hit earlier in this refill cycle
        std::function<void()> hit;
        std::vector<int> colours;  // left afterwards
        int collected;             // m_collectType afterwards
        int left;                  // what is left of the target
    };
    const Step steps[] = {
        {"a match of 3 beside it", false, [&] { Beside(g, 0, 1, 3); }, {1, 2, 4, 5}, 3, 8},
        {"a direct hit takes the last colour", false, [&] { Hit(g, {{1, 2}}); }, {1, 2, 4}, 5, 7},
        {"a match of 3 no longer reaches it", false, [&] { Beside(g, 1, 1, 3); }, {1, 2, 4}, 5, 7},
        {"a match of 2 beside it", false, [&] { Beside(g, 1, 1, 2); }, {1, 4}, 2, 6},
        {"a match of 1 in the same refill cycle is refused", true,
         [&] {
             g.gameMatch->MatchObstacle2(0, 1, 1);
             g.gameDoObj->DoObstacle();
         },
         {1, 4}, 2, 6},
        {"and does not choose the colour of the next hit", false, [&] { Hit(g, {{0, 2}}); }, {1}, 4, 5},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        g.gameDoObj->SetBigObjCan();
        if (s.sameCycle) cloth->m_can = false;
        s.hit();
        EXPECT_EQ(cloth->m_clothTypes, s.colours);
        EXPECT_EQ(shown(), s.colours);
        EXPECT_EQ(cloth->m_level, static_cast<int>(s.colours.size()));
        EXPECT_EQ(cloth->m_collectType, s.collected);
        EXPECT_EQ(Left(g, 0), s.left);
    }
    g.gameDoObj->SetBigObjCan();
    Hit(g, {{0, 1}, {1, 1}});
    EXPECT_EQ(Left(g, 0), 4);
    for (const auto& [r, c] : {Cell{0, 2}, Cell{1, 2}, Cell{0, 1}, Cell{1, 1}})
        EXPECT_EQ(g.Obstacle_Arr[r][c], nullptr) << r << "," << c;
}

TEST(Blocker, AColourCartonTakesMatchesOfItsOwnColourOnlyAndAnyDirectHit) {
    // A colour carton of colour 2 with three layers at (1, 1), beside lines of colour 4 and then 2; then a
    // rocket through it.
    BoardFixture b({"...", "4.2", "..."}, [](MapData& d) { d.objObstacles.push_back(Obj(7, 2, 3, 1, 1)); });
    ASSERT_TRUE(b.Built()) << b.gc().m_loadError;
    GameControl& g = b.gc();
    Obstacle* carton = g.Obstacle_Arr[1][1];
    ASSERT_NE(carton, nullptr);
    Beside(g, 1, 1, 4);
    EXPECT_EQ(carton->m_level, 3);
    Beside(g, 1, 1, 2);
    EXPECT_EQ(carton->m_level, 2);
    EXPECT_EQ(carton->m_texture->Key(), "m3game/box/wood/carton_2_2");
    g.ResetStatus();
    g.gameClear->MatchRow(0, 1, 0);
    g.gameDoObj->DoObstacle();
    EXPECT_EQ(carton->m_level, 1);
    Hit(g, {{1, 1}});
    EXPECT_EQ(g.Obstacle_Arr[1][1], nullptr);
}

TEST(Blocker, FlowerpotsStopAtOneLayerAndAllVanishWithTheHitThatBringsTheLastToOne) {
    BoardFixture b({"1.2", "3.4", "5.6"}, [](MapData& d) {
        d.objObstacles.push_back(Obj(8, 1, 3, 1, 2));
        d.objObstacles.push_back(Obj(8, 1, 1, 1, 0));
        d.targets = {{23, 5}};
    });
    ASSERT_TRUE(b.Built()) << b.gc().m_loadError;
    GameControl& g = b.gc();
    Obstacle* high = g.Obstacle_Arr[1][2];
    Obstacle* low = g.Obstacle_Arr[1][0];
    Hit(g, {{1, 0}});
    EXPECT_EQ(low->m_level, 1) << "a pot at one layer takes nothing more";
    ASSERT_EQ(g.Obstacle_Arr[1][0], low);
    Hit(g, {{1, 2}});
    EXPECT_EQ(high->m_level, 2);
    EXPECT_EQ(high->m_texture->Key(), "m3game/box/SHELL2");
    EXPECT_EQ(Left(g, 0), 5);
    Hit(g, {{1, 2}});
    EXPECT_EQ(g.Obstacle_Arr[1][2], nullptr);
    EXPECT_EQ(g.Obstacle_Arr[1][0], nullptr);
    EXPECT_EQ(Left(g, 0), 3) << "each pot counts";
}

TEST(Blocker, JewelryHitInAMoveStaysDownAndGrowsBackAfterAMoveWithoutAHit) {
    BoardFixture b({"1.2", "345"}, [](MapData& d) {
        d.objObstacles.push_back(Obj(6, 0, 2, 1, 1));
        d.targets = {{22, 2}};
    });
    ASSERT_TRUE(b.Built()) << b.gc().m_loadError;
    GameControl& g = b.gc();
    Obstacle* jewel = g.Obstacle_Arr[1][1];
    std::vector<std::string> sounds;
    g.gameAction->onSound = [&](std::string_view n, float) { sounds.emplace_back(n); };
    Hit(g, {{1, 1}});
    g.gameDoObj->ResetJewelry();  // end of the move that hit it
    EXPECT_EQ(jewel->m_level, 1);
    g.gameDoObj->ResetJewelry();  // end of a move that did not
    EXPECT_EQ(jewel->m_level, 2);
    EXPECT_EQ(jewel->m_texture->Key(), "m3game/box/JEWELRY2");
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "m_jerry2"), 1);
    g.gameDoObj->ResetJewelry();
    EXPECT_EQ(jewel->m_level, 2) << "only a jewel at one layer grows";
    // Two hits in one move (two refill cycles) destroy it before it can grow.
    Hit(g, {{1, 1}});
    Hit(g, {{1, 1}});
    EXPECT_EQ(g.Obstacle_Arr[1][1], nullptr);
    EXPECT_EQ(Left(g, 0), 1);
    g.gameDoObj->ResetJewelry();
}

TEST(Blocker, TheIceMachinesFreezeOnePiecePerMoveWhateverTheirNumber) {
    // Three machines; the swap of (0, 0) up makes a line of 1s along the bottom row.
    const std::vector<std::string> board = {"2341.2", "5.3425", "213456", "124313", "311.56"};
    for (uint64_t seed : {1u, 2u, 3u, 4u, 5u}) {
        SCOPED_TRACE(seed);
        engine::Random::Global().Seed(seed);
        BoardFixture b(board, [](MapData& d) {
            Bottles(d);
            d.objObstacles.push_back(Obj(5, 0, 0, 4, 4));
            d.objObstacles.push_back(Obj(5, 0, 0, 1, 3));
            d.objObstacles.push_back(Obj(5, 0, 0, 3, 0));
        });
        ASSERT_TRUE(b.Built()) << b.gc().m_loadError;
        GameControl& g = b.gc();
        Effects fx(g);
        g.SwapCenter(b.At(0, 0), 0, 1);
        b.Run(0.2);  // the swap has landed and its matches are marked
        const std::vector<Cell> iced = Iced(g);
        ASSERT_EQ(iced.size(), 1u);
        const auto [r, c] = iced.front();
        bool nearMachine = false;
        for (int x = r - 1; x <= r + 1; ++x)
            for (int y = c - 1; y <= c + 1; ++y)
                if (g.InBoard(x, y) && g.Obstacle_Arr[x][y]) nearMachine = true;
        EXPECT_TRUE(nearMachine);
        EXPECT_EQ(b.At(r, c)->m_kind, 0);
        EXPECT_EQ(fx.Count("IceMachineAction"), 1);
        b.Run(3);
        EXPECT_EQ(fx.Count("IceMachineAction"), 1) << "no machine freezes anything during the resolve";
    }
}

TEST(Blocker, NoIceIsMadeInAMoveThatClearsAnIcedPieceNearAMachine) {
    // The same board; the bottom row's 1 at (2, 0) is iced, beside the machine at (3, 0); the machine at (4, 4)
    // is far from it and makes no ice either.
    BoardFixture b({"2341.2", "5.3425", "213456", "124313", "311.56"}, [](MapData& d) {
        Bottles(d);
        d.objObstacles.push_back(Obj(5, 0, 0, 4, 4));
        d.objObstacles.push_back(Obj(5, 0, 0, 3, 0));
    });
    ASSERT_TRUE(b.Built()) << b.gc().m_loadError;
    GameControl& g = b.gc();
    b.At(2, 0)->SetIce(1);
    Effects fx(g);
    g.SwapCenter(b.At(0, 0), 0, 1);
    b.Run(0.2);
    EXPECT_TRUE(Iced(g).empty()) << "the match melted the one ice and froze nothing";
    EXPECT_EQ(fx.Count("IceMachineAction"), 0);
    EXPECT_EQ(fx.Count("IceAction"), 1);
}

TEST(Blocker, OilDoesNotSpreadAfterAMoveThatCleanedOil) {
    // Oil under (1, 0) and (4, 3). The first move's line of 1s along the bottom cleans the oil under (1, 0);
    // the second move cleans none.
    BoardFixture b({"2341", "5634", "2156", "1243", "3115"}, [](MapData& d) {
        d.objFloor.push_back(Obj(0, 2, 0, 1, 0));
        d.objFloor.push_back(Obj(0, 2, 0, 3, 3));
    });
    ASSERT_TRUE(b.Built()) << b.gc().m_loadError;
    GameControl& g = b.gc();
    ASSERT_EQ(CountOil(g), 2);
    engine::Random::Global().Seed(1);
    g.SwapCenter(b.At(0, 0), 0, 1);
    ASSERT_TRUE(RunToRest(g));
    EXPECT_FALSE(g.OilBg_Arr[1][0]);
    EXPECT_EQ(CountOil(g), 1) << "no spread after a move that cleaned oil";

    // Any possible move not touching the oil left.
    std::pair<BaseBox*, Cell> move{nullptr, {}};
    for (int r = 0; r < g.Row_InMap && !move.first; ++r)
        for (int c = 0; c < g.Col_InMap && !move.first; ++c) {
            BaseBox* box = g.Box_Arr[r][c];
            if (!box || !g.gameFinish->CheckCanMove(r, c)) continue;
            for (Direction dir : {Direction::Right, Direction::Up}) {
                const engine::Vec2 to = g.GetBox2ByDirection(box, dir);
                if (to.x < 0 || !g.gameFinish->CheckSwap(box, static_cast<int>(to.x), static_cast<int>(to.y)))
                    continue;
                move = {box, {static_cast<int>(to.x), static_cast<int>(to.y)}};
                break;
            }
        }
    ASSERT_NE(move.first, nullptr);
    int cleaned = 0;
    g.gameAction->onEffect = [&](std::string_view n, int, int, int) { cleaned += n == "OilAction"; };
    g.SwapCenter(move.first, move.second.first, move.second.second);
    ASSERT_TRUE(RunToRest(g));
    ASSERT_EQ(cleaned, 0);
    EXPECT_EQ(CountOil(g), 2) << "a move that cleaned nothing spreads the oil by one cell";
}

TEST(Blocker, OilSpreadsOnlyOntoPlainPlayableCells) {
    // The oil at (1, 1) is boxed in by a floor tile, a blocker, a wall and a second oil cell.
    BoardFixture b({"1#2", "3..", "5.6"}, [](MapData& d) {
        d.objFloor.push_back(Obj(0, 2, 0, 1, 1));
        d.objFloor.push_back(Obj(0, 2, 0, 1, 0));
        d.objFloor.push_back(Obj(0, 1, 1, 0, 1));
        d.objObstacles.push_back(Obj(0, 1, 1, 2, 1));
        d.objFloor.push_back(Obj(0, 2, 0, 0, 0));
        d.objFloor.push_back(Obj(0, 2, 0, 2, 0));
    });
    ASSERT_TRUE(b.Built()) << b.gc().m_loadError;
    GameControl& g = b.gc();
    g.isExtendOil = true;
    g.gameDoObj->ExtendOil();
    EXPECT_EQ(CountOil(g), 4);
    EXPECT_FALSE(g.isExtendOil);
}

TEST(Blocker, AToyBoxAtItsLastLayerLeavesADuckThatFalls) {
    // The toy box at (1, 2) sits over two empty cells.
    BoardFixture b({"1.2", "3.4", "5.6"}, [](MapData& d) {
        Bottles(d);
        d.objObstacles.push_back(Obj(3, 0, 2, 1, 2));
    });
    ASSERT_TRUE(b.Built()) << b.gc().m_loadError;
    GameControl& g = b.gc();
    Effects fx(g);
    Hit(g, {{1, 2}});
    EXPECT_EQ(g.Obstacle_Arr[1][2]->m_level, 1);
    EXPECT_EQ(b.At(1, 2), nullptr) << "a box with ducks left keeps them";
    g.ResetStatus();
    g.ControlTouch = false;
    g.gameClear->MarkAvail(1, 2, 0);
    g.DoClear(true);
    EXPECT_EQ(g.Obstacle_Arr[1][2], nullptr);
    ASSERT_NE(b.At(1, 2), nullptr);
    EXPECT_EQ(b.At(1, 2)->m_kind, 6);
    EXPECT_EQ(fx.log[0], "GiftTonyAction 1,2 2");
    EXPECT_NE(std::find(fx.log.begin(), fx.log.end(), "GiftTonyAction 1,2 1"), fx.log.end());
    ASSERT_TRUE(boardtest::RunChecked(g, 3));
    ASSERT_NE(b.At(1, 0), nullptr);
    EXPECT_EQ(b.At(1, 0)->m_kind, 6) << "the duck fell to the bottom";
    int ducks = 0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) ducks += b.At(r, c) && b.At(r, c)->m_kind == 6;
    EXPECT_EQ(ducks, 1);
}

TEST(Blocker, AnOpenedGiftBoxSendsASpecialOntoAPlainPiece) {
    // The only piece that can take the gift is the 3 at (2, 0): the others are iced, caged, bottles or
    // special already.
    BoardFixture b({"1.F", "b2b", "bb3"}, [](MapData& d) {
        Bottles(d);
        d.objObstacles.push_back(Obj(4, 0, 1, 1, 2));
        d.objCage.push_back(Obj(0, 1, 1, 1, 1));
    });
    ASSERT_TRUE(b.Built()) << b.gc().m_loadError;
    GameControl& g = b.gc();
    b.At(0, 2)->SetIce(1);
    BaseBox* plain = b.At(2, 0);
    std::vector<std::string> sounds;
    g.gameAction->onSound = [&](std::string_view n, float) { sounds.emplace_back(n); };
    g.ControlTouch = false;
    g.gameClear->MarkAvail(1, 2, 0);
    g.DoClear(true);
    EXPECT_EQ(g.Obstacle_Arr[1][2], nullptr);
    ASSERT_TRUE(boardtest::RunChecked(g, 0.15));
    EXPECT_TRUE(plain->m_aim) << "the gift has chosen its piece, which waits for it";
    EXPECT_EQ(g.m_flyCount, 1);
    ASSERT_TRUE(boardtest::RunChecked(g, 0.4));
    EXPECT_EQ(plain->m_specialType, SpecialType::No_Clear) << "still in the air";
    ASSERT_TRUE(boardtest::RunChecked(g, 0.1));
    EXPECT_EQ(b.At(2, 0), plain);
    EXPECT_NE(plain->m_specialType, SpecialType::No_Clear);
    EXPECT_NE(plain->m_specialType, SpecialType::Color_Clear);
    EXPECT_FALSE(plain->m_aim);
    EXPECT_EQ(g.m_flyCount, 0);
    EXPECT_NE(std::find(sounds.begin(), sounds.end(), "m_jumpdown"), sounds.end());
    ASSERT_TRUE(boardtest::RunChecked(g, 3));
    EXPECT_EQ(b.At(2, 0), plain) << "the new special is not fired by its arrival";
    EXPECT_NE(plain->m_specialType, SpecialType::No_Clear);
    engine::Node::FlushDestroyed();
    EXPECT_EQ(g.m_effectLayer->Find("BaseBox"), nullptr) << "the jumping copy is gone";
}

TEST(Blocker, AGiftWithNoPlainPieceToReceiveItIsLost) {
    BoardFixture b({"b.b", "bbb", "bbF"}, [](MapData& d) {
        Bottles(d);
        d.objObstacles.push_back(Obj(4, 0, 1, 1, 2));
    });
    ASSERT_TRUE(b.Built()) << b.gc().m_loadError;
    GameControl& g = b.gc();
    g.ControlTouch = false;
    g.gameClear->MarkAvail(1, 2, 0);
    g.DoClear(true);
    ASSERT_TRUE(boardtest::RunChecked(g, 3));
    EXPECT_EQ(CountSpecials(g), 1);
    EXPECT_EQ(g.m_flyCount, 0);
    EXPECT_TRUE(CheckInvariants(g).empty());
}

TEST(Blocker, ABubbleMachineChargedThreeTimesCoatsThreePlainPieces) {
    // The machine covers (1..2, 1..2); one hit per refill cycle charges it however many cells are hit.
    BoardFixture b({"1234", "5..6", "1..2", "3456"}, [](MapData& d) { d.objObstacles.push_back(Obj(1, 3, 0, 1, 2)); });
    ASSERT_TRUE(b.Built()) << b.gc().m_loadError;
    GameControl& g = b.gc();
    auto* machine = dynamic_cast<BigObstacle*>(g.Obstacle_Arr[1][2]);
    ASSERT_NE(machine, nullptr);
    b.At(0, 0)->SetBubble();  // already coated: not chosen again
    auto coated = [&] {
        int n = 0;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) n += b.At(r, c) && b.At(r, c)->m_isBubble;
        return n;
    };
    const char* pictures[] = {"m3game/box/haimpp2", "m3game/box/haimpp3"};
    for (int charge = 1; charge <= 2; ++charge) {
        g.gameDoObj->SetBigObjCan();
        Hit(g, {{1, 1}, {2, 2}});
        EXPECT_EQ(machine->m_level, charge);
        EXPECT_EQ(machine->m_texture->Key(), pictures[charge - 1]);
    }
    g.gameDoObj->SetBigObjCan();
    Hit(g, {{1, 1}});
    EXPECT_EQ(machine->m_level, 0);
    EXPECT_EQ(machine->m_texture->Key(), "m3game/box/haimpp1");
    EXPECT_EQ(coated(), 1) << "the bubbles are still in the air";
    b.Run(0.5);
    EXPECT_EQ(coated(), 4);
    engine::Node::FlushDestroyed();
    EXPECT_EQ(g.m_effectLayer->Find("bubble"), nullptr);
}

TEST(Blocker, ABubbleMachineWithFewerPiecesThanBubblesCoatsThoseThereAre) {
    BoardFixture b({"b1bb", "b..b", "b..2", "bbbb"}, [](MapData& d) { d.objObstacles.push_back(Obj(1, 3, 2, 1, 2)); });
    ASSERT_TRUE(b.Built()) << b.gc().m_loadError;
    GameControl& g = b.gc();
    g.Obstacle_Arr[1][2]->m_level = 2;
    Hit(g, {{1, 1}});
    b.Run(0.5);
    EXPECT_TRUE(b.At(1, 3)->m_isBubble);
    EXPECT_TRUE(b.At(3, 1)->m_isBubble);
    EXPECT_TRUE(CheckInvariants(g).empty());
}

}  // namespace

namespace {

// ---------------------------------------------------------------------------------------------------------------
// Long random play on a level with every blocker and special.

// Every blocker of the board, every special and every piece-blocker, with a duck exit under the duck's
// column. '.' cells are the blockers' own.
const std::vector<std::string> kEveryBlocker = {
    "1234R12341",  //
    "34q1..2341",  // cake (4..5, 7..8)
    "2j41..C312",  //
    "4123A4b12.",  // bread machine (9, 6)
    ".2X4d2.134",  // flowerpot (0, 5), carton box (6, 5)
    "3F12.41323",  // gift box (4, 4)
    "412gus..12",  // duck (4, 3) over its exit (4, 0); cloth (6..7, 2..3)
    ".t31m2..43",  // ice machine (0, 2)
    "21..3412.1",  // bubble machine (2..3, 0..1), flowerpot (8, 1)
    "3...2.4.1.",  // toy box (1, 0), jewelry (5, 0), lamp (7, 0), colour carton (9, 0)
};

void EveryBlocker(MapData& d) {
    d.move = 500;
    // Four colours for frequent cascades; targets that are never reached, so the level never ends.
    d.creators = {{1, 10}, {2, 10}, {3, 10}, {4, 10}};
    d.targets = {{13, 90}, {14, 90}};
    auto obs = [&](int kind, int type, int level, int x, int y) { d.objObstacles.push_back(Obj(kind, type, level, x, y)); };
    obs(1, 1, 8, 4, 8);  // cake
    obs(2, 0, 0, 9, 6);  // bread machine
    obs(8, 1, 1, 0, 5);  // flowerpot
    obs(0, 1, 2, 6, 5);  // carton box
    obs(4, 0, 1, 4, 4);  // gift box
    obs(1, 2, 0, 6, 3);  // cloth
    obs(5, 0, 0, 0, 2);  // ice machine
    obs(1, 3, 0, 2, 1);  // bubble machine
    obs(8, 1, 2, 8, 1);  // flowerpot
    obs(3, 0, 2, 1, 0);  // toy box
    obs(6, 0, 2, 5, 0);  // jewelry
    obs(0, 2, 2, 7, 0);  // lamp
    obs(7, 3, 2, 9, 0);  // colour carton
    d.objTp.push_back(Obj(0, 2, 0, 4, 0));      // duck exit
    d.objCage.push_back(Obj(0, 1, 2, 3, 6));    // cage
    d.objPaoPao.push_back(Obj(0, 1, 2, 8, 6));  // bubble blocker
    d.objFloor.push_back(Obj(0, 1, 2, 2, 5));   // floor tile
    d.objFloor.push_back(Obj(0, 2, 0, 5, 6));   // oil
    d.objFloor.push_back(Obj(0, 2, 0, 6, 6));
    d.objGrass.push_back(Obj(0, 0, 0, 0, 9));   // grass
    d.objIce.push_back(Obj(0, 0, 2, 1, 5));     // ice coat
    d.objRubber.push_back(Obj(0, 0, 1, 4, 5));  // rubber on the diamond
    d.objRubber.push_back(Obj(0, 0, 1, 7, 8));  // rubber on a piece
    d.objRubber.push_back(Obj(1, 0, 0, 2, 8));  // bubble coat
}

// What must hold at rest beyond the board check: no mark, flight or claim left over, every piece free to fall,
// and every blocker's layers consistent with its kind.
void ExpectAtRest(const GameControl& g, int move) {
    SCOPED_TRACE("at rest after move " + std::to_string(move));
    const auto broken = CheckInvariants(g);
    EXPECT_TRUE(broken.empty()) << (broken.empty() ? "" : broken.front());
    EXPECT_EQ(g.m_flyCount, 0);
    EXPECT_FALSE(g.doingColor);
    for (int r = 0; r < g.Row_InMap; ++r)
        for (int c = 0; c < g.Col_InMap; ++c) {
            EXPECT_EQ(g.Status_Arr[r][c], GameControl::_Available_) << r << "," << c;
            EXPECT_EQ(g.ObsStatus_Arr[r][c], GameControl::_Available_) << r << "," << c;
            EXPECT_EQ(g.FlySearch_Arr[r][c], 0) << r << "," << c;
            if (const BaseBox* box = g.Box_Arr[r][c]) {
                EXPECT_FALSE(box->m_aim) << r << "," << c;
                EXPECT_FALSE(box->IsMoving()) << r << "," << c;
            }
            const Obstacle* obs = g.Obstacle_Arr[r][c];
            if (!obs) continue;
            switch (obs->m_kind) {
                case 1: {
                    const auto* big = dynamic_cast<const BigObstacle*>(obs);
                    ASSERT_NE(big, nullptr);
                    EXPECT_TRUE(big->m_can) << "a 2 x 2 blocker is hittable again after every refill";
                    if (big->m_type == 3) {
                        EXPECT_TRUE(big->m_level >= 0 && big->m_level < 3) << "bubble machine charge " << big->m_level;
                    } else {
                        EXPECT_TRUE(big->m_level >= 1 && big->m_level <= 8) << "2 x 2 blocker at " << big->m_level;
                    }
                    if (big->m_type == 2) {
                        EXPECT_EQ(big->m_level, static_cast<int>(big->m_clothTypes.size()));
                    }
                    break;
                }
                case 6:
                    EXPECT_FALSE(obs->m_can) << "jewelry forgets its hit at the end of the move";
                    EXPECT_GE(obs->m_level, 1);
                    break;
                case 2:
                case 5:
                    break;
                default:
                    EXPECT_GE(obs->m_level, 1) << "a blocker without layers is still on the board at " << r << ","
                                               << c;
                    break;
            }
        }
}

TEST(Blocker, LongRandomPlayOnALevelWithEveryBlockerAndSpecialAlwaysComesBackToRest) {
    // How often each blocker's hit sound played, over all seeds.
    std::map<std::string, int> heard;
    const std::set<std::string> blockerSounds = {"m_wood",    "m_dengpao",   "m_cake",   "m_bubble_machine",
                                                 "m_washing", "m_giftbox",   "m_jerry1", "m_jumpdown",
                                                 "m_duck",    "m_ice_machine", "m_cage", "m_sand"};
    int passes = 0;
    for (uint64_t seed : {31u, 32u, 33u, 34u}) {
        SCOPED_TRACE(seed);
        engine::Random::Global().Seed(seed);
        BoardFixture b(kEveryBlocker, EveryBlocker);
        ASSERT_TRUE(b.Built()) << b.gc().m_loadError;
        GameControl& g = b.gc();
        g.onTurnStep = [&](std::string_view step) {
            if (step == "pass") ++passes;
            const auto broken = CheckInvariants(g);
            if (!broken.empty()) ADD_FAILURE() << "after " << step << ": " << broken.front();
        };
        g.gameAction->onSound = [&](std::string_view n, float) {
            if (blockerSounds.count(std::string(n))) ++heard[std::string(n)];
        };
        // The board as built may hold lines; the first refill resolves them like any cascade.
        g.ControlTouch = false;
        g.gameDown->FillBox();
        ASSERT_TRUE(RunToRest(g)) << "the first refill never came to rest";
        for (int move = 0; move < 40; ++move) {
            std::vector<std::pair<BaseBox*, Cell>> swaps;
            for (int r = 0; r < g.Row_InMap; ++r)
                for (int c = 0; c < g.Col_InMap; ++c) {
                    BaseBox* box = g.Box_Arr[r][c];
                    if (!box || !g.gameFinish->CheckCanMove(r, c)) continue;
                    for (Direction dir : {Direction::Right, Direction::Up, Direction::Left, Direction::Down}) {
                        const engine::Vec2 to = g.GetBox2ByDirection(box, dir);
                        if (to.x < 0) continue;
                        const int r2 = static_cast<int>(to.x), c2 = static_cast<int>(to.y);
                        const BaseBox* other = g.Box_Arr[r2][c2];
                        const bool special = box->m_specialType != SpecialType::No_Clear ||
                                             (other && other->m_specialType != SpecialType::No_Clear);
                        if (special || g.gameFinish->CheckSwap(box, r2, c2)) swaps.push_back({box, {r2, c2}});
                    }
                }
            ASSERT_FALSE(swaps.empty()) << "move " << move << ": the board rested without a move";
            const auto& [box, to] = swaps[engine::Random::Global().Range(0, static_cast<int>(swaps.size()))];
            g.SwapCenter(box, to.first, to.second);
            ASSERT_TRUE(RunToRest(g)) << "move " << move << " never came to rest";
            ExpectAtRest(g, move);
            // At rest the grid is settled: another settling pass moves and creates nothing.
            const std::vector<std::string> before = b.Pieces();
            g.gameDown->ResetColCount();
            g.gameDown->FindNeedFill();
            EXPECT_EQ(b.Pieces(), before) << "move " << move;
            if (::testing::Test::HasFailure()) return;
        }
    }
    std::string seen;
    for (const auto& [n, k] : heard) seen += n + " " + std::to_string(k) + ", ";
    SCOPED_TRACE(seen);
    EXPECT_GT(passes, 160);
    for (const char* s : {"m_wood", "m_dengpao", "m_cake", "m_bubble_machine", "m_washing", "m_giftbox", "m_jerry1",
                          "m_ice_machine", "m_cage", "m_sand"})
        EXPECT_GT(heard[s], 0) << s << " never played";
}

}  // namespace
