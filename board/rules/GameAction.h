#pragma once
// Effect animations, target collection and combination effects.
// One per board, owned by GameControl; it keeps no board state of its own beyond what its rules need.
//
// The effect catalogue (pictures and lifetimes) and the target panel come with their own work; until then
// each effect entry only tells its observer which effect would play where, so the rules that call them stay
// complete.
#include <functional>
#include <string>
#include <string_view>

class GameControl;

class GameAction {
  public:
    explicit GameAction(GameControl* control) : gameControl(control) {}

    GameControl* gameControl;  // the board this helper works on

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
    // The completion tick of target box i.
    void DaGouAction(int i);

    // ---- effects of plain clears and damage ----
    // Clear effect of a plain piece of colour `type`.
    void BoxAction(int r, int c, int type);
    // A special piece is made here.
    void BuildAction(int r, int c);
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
    // Grass is counted on the cell.
    void GrassAction(int r, int c);
    // A time bomb's number glows.
    void TimeNumAction(int r, int c);
    // Booster and reshuffle effects: 0 hammer, 1 cross, 3 windmill at the board centre.
    void ToolAction(int r, int c, int index);

    // ---- effects of special pieces (stubs until the effect catalogue places their pictures) ----
    // A row sweep leaves (r, c).
    void HengAction(int r, int c) { Effect("HengAction", r, c); }
    // A column sweep leaves (r, c): the line effect turned 90 degrees.
    void ShuAction(int r, int c) { Effect("ShuAction", r, c); }
    // An area blast at (r, c).
    void BombAction(int r, int c) { Effect("BombAction", r, c); }
    // A colour-clear starts at (r, c).
    void ColorAction(int r, int c) { Effect("ColorAction", r, c); }
    // A colour-clear ends at (r, c).
    void ColorEnd(int r, int c) { Effect("ColorEnd", r, c); }
    // A balloon bursts at (r, c).
    void QiuBombAtion(int r, int c) { Effect("QiuBombAtion", r, c); }
    // A fly piece takes off from (r, c).
    void FlyAction(int r, int c) { Effect("FlyAction", r, c); }
    // A fly piece lands on (r, c).
    void FlySpark(int r, int c) { Effect("FlySpark", r, c); }
    // Bonus round: a coin flies from the special that went off at (r, c) to the gold counter.
    void CoinAtion(int r, int c);

  private:
    void Effect(std::string_view name, int r, int c, int arg = 0);
};
