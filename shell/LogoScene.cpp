/*
 * Builds the logo screen and fills its bar from a repeating timer, then hands over to the "Start"
 * scene. Start creates the widgets before it starts the timer, because OnFrame uses the bar and
 * label pointers.
 */
#include "shell/LogoScene.h"

#include "engine/scene/Widgets.h"
#include "engine/time/Scheduler.h"

namespace {
engine::SceneRegistrar<LogoScene> registrar("Logo");
constexpr double kFrame = 1.0 / 60.0;
}  // namespace

void LogoScene::Start() {
    // The scene manager sizes the root to the canvas.
    auto* bg = Add<engine::Picture>("bg", "UI/logo_bg");
    bg->StretchToParent();
    auto* logo = Add<engine::Picture>("logo", "UI/logo");
    logo->SetSize(560, 220);
    logo->SetPosition(0, 60);

    auto* barGroup = Add<engine::Node>("bar");
    barGroup->SetPosition(0, -200);
    barGroup->SetSize(600, 40);
    auto* frame = barGroup->Add<engine::Picture>("frame", "UI/bar_frame");
    frame->StretchToParent();
    LoadBar = barGroup->Add<engine::Picture>("fill", "UI/bar_fill");
    LoadBar->StretchToParent();
    LoadBar->SetSize(-12, -12);
    LoadBar->SetFill(engine::FillMethod::Horizontal, 0);
    LoadBar->SetFillAmount(0);
    percent_ = barGroup->Add<engine::Label>("text", "0%");
    percent_->SetPosition(0, -44);
    percent_->SetSize(300, 36);
    percent_->SetFontSize(24);

    // Nothing heavy is loaded here: the bar runs to full at one percent per frame.
    toProgress = 100;
    // The last argument marks the timer as owned by this scene; OnFrame cancels it by that owner.
    engine::Scheduler::Current().Every(kFrame, [this] { OnFrame(); }, this);
}

void LogoScene::OnFrame() {
    if (disableProgress < toProgress) {
        ++disableProgress;
        LoadBar->SetFillAmount(disableProgress / 100.0f);
        percent_->SetText(std::to_string(disableProgress) + "%");
    }
    // Reached on the hundredth call, about 1.7 seconds in. A toProgress below 100 would hold the
    // bar there and the scene would stay.
    if (disableProgress >= 100) {
        // Cancelled before the scene change, so that a further tick cannot request the scene a
        // second time.
        engine::Scheduler::Current().CancelOwner(this);
        engine::SceneManager::Instance().LoadScene("Start");
    }
}
