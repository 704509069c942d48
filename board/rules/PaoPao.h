#pragma once
// The bubble blocker over a cell; it blocks swaps and matches until its layers are gone.
#include <string>
#include <vector>

#include "engine/scene/Node.h"
#include "engine/scene/Widgets.h"

class PaoPao : public engine::Node {
  public:
    PaoPao();

    int m_type = 0;                        // variant, 1 = the ordinary one
    int m_level = 0;                       // layers left
    std::vector<std::string> paoSp;        // picture keys by level, index level - 1
    engine::Picture* m_texture = nullptr;  // the picture of the current layer

    // Sets variant and layers and shows the picture of the layer.
    void Init(int type, int level);
    // Shows the picture of the current layer.
    void SetLevel();
};
