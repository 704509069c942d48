#pragma once
// Level end, hints and reshuffle: the referee of one level, and the possible-move search that feeds the idle
// hint and the reshuffle of a board without moves. One per board, owned by GameControl; it keeps no board
// state of its own beyond what its rules need.
#include <functional>
#include <string>
#include <string_view>

namespace engine {
class Node;
}
class GameControl;
class BaseBox;

class GameFinish {
  public:
    explicit GameFinish(GameControl* control) : gameControl(control) {}

    GameControl* gameControl;  // the board this helper works on

    // ---- level end ----
    bool isWin = false;       // the level is won; new pieces then come in plain colours
    bool isShow = false;      // a closing sequence (revive offer or win ending) runs; a revive clears it
    bool isComplete = false;  // the win is registered: banner started, level counter advanced
    bool isSkip = false;      // the win ending has begun; resolve passes do nothing any more
    engine::Node* skipNode = nullptr;  // the prompt inviting a tap to skip the bonus round
    int m_funhuoNum = 0;      // revives without a video in this level (held at 4): price and gift row
    int m_videoNum = 0;       // revives by video in this level
    bool showPack = false;    // the revive pack has been offered in this level
    // Hears every popup the level end asks for: its path, and in words what it is handed (tests and the headless
    // runner follow the ending with it).
    std::function<void(std::string_view path, std::string_view handOver)> onPopup;

    // True when the level-end flow has taken over at rest (win, bonus round, loss); the cycle then stops.
    bool CheckGame();
    // No target left to collect (or none at all).
    bool CheckWin() const;
    // The same on the counts shown, once every collected icon has landed.
    bool CheckWin2() const;
    // No move left.
    bool CheckLose() const;
    // The win banner; at its end the bonus round and the skip prompt.
    void LevelComplete();
    // Advances the level counter and saves the game.
    void SaveData();
    // The bonus round: moves left become special pieces, then they are fired.
    void HarvestTime();
    // Fires the first special piece left on the board (one per rest).
    void DoHarvest();
    // Some piece on the board is special.
    bool HasSpecial() const;
    // Number of special pieces on the board.
    int GetSpecialNum() const;
    // Shows the skip prompt and arms the skip panel.
    void ShowSkip();
    // The win ending: the player's tap in the bonus round, or the round's own end.
    void OnSkipPanelClick();
    // The gold reserve step before the win popup.
    void ShowReserveTarget();
    // Pays the moves and specials left and opens the win popup.
    void ShowWinLayer();
    // No move left: the revive offer.
    void ShowFuhuoLayer();
    // Revive by paying: five moves and gift specials by the revive count.
    void OnFuhuo();
    // Revive by video: three moves.
    void OnFuhuoVideo();
    // The revive was declined: the revive pack once, then the lose popup.
    void OnShowLose();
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
    // Whether the special piece in movable cell (r, c) is a move: a colour-clear needs a partner beside it.
    bool SpecialMoves(int r, int c) const;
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

  private:
    // Turns up to n of the plain pieces into seeds of specials, 0.2 s apart, then fires the first special.
    void ConvertMoves(int n);
    // Fades the board out and slides the panels away after `delay` s (the level is ending).
    void HideBoard(double delay);
    // Opens a popup of the level end under the scene, or nullptr (logged, and the scene ends) when it does not
    // exist yet; `handOver` says in words what it would have been given.
    engine::Node* OpenPopup(const char* path, const std::string& handOver);
    // The badge that flies to the moves counter; `three` for the video revive's three moves.
    void ShowAddStep(bool three, std::function<void()> landed);
    bool m_harvestDone = false;  // the bonus round's conversions are over; leftover moves are this round's to use
};
