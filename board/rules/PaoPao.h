#pragma once
// The bubble blocker over a cell; it blocks swaps and matches until its layers are gone.
#include <array>
#include <string>

#include "engine/scene/Node.h"
#include "engine/scene/Widgets.h"

class PaoPao : public engine::Node {
  public:
    PaoPao();

    int m_type = 0;   // variant, 1 = the ordinary one
    int m_level = 0;  // layers left
    // picture keys by level, index level - 1; shared by every bubble blocker, so a board's worth costs no
    // strings
    static inline const std::array<std::string, 9> paoSp{
        "m3game/box/paopao1", "m3game/box/paopao2", "m3game/box/paopao3",
        "m3game/box/paopao4", "m3game/box/paopao5", "m3game/box/paopao6",
        "m3game/box/paopao7", "m3game/box/paopao8", "m3game/box/paopao9"};
    engine::Picture* m_texture = nullptr;  // the picture of the current layer

    // Sets variant and layers and shows the picture of the layer.
    void Init(int type, int level);
    // Shows the picture of the current layer.
    void SetLevel();
};
