#pragma once
// A one-cell tile shown as the picture of its current layer (a floor tile, a cage), recycled by its class.
#include <string>
#include <string_view>

#include "engine/scene/Node.h"
#include "engine/scene/Widgets.h"

class LayerTile : public engine::Node {
  public:
    // Back to a new tile's values; anything hung on it since is dropped.
    void Renew(std::string_view name) override;

    int m_type = 0;                        // variant, 1 = the ordinary one
    int m_level = 0;                       // layers left
    engine::Picture* m_texture = nullptr;  // the picture of the current layer

  protected:
    explicit LayerTile(std::string name);
};
