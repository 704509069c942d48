/*
 * Reads the board's layers without changing them and turns the contradictions it finds into lines
 * of text. One walk over the arrays tests pieces and blockers cell by cell and gathers the cells
 * that refer to each 2 x 2 blocker. Those groups can be judged only once the walk is complete, and
 * the colour bag is checked last.
 */
#include "board/BoardCheck.h"

#include <map>
#include <set>

#include "board/BaseBox.h"
#include "board/GameControl.h"
#include "board/rules/Obstacle.h"

namespace {
std::string Cell(int r, int c) {
    return "(" + std::to_string(r) + ", " + std::to_string(c) + ")";
}
}  // namespace

std::vector<std::string> CheckInvariants(const GameControl& gc) {
    std::vector<std::string> out;
    const int w = gc.Row_InMap, h = gc.Col_InMap;
    // A size out of range ends the check here, because the inside test below depends on it.
    if (w < 1 || h < 1 || w > kMapCapacity || h > kMapCapacity) {
        out.push_back("board size " + std::to_string(w) + " x " + std::to_string(h) + " is outside 1-11");
        return out;
    }
    std::set<const BaseBox*> seen;
    std::map<const Obstacle*, std::set<std::pair<int, int>>> bigCells;
    // The walk covers the full capacity, not just w x h, so references left beyond a smaller board
    // are found too.
    for (int r = 0; r < kMapCapacity; ++r) {
        for (int c = 0; c < kMapCapacity; ++c) {
            const BaseBox* box = gc.Box_Arr[r][c];
            const Obstacle* obs = gc.Obstacle_Arr[r][c];
            const bool inside = r < w && c < h;
            if (!inside) {
                if (box) out.push_back("a piece is referenced from " + Cell(r, c) + " outside the board");
                if (obs) out.push_back("a blocker is referenced from " + Cell(r, c) + " outside the board");
                continue;
            }
            if (box) {
                if (box->IsDestroyed())
                    out.push_back("the piece at " + Cell(r, c) + " is destroyed but still referenced");
                if (box->m_row != r || box->m_col != c)
                    out.push_back("the piece at " + Cell(r, c) + " believes it is at " +
                                  Cell(box->m_row, box->m_col));
                if (gc.ChessBoard_Arr[r][c] < 0)
                    out.push_back("a piece stands on the non-cell " + Cell(r, c) + " (code " +
                                  std::to_string(gc.ChessBoard_Arr[r][c]) + ")");
                if (obs) out.push_back("a piece stands under the blocker at " + Cell(r, c));
                // The insert fails when the piece was met before, so the later cell is the one
                // named.
                if (!seen.insert(box).second)
                    out.push_back("the piece at " + Cell(r, c) + " is in two cells");
            }
            if (obs && obs->IsBig()) bigCells[obs].insert({r, c});
        }
    }
    for (const auto& [obs, cells] : bigCells) {
        const int x = obs->m_row, y = obs->m_col;
        // The anchor is the upper left cell: one at (3, 5) wants (3, 5), (4, 5), (3, 4) and (4,
        // 4).
        const std::set<std::pair<int, int>> want = {{x, y}, {x + 1, y}, {x, y - 1}, {x + 1, y - 1}};
        if (cells != want)
            out.push_back("the 2 x 2 blocker anchored at " + Cell(x, y) + " is referenced from " +
                          std::to_string(cells.size()) + " cells, not from its four");
    }
    // GetBoxType would hand out such an entry as a drawn colour.
    for (size_t i = 0; i < gc.m_showList.size(); ++i)
        if (gc.m_showList[i] <= 0)
            out.push_back("the colour bag holds type " + std::to_string(gc.m_showList[i]) + " at entry " +
                          std::to_string(i));
    return out;
}
