#include "shell/StartScene.h"

#include "engine/app/App.h"
#include "engine/scene/ScreenFit.h"
#include "engine/scene/Widgets.h"
#include "engine/time/Scheduler.h"
#include "engine/tween/Tween.h"
#include "engine/util/Log.h"

namespace {
engine::SceneRegistrar<StartScene> registrar("Start");
}

std::string StartScene::PlayTarget() {
    return engine::SceneManager::IsRegistered("Main") ? "Main" : "game";
}

void StartScene::Start() {
    // The scene manager sizes the root to the canvas.
    auto& sm = engine::SceneManager::Instance();
    const float fit = engine::ScreenFitFactor(sm.ScreenSize());

    auto* bg = Add<engine::Picture>("bg", "UI/title_bg");
    bg->SetSize(1280, 720);
    obj_bg = bg;
    // The background covers the canvas whatever its shape; the controls shrink on wide screens instead.
    if (fit >= 1.0f) bg->SetScale(std::max(1.0f, sm.CanvasSize().y / 720.0f));

    obj_Logo = Add<engine::Picture>("logo", "UI/logo");
    obj_Logo->SetSize(620, 240);
    obj_Logo->SetPosition(0, 520);
    obj_Logo->SetScale(fit);

    auto* playGroup = Add<engine::Node>("play_group");
    playGroup->SetPosition(0, -200);
    playGroup->SetSize(320, 110);
    playGroup->SetScale(fit);
    btn_Play = playGroup->Add<engine::Button>("btn_Play", "UI/btn_green");
    btn_Play->StretchToParent();
    btn_Play->SetSliceBorder(40);
    auto* text = btn_Play->Add<engine::Label>("text", "Play");
    text->StretchToParent();
    text->SetFontSize(48);
    text->SetOutline(engine::Color::Hex(0x1F7A2A), 3);
    btn_Play->AddListener([this] { OnPlay(); });
    playGroup->SetActive(false);

    ShowTitle();
}

void StartScene::ShowTitle() {
    // The logo drops into place with a little overshoot; the play button fades in once it has landed.
    engine::DOAnchorPosY(obj_Logo, 130, 0.7).SetEase(engine::Ease::OutBack).SetDelay(0.2).OnComplete([this] {
        engine::Node* group = btn_Play->Parent();
        group->SetActive(true);
        group->SetGroupAlpha(0);
        engine::DOGroupFade(group, 1, 0.35);
    });
}

void StartScene::OnPlay() {
    if (isTouch) return;
    isTouch = true;
    engine::LogInfo("title: play");
    engine::SceneManager::Instance().LoadScene(PlayTarget());
}

void StartScene::OnBackKey() {
    // Back twice within a second quits.
    const double now = engine::Scheduler::Current().NowSeconds();
    if (now - lastBack_ <= 1.0) {
        if (engine::App* app = engine::App::Current()) app->Quit(0);
        return;
    }
    lastBack_ = now;
}
