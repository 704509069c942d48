// The bots' move search judges its swaps on a coded picture of the board; whatever the board holds (specials,
// blockers, coats, falling pieces, cells already in play, a tutorial step), it must list exactly the drags
// the board itself accepts, each pair once, and leave the board as it found it.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "board/BaseBox.h"
#include "board/GameControl.h"
#include "board/GameFinish.h"
#include "board/GameMatch.h"
#include "shell/AutomationSim.h"
#include "tests/board/BoardFixture.h"

namespace {

using boardtest::BoardFixture;
using boardtest::Obj;
using Pic = std::vector<std::string>;
using Cell = std::pair<int, int>;

std::string Join(const Pic& p) {
    std::string s;
    for (const std::string& row : p) s += row + "/";
    return s;
}

std::string Text(const SimMove& m) {
    return m.kind == SimMove::Kind::Tap ? "tap " + std::to_string(m.r1) + " " + std::to_string(m.c1)
                                        : "swap " + std::to_string(m.r1) + " " + std::to_string(m.c1) + " " +
                                              std::to_string(m.r2) + " " + std::to_string(m.c2);
}

// Whether the board accepts dragging the piece at (r, c) in direction d, judged as a finger's swap is: the
// partner the board names, the tutorial's cells, and the real exchange making a shape or firing a special.
bool Accepts(GameControl& g, int r, int c, Direction d, Cell& partner) {
    BaseBox* box = g.Box_Arr[r][c];
    const engine::Vec2 t = g.GetBox2ByDirection(box, d);
    if (t.x < 0 || t.y < 0) return false;
    const int r2 = static_cast<int>(t.x), c2 = static_cast<int>(t.y);
    partner = {r2, c2};
    if (g.GuideSwitch && (!g.Guide_Arr[r][c] || !g.Guide_Arr[r2][c2])) return false;
    BaseBox* other = g.Box_Arr[r2][c2];
    g.ChangeBoxWithBox(box, r2, c2);
    const bool ok = g.gameMatch->MatchSpical(box, other, false) || g.gameMatch->MatchItem(r, c, false) ||
                    g.gameMatch->MatchItem(r2, c2, false);
    g.ChangeBoxWithBox(box, r, c);
    return ok;
}

TEST(MoveSearch, ListsExactlyTheDragsTheBoardAcceptsOnBoardsWithBlockersAndSpecials) {
    std::mt19937 rng(23);
    const std::string pieces = "111222333qsbRAXF.";
    const Direction dirs[4] = {Direction::Right, Direction::Up, Direction::Left, Direction::Down};
    int plainSwaps = 0, specialSwaps = 0;
    for (int round = 0; round < 80; ++round) {
        Pic pic(6, std::string(6, '.'));
        for (auto& row : pic)
            for (char& ch : row) ch = pieces[rng() % pieces.size()];
        std::vector<Cell> cages, bubbles;
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 6; ++c) {
                if (pic[5 - c][r] == '.') continue;
                const unsigned roll = rng() % 16;
                if (roll == 0) cages.push_back({r, c});
                if (roll == 1) bubbles.push_back({r, c});
            }
        SCOPED_TRACE(Join(pic));
        BoardFixture b(pic, [&](MapData& d) {
            for (auto [r, c] : cages) d.objCage.push_back(Obj(0, 1, 1, r, c));
            for (auto [r, c] : bubbles) d.objPaoPao.push_back(Obj(0, 1, 1, r, c));
        });
        ASSERT_TRUE(b.Built()) << b.gc().m_loadError;
        GameControl& g = b.gc();
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 6; ++c) {
                if (BaseBox* x = b.At(r, c)) {
                    const unsigned roll = rng() % 24;
                    if (roll == 0) x->SetIce(1);
                    if (roll == 1) x->rubberLv = 1;
                    if (roll == 2 || roll == 3) x->m_moving = true;
                }
                if (rng() % 12 == 0) b.State(r, c) = GameControl::_Prepare_To_Clear_;
            }
        if (round % 4 == 3) {
            // A tutorial step: only the cells it shows take part.
            g.GuideSwitch = true;
            for (int r = 0; r < 6; ++r)
                for (int c = 0; c < 6; ++c) g.Guide_Arr[r][c] = rng() % 2;
        }
        const Pic before = b.Pieces();

        const std::vector<SimMove> moves = PossibleMoves(g);
        EXPECT_EQ(Join(b.Pieces()), Join(before)) << "the search moves no piece";

        // The board's own answers, with every pair of cells it accepts (in either order).
        std::set<std::pair<Cell, Cell>> accepted;
        std::set<Cell> taps;
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 6; ++c) {
                if (!g.gameFinish->CheckCanMove(r, c) || (g.GuideSwitch && !g.Guide_Arr[r][c])) continue;
                const SpecialType s = b.At(r, c)->m_specialType;
                if (s != SpecialType::No_Clear && s != SpecialType::Color_Clear) taps.insert({r, c});
                for (Direction d : dirs) {
                    Cell to;
                    if (Accepts(g, r, c, d, to)) accepted.insert(std::minmax(Cell{r, c}, to));
                }
            }

        std::set<std::pair<Cell, Cell>> listed;
        std::set<Cell> tapped;
        Cell last{-1, -1};
        for (const SimMove& m : moves) {
            SCOPED_TRACE(Text(m));
            // Scan order: c outer, r inner.
            EXPECT_GE(std::make_pair(m.c1, m.r1), std::make_pair(last.second, last.first));
            last = {m.r1, m.c1};
            // Every move clears something or fires a special, so the greedy bot sees it score.
            EXPECT_GT(GreedyScore(g, m), 0);
            if (m.kind == SimMove::Kind::Tap) {
                EXPECT_TRUE(tapped.insert({m.r1, m.c1}).second) << "each special tapped once";
                continue;
            }
            // The drag named is one the board accepts from the cell named.
            EXPECT_TRUE(g.gameFinish->CheckCanMove(m.r1, m.c1));
            bool named = false;
            for (Direction d : dirs) {
                Cell to;
                if (Accepts(g, m.r1, m.c1, d, to) && to == Cell{m.r2, m.c2}) named = true;
            }
            EXPECT_TRUE(named) << "a listed swap the board refuses";
            EXPECT_TRUE(listed.insert(std::minmax(Cell{m.r1, m.c1}, Cell{m.r2, m.c2})).second)
                << "each pair once";
            const BaseBox* p = b.At(m.r1, m.c1);
            const BaseBox* q = b.At(m.r2, m.c2);
            const bool special =
                p->m_specialType != SpecialType::No_Clear || (q && q->m_specialType != SpecialType::No_Clear);
            ++(special ? specialSwaps : plainSwaps);
        }
        EXPECT_EQ(listed, accepted) << "the pairs listed are the pairs the board accepts";
        EXPECT_EQ(tapped, taps);

        // The greedy bot takes the first listed move of the highest score, ties included.
        const std::optional<SimMove> greedy = GreedyMove(g);
        ASSERT_EQ(greedy.has_value(), !moves.empty());
        if (greedy) {
            size_t best = 0;
            for (size_t k = 1; k < moves.size(); ++k)
                if (GreedyScore(g, moves[k]) > GreedyScore(g, moves[best])) best = k;
            EXPECT_EQ(Text(*greedy), Text(moves[best]));
        }
    }
    // The boards are varied enough to have taught something.
    EXPECT_GT(plainSwaps, 70);
    EXPECT_GT(specialSwaps, 400);
}

}  // namespace
