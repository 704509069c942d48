#pragma once
// Gravity, portals and refill. A refill first settles the whole grid (falls through holes, diagonal slides
// into closed columns, portal jumps and new pieces from the top and from spawners), then plays every piece's
// path at once and hands over to the turn cycle when the slowest has landed. One per board, owned by
// GameControl; it keeps only the counters and the cell picture of the current refill.
#include <array>

#include "board/BoardTypes.h"

class GameControl;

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
    // blockers stay put, so their tests are answered once per refill instead of on every pass.
    struct FillCell {
        bool fill = false;      // IsFillCell
        bool open = false;      // playable and blocker-free: CheckIsNoBox once it holds no piece
        bool obstacle = false;  // CheckIsObstacle
        bool closed = false;    // CheckColBoard
        int below = -1;         // first row under this one that is not a hole; -1 when only holes
    };
    Layer<FillCell> m_cells{};  // taken by FindNeedFill for the board as it is when the refill starts
    // Cells whose piece stayed put at their last visit, at [r + 1][c + 1] (a border that is never read). Such
    // a cell stays put until one of the cells its fall looks at changes, so the passes skip it until then.
    std::array<std::array<bool, kMapCapacity + 2>, kMapCapacity + 2> m_still{};
    std::array<int, kMapCapacity> m_rowToVisit{};  // refill cells of row c that are not still

    // Fills m_cells from the board's codes and blockers; no cell is still yet.
    void TakeCellPicture();
    // A piece left or entered cell (r, c): every cell whose fall looks at it must be visited again.
    void NoteChange(int r, int c);
    // Whether the cell on the board holds no piece and could take one (CheckIsNoBox from m_cells).
    bool IsEmptyFillable(int r, int c) const;
    // The piece at (r, c) (spawned first on an entry cell) falls, slides or takes its portal; true if it
    // moved. Reads m_cells.
    bool Fill(int r, int c);
    // Straight fall through holes, or a diagonal slide into a closed column; true if the piece moved.
    bool FillDown(int r, int c);
    // The piece on an entrance portal moves to its exit if that is free; true if it moved.
    bool FillTpHole(int r, int c);
};
