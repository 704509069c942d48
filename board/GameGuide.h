#pragma once
// The in-level tutorial.
// One per board, owned by GameControl; it keeps no board state of its own beyond what its rules need.
class GameControl;

class GameGuide {
public:
    explicit GameGuide(GameControl* control) : gameControl(control) {}

    GameControl* gameControl;  // the board this helper works on

    // Hides the tutorial hand and overlay once the guided action was done (the tutorial work fills it).
    void HideGuide() {}
    // Shows the next tutorial step if the level has one; true when a step was shown (the tutorial work fills it).
    bool ShowGuide() { return false; }
};
