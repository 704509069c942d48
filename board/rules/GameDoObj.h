#pragma once
// Blocker reactions: what blockers do when a match or an effect reaches them, and their once-per-move work.
// One per board, owned by GameControl; it keeps no board state of its own beyond what its rules need.
class GameControl;

class GameDoObj {
public:
    explicit GameDoObj(GameControl* control) : gameControl(control) {}

    GameControl* gameControl;  // the board this helper works on

    // Redraws the grass overlay from GrassBg_Arr.
    void JihuoBorad();
    // Redraws the overlay from OilBg_Arr with the oil tile set.
    void JihuoOilBorad();
};
