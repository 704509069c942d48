#pragma once
// The title screen: the logo drops in and the play button appears; play goes on to the home screen (or straight
// to a level while the home screen is not built).
#include "engine/scene/SceneManager.h"

namespace engine {
class Picture;
class Button;
class Node;
}  // namespace engine

class StartScene : public engine::Scene {
public:
    StartScene() : Scene("Start") {}
    // Builds the title and starts the logo's drop.
    void Start() override;
    // Back twice within a second quits the app; once does nothing.
    void OnBackKey() override;

    // The title's parts (the play button is inside its own group).
    engine::Node* obj_bg = nullptr;
    engine::Picture* obj_Logo = nullptr;
    engine::Button* btn_Play = nullptr;
    bool isTouch = false;  // play was pressed; later presses are ignored

    // Where play leads: "Main" once it exists, else the board.
    static std::string PlayTarget();

private:
    void ShowTitle();
    void OnPlay();
    double lastBack_ = -10;
};
