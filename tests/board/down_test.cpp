// Gravity and refill: straight falls through holes, diagonal slides into closed columns, spawners, portals,
// new pieces with their wait steps, ducks and bonus-round colours, and the refill's timing.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "board/BaseBox.h"
#include "board/BoardCheck.h"
#include "board/GameControl.h"
#include "board/GameDown.h"
#include "board/GameFinish.h"
#include "board/rules/Cage.h"
#include "board/rules/PaoPao.h"
#include "engine/tween/Tween.h"
#include "engine/util/Log.h"
#include "engine/util/Random.h"
#include "tests/board/BoardFixture.h"
#include "tests/board/StepCheck.h"

using boardtest::BoardFixture;
using boardtest::Obj;
using Pic = std::vector<std::string>;

namespace {

std::string Join(const Pic& p) {
    std::string s;
    for (const auto& row : p) s += row + "\n";
    return s;
}

// A piece's pending fall as text: "(0,-2)(1,-1)".
std::string Path(const BaseBox* b) {
    std::string s;
    for (const auto& p : b->arrayOfPoint)
        s += "(" + std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.y)) + ")";
    return s;
}

// The board after the grid has been settled in scan direction `dir`: old pieces by their letter, new ones as
// 'n'.
Pic Settle(BoardFixture& b, int dir) {
    std::set<const BaseBox*> before;
    for (int r = 0; r < b.gc().Row_InMap; ++r)
        for (int c = 0; c < b.gc().Col_InMap; ++c)
            if (b.At(r, c)) before.insert(b.At(r, c));
    b.gc().gameDown->m_fillDir = dir;
    b.gc().gameDown->ResetColCount();
    b.gc().gameDown->FindNeedFill();
    Pic pic = b.Pieces();
    const int h = b.gc().Col_InMap;
    for (int r = 0; r < b.gc().Row_InMap; ++r)
        for (int c = 0; c < h; ++c)
            if (b.At(r, c) && !before.count(b.At(r, c))) pic[h - 1 - c][r] = 'n';
    return pic;
}

void SetCode(MapData& d, int r, int c, int code) {
    d.boradData[d.width * (d.height - 1 - c) + r] = code;
}

struct FallCase {
    const char* what;
    Pic board;
    std::function<void(MapData&)> edit;
    Pic right;  // settled with the right-to-left scan
    Pic left;   // settled with the left-to-right scan
};

TEST(FindNeedFill, SettlesTheWholeGridBeforeAnythingMoves) {
    const std::vector<FallCase> cases = {
        {"a hole is passed in one step",
         {"1", "_", ".", "2"},
         {},
         {"n", "_", "1", "2"},
         {"n", "_", "1", "2"}},
        {"only holes below: the piece stays", {"1", "_"}, {}, {"1", "_"}, {"1", "_"}},
        {"a walled column is filled by slides from the side that is scanned first",
         {"1#4", "2.5", "3.6"},
         {},
         {"1#n", "2n5", "346"},
         {"n#4", "2n5", "316"}},
        {"a spawner feeds the cell below it and keeps its column open",
         {"1#", "2.", "3."},
         [](MapData& d) { SetCode(d, 1, 2, GameControl::__Can_Create_); },
         {"1.", "2n", "3n"},
         {"1.", "2n", "3n"}},
        {"a neighbour that can still fall blocks the slide until it has fallen",
         {"#5", "14", ".3"},
         {},
         {"#n", "54", "13"},
         {"#n", "54", "13"}},
        {"an open column is filled from the top, never by slides",
         {"1.", "2.", "3."},
         {},
         {"1n", "2n", "3n"},
         {"1n", "2n", "3n"}},
        {"a blocker closes the column below it",
         {"1.", "2.", "3."},
         [](MapData& d) { d.objObstacles.push_back(Obj(0, 1, 1, 1, 2)); },
         {"n.", "2n", "31"},
         {"n.", "2n", "31"}},
        {"a portal takes the piece on its entrance to the exit; with the exit taken the next one waits on "
         "the entrance above an empty cell, and the top-row exit gets no new piece",
         {"1.", "23", ".4"},
         [](MapData& d) {
             d.objTp.push_back(Obj(0, 0, 1, 0, 1));  // entrance 1 at (0, 1)
             d.objTp.push_back(Obj(0, 1, 1, 1, 2));  // exit 1 at (1, 2), in the top row
         },
         {"n2", "13", ".4"},
         {"n2", "13", ".4"}},
        {"a piece leaving through a portal lets the piece beside it slide into the cell under the entrance, "
         "and that one's leaving lets the piece on the exit slide past the wall",
         {"##6", "14.", ".23"},
         [](MapData& d) {
             d.objTp.push_back(Obj(0, 0, 1, 0, 1));  // entrance 1 at (0, 1)
             d.objTp.push_back(Obj(0, 1, 1, 2, 2));  // exit 1 at (2, 2), in the top row
         },
         {"##.", ".16", "423"},
         {"##.", ".16", "423"}},
    };
    for (const FallCase& k : cases) {
        for (int dir : {1, 0}) {
            SCOPED_TRACE(std::string(k.what) + (dir ? ", right to left" : ", left to right"));
            BoardFixture b(k.board, k.edit);
            ASSERT_TRUE(b.Built()) << b.gc().m_loadError;
            const Pic got = Settle(b, dir);
            EXPECT_EQ(Join(got), Join(dir ? k.right : k.left));
            EXPECT_TRUE(CheckInvariants(b.gc()).empty());
        }
    }
}

TEST(FindNeedFill, PathsRecordEveryStepOfThePiece) {
    {
        SCOPED_TRACE("hole");
        BoardFixture b({"1", "_", ".", "2"});
        BaseBox* one = b.At(0, 3);
        Settle(b, 1);
        EXPECT_EQ(Path(one), "(0,-2)");
        EXPECT_EQ(one->m_row, 0);
        EXPECT_EQ(one->m_col, 1);
    }
    {
        SCOPED_TRACE("slide then fall, and the new pieces behind it");
        BoardFixture b({"1#4", "2.5", "3.6"});
        BaseBox* one = b.At(0, 2);
        Settle(b, 0);
        EXPECT_EQ(Path(one), "(1,-1)(0,-1)");
        EXPECT_EQ(Path(b.At(1, 1)), "(0,-1)(1,-1)");  // the first new piece of column 0 slid after it
        EXPECT_EQ(Path(b.At(0, 2)), "(0,0)(0,-1)");   // the second waits one step
    }
    {
        SCOPED_TRACE("portal");
        BoardFixture b({"1.", "23", ".4"}, [](MapData& d) {
            d.objTp.push_back(Obj(0, 0, 1, 0, 1));
            d.objTp.push_back(Obj(0, 1, 1, 1, 2));
        });
        BaseBox* two = b.At(0, 1);
        Settle(b, 1);
        EXPECT_EQ(Path(two), "(1,1)");
    }
}

TEST(FindNeedFill, APortalLoopStopsWithAnErrorInsteadOfSpinningForever) {
    // The entrance at (0, 0) leads to the exit right above it, from which the piece falls back onto the
    // entrance.
    BoardFixture b({".", "1"}, [](MapData& d) {
        d.objTp.push_back(Obj(0, 0, 1, 0, 0));
        d.objTp.push_back(Obj(0, 1, 1, 0, 1));
    });
    ASSERT_TRUE(b.Built()) << b.gc().m_loadError;
    std::vector<std::string> errors;
    engine::SetLogQuiet(true);
    engine::SetLogHook(
        [](engine::LogLevel level, std::string_view line, void* user) {
            if (level == engine::LogLevel::Error)
                static_cast<std::vector<std::string>*>(user)->emplace_back(line);
        },
        &errors);
    Settle(b, 1);
    engine::SetLogHook(nullptr, nullptr);
    engine::SetLogQuiet(false);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("portals"), std::string::npos);
    EXPECT_TRUE(CheckInvariants(b.gc()).empty());
}

TEST(FindNeedFill, NewPiecesOfOneColumnWaitZeroOneAndTwoSteps) {
    BoardFixture b({".", ".", "."});
    b.gc().gameDown->m_fillDir = 1;
    b.gc().gameDown->ResetColCount();
    b.gc().gameDown->FindNeedFill();
    EXPECT_EQ(Path(b.At(0, 0)), "(0,-1)(0,-1)(0,-1)");
    EXPECT_EQ(Path(b.At(0, 1)), "(0,0)(0,-1)(0,-1)");
    EXPECT_EQ(Path(b.At(0, 2)), "(0,0)(0,0)(0,-1)");
    EXPECT_EQ(b.gc().gameDown->m_col_count[0], 3);
}

TEST(FindNeedFill, APieceAnEffectIsFlyingToDoesNotFall) {
    BoardFixture b({"1", "."});
    BaseBox* one = b.At(0, 1);
    one->m_aim = true;
    Settle(b, 1);
    EXPECT_EQ(b.At(0, 1), one);
    EXPECT_EQ(b.At(0, 0), nullptr);
    EXPECT_TRUE(one->arrayOfPoint.empty());
}

TEST(FindNeedFill, CagesAndBubbleBlockersHoldTheirPieces) {
    for (bool cage : {true, false}) {
        SCOPED_TRACE(cage ? "cage" : "bubble blocker");
        BoardFixture b({"1", "."}, [cage](MapData& d) {
            (cage ? d.objCage : d.objPaoPao).push_back(Obj(0, 1, 1, 0, 1));
        });
        BaseBox* one = b.At(0, 1);
        Settle(b, 1);
        EXPECT_EQ(b.At(0, 1), one);
        EXPECT_EQ(b.At(0, 0), nullptr);
        // Once the blocker has gone, the next refill lets the piece fall.
        GameControl& g = b.gc();
        engine::Node* gone = cage ? static_cast<engine::Node*>(g.Cage_Arr[0][1]) : g.PaoPao_Arr[0][1];
        g.Cage_Arr[0][1] = nullptr;
        g.PaoPao_Arr[0][1] = nullptr;
        g.gameDown->FixedCellsChanged(0);
        gone->Destroy();
        Settle(b, 1);
        EXPECT_EQ(b.At(0, 0), one);
        EXPECT_NE(b.At(0, 1), nullptr);  // and the top cell gets a new piece
    }
}

namespace {

// The settling as a plain scan: every refill cell visited in every pass, through the public cell tests, until
// a pass moves nothing. The refill skips cells that cannot act; it must move and create exactly as this does.
class PlainScan {
  public:
    explicit PlainScan(GameControl& g) : g_(g), down_(*g.gameDown) {}
    void Settle() {
        for (int pass = 0; pass < 1000; ++pass) {
            bool moved = false;
            for (int c = g_.Col_InMap - 1; c >= 0; --c)
                for (int i = 0; i < g_.Row_InMap; ++i) {
                    const int r = down_.m_fillDir == 1 ? g_.Row_InMap - 1 - i : i;
                    if (down_.IsFillCell(r, c) && Fill(r, c)) moved = true;
                }
            if (!moved) return;
        }
    }

  private:
    bool Fill(int r, int c) {
        if (!g_.Box_Arr[r][c]) {
            const bool topEntry = c == g_.Col_InMap - 1 && g_.Tp_Down_Arr[r][c] == 0;
            const bool underSpawner =
                c + 1 < g_.Col_InMap && g_.ChessBoard_Arr[r][c + 1] == GameControl::__Can_Create_;
            if (!topEntry && !underSpawner) return false;
            down_.AddNewBox(r, c);
        }
        if (const int id = g_.Tp_Up_Arr[r][c]; id > 0) {
            const int x = static_cast<int>(std::lround(g_.Tp_Down_Vec_Arr[id].x));
            const int y = static_cast<int>(std::lround(g_.Tp_Down_Vec_Arr[id].y));
            if (id >= 20 || !down_.CheckIsNoBox(x, y)) return false;
            down_.Replare(x, y, r, c);
            return true;
        }
        if (g_.Box_Arr[r][c]->m_aim) return false;
        int k = c - 1;
        while (k >= 0 && g_.ChessBoard_Arr[r][k] == GameControl::__Can_Fill_) --k;
        if (k < 0) return false;
        if (down_.CheckIsNoBox(r, k)) {
            down_.Replare(r, k, r, c);
            return true;
        }
        if (k != c - 1) return false;
        for (int side = r - 1; side <= r + 1; side += 2) {
            if (side < 0 || side >= g_.Row_InMap || !down_.CheckIsNoBox(side, c - 1)) continue;
            if (!down_.CheckIsNoBox(side, c) && !down_.CheckIsObstacle(side, c)) continue;
            if (!down_.CheckColBoard(side, c)) continue;
            down_.Replare(side, c - 1, r, c);
            return true;
        }
        return false;
    }
    GameControl& g_;
    GameDown& down_;
};

// Every piece of the board with its type, kind and pending path, and the new pieces of each column.
std::string Settled(GameControl& g) {
    std::string s;
    for (int c = g.Col_InMap - 1; c >= 0; --c) {
        for (int r = 0; r < g.Row_InMap; ++r) {
            const BaseBox* b = g.Box_Arr[r][c];
            s += b ? std::to_string(b->m_type) + "/" + std::to_string(b->m_kind) + Path(b) + " " : ". ";
        }
        s += "\n";
    }
    for (int r = 0; r < g.Row_InMap; ++r) s += std::to_string(g.gameDown->m_col_count[r]) + " ";
    return s;
}

}  // namespace

TEST(FindNeedFill, MovesAndCreatesAsAPlainScanOfEveryCell) {
    // Random boards of walls, holes, blockers, cages, spawners, a portal and a piece an effect is flying to.
    // Each is settled by the refill and by the plain scan from the same random state, in both scan
    // directions; then a few pieces are cleared and some blockers taken away and both settle again, so the
    // kept cell picture is retaken too. An undrawn board is told what the clearing changed, as the clear tells
    // it; a drawn one is told nothing and must find the changes itself.
    int compared = 0;
    for (int seed = 1; seed <= 60; ++seed) {
        engine::Random layout(static_cast<uint64_t>(seed));
        const int width = 5 + layout.Range(0, 4), height = 5 + layout.Range(0, 4);
        Pic board(static_cast<size_t>(height), std::string(static_cast<size_t>(width), '.'));
        for (auto& row : board)
            for (char& ch : row) {
                const int roll = layout.Range(0, 100);
                ch = roll < 12   ? '#'
                     : roll < 18 ? '_'
                     : roll < 45 ? '.'
                                 : static_cast<char>('1' + layout.Range(0, 6));
            }
        // Cell (r, c) of the picture; blockers go on empty cells, cages on pieces, spawners replace walls.
        auto at = [&](const ObjElement& o) { return board[static_cast<size_t>(height - 1 - o.y)][o.x]; };
        auto cell = [&] { return Obj(0, 1, 1, layout.Range(0, width), layout.Range(0, height)); };
        std::vector<ObjElement> blockers, cages, portals, spawners;
        for (int i = 0; i < 12; ++i) {
            const ObjElement o = cell();
            const char ch = at(o);
            if (ch == '.' && blockers.size() < 4) blockers.push_back(o);
            if (ch >= '1' && ch <= '6' && cages.size() < 2) cages.push_back(o);
            if (ch == '#' && spawners.size() < 2) spawners.push_back(o);
        }
        if (layout.Range(0, 2) == 0) {
            ObjElement in = cell(), out = Obj(0, 1, 1, layout.Range(0, width), height - 1);
            in.type = 0;
            in.y = layout.Range(0, height - 1);
            if (in.x != out.x && at(in) != '#' && at(in) != '_' && at(out) != '#' && at(out) != '_')
                portals = {in, out};
        }
        auto edit = [&](MapData& d) {
            d.objObstacles = blockers;
            d.objCage = cages;
            for (const ObjElement& o : spawners) SetCode(d, o.x, o.y, GameControl::__Can_Create_);
            d.objTp = portals;
        };
        const int aimed = layout.Range(0, width * height);
        for (int run = 0; run < 4; ++run) {
            const int dir = run % 2;
            const bool drawn = run >= 2;
            SCOPED_TRACE("seed " + std::to_string(seed) + (dir ? ", right to left" : ", left to right") +
                         (drawn ? ", drawn" : ", undrawn"));
            engine::Tweens::SetCallbacksOnly(!drawn);
            // Both boards are built from the same random state, so their colour bags start alike.
            engine::Random::Global().Seed(static_cast<uint64_t>(seed));
            BoardFixture refill(board, edit);
            engine::Random::Global().Seed(static_cast<uint64_t>(seed));
            BoardFixture scan(board, edit);
            if (!refill.Built()) continue;  // a random layout the level check refuses
            ASSERT_TRUE(scan.Built());
            ++compared;
            for (BoardFixture* b : {&refill, &scan}) {
                if (BaseBox* box = b->At(aimed % width, aimed / width % height)) box->m_aim = true;
                b->gc().gameDown->m_fillDir = dir;
            }
            for (int round = 0; round < 2; ++round) {
                for (BoardFixture* b : {&refill, &scan}) {
                    GameControl& g = b->gc();
                    GameControl::gameControl = &g;  // pieces draw from and go back to this board's bag
                    if (round == 1) {
                        // Clear a few cells and take a blocker away, as a pass of matches would.
                        engine::Random clearing(static_cast<uint64_t>(seed) * 7);
                        for (int i = 0; i < 10; ++i) {
                            const int r = clearing.Range(0, g.Row_InMap), c = clearing.Range(0, g.Col_InMap);
                            if (BaseBox* box = g.Box_Arr[r][c]) {
                                g.Box_Arr[r][c] = nullptr;
                                if (!drawn) g.gameDown->CellEmptied(r, c);
                                box->Destroy();
                            }
                        }
                        for (int r = 0; r < kMapCapacity; ++r)
                            for (auto& obs : g.Obstacle_Arr[r])
                                if (obs && clearing.Range(0, 2) == 0) {
                                    obs = nullptr;
                                    if (!drawn) g.gameDown->FixedCellsChanged(r);
                                }
                    }
                    for (int r = 0; r < g.Row_InMap; ++r)
                        for (int c = 0; c < g.Col_InMap; ++c)
                            if (BaseBox* box = g.Box_Arr[r][c]) box->arrayOfPoint.clear();
                    g.gameDown->ResetColCount();
                    engine::Random::Global().Seed(static_cast<uint64_t>(seed) * 100 + round);
                    if (b == &refill)
                        g.gameDown->FindNeedFill();
                    else
                        PlainScan(g).Settle();
                }
                EXPECT_EQ(Settled(refill.gc()), Settled(scan.gc())) << "round " << round;
            }
            engine::Tweens::SetCallbacksOnly(false);
        }
    }
    EXPECT_GE(compared, 160) << "most random layouts make a level";
}

TEST(CheckColBoard, ClosedByWallsAndBlockersBeforeASpawnerOrTheTop) {
    struct Case {
        const char* what;
        Pic board;
        std::function<void(MapData&)> edit;
        int r, c;
        bool closed;
    };
    // Mostly column 0 of a 2 x 4 board; the cells from row c upwards decide.
    const std::vector<Case> cases = {
        {"open to the top", {"12", "34", "56", "12"}, {}, 0, 0, false},
        {"wall above", {"#2", "34", "56", "12"}, {}, 0, 0, true},
        {"the wall is the cell itself", {"12", "34", "#6", "12"}, {}, 0, 1, true},
        {"a hole does not close it", {"_2", "34", "56", "12"}, {}, 0, 0, false},
        {"a spawner before the wall opens it",
         {"#2", "34", "#6", "12"},
         [](MapData& d) { SetCode(d, 0, 1, GameControl::__Can_Create_); },
         0,
         0,
         false},
        {"blocker above",
         {"12", ".4", "56", "12"},
         [](MapData& d) { d.objObstacles.push_back(Obj(0, 1, 1, 0, 2)); },
         0,
         0,
         true},
        {"cage above",
         {"12", "34", "56", "12"},
         [](MapData& d) { d.objCage.push_back(Obj(0, 1, 1, 0, 3)); },
         0,
         0,
         true},
        {"bubble blocker above",
         {"12", "34", "56", "12"},
         [](MapData& d) { d.objPaoPao.push_back(Obj(0, 1, 1, 0, 2)); },
         0,
         0,
         true},
        {"a blocker below the row does not count",
         {"12", "34", "56", ".2"},
         [](MapData& d) { d.objObstacles.push_back(Obj(0, 1, 1, 0, 0)); },
         0,
         1,
         false},
        {"outside the board", {"12", "34", "56", "12"}, {}, 2, 0, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        BoardFixture b(k.board, k.edit);
        ASSERT_TRUE(b.Built()) << b.gc().m_loadError;
        EXPECT_EQ(b.gc().gameDown->CheckColBoard(k.r, k.c), k.closed);
    }
}

TEST(AddNewBox, DucksComeAtAboutHalfTheNewPiecesWhileWanted) {
    engine::Random::Global().Seed(11);
    BoardFixture b({"."});
    GameControl& g = b.gc();
    g.m_curNutNums = 1;
    g.m_remainNutNums = 3;
    auto draw = [&] {
        g.gameDown->ResetColCount();
        g.gameDown->AddNewBox(0, 0);
        BaseBox* box = g.Box_Arr[0][0];
        const bool duck = box->m_kind == 6;
        g.Box_Arr[0][0] = nullptr;
        box->Destroy();
        return duck;
    };
    int ducks = 0;
    for (int i = 0; i < 400; ++i) {
        g.m_existNutNums = 0;
        if (draw()) {
            ++ducks;
            EXPECT_EQ(g.m_existNutNums, 1);
        }
    }
    EXPECT_GT(ducks, 150);
    EXPECT_LT(ducks, 250);
    // One duck on the board is all the sources allow: none until it leaves.
    g.m_existNutNums = 1;
    for (int i = 0; i < 50; ++i) EXPECT_FALSE(draw());
    // Ducks no longer wanted by the target: none either.
    g.m_existNutNums = 0;
    g.m_remainNutNums = 0;
    for (int i = 0; i < 50; ++i) EXPECT_FALSE(draw());
}

TEST(AddNewBox, NewPiecesStartHiddenAboveTheirCell) {
    BoardFixture b({"1", "."});
    GameControl& g = b.gc();
    g.gameDown->ResetColCount();
    g.gameDown->AddNewBox(0, 0);
    BaseBox* box = g.Box_Arr[0][0];
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->Position(), g.GetPoint(0, 1).xy());
    EXPECT_FALSE(box->ActiveSelf());
    EXPECT_EQ(box->GroupAlpha(), 0);
    EXPECT_TRUE(box->m_canRecover);
    EXPECT_EQ(Path(box), "(0,-1)");
}

TEST(AddNewBox, TheBonusRoundDrawsPlainColoursAndLeavesTheBagAlone) {
    engine::Random::Global().Seed(5);
    BoardFixture b({"."});
    GameControl& g = b.gc();
    g.gameFinish->isWin = true;
    const std::vector<int> bag = g.m_showList;
    std::set<int> seen;
    for (int i = 0; i < 60; ++i) {
        g.gameDown->AddNewBox(0, 0);
        BaseBox* box = g.Box_Arr[0][0];
        EXPECT_GE(box->m_type, 1);
        EXPECT_LE(box->m_type, 6);
        EXPECT_FALSE(box->m_canRecover);
        seen.insert(box->m_type);
        g.Box_Arr[0][0] = nullptr;
        box->Destroy();
        engine::Node::FlushDestroyed();
    }
    EXPECT_EQ(g.m_showList, bag);
    EXPECT_EQ(seen.size(), 6u);
}

TEST(FillBox, ChoosesTheScanDirectionAtRandomForEveryRefill) {
    engine::Random::Global().Seed(3);
    BoardFixture b({"12", "34"});
    std::set<int> dirs;
    for (int i = 0; i < 20; ++i) {
        b.gc().gameDown->FillBox();
        dirs.insert(b.gc().gameDown->m_fillDir);
        engine::Scheduler::Current().Reset();  // drop the end step: only the choice matters here
    }
    EXPECT_EQ(dirs, (std::set<int>{0, 1}));
}

TEST(FillBox, EndsWhenTheSlowestFallHasLanded) {
    // Three new pieces in one column land at 0.371 s, 0.41 s and 0.44 s; the end step waits for the last.
    engine::Random::Global().Seed(1);
    BoardFixture b({".", ".", "."}, [](MapData& d) { d.creators = {{1, 1}, {2, 1}, {3, 1}}; });
    GameControl& g = b.gc();
    g.fillWaiting = false;
    g.ControlTouch = false;
    g.gameDown->FillBox();
    EXPECT_FALSE(g.fillDownEnd);
    // The grid is final before anything has moved.
    for (int c = 0; c < 3; ++c) ASSERT_NE(g.Box_Arr[0][c], nullptr);
    BaseBox* last = g.Box_Arr[0][2];
    EXPECT_TRUE(boardtest::RunChecked(g, 0.439));
    EXPECT_FALSE(g.fillDownEnd);
    EXPECT_TRUE(last->IsMoving());
    EXPECT_TRUE(boardtest::RunChecked(g, 0.001));
    EXPECT_TRUE(g.fillDownEnd);
    EXPECT_FALSE(last->IsMoving());
}

}  // namespace
