#pragma once
// The first scene the game opens: the studio logo and a loading bar that fills, then the title screen.
#include "engine/scene/SceneManager.h"

namespace engine {
class Picture;
class Label;
}  // namespace engine

class LogoScene : public engine::Scene {
public:
    LogoScene() : Scene("Logo") {}
    // Builds the logo and the bar and starts filling it, one percent a frame.
    void Start() override;

    engine::Picture* LoadBar = nullptr;  // the bar's fill
    int toProgress = 0;                  // the percent the bar may run up to
    int disableProgress = 0;             // the percent shown

private:
    void OnFrame();
    engine::Label* percent_ = nullptr;
};
