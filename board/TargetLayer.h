#pragma once
// The panel that presents a level's targets when the board opens: a band slides in across the screen with the
// character on it, the target boxes pop up on it, and after two seconds everything leaves and the board takes
// over. Built from "Prefabs/TargetLayer"; the board fills the boxes before showing it.
#include <array>
#include <functional>
#include <string_view>

#include "engine/scene/Node.h"
#include "engine/scene/Widgets.h"

class TargetLayer : public engine::Node {
  public:
    TargetLayer() : engine::Node("TargetLayer") {}

    static constexpr const char* kPath = "Prefabs/TargetLayer";

    std::array<engine::Picture*, 2> targetBoxs{};   // the two target boxes ("box0", "box1")
    std::array<engine::Picture*, 2> targetIcons{};  // each box's "icon"
    std::array<engine::Label*, 2> targetText{};     // each box's count "Text"
    engine::Picture* bg = nullptr;                  // the band across the screen
    engine::Picture* girl = nullptr;                // the character on it
    std::function<void()> m_action;                 // what runs once the panel has gone
    float scale = 1;                                // 1, or the screen factor on wide screens
    // Hears the panel's sounds ("target"); the board routes them to its sound player.
    std::function<void(std::string_view)> onSound;

    // Finds the parts and hides the panel until it is shown.
    void OnBuilt() override;
    // Fits the band and the character to a screen wider than the reference shape.
    void FitScreen(engine::Vec2 screenPx);
    // Slides the band and the character in, pops the boxes, and 2 s later hides itself; `action` runs once
    // the panel has gone.
    void ShowAndHide(std::function<void()> action);
    // Shrinks the boxes, fades the panel and slides band and character away; then runs the action and goes.
    void Hide();

    // How long after ShowAndHide the panel starts to hide, and how long hiding takes.
    static constexpr double kShowSeconds = 2.0;
    static constexpr double kHideSeconds = 0.6;
};
