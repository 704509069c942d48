#pragma once
// A cage over the piece of a cell; its layers are its bars.
#include <array>
#include <memory>
#include <string>

#include "board/rules/LayerTile.h"

class Cage : public LayerTile {
  public:
    Cage();

    // A new cage as the last child of `layer`: a spare of this thread when there is one (a freed cage is kept
    // as a spare), else a newly made one; the same in every value either way.
    static Cage* Make(engine::Node* layer);

    // picture keys by level, index level - 1; shared by every cage, so a board's worth costs no strings
    static inline const std::array<std::string, 9> cageSp{
        "m3game/box/cage1", "m3game/box/cage2", "m3game/box/cage3", "m3game/box/cage4", "m3game/box/cage5",
        "m3game/box/cage6", "m3game/box/cage7", "m3game/box/cage8", "m3game/box/cage9"};

    // Sets variant and layers and shows the picture of the layer.
    void Init(int type, int level);
    // Shows the picture of the current layer.
    void SetLevel();

  protected:
    // A freed cage becomes a spare instead of being deleted.
    void Release(std::unique_ptr<engine::Node> self) override;
};
