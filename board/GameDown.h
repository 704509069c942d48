#pragma once
// Gravity, portals and refill. A refill first settles the whole grid (falls through holes, diagonal slides
// into closed columns, portal jumps and new pieces from the top and from spawners), then plays every piece's
// path at once and hands over to the turn cycle when the slowest has landed. One per board, owned by
// GameControl; it keeps the counters of the current refill and a picture of the board's fixed cells.
#include <array>
#include <cstdint>

#include "board/BoardTypes.h"

class BaseBox;
class Cage;
class GameControl;
class Obstacle;
class PaoPao;

class GameDown {
  public:
    explicit GameDown(GameControl* control) : gameControl(control) {}

    GameControl* gameControl;  // the board this helper works on
    int m_col_count[20] = {};  // new pieces created in each column r during the current refill
    int m_fillDir = 1;  // scan direction within a row: 1 right to left, 0 left to right; random per refill

    // One complete refill; its end runs the turn cycle's end-of-refill step once every fall has been played.
    void FillBox();
    // All per-column new-piece counters back to 0.
    void ResetColCount();
    // A blocker, cage or bubble blocker came or went in column r: the next refill retakes its picture of that
    // column. Whatever changes those layers of a built board says so here, since the refill no longer
    // compares them with its picture (a Debug build checks that nothing went untold).
    void FixedCellsChanged(int r) { m_changedColumns |= std::uint32_t{1} << r; }
    // The board is built anew: every column's codes, portals and blockers may differ.
    void FixedCellsChanged() { m_changedColumns = ~std::uint32_t{0}; }
    // A piece left cell (r, c) other than by a refill's fall (cleared, popped, collected, or swapped with an
    // empty cell): the next refill looks at the cell. Whatever empties a cell of a built board says so here,
    // since an undrawn board's refill looks only at these, the cells the last one left empty and the columns
    // whose fixed cells changed (a Debug build checks that nothing went untold; a drawn board looks at all).
    void CellEmptied(int r, int c) { m_toldEmpty[c] |= std::uint32_t{1} << r; }
    // Settles the grid: repeated passes from the top row down until a pass moves nothing.
    void FindNeedFill();
    // Spawns a new piece into an empty entry cell; true if the cell now holds a piece.
    bool IsExistDown(int r, int c);
    // Moves the piece at (newr, newc) to (oldr, oldc) on the grid and appends the step to its path.
    void Replare(int oldr, int oldc, int newr, int newc);
    // Creates a new piece in the empty cell (r, c), entering from the cell above after this column's earlier
    // ones.
    void AddNewBox(int r, int c);
    // Starts every piece's fall animation; the seconds until the slowest has landed.
    float RunAllBoxAction();

    // ---- cell tests ----
    // Inside the board, playable, and holding neither piece nor blocker.
    bool CheckIsNoBox(int r, int c) const;
    // Inside the board and not an open cell: a non-cell, a blocker, a cage or a bubble blocker.
    bool CheckIsObstacle(int r, int c) const;
    // Whether column r is closed above row c: a wall, blocker, cage or bubble blocker comes before a spawner
    // or the top edge (holes and pieces do not close it).
    bool CheckColBoard(int r, int c) const;
    // A playable cell without cage, blocker or bubble blocker: the refill handles its piece.
    bool IsFillCell(int r, int c) const;

  private:
    // What the settling passes know of a cell. Only pieces move while the grid settles; board codes and
    // blockers stay put, so their tests are answered from a picture instead of on every pass.
    // Its yes-or-no tests are row bits (m_openBits and the others below); these are its neighbours.
    struct FillCell {
        int below = -1;  // first row under this one that is not a hole; -1 when only holes
        int above = 0;   // first row over this one that is not a hole; Col_InMap when only holes
    };
    // Per row c, bit r for cell (r, c); one row more than a board can have stays empty, so a cell of the top
    // row can look at the row over it without a bounds test.
    using RowBits = std::array<std::uint32_t, kMapCapacity + 1>;

    // The board's fixed cells as the picture was taken from, for the check that every change was told.
    struct PictureKey {
        int rows = -1, cols = -1;
        Layer<int> codes{};
        Layer<Obstacle*> obstacles{};
        Layer<Cage*> cages{};
        Layer<PaoPao*> bubbles{};
        Layer<int> entrances{};
        Layer<int> exits{};
    };
    PictureKey m_pictureKey{};
    // Columns r whose fixed cells changed since the picture was taken (bit r); a refill retakes only those,
    // since blockers, cages and bubble blockers change between refills far less often than pieces.
    std::uint32_t m_changedColumns = 0;
    Layer<FillCell> m_cells{};  // the picture of the board's fixed cells, kept while the key matches
    RowBits m_openBits{};       // playable, blocker-free cells: CheckIsNoBox once they hold no piece
    RowBits m_fillBits{};       // refill cells (IsFillCell)
    RowBits m_obstacleBits{};   // the other cells of the board (CheckIsObstacle)
    RowBits m_closedBits{};     // cells whose column is closed above them (CheckColBoard)
    RowBits m_portalBits{};     // refill cells on an entrance portal: they look at their exit, anywhere
    RowBits m_entryBits{};      // refill cells that get a new piece when empty
    // Refill cells the passes still have to visit. A cell whose piece stayed put at its last visit stays put
    // until one of the cells its fall looks at changes, so it leaves the list until then.
    RowBits m_toVisit{};
    // Open cells holding no piece, kept by every move while the grid settles and left as they are after it.
    RowBits m_emptyBits{};
    RowBits m_toldEmpty{};  // cells emptied since the last refill, as CellEmptied told
    // Cells whose piece got a path in this refill: Move() has nothing to play for any other piece.
    RowBits m_pathBits{};

    // Retakes the picture of the board's fixed cells in the columns that changed since it was taken; the
    // columns retaken (bit r).
    std::uint32_t TakeCellPicture();
    // The picture of column r, from the board's codes, blockers and portals.
    void TakeColumnPicture(int r);
    // Puts on the visit list the cells that can act as the refill starts: portal entrances and those whose
    // fall looks at an empty playable cell. Any other piece would stay put at its visit, with nothing drawn.
    // `retaken` holds the columns whose picture was just retaken: any of their cells may have emptied.
    void SeedVisits(std::uint32_t retaken);
    // A piece left cell (r, c): the cells whose piece that lets fall, slide or appear go back on the list.
    [[gnu::always_inline]] void NoteEmptied(int r, int c);
    // A piece entered cell (r, c): only that piece can move for it, since a cell that fills up never lets
    // another piece fall or slide that could not before (every test of Fill on another cell wants it empty);
    // it goes on the list only if it can move on (or sits on a portal entrance).
    [[gnu::always_inline]] void NoteFilled(int r, int c);
    // Whether FillDown could move the piece at (r, c) as the grid stands: an empty cell to fall into, or one
    // below beside it to slide into. False means FillDown would certainly leave it.
    [[gnu::always_inline]] bool MayFall(int r, int c) const;
    // Whether the cell on the board holds no piece and could take one (CheckIsNoBox, from m_emptyBits).
    [[gnu::always_inline]] bool IsEmptyFillable(int r, int c) const;
    // The piece at (r, c) (spawned first on an entry cell) falls, slides or takes its portal; true if it
    // moved. Reads m_cells.
    [[gnu::always_inline]] bool Fill(int r, int c);
    // The passes of FindNeedFill in one scan direction; false if the grid did not settle.
    template <bool kRightToLeft>
    bool Settle();
    // Visits row c's cells still on the list in scan direction, including those put back on ahead of the
    // scan meanwhile; true if a piece moved. Kept out of the passes, so their skipping of rows with nothing
    // on the list runs in a few registers.
    template <bool kRightToLeft>
    [[gnu::noinline]] bool VisitRow(int c);
    // AddNewBox without the note of the filled cell; false if the cell already held a piece.
    bool MakeNewBox(int r, int c);
    // The piece `box` at (r, c): straight fall through holes, or a diagonal slide into a closed column; true
    // if it moved.
    [[gnu::always_inline]] bool FillDown(BaseBox* box, int r, int c);
    // Replare of the piece `box` at (newr, newc).
    [[gnu::always_inline]] void MovePiece(BaseBox* box, int oldr, int oldc, int newr, int newc);
    // The piece on an entrance portal moves to its exit if that is free; true if it moved.
    bool FillTpHole(int r, int c);
};
