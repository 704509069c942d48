// The level's counters on the screen: the targets and their presentation, the moves with their warnings, the
// energy bar and its release, the bonus round's gold counter, and the badges of the target panel at the
// start.
//
// The counts are the rules' (m_targetCounts, m_moveNum, m_energy, m_coinNum); the panel only shows them. A
// board without the game screen (tests, tools) gets plain stand-ins of the panel's parts under the same
// names, so every rule finds and drives them the same way.
#include <algorithm>
#include <string>
#include <string_view>
#include <type_traits>

#include "board/BaseBox.h"
#include "board/GameControl.h"
#include "board/GameFinish.h"
#include "board/GameGuide.h"
#include "board/TargetLayer.h"
#include "board/rules/EffectKit.h"
#include "board/rules/GameAction.h"
#include "board/rules/GameClear.h"
#include "board/rules/GameDoObj.h"
#include "board/rules/GameTool.h"
#include "board/rules/VideoTool.h"
#include "engine/scene/Prefab.h"
#include "engine/time/Scheduler.h"
#include "engine/tween/Tween.h"
#include "shell/Global.h"
#include "shell/SaveManager.h"

namespace {
constexpr float kLoneTargetY = 39;                // a lone target's box, between the two boxes' places
constexpr engine::Vec2 kLoneLayerBox{150, -127};  // the same on the presentation panel
constexpr int kEnergyFromLevel = 8;               // the energy bar works from this level on
constexpr int kEnergyFull = 960;                  // above this (of 1000) the bar counts as full
constexpr float kEnergyFillSeconds = 1.6f;        // a whole bar fills in this long
constexpr int kVideoToolFromLevel = 6;            // the video booster is offered from this level on
constexpr int kTargetDucks = 13;
constexpr int kTargetOil = 20;
constexpr float kFiveMovesShownY = -150;  // the five-moves banner, lowered into the screen
constexpr float kFiveMovesHiddenY = 115;  // and waiting above it

// A node of the screen around the board, found by its path from the nearest ancestor that has it (the scene's
// layout); nullptr on a board without a screen.
engine::Node* FindAround(const engine::Node* from, std::string_view path) {
    for (const engine::Node* n = from->Parent(); n; n = n->Parent())
        if (engine::Node* f = n->Find(path)) return f;
    return nullptr;
}

template <class T>
T* FindOrAdd(engine::Node* parent, const std::string& name, const std::string& key = "") {
    if (T* n = parent->FindAs<T>(name)) return n;
    if constexpr (std::is_same_v<T, engine::Node>)
        return parent->Add<engine::Node>(name);
    else
        return parent->Add<T>(name, key);
}

// Target box i of the target panel, made the layout's way when the panel has none.
engine::Picture* BindTargetBox(engine::Node* panel, int i) {
    engine::Node* targets = FindOrAdd<engine::Node>(panel, "targets");
    const std::string name = "box" + std::to_string(i);
    engine::Picture* box = targets->FindAs<engine::Picture>(name);
    if (!box) {
        // A box made here has none of its parts yet, so they are added without looking for them.
        box = targets->Add<engine::Picture>(name, "m3game/ui/target_box");
        box->SetSize(104, 104);
        box->SetPosition(0, 100.0f - 122.0f * static_cast<float>(i));
        // The icon only shows the target's code: where nothing is seen it is not made. The count label and
        // the tick stay, since the counters and the tick's timing go through them.
        if (fx::Shown()) box->Add<engine::Picture>("icon", "m3game/target/1")->SetSize(78, 78);
        box->Add<engine::Label>("Text", "0")->SetPosition(0, -44);
        box->Add<engine::Picture>("gou", "m3game/ui/gou")->SetActive(false);
        return box;
    }
    if (fx::Shown()) FindOrAdd<engine::Picture>(box, "icon", "m3game/target/1")->SetSize(78, 78);
    engine::Label* text = box->FindAs<engine::Label>("Text");
    if (!text) box->Add<engine::Label>("Text", "0")->SetPosition(0, -44);
    if (!box->Find("gou")) box->Add<engine::Picture>("gou", "m3game/ui/gou")->SetActive(false);
    return box;
}

// Finds the parts of the target panel and of the screen the counters use (idempotent).
void BindPanels(GameControl& gc) {
    engine::Node* panel = gc.m_targetBg;
    if (panel) {
        for (int i = 0; i < 2; ++i) {
            gc.m_targetBox[i] = BindTargetBox(panel, i);
            gc.m_targeText[i] = gc.m_targetBox[i]->FindAs<engine::Label>("Text");
        }
        engine::Picture* bar = panel->FindAs<engine::Picture>("juduBg");
        const bool newBar = !bar;
        if (newBar) bar = panel->Add<engine::Picture>("juduBg", "m3game/ui/energy_frame");
        gc.m_energyImage = newBar ? nullptr : bar->FindAs<engine::Picture>("fill");
        if (!gc.m_energyImage) {
            gc.m_energyImage = bar->Add<engine::Picture>("fill", "m3game/ui/energy_fill");
            gc.m_energyImage->SetFill(engine::FillMethod::Vertical, 0);
            gc.m_energyImage->SetFillAmount(0);
        }
        // The bar's icon only shows which fly piece the bar gives: where nothing is seen it is not made.
        if (fx::Shown())
            gc.m_timeFlyObj = newBar ? bar->Add<engine::Picture>("icon", "m3game/ui/energy_icon")
                                     : FindOrAdd<engine::Picture>(bar, "icon", "m3game/ui/energy_icon");
        gc.m_bearText = panel->FindAs<engine::Label>("bear/Text");
    }
    if (!gc.m_5MoveLeft) {
        gc.m_5MoveLeft = FindAround(&gc, "m_5MoveLeft");
        if (!gc.m_5MoveLeft) {
            gc.m_5MoveLeft = gc.Add<engine::Picture>("m_5MoveLeft", "m3game/combo/5moves");
            gc.m_5MoveLeft->SetPosition(0, kFiveMovesHiddenY);
        }
    }
    if (!gc.m_skipPanel) {
        gc.m_skipPanel = FindAround(&gc, "skipPanel");
        if (!gc.m_skipPanel) {
            auto* skip = gc.Add<engine::Picture>("skipPanel");
            skip->SetColor(engine::Color(0, 0, 0, 0));
            skip->SetRaycastTarget(true);
            skip->SetActive(false);
            // Where nothing is seen the bonus round makes its tip only when it shows the panel.
            if (fx::Shown()) skip->Add<engine::Picture>("tip", "m3game/combo/tapskip");
            gc.m_skipPanel = skip;
        }
    }
}

// Shows target i (of code `type`, `num` to collect) in a box with its icon, count label and hidden tick.
void ShowTargetBox(engine::Picture* box, engine::Picture* icon, engine::Label* text, int type, int num) {
    if (!box) return;
    box->SetActive(true);
    if (icon) icon->SetKey("m3game/target/" + std::to_string(type));
    if (text) {
        text->SetText(std::to_string(num));
        text->SetActive(true);
    }
    if (engine::Node* tick = box->Find("gou")) tick->SetActive(false);
}

int Difficulty(const GameControl& gc) {
    if (gc.m_useShell) return Global::difficulty;
    return gc.m_mapData ? gc.m_mapData->difficulty : 0;
}

bool GoldPassBought(const GameControl& gc) {
    return gc.m_useShell && SaveManager::Instance().GetSingleData().buyGoldPass;
}
}  // namespace

// ---- targets ----

void GameControl::InitTarget() {
    BindPanels(*this);
    engine::Scheduler& sched = engine::Scheduler::Current();
    sched.CancelInvoke(this, "ShowTarget");
    if (m_targetLayer) m_targetLayer->Destroy();
    m_targetLayer = nullptr;
    // A board without the shell (a simulator thread) plays the presentation's time without its panel.
    if (m_useShell) m_targetLayer = engine::Prefabs::InstantiateAs<TargetLayer>(TargetLayer::kPath, this);
    if (m_targetLayer) {
        m_targetLayer->FitScreen(m_screenSize);
        m_targetLayer->onSound = [this](std::string_view name) { gameAction->PlaySound(name); };
    }

    m_collectTargets = m_mapData ? m_mapData->targets : std::vector<Target>{};
    m_targetNum = std::min(2, static_cast<int>(m_collectTargets.size()));
    for (int i = 0; i < 2; ++i) {
        const int n = i < m_targetNum ? m_collectTargets[i].num : 0;
        m_targetCounts[i] = n;
        m_targetCounts2[i] = n;
        const bool shown = i < m_targetNum;
        if (m_targetBox[i]) m_targetBox[i]->SetActive(shown);
        if (m_targetLayer && m_targetLayer->targetBoxs[i]) m_targetLayer->targetBoxs[i]->SetActive(shown);
        if (!shown) continue;
        const int type = m_collectTargets[i].type;
        ShowTargetBox(m_targetBox[i],
                      m_targetBox[i] ? m_targetBox[i]->FindAs<engine::Picture>("icon") : nullptr,
                      m_targeText[i], type, n);
        if (m_targetLayer)
            ShowTargetBox(m_targetLayer->targetBoxs[i], m_targetLayer->targetIcons[i],
                          m_targetLayer->targetText[i], type, n);
        if (type == kTargetDucks) m_remainNutNums = n;
    }
    if (m_targetNum == 1) {
        if (m_targetBox[0]) m_targetBox[0]->SetPosition(m_targetBox[0]->Position().x, kLoneTargetY);
        if (m_targetLayer && m_targetLayer->targetBoxs[0])
            m_targetLayer->targetBoxs[0]->SetPosition(kLoneLayerBox);
    }
    sched.Invoke(this, "ShowTarget", 1.0, [this] { ShowTarget(); });
    if (GoldPassBought(*this) && m_timeFlyObj) m_timeFlyObj->SetKey(twoFlySp);
    for (const Target& t : m_collectTargets)
        if (t.type == kTargetOil) {
            gameDoObj->JihuoOilBorad();
            break;
        }
}

void GameControl::ShowTarget() {
    if (m_targetLayer) {
        m_targetLayer->SetAsLastSibling();
        m_targetLayer->ShowAndHide([this] {
            m_targetLayer = nullptr;
            TargetCallBack();
        });
        return;
    }
    engine::Scheduler::Current().Invoke(this, "TargetCallBack",
                                        TargetLayer::kShowSeconds + TargetLayer::kHideSeconds,
                                        [this] { TargetCallBack(); });
}

void GameControl::TargetCallBack() {
    if (gameGuide->ShowGuide()) {
        ControlTouch = true;
        return;
    }
    // The start-of-level gifts switch input on once they are placed.
    gameTool->InitBringBoost();
}

// ---- moves ----

void GameControl::SetMove() {
    if (m_moveText) m_moveText->SetText(std::to_string(m_moveNum));
    const bool won = gameFinish && gameFinish->isWin;
    if (won || !gameAction) return;
    if (m_moveNum == 5) {
        BindPanels(*this);
        gameAction->PlaySound("m_5left");
        engine::Node* banner = m_5MoveLeft;
        engine::DOKill(banner);
        engine::Sequence(this)
            .Append(engine::DOAnchorPosY(banner, kFiveMovesShownY, 0.6))
            .AppendInterval(1.0)
            .Append(engine::DOAnchorPosY(banner, kFiveMovesHiddenY, 0.6));
    }
    if (m_moveNum == 10 && m_level >= kVideoToolFromLevel) {
        gameAction->PlaySound("m_5left");
        auto* sparks = Add<engine::Picture>("sockets", "m3game/fx/star");
        sparks->SetSize(200, 200);
        engine::DOScale(sparks, 3.0f, 1.0).SetOwner(this);
        engine::DOFade(sparks, 0, 1.0).SetOwner(this);
        std::string key = "m3game/tool/video";
        if (m_videoTool && m_videoTool->button && !m_videoTool->button->Key().empty())
            key = m_videoTool->button->Key();
        auto* copy = Add<engine::Picture>("videoTool", key);
        copy->SetSize(96, 96);
        copy->SetScale(0.0f);
        engine::Sequence(this)
            .Append(engine::DOScale(copy, 1.5f, 0.3))
            .Append(engine::DOScale(copy, 1.3f, 0.2))
            .AppendInterval(0.5)
            .Append(engine::DOScale(copy, 0.0f, 0.2));
        engine::Scheduler& sched = engine::Scheduler::Current();
        sched.After(
            1.0, [sparks] { sparks->Destroy(); }, sparks);
        sched.After(
            1.2, [copy] { copy->Destroy(); }, copy);
        if (m_videoTool) {
            m_videoTool->SetCallback([this] { gameTool->VideoGetColor(); });
            m_videoTool->Pop();
        }
    }
}

// ---- energy ----

void GameControl::SetEnergy() {
    if (m_level < kEnergyFromLevel || (gameFinish && gameFinish->isWin) || m_energyFull) return;
    const float f = static_cast<float>(m_energy) / 1000.0f;
    const double seconds = f * kEnergyFillSeconds;
    if (m_energyImage) {
        engine::DOKill(m_energyImage);
        engine::DOFillAmount(m_energyImage, f, seconds).SetOwner(this);
    }
    if (m_energy <= kEnergyFull) return;
    m_energyFull = true;
    m_energyFull2 = true;
    // The fly piece leaves once the bar has filled; the gold pass sends a second one after it.
    engine::Scheduler::Current().After(
        seconds,
        [this] {
            gameClear->FlyEnergy();
            if (m_energyImage) {
                engine::DOKill(m_energyImage);
                engine::DOFillAmount(m_energyImage, 0, 0.6).SetOwner(this);
            }
            if (GoldPassBought(*this))
                engine::Scheduler::Current().After(
                    0.2, [this] { gameClear->FlyEnergy(); }, this);
        },
        this);
}

// ---- bonus round ----

void GameControl::ChangeCoinTarget() {
    BindPanels(*this);
    if (engine::Picture* box = m_targetBox[0]) {
        box->SetActive(true);
        box->SetPosition(box->Position().x, kLoneTargetY);
        if (auto* icon = box->FindAs<engine::Picture>("icon")) icon->SetKey("m3game/target/0");
        if (engine::Node* tick = box->Find("gou")) tick->SetActive(false);
        engine::DOKill(box);
        engine::Sequence(this)
            .Append(engine::DOScale(box, 1.2f, 0.15))
            .Append(engine::DOScale(box, 1.0f, 0.15));
    }
    if (m_targetBox[1]) m_targetBox[1]->SetActive(false);
    m_coinNum = 400 + 50 * (m_level / 100);
    if (const int grade = Difficulty(*this); grade > 0) m_coinNum *= grade + 1;
    if (engine::Label* text = m_targeText[0]) {
        text->SetActive(true);
        text->SetText(std::to_string(m_coinNum));
        // Coins land on the counter one by one; the label follows the count while the round lasts.
        engine::Scheduler& sched = engine::Scheduler::Current();
        sched.CancelInvoke(this, "ShowCoinNum");
        sched.InvokeRepeating(this, "ShowCoinNum", 0.05, 0.05,
                              [this, text] { text->SetText(std::to_string(m_coinNum)); });
    }
}

// ---- badges at the start ----

void GameControl::ShowPassJp() {
    if (!m_useShell || !Global::OpenPassSwitch || !m_targetBg) return;
    // The badge and its number come with the season pass's screens; the board shows it when the panel has
    // one.
    engine::Node* jp = m_targetBg->Find("jp");
    if (!jp) return;
    jp->SetActive(true);
    const int plays = std::min(SaveManager::Instance().GetSingleData().passPlayCount, 2);
    if (auto* text = jp->FindAs<engine::Label>("Text")) text->SetText(std::to_string(plays));
    engine::DOAnchorPosX(jp, -200, 0.8).SetDelay(4.0).SetOwner(this);
    engine::Scheduler::Current().After(
        4.8, [jp] { jp->Destroy(); }, jp);
}

void GameControl::InitBearUi() {
    if (m_useShell && Global::OpenFestivalActive) return;
    if (m_bearText && m_bearText->Parent()) m_bearText->Parent()->SetActive(false);
    // The layout keeps the panel there already; while it slides in at the start, its slide ends there.
    if (m_targetBg && !engine::Tweens::IsTweening(m_targetBg)) m_targetBg->SetPosition(-233, 0);
}
