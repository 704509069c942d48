#pragma once
// Clearing and special-piece effects: how an effect marks a cell as hit, and what the special pieces do.
// One per board, owned by GameControl; it keeps no board state of its own beyond what its rules need.
class GameControl;
class BaseBox;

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

    // ---- special effects (filled by the special-effects work) ----
    // Fires every marked special; the seconds its effects need, or a value <= 0 when nothing fired.
    float DoSpecial();
    // Row sweep from (r, c); bit 0 of `action` shows the line effect.
    int MatchRow(int r, int c, int action);
    // Column sweep from (r, c); bit 0 of `action` shows the line effect.
    int MatchCol(int r, int c, int action);

    // ---- combinations (filled by the combination work) ----
    // Starts the combination of two swapped pieces if they form one (setting m_superTime); false otherwise.
    bool MatchSuper(BaseBox* /*box1*/, BaseBox* /*box2*/) { return false; }
};
