#pragma once
// Effect animations, target collection and combination effects.
// One per board, owned by GameControl; it keeps no board state of its own beyond what its rules need.
class GameControl;

class GameAction {
public:
    explicit GameAction(GameControl* control) : gameControl(control) {}

    GameControl* gameControl;  // the board this helper works on
};
