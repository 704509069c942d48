#pragma once
// A cage over the piece of a cell; its layers are its bars.
#include <string>
#include <vector>

#include "engine/scene/Node.h"
#include "engine/scene/Widgets.h"

class Cage : public engine::Node {
  public:
    Cage();

    int m_type = 0;                        // variant, 1 = the ordinary one
    int m_level = 0;                       // layers left
    std::vector<std::string> cageSp;       // picture keys by level, index level - 1
    engine::Picture* m_texture = nullptr;  // the picture of the current layer

    // Sets variant and layers and shows the picture of the layer.
    void Init(int type, int level);
    // Shows the picture of the current layer.
    void SetLevel();
};
