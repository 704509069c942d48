#pragma once
// A blocker that fills one cell (carton box, lamp, bread machine, toy box, gift box, ice machine, jewelry,
// colour carton, flowerpot), and the base of the 2 x 2 blockers. The rules that lower its layers live with
// the damage code; this record only sets itself up and shows its current layer.
#include <memory>
#include <string>

#include "engine/scene/Node.h"
#include "engine/scene/Widgets.h"
#include "engine/tween/Tween.h"

class Obstacle : public engine::Node {
  public:
    Obstacle();

    // A new one-cell blocker as the last child of `layer`: a spare of this thread when there is one (a freed
    // one-cell blocker is kept as a spare), else a newly made one; the same in every value either way.
    static Obstacle* Make(engine::Node* layer);

    int m_type =
        0;  // variant: 1 carton / 2 lamp (kind 0), colour (carton), 1 flowerpot, 1 cake / 2 cloth / 3 machine
    int m_level = 0;     // layers left (machine charge, cake pieces, cloth colours)
    int m_kind = 0;      // blocker kind 0..8
    bool m_can = false;  // 2 x 2 blocker: may take a hit this refill cycle; jewelry: hit this move
    int m_row = 0;       // anchor cell r of a 2 x 2 blocker
    int m_col = 0;       // anchor cell c of a 2 x 2 blocker
    engine::Picture* m_texture = nullptr;  // the blocker's picture

    // Plain blocker: carton box (type 1) or lamp (type 2) of `level` layers.
    void Init(int type, int level);
    // Shows the current layer of a plain blocker (the carton box pulses).
    void SetLevel();
    // Bread machine.
    void InitBreadMachine();
    // Toy box holding `lv` ducks.
    void InitToyBox(int lv);
    // Shows the toy box's current level with a pulse.
    void DoToyBox();
    // Gift box of `lv` layers.
    void InitGiftBox(int lv);
    // Shows the gift box's current level with a pulse.
    void DoGiftBox();
    // Ice machine.
    void InitIceMachine();
    // Jewelry of `lv` layers; `kind` is the blocker kind (6).
    void InitJewelry(int lv, int kind);
    // Shows the jewelry's current level with a pulse.
    void DoJewelry();
    // Colour carton of colour `type` and `lv` layers.
    void InitColorCorton(int type, int lv);
    // Shows the colour carton's current level with a pulse.
    void DoColorCorton();
    // Flowerpot of `lv` layers.
    void InitFlowerpot(int lv);
    // Shows the flowerpot's current level with a pulse.
    void DoFlowerpot();

    // Whether this blocker covers four cells.
    virtual bool IsBig() const { return false; }

  protected:
    // A freed one-cell blocker becomes a spare instead of being deleted; a 2 x 2 one is deleted.
    void Release(std::unique_ptr<engine::Node> self) override;
    // Shows a picture key on m_texture, at the picture's own size when asked.
    void Show(const std::string& key, bool nativeSize);
    // Scales up to `peak` over `up` seconds and back to 1 over `down` seconds.
    void Pulse(float peak, float up, float down);

  private:
    // Back to a new blocker's values; anything hung on it since is dropped.
    void RenewObstacle();
    engine::TweenSequence m_pulse;  // the running pulse; a new one replaces it
};
