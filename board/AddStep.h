#pragma once
// The badge that flies to the moves counter when a revive adds moves; its own picture shows five moves.
// Built from "Prefabs/Add5Step".
#include <string>

#include "engine/scene/Widgets.h"

class AddStep : public engine::Picture {
  public:
    AddStep() : engine::Picture("Add5Step") {}

    static constexpr const char* kPath = "Prefabs/Add5Step";

    std::string sp3Step = "m3game/ui/step3";  // the picture of three moves (revive by video)
    std::string sp2Step;  // a two-moves picture; no revive gives two moves, so none is drawn

    // Shows three moves instead of five.
    void Init3Step() { SetKey(sp3Step); }
};
