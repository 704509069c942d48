#pragma once
// The booster information panel: while a booster of the bar is selected, the screen beside the board dims, a
// frame slides in from the left with the booster's picture, name and what it does, and the selected slot
// button is lifted above the dimming. The layout is "Prefabs/ToolPanel".
#include <array>
#include <string>

#include "board/NodeLift.h"
#include "engine/scene/Node.h"

namespace engine {
class Label;
class Picture;
}  // namespace engine
class GameControl;

class ToolPanelCtrl : public engine::Node {
  public:
    ToolPanelCtrl();

    // The layout's path.
    static constexpr const char* kLayout = "Prefabs/ToolPanel";
    // Where the frame rests when shown and when hidden (x in its dock at the screen's left edge).
    static constexpr float kShownX = 110, kHiddenX = -125;

    engine::Picture* bg = nullptr;         // the dimming behind the frame
    engine::Node* frame = nullptr;         // the sliding frame
    engine::Picture* toolImage = nullptr;  // the booster's picture in the frame
    engine::Label* nameText = nullptr;     // its name
    engine::Label* detailText = nullptr;   // what it does
    engine::Node* toolBg = nullptr;        // the slot button shown in the panel, or nullptr
    std::array<std::string, 4> toolSps{"m3game/tool/hammer", "m3game/tool/cross", "m3game/tool/bomb",
                                       "m3game/tool/windmill"};                 // per-slot pictures
    std::array<std::string, 4> nameStr{"Hammer", "Cross", "Bomb", "Windmill"};  // per-slot names
    std::array<std::string, 4> detailStr{
        "Tap a piece or a blocker to smash it.",
        "Tap a cell to clear its whole row and column.",
        "Tap a piece to turn it into a bomb. Fire it when you like!",
        "Tap the board to shuffle every piece.",
    };                                   // per-slot descriptions
    GameControl* gameControl = nullptr;  // the board whose bar the buttons come from

    // Finds the layout's parts.
    void OnBuilt() override;
    // Shows the panel for slot i with its button lifted into the panel.
    void ShowPanel(int i, engine::Node* button);
    // Puts the button back into the bar, clears the selection and slides the panel away.
    void HidePanel();
    // Whether the panel is shown (or still sliding away).
    bool Shown() const { return ActiveSelf(); }

  private:
    NodeLift m_lift;  // the button lifted out of the bar
};
