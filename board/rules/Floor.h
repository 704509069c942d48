#pragma once
// A floor (sand) tile under a cell; matches over it wear its layers away.
#include <string>
#include <vector>

#include "engine/scene/Node.h"
#include "engine/scene/Widgets.h"

class Floor : public engine::Node {
  public:
    Floor();

    int m_type = 0;                        // variant, 1 = the ordinary one
    int m_level = 0;                       // layers left
    std::vector<std::string> sandSp;       // picture keys by level, index level - 1
    engine::Picture* m_texture = nullptr;  // the picture of the current layer

    // Sets variant and layers and shows the picture of the layer.
    void Init(int type, int level);
    // Shows the picture of the current layer.
    void SetLevel();
};
