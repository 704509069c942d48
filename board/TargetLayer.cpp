/*
 * Runs the target panel as one timed sequence of owned tweens and scheduler timers. OnBuilt looks
 * up the parts and leaves the panel inactive; ShowAndHide stores the callback, starts the entrance
 * and books Hide, which plays the exit, destroys the panel and only then runs the callback. Parts
 * that were not found are skipped, so the timers run regardless.
 */
#include "board/TargetLayer.h"

#include <string>

#include "engine/scene/Prefab.h"
#include "engine/scene/ScreenFit.h"
#include "engine/time/Scheduler.h"
#include "engine/tween/Tween.h"

namespace {
engine::PrefabRegistrar<TargetLayer> registrar(TargetLayer::kPath);

// Where the band and the character stand while the targets are shown, and where they leave to.
constexpr float kBandShownX = 0;
constexpr float kBandGoneX = 1500;
constexpr float kGirlShownX = 217;
constexpr float kGirlGoneX = -219;
}  // namespace

void TargetLayer::OnBuilt() {
    bg = FindAs<engine::Picture>("bg");
    girl = FindAs<engine::Picture>("girl");
    for (int i = 0; i < 2; ++i) {
        const std::string box = "targets/box" + std::to_string(i);
        targetBoxs[i] = FindAs<engine::Picture>(box);
        targetIcons[i] = FindAs<engine::Picture>(box + "/icon");
        targetText[i] = FindAs<engine::Label>(box + "/Text");
    }
    SetActive(false);
}

// Must run before ShowAndHide, which reads `scale` as the size the boxes grow to. The band shrinks
// only in height, so it still spans the width.
void TargetLayer::FitScreen(engine::Vec2 screenPx) {
    const float s = engine::ScreenFitFactor(screenPx);
    if (s >= 1) return;
    if (bg) bg->SetScale(engine::Vec2(1, s));
    if (girl) girl->SetScale(s);
    scale = s;
}

void TargetLayer::ShowAndHide(std::function<void()> action) {
    m_action = std::move(action);
    SetActive(true);
    if (onSound) onSound("target");
    if (bg) engine::DOAnchorPosX(bg, kBandShownX, 0.6).SetEase(engine::Ease::InSine).SetOwner(this);
    if (girl)
        engine::DOAnchorPosX(girl, kGirlShownX, 0.6)
            .SetDelay(0.2)
            .SetEase(engine::Ease::OutBack)
            .SetOwner(this);
    // The boxes wait 0.8 s, exactly when the character arrives (0.2 delay + 0.6 slide), and are
    // full size at 1.1 s.
    for (engine::Picture* box : targetBoxs) {
        if (!box) continue;
        box->SetScale(0.0f);
        engine::DOScale(box, scale, 0.3).SetDelay(0.8).SetOwner(this);
    }
    engine::Scheduler::Current().Invoke(this, "Hide", kShowSeconds, [this] { Hide(); });
}

void TargetLayer::Hide() {
    // Drops the pending timer, so a direct call before the two seconds are up does not make the
    // exit run again.
    engine::Scheduler::Current().CancelInvoke(this, "Hide");
    if (onSound) onSound("target");
    for (engine::Picture* box : targetBoxs)
        if (box) engine::DOScale(box, 0.0f, 0.2).SetOwner(this);
    engine::DOGroupFade(this, 0, 0.4).SetOwner(this);
    if (bg) engine::DOAnchorPosX(bg, kBandGoneX, 0.4).SetEase(engine::Ease::OutSine).SetOwner(this);
    if (girl) engine::DOAnchorPosX(girl, kGirlGoneX, 0.4).SetDelay(0.2).SetOwner(this);
    // The board goes on once the character has left, whatever the tweens are doing.
    engine::Scheduler::Current().After(
        kHideSeconds,
        [this] {
            // The callback moves into a local first because Destroy() gives up this node; nothing
            // after that call touches a member.
            std::function<void()> action = std::move(m_action);
            m_action = nullptr;
            Destroy();
            if (action) action();
        },
        this);
}
