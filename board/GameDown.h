#pragma once
// Gravity, portals and refill.
// One per board, owned by GameControl; it keeps no board state of its own beyond what its rules need.
class GameControl;

class GameDown {
public:
    explicit GameDown(GameControl* control) : gameControl(control) {}

    GameControl* gameControl;  // the board this helper works on
};
