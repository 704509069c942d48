#pragma once
// A floor (sand) tile under a cell; matches over it wear its layers away.
#include <array>
#include <memory>
#include <string>

#include "board/rules/LayerTile.h"

class Floor : public LayerTile {
  public:
    Floor();

    // A new floor tile as the last child of `layer`: a spare of this thread when there is one (a freed tile is
    // kept as a spare), else a newly made one; the same in every value either way.
    static Floor* Make(engine::Node* layer);

    // picture keys by level, index level - 1; shared by every floor, so a board's worth costs no strings
    static inline const std::array<std::string, 9> sandSp{
        "m3game/box/sand1", "m3game/box/sand2", "m3game/box/sand3", "m3game/box/sand4", "m3game/box/sand5",
        "m3game/box/sand6", "m3game/box/sand7", "m3game/box/sand8", "m3game/box/sand9"};

    // Sets variant and layers and shows the picture of the layer.
    void Init(int type, int level);
    // Shows the picture of the current layer.
    void SetLevel();

  protected:
    // A freed tile becomes a spare instead of being deleted.
    void Release(std::unique_ptr<engine::Node> self) override;
};
