#pragma once
// Clearing and special-piece effects: how an effect marks a cell as hit, and what the special pieces do.
// One per board, owned by GameControl; it keeps no board state of its own beyond what its rules need.
#include <array>
#include <bit>
#include <cstdint>
#include <vector>

#include "board/BoardTypes.h"

class GameControl;
class BaseBox;

// A board cell as (r, c).
struct BoardCell {
    int r = 0;
    int c = 0;
    bool operator==(const BoardCell&) const = default;
};

// The cells a resolve pass begins with marked: cleared or seeding (state 3 and above) or hit by a blocker's
// hit mark. Nothing a pass does at once marks a cell (the effects that do are timed for later), so every step
// of the pass finds its cells among these; it visits them in its own order and asks of each what it asked of
// every cell.
class PassCells {
  public:
    // No cells.
    PassCells() = default;
    // Takes the marks of the board as they are now.
    explicit PassCells(const GameControl& g);
    // Visits (r, c) too, marked or not.
    void Add(int r, int c) {
        rowsOf_[c] |= static_cast<uint16_t>(1u << r);
        colsOf_[r] |= static_cast<uint16_t>(1u << c);
        usedC_ |= static_cast<uint16_t>(1u << c);
        usedR_ |= static_cast<uint16_t>(1u << r);
    }
    // f(r, c) for every marked cell, c outer and r inner (the damage steps' order).
    template <class F>
    void EachByC(F f) const {
        for (unsigned lines = usedC_; lines != 0; lines &= lines - 1) {
            const int c = std::countr_zero(lines);
            for (unsigned bits = rowsOf_[c]; bits != 0; bits &= bits - 1) f(std::countr_zero(bits), c);
        }
    }
    // f(r, c) for every marked cell, r outer and c inner (the gathering's order).
    template <class F>
    void EachByR(F f) const {
        for (unsigned lines = usedR_; lines != 0; lines &= lines - 1) {
            const int r = std::countr_zero(lines);
            for (unsigned bits = colsOf_[r]; bits != 0; bits &= bits - 1) f(r, std::countr_zero(bits));
        }
    }

  private:
    static_assert(kMapCapacity <= 16, "a line of cells fits one mask");
    std::array<uint16_t, kMapCapacity> rowsOf_{};  // bit r of rowsOf_[c]: (r, c) is marked
    std::array<uint16_t, kMapCapacity> colsOf_{};  // bit c of colsOf_[r]: (r, c) is marked
    // A pass marks a handful of cells: the visits skip the lines with none.
    uint16_t usedC_ = 0;  // bit c: rowsOf_[c] is not empty
    uint16_t usedR_ = 0;  // bit r: colsOf_[r] is not empty
};

class GameClear {
  public:
    explicit GameClear(GameControl* control) : gameControl(control) {}

    GameControl* gameControl;  // the board this helper works on

    // ---- hits ----
    // Direct hit on (r, c): the piece is marked for clearing, or its blocker takes the hit; a special formed
    // this pass survives a first hit. `level` is the distance from the effect's origin (no rule reads it).
    void MarkAvail(int r, int c, int level);
    // Cross blast on (r, c): a row and a column sweep 0.1 s later (time bombs, grass bags, the cross
    // booster).
    void MatchColRowBag(int r, int c);

    // ---- special effects ----
    // Fires every marked special among `marked`; the seconds the pass must wait for their hits, or -1 when
    // nothing fired.
    float DoSpecial(const PassCells& marked);
    // Row sweep from (r, c), stopped by the first jelly each way; bit 0 of `action` shows the line effect.
    // Returns the larger distance from r to an edge.
    int MatchRow(int r, int c, int action);
    // Column sweep from (r, c), stopped by the first jelly each way; bit 0 of `action` shows the line effect.
    int MatchCol(int r, int c, int action);
    // Area blast: the 5 x 5 square around (r, c) without its corners.
    void MatchArea(int r, int c);
    // A colour for a colour-clear: that of a random plain piece (frequent colours likelier), 1 when none.
    int GetColorType();
    // Colour-clear of every piece of `type` and `kind` from (r, c); the seconds the effect takes.
    float MatchColor(int r, int c, int type, int kind);
    // The seconds MatchColor would take for these arguments on the board as it stands.
    float MatchColorTime(int type, int kind);
    // A fly piece leaves (r, c); on landing `eff` 0 hits the target, 5 sweeps its row, 6 its column, 7 blasts.
    void MatchFly(int r, int c, int eff);
    // Where a fly piece goes: a candidate of the level's open targets (grass only for a fly from grass).
    BoardCell SearchTarget(bool hasGrass);
    // Candidate cells for one target code (0: any playable cell); a cell may appear more than once.
    std::vector<BoardCell> SearchTarget(int target);
    // Cells below a duck at (r, c) whose clearing helps it down: its blockers, else its empty-able cells.
    std::vector<BoardCell> SearchDuck(int r, int c);
    // Balloon burst: the eight cells around (r, c).
    void MatchQiqiu(int r, int c);
    // The fly piece the full energy bar releases.
    void FlyEnergy();

    // ---- combinations of two swapped specials ----
    // Starts the combination of the dragged piece box1 (now in the cell it was dragged onto) and box2 (now in
    // box1's old cell) if they form one, setting m_superTime; false when they do not.
    bool MatchSuper(BaseBox* box1, BaseBox* box2);
    // Two colour pieces: a direct hit on every cell of the board (grass everywhere from a grassed cell).
    void MatchAll(int r, int c);
    // Colour + line: the pieces of one colour become row or column clearers and fire one pass each; -1 when
    // some were found (the combination runs its own passes), else 1 (the first pass comes after 1 s).
    float MatchColorCol(int r, int c);
    // Colour + bomb: as MatchColorCol, the pieces become area bombs.
    float MatchColorArea(int r, int c);
    // Colour + fly: as MatchColorCol, the pieces become fly pieces.
    float MatchColorFly(int r, int c);
    // Two fly pieces: the 3 x 3 square around (r, c) is hit, then three fly pieces leave 0.2 s apart.
    void FlyFly(int r, int c);
    // Bomb + line: 0.6 s later three rows and three columns through (r, c) are swept.
    void MatchBombCol(int r, int c);
    // Two bombs: the 7 x 7 square around (r, c) without its corners is hit.
    void MatchBombBomb(int r, int c);
    // Two line pieces: 0.6 s later the whole row and column through (r, c); bit 0 of `flag` shows the lines.
    void MatchColRow(int r, int c, int flag);

  private:
    // The colour + special combinations, told apart by the special the pieces of the colour become.
    float MatchColorSpecial(int r, int c, int special);
};
