#include "board/GameGuide.h"

#include <algorithm>
#include <initializer_list>

#include <nlohmann/json.hpp>

#include "board/GameControl.h"
#include "board/Guide.h"
#include "board/rules/GameAction.h"
#include "board/rules/GameClear.h"
#include "board/rules/GameTool.h"
#include "engine/res/Resources.h"
#include "engine/scene/Prefab.h"
#include "engine/scene/ScreenFit.h"
#include "engine/scene/Widgets.h"
#include "engine/util/Log.h"

namespace {
// Levels whose one board step is followed, at the next rest, by the pre-level boosters.
constexpr int kBoardStepLevels[] = {7,  9,   13,  17,  21,  25,  36,  52,  73,
                                    84, 121, 154, 303, 309, 310, 314, 339, 350};
// Levels that introduce a booster of the bar, and which slot.
constexpr std::pair<int, int> kBoosterLevels[] = {
    {12, GameTool::kHammer}, {24, GameTool::kCross}, {27, GameTool::kBomb}, {32, GameTool::kWindmill}};
// The board step that ends in a tap, with (96, 302) or without (62) a second board step.
constexpr int kTapLevel = 62;
constexpr int kTapThenStepLevels[] = {96, 302};
// The board step's overlay goes at this place among the board's children (over the board and its effects,
// under what the board puts on top of everything).
constexpr int kBoardStepSiblingIndex = 9;
// Screens wider than this (width / height) shrink the screen steps' holes once more.
constexpr float kVeryWideRatio = 2.0f;

bool In(std::initializer_list<int> list, int v) {
    return std::find(list.begin(), list.end(), v) != list.end();
}
template <size_t N>
bool In(const int (&list)[N], int v) {
    return std::find(std::begin(list), std::end(list), v) != std::end(list);
}

std::vector<GuidePoint> Points(const nlohmann::json& j, const char* key) {
    std::vector<GuidePoint> out;
    if (auto it = j.find(key); it != j.end() && it->is_array())
        for (const auto& p : *it) out.push_back({p.value("x", 0), p.value("y", 0)});
    return out;
}

engine::Vec2 Vec(const nlohmann::json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_object()) return {};
    return {it->value("x", 0.0f), it->value("y", 0.0f)};
}
}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// The tutorial file

std::optional<GuideConfig> GuideConfig::Parse(std::string_view text, std::string_view name,
                                              std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<GuideConfig> {
        if (error) *error = std::string(name) + ": " + why;
        return std::nullopt;
    };
    std::string why;
    auto j = engine::Resources::ParseJson(text, name, &why);
    if (!j) return fail(why);
    if (!j->is_object()) return fail("not a tutorial object");
    auto steps = j->find("stepList");
    if (steps == j->end() || !steps->is_array()) return fail("no stepList");
    GuideConfig config;
    try {
        config.level = j->value("level", 0);
        for (const auto& s : *steps) {
            if (!s.is_object()) return fail("a step that is not an object");
            GuideStep step;
            step.step = s.value("step", 0);
            step.guideSprite = s.value("guideSprite", std::string());
            step.guideText = s.value("guideText", std::string());
            step.showPoints = Points(s, "showPoints");
            step.swapPoints = Points(s, "swapPoints");
            step.isShowTap = s.value("isShowTap", false);
            step.maskPos = Vec(s, "maskPos");
            step.maskRect = Vec(s, "maskRect");
            config.stepList.push_back(std::move(step));
        }
    } catch (const nlohmann::json::exception& e) {
        return fail(std::string("a field of the wrong kind: ") + e.what());
    }
    return config;
}

// ---------------------------------------------------------------------------------------------------------------
// Set-up

GameGuide::GameGuide(GameControl* control)
    : gameControl(control), curLevel(control->m_level), m_levelFile(!control->m_mapData.has_value()) {}

GameGuide::~GameGuide() = default;

const GuideConfig* GameGuide::getConfig() {
    if (config) return &*config;
    // A record handed to the board (a test, the editor's try-out) is no numbered level and has no tutorial.
    if (m_configTried || !m_levelFile) return nullptr;
    m_configTried = true;
    const std::string key = GuideConfig::Key(curLevel);
    std::string why;
    if (auto text = engine::Resources::LoadText(key))
        config = GuideConfig::Parse(*text, key, &why);
    else
        why = key + ": missing";
    if (!config)
        engine::LogError("tutorial of level " + std::to_string(curLevel) + " cannot be read: " + why);
    return config ? &*config : nullptr;
}

Guide* GameGuide::Tip() const {
    auto alive = m_tipAlive.lock();
    return gradeTip && alive && *alive && !gradeTip->IsDestroyed() ? gradeTip : nullptr;
}

bool GameGuide::OffersTool(int index) const {
    // From the booster step until the booster has been used on its cell (which ends the restriction).
    return index >= 0 && index == m_offeredTool && gameControl->GuideSwitch;
}

Guide* GameGuide::creteGrade() {
    if (Guide* g = Tip()) return g;
    GameControl* gc = gameControl;
    gradeTip = engine::Prefabs::InstantiateAs<Guide>(Guide::kLayout, gc);
    if (!gradeTip) return nullptr;
    m_tipAlive = gradeTip->AliveToken();
    gradeTip->SetScale(gc->m_winScale);
    gradeTip->screenSize = gc->m_screenSize;
    GameAction* action = gc->gameAction.get();
    gradeTip->playSound = [action](std::string_view name) { action->PlaySound(name); };
    return gradeTip;
}

std::string GameGuide::StepText(const GuideStep& guideStep, int n) const {
    // The language table's entry "guide level" + level + "_" + n is read here once the language manager
    // exists; the file's own text stands in for it.
    (void)n;
    return guideStep.guideText;
}

const GuideStep* GameGuide::CurrentStep() {
    const GuideConfig* c = getConfig();
    if (!c) return nullptr;
    if (stepNum < 0 || stepNum >= static_cast<int>(c->stepList.size())) {
        engine::LogError("tutorial of level " + std::to_string(curLevel) + " has no step " +
                         std::to_string(stepNum + 1));
        return nullptr;
    }
    return &c->stepList[stepNum];
}

engine::Vec2 GameGuide::OverlayPoint(engine::Vec2 boardPoint) const {
    const GameControl* gc = gameControl;
    if (!gradeTip || !gc->m_board) return boardPoint;
    return gradeTip->WorldToLocal(gc->m_board->LocalToWorld(boardPoint));
}

engine::Vec2 GameGuide::GetActualPoint(engine::Vec2 pos) const {
    return {pos.x + pos.x * (1 - gameControl->m_winScale), pos.y};
}

engine::Vec2 GameGuide::GetActualPoint2(engine::Vec2 pos) const {
    // The overlay takes the board's scale, which here is below 1 on every screen shape (0.95 on the reference
    // screen), so the correction always applies; very wide screens shrink it once more.
    const engine::Vec2 screen = gameControl->m_screenSize;
    float s = gameControl->m_winScale;
    if (screen.y > 0 && screen.x / screen.y > kVeryWideRatio) s *= 0.95f;
    return {pos.x + pos.x * (1 - s), pos.y};
}

// ---------------------------------------------------------------------------------------------------------------
// Step kinds

void GameGuide::GuideTip1(const GuideStep& guideStep) {
    GameControl* gc = gameControl;
    Guide* g = creteGrade();
    if (!g) return;
    gc->GuideSwitch = true;
    if (g->Parent())
        g->SetSiblingIndex(
            std::min<int>(kBoardStepSiblingIndex, static_cast<int>(g->Parent()->ChildCount()) - 1));
    g->SetTxt(StepText(guideStep, stepNum + 1), nullptr);
    g->ClearMask();
    g->Show(guideStep.isShowTap, OverlayPoint(guideStep.maskPos), false);
    for (const GuidePoint& p : guideStep.showPoints) g->AddCeil(OverlayPoint(gc->GetPoint(p.x, p.y).xy()));
    // Only this step's cells may be used: marks left from an earlier step no longer count.
    gc->Guide_Arr = {};
    for (const GuidePoint& p : guideStep.swapPoints)
        if (gc->InBoard(p.x, p.y)) gc->Guide_Arr[p.x][p.y] = 1;
    const auto& sp = guideStep.swapPoints;
    if (sp.size() >= 2)
        g->SetHandPoints(OverlayPoint(gc->GetPoint(sp[0].x, sp[0].y).xy()),
                         OverlayPoint(gc->GetPoint(sp[1].x, sp[1].y).xy()));
    else if (sp.size() == 1)
        g->SetHandClick(OverlayPoint(gc->GetPoint(sp[0].x, sp[0].y).xy()));
}

void GameGuide::GuideTip2(const GuideStep& guideStep, std::function<void()> action) {
    Guide* g = creteGrade();
    if (!g) return;
    g->SetAsLastSibling();
    g->SetTxt(StepText(guideStep, stepNum + 1), std::move(action));
    g->ClearMask();
    g->Show(guideStep.isShowTap);
    g->AddCeilRect(GetActualPoint2(guideStep.maskPos), guideStep.maskRect);
}

void GameGuide::GuideTip3(const GuideStep& guideStep, int index) {
    GameControl* gc = gameControl;
    Guide* g = creteGrade();
    if (!g) return;
    gc->GuideSwitch = true;
    g->SetAsLastSibling();
    g->SetTxt(StepText(guideStep, stepNum + 1), nullptr);
    g->ClearMask();
    g->Show(guideStep.isShowTap);
    // Every swap is refused while the player is asked to pick the booster.
    gc->Guide_Arr = {};
    engine::Node* button = gc->gameTool && index >= 0 && index < 4
                               ? static_cast<engine::Node*>(gc->gameTool->toolBtns[index])
                               : nullptr;
    if (!button) return;
    m_offeredTool = index;
    g->LiftNode(button);
    g->SetHandClick(g->WorldToLocal(button->WorldPosition()));
}

void GameGuide::ShowGrade_1() {
    if (const GuideStep* s = CurrentStep()) {
        GuideTip1(*s);
        ++stepNum;
    }
}

void GameGuide::ShowGrade_2(std::function<void()> action) {
    if (const GuideStep* s = CurrentStep()) {
        GuideTip2(*s, std::move(action));
        ++stepNum;
    }
}

void GameGuide::ShowGrade_Tool(int index) {
    if (const GuideStep* s = CurrentStep()) {
        GuideTip3(*s, index);
        ++stepNum;
    }
}

void GameGuide::HideGuide() {
    Guide* g = Tip();
    if (!g) return;
    g->ClearMask();
    g->Hide();
}

bool GameGuide::BoosterStart(int next) {
    stepNum = next;
    gameControl->ControlTouch = false;
    gameControl->gameTool->InitBringBoost();
    return false;
}

// ---------------------------------------------------------------------------------------------------------------
// Which step, when

bool GameGuide::ShowGuide() {
    GameControl* gc = gameControl;
    const int L = curLevel;
    // A step the tutorial file lacks ends the tutorial there; the level's boosters, still to come after its
    // first step, then start at once (at the level start the caller starts them).
    auto step = [&](auto&& show) {
        const int before = stepNum;
        if (!getConfig()) return false;  // the level has no tutorial file (or a record is played)
        if (!CurrentStep()) {
            stepNum = 1000;
            if (before > 0 && L > 6) BoosterStart(stepNum);
            return false;
        }
        show();
        return true;
    };
    auto board = [&] { return step([&] { ShowGrade_1(); }); };

    if (L == 1) {
        if (stepNum == 0) return board();
        if (stepNum == 1) return step([&] { ShowGrade_2(nullptr); });
        return false;
    }
    if (In({2, 3, 4, 5}, L)) return stepNum <= 1 && board();
    if (L == 6) return stepNum == 0 && board();
    if (In(kBoardStepLevels, L)) {
        // Level 17 has one guided step like the others: its boosters start once, at the rest after it.
        if (stepNum == 0) return board();
        if (stepNum == 1) return BoosterStart(2);
        return false;
    }
    if (L == 8) {
        if (stepNum == 0) {
            return step([&] {
                // The bar shows full, and the tap that closes the step lets its fly piece go.
                if (gc->m_targetBg)
                    if (auto* fill = gc->m_targetBg->FindAs<engine::Picture>("juduBg/fill"))
                        fill->SetFillAmount(1);
                ShowGrade_2([gc] { gc->gameClear->FlyEnergy(); });
            });
        }
        if (stepNum == 1) return BoosterStart(2);
        return false;
    }
    for (const auto& [level, slot] : kBoosterLevels) {
        if (L != level) continue;
        if (stepNum == 0) return step([&, slot = slot] { ShowGrade_Tool(slot); });
        if (stepNum == 1) return board();
        if (stepNum == 2) return BoosterStart(3);
        return false;
    }
    const bool tapThenStep = In(kTapThenStepLevels, L);
    if (L == kTapLevel || tapThenStep) {
        if (stepNum == 0) {
            return step([&] {
                ShowGrade_1();
                // Shown over everything and closed by a tap, with the board left free.
                gc->GuideSwitch = false;
                gc->Guide_Arr = {};
                if (Guide* g = gradeTip) {
                    g->SetAsLastSibling();
                    g->_showTap = true;
                    if (tapThenStep) {
                        g->SetAction([this] { ShowGuide(); });
                    } else {
                        g->SetAction([gc] {
                            gc->ControlTouch = true;
                            gc->gameTool->InitBringBoost();
                        });
                    }
                }
            });
        }
        if (!tapThenStep) return false;
        if (stepNum == 1) {
            // The first overlay is closing under this call; the next step gets a fresh one.
            gradeTip = nullptr;
            m_tipAlive.reset();
            return board();
        }
        if (stepNum == 2) return BoosterStart(3);
        return false;
    }
    return false;
}
