/*
 * Picks a banner picture by cascade length: 9 is capped to 7, giving sprites[3].
 */
#include "board/Combo.h"

#include <algorithm>

Combo::Combo() : engine::Picture("combo") {
    SetSize(520, 140);
}

void Combo::SetCombo(int combo) {
    combo = std::min(combo, 7);
    if (combo >= 4) SetKey(sprites[combo - 4]);
}
