#pragma once
// Level end, hints and reshuffle.
// One per board, owned by GameControl; it keeps no board state of its own beyond what its rules need.
class GameControl;

class GameFinish {
public:
    explicit GameFinish(GameControl* control) : gameControl(control) {}

    GameControl* gameControl;  // the board this helper works on
};
