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
    void Start() override;

    engine::Picture* LoadBar = nullptr;
    int toProgress = 0;
    int disableProgress = 0;

private:
    void OnFrame();
    engine::Label* percent_ = nullptr;
};
