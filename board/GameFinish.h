#pragma once
// Level end, hints and reshuffle: the referee of one level, and the possible-move search that feeds the idle
// hint and the reshuffle of a board without moves. One per board, owned by GameControl; it keeps no board
// state of its own beyond what its rules need.
class GameControl;
class BaseBox;

class GameFinish {
  public:
    explicit GameFinish(GameControl* control) : gameControl(control) {}

    GameControl* gameControl;  // the board this helper works on

    // ---- level end (the level-end work adds the rest) ----
    bool isWin = false;   // the level is won; new pieces then come in plain colours
    bool isSkip = false;  // the win ending has begun; resolve passes do nothing any more
    // True when the level-end flow has taken over at rest (win, bonus round, loss); the cycle then stops.
    bool CheckGame();
    // Praise for the finished move's combo; the combo count starts again at 1.
    void DoCombo();

    // ---- possible moves ----
    // The cell holds a piece the player could drag: not a stone, no ice or rubber, no cage or bubble blocker.
    bool CheckCanMove(int r, int c) const;
    // The cell holds a piece a colour-clear could be swapped with: no coat, type up to 7, no cage or bubble.
    bool CheckColorSwap(int r, int c) const;
    // The cell holds a normal piece a bomb booster can take: kind 0, a colour, no coat, special, cage or bubble.
    bool CheckNormalBox(int r, int c) const;
    // Whether swapping box with (r2, c2) would make a line or square (the grid is put back afterwards).
    bool CheckSwap(BaseBox* box, int r2, int c2);
    // Whether the player has a possible move; with flag the first one found is hinted.
    bool CheckCanMatch(bool flag);
    // Same as CheckCanMatch(false).
    bool ValidateBox();

    // ---- hint ----
    // Shows the hint if the board is at rest and has a move.
    void ShowTip();
    // Nudges box1 and the piece at (r2, c2) towards each other twice.
    void ShowTipAction(BaseBox* box1, int r2, int c2);

    // ---- reshuffle ----
    // No move left: the banner, then the shuffle, then a refill 1.4 s later.
    void NoMoreMatches();
    // Exchanges the movable colour and special pieces in random pairs.
    void ExchangeBox();
};
