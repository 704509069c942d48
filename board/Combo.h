#pragma once
// The banner that praises a long cascade: one picture per combo of 4, 5, 6 and 7 or more.
#include <array>
#include <string>

#include "engine/scene/Widgets.h"

class Combo : public engine::Picture {
  public:
    Combo();

    // Pictures for combos 4, 5, 6 and 7 or more.
    std::array<std::string, 4> sprites{"m3game/combo/combo4", "m3game/combo/combo5", "m3game/combo/combo6",
                                       "m3game/combo/combo7"};

    // Shows the picture of `combo` (capped at 7); below 4 the picture stays as it is.
    void SetCombo(int combo);
};
