#pragma once
// Blocker reactions: what blockers do when a match or an effect reaches them, and their once-per-move work.
// One per board, owned by GameControl; it keeps no board state of its own beyond what its rules need.
//
// The damage steps run once per resolve pass, in the order cages, floors and oil, blockers over the cell,
// coats and piece-blockers, grass; each consumes the hit marks it answers and puts its cell back to 1 (the
// piece survives the pass) or 0 (the cell takes no further part in it).
#include <cstring>
#include <vector>

#include "board/BoardTypes.h"

namespace engine {
class Node;
}
class GameControl;
class BaseBox;
class PassCells;

class GameDoObj {
  public:
    explicit GameDoObj(GameControl* control) : gameControl(control) {}

    GameControl* gameControl;  // the board this helper works on
    // Only a level's build places these blockers, and few levels have them: the steps that look for them (once
    // a move, or the cascade scan's test of every cell for a bubble blocker) look only where one was placed.
    bool m_hasJewelry = false;      // a jewelry blocker was placed on this board
    bool m_hasIceMachines = false;  // an ice machine was placed on this board
    bool m_hasBubbles = false;      // a bubble blocker was placed on this board

    // Redraws the grass overlay from GrassBg_Arr.
    void JihuoBorad();
    // Redraws the overlay from OilBg_Arr with the oil tile set.
    void JihuoOilBorad();

    // ---- damage steps of a resolve pass ----
    // Every hit cage among `marked` loses a layer; its piece stays this pass.
    void DoCage(const PassCells& marked);
    // The cage of (r, c), if hit.
    void ClearCage(int r, int c);
    // Floor tiles and oil under the cleared cells among `marked`.
    void DoFloor(const PassCells& marked);
    // The floor tile and oil of (r, c), if its cell is cleared.
    void ClearFloor(int r, int c);
    // Bubble blockers and blockers with a hit mark, all over the board.
    void DoObstacle();
    // Bubble blockers and blockers with a hit mark among `marked`.
    void DoObstacle(const PassCells& marked);
    // The bubble blocker of (r, c) loses a layer; the piece under it stays.
    void ClearPaoPao(int r, int c);
    // One hit on the blocker of (r, c), by its kind; the cell then takes no further part in the pass.
    void ClearObstacle(int r, int c);
    // Ice and rubber coats, and the piece-sized blockers (bottle, jelly, grass bag, jam, diamond, stone), of
    // the cells among `marked`.
    void DoIce(const PassCells& marked);
    // The piece of (r, c) loses an ice layer instead of being cleared.
    void ClearIce(int r, int c);
    // The rubber coat or piece-blocker of (r, c) takes its hit.
    void ClearRubber(int r, int c);
    // Counts every newly grassed cell once.
    void DoGrass();

    // ---- time bombs, grass and oil ----
    // One tick of the first time bomb of colour `type` in scan order; 0.3 when it went off, else -1.
    float DoTimeBomb(int type);
    // Grass on (r, c) if the cell can take it; the next DoGrass counts it.
    void SetGrassBg(int r, int c);
    // A destroyed jam splashes oil over its 3 x 3 square.
    void GuojiangBomb(int r, int c);
    // Whether (r, c) can take oil: a playable cell with no floor tile, no blocker and no oil yet.
    bool CheckCanExtendOil(int r, int c) const;
    // Recounts the oil target: oil cells plus 9 for every jam on the board.
    void DoOil();

    // ---- what opened or full blockers give ----
    // An opened gift box at (r, c) sends a random special onto a random plain piece (none: the gift is lost).
    void JumpSpecial(int r, int c);
    // A full bubble machine at (r, c) sends bubble coats to three plain pieces without one.
    void DoBubbleMachine(int r, int c);
    // Every flowerpot vanishes once none has more than one layer left.
    void DoFlowerpot();

    // ---- once per refill or move ----
    // Every 2 x 2 blocker may take a hit again (end of every refill).
    void SetBigObjCan();
    // Collects ducks standing on exits; true when any left (a refill then follows 0.2 s later).
    bool DoDuck();
    // Oil spreads onto one random neighbouring cell (end of a move in which no oil was cleaned).
    void ExtendOil();
    // Jewelry not hit during the move grows back from 1 to 2 (end of a move at rest).
    void ResetJewelry();
    // The ice machines freeze one piece near them (once per swap move).
    void DoIceMachine();
    // Whether an iced piece in the 3 x 3 square around the machine at (r, c) is being cleared (then no ice
    // is made this move).
    bool CheckCanNotMakeIce(int r, int c) const;
    // Appends the pieces around the machine at (r, c) that could be frozen.
    void AddMachinceRoundBox(int r, int c, std::vector<BaseBox*>& boxList) const;

    // Shrinks a node that has left the grid to nothing over `seconds` after `delay`, then destroys it.
    static void ShrinkAway(engine::Node* node, double seconds, double delay = 0);

  private:
    // A 2 x 2 blocker was reached by a hit since SetBigObjCan last ran (only a hit makes one unhittable), so
    // the refills that end with none reached skip the walk.
    bool m_bigReached = true;
    // Whether no cell of the layer holds anything (false, 0, no blocker): one look over the whole layer, so
    // the steps for things most boards never have cost next to nothing there.
    template <class T>
    static bool NoneSet(const Layer<T>& layer) {
        static constexpr Layer<T> kNone{};
        return std::memcmp(&layer, &kNone, sizeof layer) == 0;
    }
};
