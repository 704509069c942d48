// The level end: judging the board each time it comes to rest, the win (banner, level counter, bonus round,
// ending and payout), the revives and the loss, and the praise for a long cascade.
//
// Every step is a timer of the board, so leaving the scene cancels whatever is still pending. The flags
// isShow, isSkip and isComplete keep the re-checks, the conversion timers and the player's tap from starting
// a sequence twice.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "board/AddStep.h"
#include "board/BaseBox.h"
#include "board/Combo.h"
#include "board/GameControl.h"
#include "board/GameFinish.h"
#include "board/GameMatch.h"
#include "board/LevelEndPopups.h"
#include "board/rules/EffectKit.h"
#include "board/rules/GameAction.h"
#include "board/rules/GameTool.h"
#include "engine/scene/Prefab.h"
#include "engine/scene/SceneManager.h"
#include "engine/store/Prefs.h"
#include "engine/time/Scheduler.h"
#include "engine/tween/Tween.h"
#include "engine/util/Log.h"
#include "engine/util/Random.h"
#include "engine/scene/NodeRef.h"
#include "shell/Global.h"
#include "shell/PrefKeys.h"
#include "shell/SaveManager.h"

namespace {
constexpr int kMaxPaidRevives = 4;       // the revive count (price and gift row) stops growing here
constexpr int kReserveFromLevel = 20;    // the gold reserve is offered from this level on
constexpr int kReserveFull = 500;        // a reserve holding this much is not offered again
constexpr double kBannerSeconds = 3.1;   // the win banner, from the win to the bonus round
constexpr float kTargetBarOutX = -633;   // the target bar out past the left edge
constexpr float kToolBarOutX = 200;      // the booster bar out past the right edge
constexpr double kAddStepSeconds = 1.2;  // a revive's badge, from its pop to the moves counter

// A node that may be destroyed by someone else before a timer of ours runs.
using Held = engine::NodeRef;

// The gift specials of a paid revive, by the revives paid before it: one a piece, 1.3 s, 1.5 s and 1.7 s
// after it.
const std::vector<SpecialType>& ReviveGifts(int paidBefore) {
    static const std::vector<SpecialType> rows[kMaxPaidRevives + 1] = {
        {},
        {SpecialType::Col_Clear},
        {SpecialType::Col_Clear, SpecialType::Fly_Clear},
        {SpecialType::Color_Clear, SpecialType::Fly_Clear},
        {SpecialType::Color_Clear, SpecialType::Col_Clear, SpecialType::Fly_Clear},
    };
    return rows[std::clamp(paidBefore, 0, kMaxPaidRevives)];
}

// The root above the board: the scene while the board is on the screen, else the controller's own top.
engine::Node* TopOf(engine::Node* n) {
    while (n->Parent()) n = n->Parent();
    return n;
}

// Leaves the board scene for the title, when this board is the running scene's (a board in a test or a tool
// has no scene to leave).
void LeaveScene(GameControl* gc) {
    if (!gc->m_useShell) return;
    engine::SceneManager& sm = engine::SceneManager::Instance();
    if (!sm.Current() || TopOf(gc) != sm.Current()) return;
    sm.LoadScene("Start");
}

// A piece that can go off when the bonus round marks it: a special not held by a cage, ice or rubber (those
// take the hit instead, and the special would be marked again and again).
bool CanFire(const GameControl* gc, int r, int c) {
    const BaseBox* box = gc->Box_Arr[r][c];
    return box && box->m_specialType != SpecialType::No_Clear && !gc->Cage_Arr[r][c] && box->iceLv <= 0 &&
           box->rubberLv <= 0;
}

bool AnyToFire(const GameControl* gc) {
    for (int r = 0; r < gc->Row_InMap; ++r)
        for (int c = 0; c < gc->Col_InMap; ++c)
            if (CanFire(gc, r, c)) return true;
    return false;
}

// The plain pieces the bonus round can turn into specials: columns left to right, each from its bottom row
// up.
std::vector<BaseBox*> HarvestCandidates(const GameControl* gc) {
    std::vector<BaseBox*> out;
    for (int r = 0; r < gc->Row_InMap; ++r)
        for (int c = 0; c < gc->Col_InMap; ++c) {
            BaseBox* box = gc->Box_Arr[r][c];
            if (box && box->m_specialType == SpecialType::No_Clear && box->m_kind == 0 && box->m_type >= 1 &&
                box->m_type <= 6)
                out.push_back(box);
        }
    return out;
}
}  // namespace

// ---- judging ----

bool GameFinish::CheckWin() const {
    const GameControl* gc = gameControl;
    return gc->m_targetNum <= 0 || (gc->m_targetCounts[0] <= 0 && gc->m_targetCounts[1] <= 0);
}

bool GameFinish::CheckWin2() const {
    const GameControl* gc = gameControl;
    return gc->m_targetNum <= 0 || (gc->m_targetCounts2[0] <= 0 && gc->m_targetCounts2[1] <= 0);
}

bool GameFinish::CheckLose() const {
    return gameControl->m_moveNum <= 0;
}

bool GameFinish::CheckGame() {
    GameControl* gc = gameControl;
    engine::Scheduler& sched = engine::Scheduler::Current();
    const bool inFlight = gc->m_flyCount > 0 || gc->m_energyFull2;
    if (!CheckWin()) {
        if (gc->m_moveNum > 0) return false;
        // A fly piece or the energy bar's release may still collect what is missing; they bring the board to
        // rest again when they are done, and the board is judged then.
        if (!inFlight) {
            if (gc->m_useShell) engine::LogInfo("You Lose!");
            ShowFuhuoLayer();
        }
        return true;
    }
    if (inFlight) return true;
    if (gc->m_moveNum < 0) {
        // Bonus round: one special per rest until none is left.
        if (AnyToFire(gc))
            DoHarvest();
        else if (!isShow)
            OnSkipPanelClick();
        return true;
    }
    if (isComplete) {
        // The banner and the conversions carry the round on by their own timers. Once they are over, moves
        // the board had no plain pieces for are still the round's: fire what is left, convert again when
        // pieces have come in, and end when neither is possible (what remains is paid at the end).
        if (!m_harvestDone) return true;
        if (AnyToFire(gc))
            DoHarvest();
        else if (gc->m_moveNum > 0 && !HarvestCandidates(gc).empty())
            ConvertMoves(gc->m_moveNum);
        else if (!isShow)
            OnSkipPanelClick();
        return true;
    }
    if (!CheckWin2()) {
        // Collected icons are still flying to their boxes; the win waits for the counts shown.
        sched.CancelInvoke(gc, "CheckGame");
        sched.Invoke(gc, "CheckGame", 0.5, [this] { CheckGame(); });
        return true;
    }
    isComplete = true;
    isWin = true;
    LevelComplete();
    SaveData();
    return true;
}

// ---- the win ----

void GameFinish::LevelComplete() {
    GameControl* gc = gameControl;
    gc->gameAction->PlaySound("ui_win");
    auto* banner = gc->Add<engine::Picture>("LevelComplete", "m3game/combo/LevelComplete");
    banner->SetSize(720, 170);
    banner->SetPosition(0, 500);
    banner->SetActive(false);
    Held held(banner);
    engine::Sequence(banner)
        .AppendInterval(1.0)
        .AppendCallback([held] {
            if (engine::Node* b = held.Get()) b->SetActive(true);
        })
        .Append(engine::DOAnchorPosY(banner, -20, 0.2))
        .Append(engine::DOAnchorPosY(banner, 0, 0.1))
        .AppendInterval(1.3)
        .Append(engine::DOAnchorPosY(banner, 10, 0.2))
        .Append(engine::DOAnchorPosY(banner, -500, 0.3));
    engine::Scheduler::Current().After(
        kBannerSeconds,
        [this, held] {
            if (engine::Node* b = held.Get()) b->Destroy();
            // Levels above 6 show an interstitial advert here once the advert service exists.
            HarvestTime();
            ShowSkip();
        },
        gc);
}

void GameFinish::SaveData() {
    GameControl* gc = gameControl;
    gc->m_level += 1;
    if (!gc->m_useShell) return;
    Global::curLevel += 1;
    SaveManager& save = SaveManager::Instance();
    save.GetWalletData().gameLevel = Global::curLevel;
    save.SaveGameData();
}

// ---- bonus round ----

void GameFinish::HarvestTime() {
    gameControl->ChangeCoinTarget();
    ConvertMoves(gameControl->m_moveNum);
}

void GameFinish::ConvertMoves(int n) {
    GameControl* gc = gameControl;
    engine::Scheduler& sched = engine::Scheduler::Current();
    engine::Random& rnd = engine::Random::Global();
    m_harvestDone = false;
    std::vector<BaseBox*> list = HarvestCandidates(gc);
    for (int i = 0; i < n && !list.empty(); ++i) {
        const int k = rnd.Range(0, static_cast<int>(list.size()));
        BaseBox* box = list[k];
        list.erase(list.begin() + k);
        const int state = rnd.Range(GameControl::__Create_Row_Clear_, GameControl::__Create_Area_Clear_ + 1);
        Held held(box);
        sched.After(
            i * 0.2,
            [this, gc, held, state] {
                auto* b = held.Get<BaseBox>();
                if (isSkip || !b || !gc->InBoard(b->m_row, b->m_col) || gc->Box_Arr[b->m_row][b->m_col] != b)
                    return;
                gc->gameMatch->MakeCombine(b->m_row, b->m_col, state);
                gc->m_moveNum -= 1;
                gc->SetMove();
            },
            gc);
    }
    sched.After(
        n * 0.2 + 0.6,
        [this, gc] {
            if (isSkip) return;
            m_harvestDone = true;
            // With every move converted the counter goes below 0, which tells the rests of the round to fire.
            if (gc->m_moveNum <= 0) gc->m_moveNum -= 1;
            if (AnyToFire(gc))
                DoHarvest();
            else if (!isShow)
                OnSkipPanelClick();
        },
        gc);
}

void GameFinish::DoHarvest() {
    GameControl* gc = gameControl;
    for (int r = gc->Row_InMap - 1; r >= 0; --r)
        for (int c = 0; c < gc->Col_InMap; ++c) {
            if (!CanFire(gc, r, c)) continue;
            gc->Status_Arr[r][c] = GameControl::_Prepare_To_Clear_;
            gc->DoClear(true);
            return;
        }
}

bool GameFinish::HasSpecial() const {
    return GetSpecialNum() > 0;
}

int GameFinish::GetSpecialNum() const {
    const GameControl* gc = gameControl;
    int n = 0;
    for (int r = 0; r < gc->Row_InMap; ++r)
        for (int c = 0; c < gc->Col_InMap; ++c)
            if (const BaseBox* box = gc->Box_Arr[r][c]; box && box->m_specialType != SpecialType::No_Clear)
                ++n;
    return n;
}

void GameFinish::ShowSkip() {
    GameControl* gc = gameControl;
    engine::Node* panel = gc->m_skipPanel;
    if (!panel) return;
    panel->SetActive(true);
    panel->onClick = [this](const engine::PointerEvent&) { OnSkipPanelClick(); };
    skipNode = panel->Find("tip");
    if (!skipNode) skipNode = panel->Add<engine::Picture>("tip", "m3game/combo/tapskip");
    skipNode->SetActive(true);
    skipNode->SetAnchors(engine::Vec2(0.5f, 0.5f), engine::Vec2(0.5f, 0.5f));
    skipNode->SetPosition(0, -330 * gc->m_winScale);
    skipNode->SetScale(gc->m_winScale);
}

// ---- the ending ----

void GameFinish::OnSkipPanelClick() {
    if (isShow) return;
    isSkip = true;
    isShow = true;
    GameControl* gc = gameControl;
    engine::Scheduler& sched = engine::Scheduler::Current();
    if (skipNode) {
        const float s = skipNode->Scale().x;
        engine::DOScale(skipNode, engine::Vec2(s, 0.2f * s), 0.2).SetOwner(gc);
        Held prompt(skipNode);
        sched.After(
            0.2,
            [prompt] {
                if (engine::Node* p = prompt.Get()) p->SetActive(false);
            },
            gc);
    }
    HideBoard(0.3);
    sched.After(
        1.0, [this] { ShowReserveTarget(); }, gc);
}

void GameFinish::HideBoard(double delay) {
    GameControl* gc = gameControl;
    if (gc->m_effectLayer) gc->m_effectLayer->SetActive(false);
    if (gc->m_board) engine::DOGroupFade(gc->m_board, 0, 0.3).SetDelay(delay).SetOwner(gc);
    if (gc->m_targetBg)
        engine::DOAnchorPosX(gc->m_targetBg, kTargetBarOutX, 0.5).SetDelay(delay).SetOwner(gc);
    if (gc->m_toolBg) engine::DOAnchorPosX(gc->m_toolBg, kToolBarOutX, 0.5).SetDelay(delay).SetOwner(gc);
}

void GameFinish::ShowReserveTarget() {
    GameControl* gc = gameControl;
    if (gc->m_level < kReserveFromLevel || !gc->m_useShell ||
        engine::Prefs::Instance().GetInt(PrefKeys::Reserve_total) >= kReserveFull) {
        ShowWinLayer();
        return;
    }
    engine::Node* popup = OpenPopup(LevelEndPopups::kReserveTarget, "then the win popup");
    if (auto* reserve = dynamic_cast<ReserveTargetHandOver*>(popup)) {
        reserve->action = [this] { ShowWinLayer(); };
        return;
    }
    // The reserve is a stop on the way; without it the win popup comes at once.
    if (popup) popup->Destroy();
    ShowWinLayer();
}

void GameFinish::ShowWinLayer() {
    GameControl* gc = gameControl;
    gc->gameAction->PlaySound("ui_win_show");
    if (gc->m_moveNum < 0) gc->m_moveNum = 0;
    // Moves and specials left when the round ended early are paid at 2 coins each.
    gc->m_coinNum += 2 * (gc->m_moveNum + GetSpecialNum());
    engine::Scheduler::Current().CancelInvoke(gc, "ShowCoinNum");
    if (gc->m_useShell) {
        if (engine::Node* praise = engine::Prefabs::Instantiate("Prefabs/GoodJob", gc)) {
            praise->SetScale(9 * gc->m_winScale);
            praise->SetPosition(0, gc->m_level < 7 ? 10 : 66);
        }
    }
    const int bears = gc->m_bearNum;
    engine::Node* popup =
        OpenPopup(LevelEndPopups::kWinLayer,
                  "coins " + std::to_string(gc->m_coinNum) + ", festival pieces " + std::to_string(bears));
    if (bears > 0 && gc->m_useShell) {
        SaveManager& save = SaveManager::Instance();
        save.AddFestivaCoin(bears, save.GetGameProgress().festivalIndex);
    }
    auto* win = dynamic_cast<WinLayerHandOver*>(popup);
    if (!win) {
        if (popup) popup->Destroy();
        LeaveScene(gc);
        return;
    }
    win->SetCoinNum(gc->m_coinNum);
    if (bears > 0) win->SetBearNum(bears);
}

// ---- out of moves ----

void GameFinish::ShowFuhuoLayer() {
    if (isShow) return;
    isShow = true;
    GameControl* gc = gameControl;
    gc->gameAction->PlaySound("ui_noStep");
    engine::Scheduler::Current().After(
        0.5,
        [this, gc] {
            engine::Node* popup = OpenPopup(LevelEndPopups::kFuhuoLayer,
                                            "paid revives " + std::to_string(m_funhuoNum) +
                                                ", video revives " + std::to_string(m_videoNum) +
                                                ", festival pieces " + std::to_string(gc->m_bearNum));
            auto* offer = dynamic_cast<FuhuoLayerHandOver*>(popup);
            if (!offer) {
                if (popup) popup->Destroy();
                LeaveScene(gc);
                return;
            }
            offer->Init([this] { OnFuhuo(); }, [this] { OnFuhuoVideo(); }, [this] { OnShowLose(); });
            offer->SetFuhuoNum(m_funhuoNum, m_videoNum);
            if (gc->m_bearNum > 0) offer->SetBearNum(gc->m_bearNum);
        },
        gc);
}

void GameFinish::OnFuhuo() {
    GameControl* gc = gameControl;
    gc->gameAction->PlaySound("m_step");
    isShow = false;
    gc->m_moveNum = 5;
    ShowAddStep(false, [gc] {
        gc->SetMove();
        gc->ControlTouch = true;
        gc->ShowTipTime = 0;
    });
    engine::Scheduler& sched = engine::Scheduler::Current();
    const std::vector<SpecialType>& gifts = ReviveGifts(m_funhuoNum);
    for (size_t k = 0; k < gifts.size(); ++k) {
        const SpecialType type = gifts[k];
        // Each gift picks its piece when it lands, among the pieces still plain and settled then; a board
        // with none left simply gets fewer gifts.
        sched.After(
            kAddStepSeconds + 0.1 + 0.2 * static_cast<double>(k),
            [gc, type] {
                std::vector<BaseBox*> list = gc->gameTool->InitBoxList();
                BaseBox* box = gc->gameTool->GetBoxByList(list);
                if (!box) return;
                box->SetSpecial(type);
                gc->gameAction->BringAction(box->m_row, box->m_col);
            },
            gc);
    }
    if (m_funhuoNum < kMaxPaidRevives) m_funhuoNum += 1;
}

void GameFinish::OnFuhuoVideo() {
    GameControl* gc = gameControl;
    gc->gameAction->PlaySound("m_step");
    isShow = false;
    m_videoNum += 1;
    ShowAddStep(true, [gc] {
        gc->m_moveNum = 3;
        gc->SetMove();
        gc->ControlTouch = true;
        gc->ShowTipTime = 0;
    });
}

void GameFinish::ShowAddStep(bool three, std::function<void()> landed) {
    GameControl* gc = gameControl;
    AddStep* badge = gc->m_useShell ? engine::Prefabs::InstantiateAs<AddStep>(AddStep::kPath, gc) : nullptr;
    if (badge) {
        if (three) badge->Init3Step();
        badge->SetScale(0.0f);
        badge->SetPosition(0, 0);
        engine::Vec2 to(0, 0);
        if (gc->m_moveText) to = gc->WorldToLocal(gc->m_moveText->WorldPosition());
        engine::Sequence(badge)
            .Append(engine::DOScale(badge, 1.0f, 0.3))
            .Append(engine::DOScale(badge, 0.8f, 0.2))
            .Append(engine::DOJumpAnchorPos(badge, to, 2, 1, 0.5))
            .Join(engine::DOScale(badge, 0.4f, 0.5))
            .Append(engine::DOFade(badge, 0, 0.2));
    }
    Held held(badge);
    engine::Scheduler::Current().After(
        kAddStepSeconds,
        [held, landed = std::move(landed)] {
            if (engine::Node* b = held.Get()) b->Destroy();
            landed();
        },
        gc);
}

void GameFinish::OnShowLose() {
    GameControl* gc = gameControl;
    if (!showPack) {
        showPack = true;
        engine::Node* popup = OpenPopup(LevelEndPopups::kFuhuoPack, "take: a paid revive, close: decline");
        if (auto* pack = dynamic_cast<FuhuoPackHandOver*>(popup)) {
            pack->Init([this] { OnFuhuo(); }, [this] { OnShowLose(); });
            return;
        }
        // The pack is an offer on the way; without it the decline goes on to the lose popup.
        if (popup) popup->Destroy();
    }
    HideBoard(0);
    engine::Scheduler::Current().After(
        0.8,
        [this, gc] {
            engine::Node* popup = OpenPopup(LevelEndPopups::kLoseLayer, "nothing");
            if (!popup) LeaveScene(gc);
        },
        gc);
}

engine::Node* GameFinish::OpenPopup(const char* path, const std::string& handOver) {
    GameControl* gc = gameControl;
    if (onPopup) onPopup(path, handOver);
    // A board without the shell (a simulator thread) has no screen to open anything on.
    if (!gc->m_useShell) return nullptr;
    if (engine::Prefabs::IsRegistered(path)) {
        std::string error;
        if (engine::Node* popup = engine::Prefabs::Instantiate(path, TopOf(gc), &error)) return popup;
        engine::LogError("level end: " + std::string(path) + " could not be opened: " + error);
        return nullptr;
    }
    engine::LogInfo("level end: " + std::string(path) + " is not built yet; it would get " + handOver);
    return nullptr;
}

// ---- combo praise ----

void GameFinish::DoCombo() {
    GameControl* gc = gameControl;
    const int combo = gc->m_combo;
    gc->m_combo = 1;
    if (combo <= 3) return;
    auto* banner = gc->Add<Combo>();
    banner->SetCombo(combo);
    banner->SetScale(0.0f);
    const char* praise = combo == 4   ? "m_good"
                         : combo == 5 ? "m_great"
                         : combo == 6 ? "m_nice"
                                      : "m_excellent";
    engine::Scheduler& sched = engine::Scheduler::Current();
    sched.After(
        0.2, [gc, praise] { gc->gameAction->PlaySound(praise); }, gc);
    // The banner's pop is only for the eye; its removal is timed on its own.
    if (fx::Shown())
        engine::Sequence(banner)
            .Append(engine::DOScale(banner, engine::Vec2(1.1f, 1), 0.2))
            .Append(engine::DOScale(banner, engine::Vec2(1, 1.1f), 0.1))
            .Append(engine::DOScale(banner, 1.0f, 0.1))
            .AppendInterval(0.3)
            .Append(engine::DOScale(banner, engine::Vec2(1.05f, 1.1f), 0.1))
            .Append(engine::DOScale(banner, 0.0f, 0.1));
    sched.After(
        0.9, [banner] { banner->Destroy(); }, banner);
}
