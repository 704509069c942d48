#pragma once
// Effect animations, target collection and combination effects.
// One per board, owned by GameControl; it keeps no board state of its own beyond what its rules need.
//
// Every effect is placed at the centre of its cell under the action root (a few of them under the board,
// behind the pieces) and removes itself after its lifetime; it never touches the grid. Each one is also told
// to the observer, so tests and the headless runner can follow what played where. The target panel comes with
// its own work.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace engine {
class Node;
}
class GameControl;
class AutoDestroy;

class GameAction {
  public:
    explicit GameAction(GameControl* control);

    GameControl* gameControl;              // the board this helper works on
    engine::Node* m_actionRoot = nullptr;  // where effects are placed: the board's effect layer
    bool numAction = false;                // a time bomb's number glow is showing

    // Hears every effect placed on the board (name, cell, extra argument); tests and the headless runner use
    // it.
    std::function<void(std::string_view name, int r, int c, int arg)> onEffect;
    // Hears every sound the board plays (name, volume argument); tests and the headless runner use it.
    std::function<void(std::string_view name, float volume)> onSound;

    // Plays a board sound by name ("m_cage"); volume 0 means full.
    void PlaySound(std::string_view name, float volume = 0);

    // ---- targets ----
    // Counts one item of target code `type` collected at (r, c); true when a target took it.
    bool CollectTarget(int r, int c, int type);
    // The flight of a collected icon to target box i after `delay` s, then the count shown there; an item
    // that does not fly is counted after `delay`, and a flight with no icon (nothing is shown) is timed all
    // the same.
    void BoxCollect(int i, int r, int c, engine::Node* node, float delay, bool flies);
    // The completion tick of target box i.
    void DaGouAction(int i);

    // ---- effects of plain clears and damage ----
    // Clear effect of a plain piece of colour `type` (colours 1 to 6 only).
    void BoxAction(int r, int c, int type);
    // A special piece is made here.
    void BuildAction(int r, int c);
    // A booster or reward turns the piece here special.
    void BringAction(int r, int c);
    // A cage loses a layer.
    void CageAction(int r, int c);
    // A floor tile loses a layer.
    void FloorAction(int r, int c);
    // Oil is cleaned, or a jam is hit.
    void OilAction(int r, int c);
    // Oil spreads onto the cell.
    void OilExtendAction(int r, int c);
    // A bubble blocker (type 1) or a box blocker is hit.
    void ObstacleAction(int r, int c, int type);
    // An ice coat loses a layer.
    void IceAction(int r, int c);
    // A rubber coat loses a layer.
    void RubberAction(int r, int c);
    // A jelly loses a layer and keeps some.
    void DoFengShanAction(int r, int c);
    // A stone loses a layer.
    void ChocolateAction(int r, int c);
    // A bread machine is hit; it plays behind the other effects.
    void WashingAction(int r, int c);
    // A gift box is hit.
    void GiftBoxAction(int r, int c);
    // A toy box is hit; `lv` is its level before the hit (1: the last one, the duck comes out).
    void GiftTonyAction(int r, int c, int lv);
    // An ice machine freezes the piece here.
    void IceMachineAction(int r, int c);
    // Grass is counted on the cell.
    void GrassAction(int r, int c);
    // A time bomb's number glows (one glow at a time).
    void TimeNumAction(int r, int c);
    // Booster and reshuffle effects: 0 hammer, 1 cross, 3 windmill at the board centre.
    void ToolAction(int r, int c, int index);

    // ---- effects of special pieces ----
    // A row sweep leaves (r, c).
    void HengAction(int r, int c);
    // A column sweep leaves (r, c): the line effect turned 90 degrees.
    void ShuAction(int r, int c);
    // An area blast at (r, c).
    void BombAction(int r, int c);
    // A colour-clear starts at (r, c).
    void ColorAction(int r, int c);
    // A colour-clear ends at (r, c).
    void ColorEnd(int r, int c);
    // A balloon bursts at (r, c).
    void QiuBombAtion(int r, int c);
    // A fly piece takes off from (r, c).
    void FlyAction(int r, int c);
    // A fly piece lands on (r, c).
    void FlySpark(int r, int c);
    // Bonus round: a coin flies from the special that went off at (r, c) to the gold counter.
    void CoinAtion(int r, int c);

    // ---- effects of combinations ----
    // Two colour pieces: the board-wide rainbow.
    void DbColorAction(int r, int c);
    // Two bombs: the big blast.
    void DbBombAction(int r, int c);
    // A bomb and a line piece charge up before their three-wide cross.
    void BombColAction(int r, int c);
    // Two line pieces charge up before their row and column.
    void ColColAction(int r, int c);

    // ---- pieces of the colour effects (their owner removes them) ----
    // The colour ball at the centre of a colour-clear; it stays until its owner destroys it.
    AutoDestroy* ColorAnimation(int r, int c);
    // The colour ball plays its "over" animation: it swells and fades.
    static void ColorAnimationOver(AutoDestroy* anim);
    // A trail of colour `type` waiting at the centre of (r, c); it stays until its owner destroys it.
    AutoDestroy* ColorTrail(int r, int c, int type);

  private:
    // CollectTarget's collection into target i, which takes the item; a call of its own, so the many items
    // no target takes are told apart in a few registers.
    [[gnu::noinline]] void CollectInto(int i, int r, int c, int type);
    // Tells the observer which effect plays where.
    void Effect(std::string_view name, int r, int c, int arg = 0);
    // A new effect of `lifetime` seconds at the centre of (r, c) under the action root; the caller names it
    // after its resource and starts it.
    AutoDestroy* Place(int r, int c, float lifetime);
    // A new effect at the centre of (r, c) under the board, behind the pieces; it removes itself when its own
    // animation ends.
    AutoDestroy* PlaceBehindPieces(int r, int c);
    std::weak_ptr<const bool> numGlow_;  // the number glow showing, while numAction holds
};
