#include "board/rules/VideoTool.h"

#include <string>

#include "board/GameControl.h"
#include "engine/scene/Widgets.h"
#include "engine/time/Scheduler.h"
#include "engine/tween/Tween.h"
#include "engine/util/Log.h"
#include "shell/Global.h"

namespace {
// The reward follows the advert's end by this much, once the advert's own screen has gone.
constexpr double kRewardDelay = 0.02;
}  // namespace

VideoTool::VideoTool(GameControl* control, engine::Button* b) : gameControl(control), button(b) {
    if (!button) return;
    m_buttonAlive = button->AliveToken();
    button->SetActive(false);
    button->RemoveAllListeners();
    button->AddListener([this] { OnVideoClick(); });
}

VideoTool::~VideoTool() {
    if (Alive()) button->RemoveAllListeners();
}

bool VideoTool::Alive() const {
    auto a = m_buttonAlive.lock();
    return button && a && *a;
}

void VideoTool::OnVideoClick() {
    if (!gameControl || !gameControl->ControlTouch) return;
    // The rewarded advert is asked for here with this button as its receiver, and "game_color_ad_click" goes
    // to analytics, once the outside services exist; until then the request is only written to the log.
    engine::LogInfo("video booster: rewarded advert requested (game_color_ad_click)");
}

void VideoTool::SetCallback(std::function<void()> action) {
    callback = std::move(action);
}

void VideoTool::Pop() {
    if (!Alive()) return;
    button->SetActive(true);
    button->SetScale(0.0f);
    engine::Sequence(button)
        .Append(engine::DOScale(button, 1.2f, 0.2).SetEase(engine::Ease::OutBack))
        .Append(engine::DOScale(button, 1.0f, 0.1));
}

void VideoTool::onCompleteCallBack() {
    GameControl* gc = gameControl;
    engine::Scheduler::Current().After(
        kRewardDelay,
        [this, gc] {
            const int level = gc && gc->m_useShell ? Global::curLevel : (gc ? gc->m_level : 0);
            // "game_color_ad_get" with "level" goes to analytics here once the outside services exist.
            engine::LogInfo("video booster: advert watched (game_color_ad_get, level " +
                            std::to_string(level) + ")");
            if (Alive()) button->SetActive(false);
            if (callback) callback();
        },
        gc);
}

void VideoTool::onCloseCallBack() {}
