#pragma once
// Clearing and special-piece effects.
// One per board, owned by GameControl; it keeps no board state of its own beyond what its rules need.
class GameControl;

class GameClear {
public:
    explicit GameClear(GameControl* control) : gameControl(control) {}

    GameControl* gameControl;  // the board this helper works on
};
