#pragma once
// Match detection and special forming: finds lines and squares and turns them into cell states.
// One per board, owned by GameControl; it keeps no board state of its own beyond what its rules need.
class GameControl;

class GameMatch {
public:
    explicit GameMatch(GameControl* control) : gameControl(control) {}

    GameControl* gameControl;  // the board this helper works on
};
