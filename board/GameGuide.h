#pragma once
// The in-level tutorial.
// One per board, owned by GameControl; it keeps no board state of its own beyond what its rules need.
class GameControl;

class GameGuide {
public:
    explicit GameGuide(GameControl* control) : gameControl(control) {}

    GameControl* gameControl;  // the board this helper works on
};
