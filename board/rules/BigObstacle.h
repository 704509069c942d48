#pragma once
// A 2 x 2 blocker anchored at its top-left cell (x, y) and referenced from (x, y), (x + 1, y), (x, y - 1) and
// (x + 1, y - 1): the cake (eight pieces that disappear one by one), the cloth (five colour pieces, each
// removed by a hit of its colour) and the bubble machine (charges up, then sends bubbles).
#include <array>
#include <vector>

#include "board/rules/Obstacle.h"

class BigObstacle : public Obstacle {
  public:
    BigObstacle();

    std::array<engine::Node*, 8>
        m_cakeObject{};             // the cake's eight pieces, or the cloth's colour pieces (k at k-1)
    std::vector<int> m_clothTypes;  // colours the cloth still has
    int m_clearType = 0;            // colour the next cloth hit removes, 0 = none chosen
    int m_collectType = 1;          // colour of the last cloth piece removed

    // Cake of `level` pieces anchored at (r, c).
    void InitPoint(int r, int c, int level);
    // Hides the cake piece that the last hit took.
    void SetLevel();
    // Cloth of five colours anchored at (r, c).
    void InitCloth(int r, int c);
    // Whether the cloth still has colour `type`; if so it becomes the colour the next hit removes.
    bool ExistType(int type);
    // Removes the chosen colour (or the last one) after a hit lowered m_level.
    void SetCloth();
    // Bubble machine anchored at (r, c), uncharged.
    void InitBubbleMachine(int r, int c);
    // Shows the machine's charge with a pulse.
    void DoBubbleMachine();
    // Empties the machine's charge.
    void ClearBubbleMachine();

    bool IsBig() const override { return true; }

  private:
    // Creates the part pictures (keys given by the blocker's variant) if they do not exist yet.
    void MakeParts(int count, const char* keyPrefix);
};
