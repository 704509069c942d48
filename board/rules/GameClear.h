#pragma once
// Clearing and special-piece effects: how an effect marks a cell as hit, and what the special pieces do.
// One per board, owned by GameControl; it keeps no board state of its own beyond what its rules need.
#include <vector>

class GameControl;
class BaseBox;

// A board cell as (r, c).
struct BoardCell {
    int r = 0;
    int c = 0;
    bool operator==(const BoardCell&) const = default;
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
    // Fires every marked special; the seconds the pass must wait for their hits, or -1 when nothing fired.
    float DoSpecial();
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

    // ---- combinations (filled by the combination work) ----
    // Starts the combination of two swapped pieces if they form one (setting m_superTime); false otherwise.
    bool MatchSuper(BaseBox* /*box1*/, BaseBox* /*box2*/) { return false; }
};
