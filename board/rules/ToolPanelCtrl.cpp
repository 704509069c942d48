/*
 * Fills the panel from the per-slot arrays and moves it in and out. ShowPanel hands the slot's
 * button to m_lift and starts the slide and the dimming; HidePanel returns the button, runs both
 * tweens the other way and deactivates the node by a delayed call. That call is named, so a show
 * during the slide-out can cancel it.
 */
#include "board/rules/ToolPanelCtrl.h"

#include "board/GameControl.h"
#include "engine/scene/Prefab.h"
#include "engine/scene/Widgets.h"
#include "engine/time/Scheduler.h"
#include "engine/tween/Tween.h"

namespace {
engine::PrefabRegistrar<ToolPanelCtrl> registrar(ToolPanelCtrl::kLayout);

constexpr double kSlideSeconds = 0.3;
constexpr double kDimSeconds = 0.1;
constexpr float kDimAlpha = 0.5f;
constexpr const char* kHideAtEnd = "HideAtEnd";
}  // namespace

ToolPanelCtrl::ToolPanelCtrl() : engine::Node("ToolPanel") {}

void ToolPanelCtrl::OnBuilt() {
    bg = FindAs<engine::Picture>("bg");
    frame = Find("dock/frame");
    toolImage = FindAs<engine::Picture>("dock/frame/toolImage");
    nameText = FindAs<engine::Label>("dock/frame/title/nameText");
    detailText = FindAs<engine::Label>("dock/frame/detailText");
    SetActive(false);
}

void ToolPanelCtrl::ShowPanel(int i, engine::Node* button) {
    // Slots 0 to 3 index the arrays; any other index leaves the panel as it was.
    if (i < 0 || i > 3) return;
    // A hide still sliding out has a pending call that would otherwise deactivate the reopened
    // panel.
    engine::Scheduler::Current().CancelInvoke(this, kHideAtEnd);
    SetActive(true);
    if (toolImage) toolImage->SetKey(toolSps[i]);
    if (nameText) nameText->SetText(nameStr[i]);
    if (detailText) detailText->SetText(detailStr[i]);
    // The button keeps its place on the screen but draws above the dimming.
    m_lift.Lift(button, this);
    toolBg = m_lift.Lifted();
    if (frame) {
        // An opposite slide still running would keep writing the same x.
        engine::DOKill(frame);
        engine::DOAnchorPosX(frame, kShownX, kSlideSeconds).SetEase(engine::Ease::InSine);
    }
    if (bg) {
        engine::DOKill(bg);
        engine::DOFade(bg, kDimAlpha, kDimSeconds);
    }
    if (gameControl && gameControl->m_targetBg) gameControl->m_targetBg->SetActive(false);
}

void ToolPanelCtrl::HidePanel() {
    m_lift.Return();
    toolBg = nullptr;
    if (gameControl) gameControl->m_toolIndex = -1;
    if (bg) {
        engine::DOKill(bg);
        engine::DOFade(bg, 0, kDimSeconds);
    }
    if (frame) {
        engine::DOKill(frame);
        engine::DOAnchorPosX(frame, kHiddenX, kSlideSeconds).SetEase(engine::Ease::OutSine);
    }
    // The delay equals the slide time, so Shown() stays true until the frame is out.
    engine::Scheduler::Current().Invoke(this, kHideAtEnd, kSlideSeconds, [this] { SetActive(false); });
    if (gameControl && gameControl->m_targetBg) gameControl->m_targetBg->SetActive(true);
}
