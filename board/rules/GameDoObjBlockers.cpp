// The blockers' rules: what one hit does to each blocker that fills a cell (boxes, lamps, the 2 x 2 cake,
// cloth and bubble machine, the bread machine, toy and gift boxes, jewelry, colour cartons and flowerpots),
// what an opened gift box or a full bubble machine gives, and the blocker work that runs once per refill
// (big blockers hittable again, ducks leaving at their exits) or once per move (ice machines, oil, jewelry).
//
// The grid changes at the moment of the hit; pictures that travel (the gift's special, the bubble icons) only
// show it, and their arrival is timed on the scheduler so a picture cut short never leaves a change undone.
#include <memory>
#include <utility>
#include <vector>

#include "board/BaseBox.h"
#include "board/GameControl.h"
#include "board/GameDown.h"
#include "board/GameFinish.h"
#include "board/rules/BigObstacle.h"
#include "board/rules/GameAction.h"
#include "board/rules/GameDoObj.h"
#include "board/rules/GameTool.h"
#include "board/rules/Obstacle.h"
#include "engine/scene/Widgets.h"
#include "engine/time/Scheduler.h"
#include "engine/tween/Tween.h"
#include "engine/util/Random.h"
#include "engine/scene/NodeRef.h"

namespace {
using GC = GameControl;

// Blocker kinds (Obstacle::m_kind).
constexpr int kPlainBlocker = 0;  // type 1 carton box, type 2 lamp
constexpr int kBigBlocker = 1;    // type 1 cake, type 2 cloth, type 3 bubble machine
constexpr int kBreadMachine = 2;
constexpr int kToyBox = 3;
constexpr int kGiftBox = 4;
constexpr int kIceMachine = 5;
constexpr int kJewelry = 6;
constexpr int kColorCarton = 7;
constexpr int kFlowerpot = 8;
// Variants.
constexpr int kLamp = 2;
constexpr int kCake = 1;
constexpr int kCloth = 2;
constexpr int kBubbleMachine = 3;
// A bubble machine sends its bubbles at this charge.
constexpr int kBubbleCharge = 3;
constexpr int kBubblesPerCharge = 3;
// Piece kind of a duck.
constexpr int kDuck = 6;
// Target codes the blockers report.
constexpr int kTargetCarton = 8;
constexpr int kTargetDuck = 13;
constexpr int kTargetCake = 14;
constexpr int kTargetBread = 16;
constexpr int kTargetLamp = 17;
constexpr int kTargetCloth = 21;
constexpr int kTargetJewelry = 22;
constexpr int kTargetFlowerpot = 23;
// The jumps of a gift's special and of a bubble icon.
constexpr float kJumpHeight = 150;
constexpr double kJumpSeconds = 0.5;

// A node that may be destroyed by someone else before a timer of ours runs.
using Watched = engine::NodeRef;

// The piece if it is still alive and still on the grid where it believes it is.
BaseBox* OnGrid(const GameControl* gc, const Watched& w) {
    auto* box = w.Get<BaseBox>();
    if (!box || !gc->InBoard(box->m_row, box->m_col) || gc->Box_Arr[box->m_row][box->m_col] != box) return nullptr;
    return box;
}

// Takes a blocker off every cell that references it (one, or four for a 2 x 2 one) and shrinks it away. The
// other cells of a 2 x 2 blocker may carry a hit mark of this pass too; with nothing left to take it, it goes.
// (r0, c0) is a cell that holds it: a blocker of one cell is placed on that cell alone, so only a 2 x 2 one needs
// the walk.
void RemoveBlocker(GameControl* gc, Obstacle* obs, int r0, int c0) {
    if (obs && obs->m_kind != kBigBlocker && gc->Obstacle_Arr[r0][c0] == obs) {
        gc->Obstacle_Arr[r0][c0] = nullptr;
        gc->gameDown->FixedCellsChanged(r0);
        gc->ObsStatus_Arr[r0][c0] = GC::_Available_;
        GameDoObj::ShrinkAway(obs, 0.1);
        return;
    }
    for (int r = 0; r < gc->Row_InMap; ++r)
        for (int c = 0; c < gc->Col_InMap; ++c) {
            if (gc->Obstacle_Arr[r][c] != obs) continue;
            gc->Obstacle_Arr[r][c] = nullptr;
            gc->gameDown->FixedCellsChanged(r);
            gc->ObsStatus_Arr[r][c] = GC::_Available_;
        }
    GameDoObj::ShrinkAway(obs, 0.1);
}
}  // namespace

// ---- one hit ----

void GameDoObj::ClearObstacle(int r, int c) {
    GameControl* gc = gameControl;
    GameAction* act = gc->gameAction.get();
    Obstacle* obs = gc->InBoard(r, c) ? gc->Obstacle_Arr[r][c] : nullptr;
    if (obs) {
        switch (obs->m_kind) {
            case kPlainBlocker: {
                const bool lamp = obs->m_type == kLamp;
                obs->m_level -= 1;
                act->PlaySound(lamp ? "m_dengpao" : "m_wood");
                if (obs->m_level < 1) {
                    if (lamp) {
                        act->CollectTarget(r, c, kTargetLamp);
                    } else if (!act->CollectTarget(r, c, kTargetCarton)) {
                        // A box that flies to its target shows no breaking effect of its own.
                        act->ObstacleAction(r, c, 1);
                    }
                    RemoveBlocker(gc, obs, r, c);
                } else {
                    obs->SetLevel();
                    act->ObstacleAction(r, c, obs->m_type);
                }
                break;
            }
            case kBigBlocker: {
                auto* big = dynamic_cast<BigObstacle*>(obs);
                if (!big) break;
                m_bigReached = true;
                if (!big->m_can) {
                    // Already hit in this refill cycle. A colour a match chose for this refused hit must not
                    // steer the next one.
                    big->m_clearType = 0;
                    break;
                }
                big->m_can = false;
                if (big->m_type == kBubbleMachine) {
                    big->m_level += 1;
                    big->DoBubbleMachine();
                    act->PlaySound("m_bubble_machine");
                    if (big->m_level >= kBubbleCharge) {
                        big->ClearBubbleMachine();
                        DoBubbleMachine(r, c);
                    }
                    break;
                }
                if (big->m_type == kCloth) {
                    big->m_level -= 1;
                    big->SetCloth();
                    act->CollectTarget(r, c, kTargetCloth);
                } else if (big->m_type == kCake) {
                    big->m_level -= 1;
                    big->SetLevel();
                    act->PlaySound("m_cake");
                    act->CollectTarget(r, c, kTargetCake);
                } else {
                    break;
                }
                if (big->m_level <= 0) RemoveBlocker(gc, big, r, c);
                break;
            }
            case kBreadMachine:
                // It never breaks: every hit hands out one item.
                act->WashingAction(r, c);
                act->CollectTarget(r, c, kTargetBread);
                act->PlaySound("m_washing");
                break;
            case kToyBox:
                act->GiftTonyAction(r, c, obs->m_level);
                obs->m_level -= 1;
                obs->DoToyBox();
                act->PlaySound("m_giftbox");
                if (obs->m_level <= 0) {
                    RemoveBlocker(gc, obs, r, c);
                    // The duck it held takes its cell and falls from there like any piece.
                    BaseBox* duck = gc->CreateBox(r, c);
                    duck->InitDuck(r, c, 0);
                }
                break;
            case kGiftBox:
                act->PlaySound("m_giftbox");
                obs->m_level -= 1;
                obs->DoGiftBox();
                act->GiftBoxAction(r, c);
                if (obs->m_level <= 0) {
                    RemoveBlocker(gc, obs, r, c);
                    engine::Scheduler::Current().After(
                        0.1, [this, r, c] { JumpSpecial(r, c); }, gc);
                    if (gc->m_clearTime < 0.3f) gc->m_clearTime = 0.3f;
                }
                break;
            case kIceMachine:
                break;  // takes no damage at all
            case kJewelry:
                act->PlaySound("m_jerry1");
                obs->m_level -= 1;
                obs->DoJewelry();
                // Hit during this move: it does not grow back at the end of it.
                obs->m_can = true;
                if (obs->m_level <= 0) {
                    act->CollectTarget(r, c, kTargetJewelry);
                    RemoveBlocker(gc, obs, r, c);
                }
                break;
            case kColorCarton:
                act->PlaySound("m_wood");
                obs->m_level -= 1;
                if (obs->m_level > 0)
                    obs->DoColorCorton();
                else
                    RemoveBlocker(gc, obs, r, c);
                break;
            case kFlowerpot:
                act->PlaySound("m_wood");
                // A pot stops at one layer; the last layers of all pots go together.
                if (obs->m_level > 1) {
                    obs->m_level -= 1;
                    obs->DoFlowerpot();
                }
                if (obs->m_level <= 1) DoFlowerpot();
                break;
            default:
                break;
        }
    }
    if (!gc->InBoard(r, c)) return;
    gc->ObsStatus_Arr[r][c] = GC::_Available_;
    gc->Status_Arr[r][c] = GC::_Disabled_;
}

// ---- what opened or full blockers give ----

void GameDoObj::JumpSpecial(int r, int c) {
    GameControl* gc = gameControl;
    static constexpr SpecialType kGifts[] = {SpecialType::Row_Clear, SpecialType::Col_Clear,
                                             SpecialType::Area_Clear, SpecialType::Fly_Clear};
    const SpecialType kind = kGifts[engine::Random::Global().Range(0, 4)];
    std::vector<BaseBox*> list = gc->gameTool->InitBoxList();
    // No plain piece to receive it: the gift is lost.
    BaseBox* target = gc->gameTool->GetBoxByList(list);
    if (!target) return;
    target->m_aim = true;

    // The copy is only a picture of the gift: it lives under the effects, never on the grid.
    auto* copy = gc->m_effectLayer->Add<BaseBox>();
    copy->SetPosition(gc->GetPoint(r, c).xy());
    copy->InitType(r, c, 1, static_cast<int>(kind));
    engine::Sequence(copy).Append(engine::DOScale(copy, 1.3f, 0.2)).Append(engine::DOScale(copy, 1.0f, 0.2));
    engine::DOLocalJump(copy, gc->GetPoint(target->m_row, target->m_col).xy(), kJumpHeight, 1, kJumpSeconds);
    // Counted with the flying specials so the move does not come to rest under it; its landing continues
    // the cycle.
    gc->m_flyCount += 1;

    const Watched copyW(copy), targetW(target);
    engine::Scheduler::Current().After(
        kJumpSeconds,
        [gc, kind, copyW, targetW] {
            if (engine::Node* n = copyW.Get()) n->Destroy();
            gc->m_flyCount -= 1;
            gc->gameAction->PlaySound("m_jumpdown");
            if (auto* b = targetW.Get<BaseBox>()) b->m_aim = false;
            // The piece may have been cleared, or made special by a line, while the gift was in the air.
            if (BaseBox* b = OnGrid(gc, targetW);
                b && b->m_kind == 0 && b->m_specialType == SpecialType::No_Clear && b->m_type >= 1 &&
                b->m_type <= 6) {
                // Its colour leaves the board: it goes back to the bag as a seed's does.
                if (b->m_canRecover) gc->RecoverBoxType(b->m_type);
                b->m_canRecover = false;
                b->SetSpecial(kind);
            }
            gc->DoClear(true);
        },
        gc);
}

void GameDoObj::DoBubbleMachine(int r, int c) {
    GameControl* gc = gameControl;
    std::vector<BaseBox*> list = gc->gameTool->InitNotBubbleBoxList();
    const engine::Vec2 from = gc->GetPoint(r, c).xy();
    for (int i = 0; i < kBubblesPerCharge; ++i) {
        // Fewer pieces than bubbles: the rest are lost.
        BaseBox* box = gc->gameTool->GetBoxByList(list);
        if (!box) break;
        auto* icon = gc->m_effectLayer->Add<engine::Picture>("bubble", "m3game/target/18");
        icon->SetNativeSize();
        icon->SetPosition(from);
        engine::DOLocalJump(icon, gc->GetPoint(box->m_row, box->m_col).xy(), kJumpHeight, 1, kJumpSeconds);
        const Watched iconW(icon), boxW(box);
        engine::Scheduler::Current().After(
            kJumpSeconds,
            [gc, iconW, boxW] {
                if (engine::Node* n = iconW.Get()) n->Destroy();
                if (BaseBox* b = OnGrid(gc, boxW)) b->SetBubble();
            },
            gc);
    }
}

void GameDoObj::DoFlowerpot() {
    GameControl* gc = gameControl;
    std::vector<std::pair<int, int>> pots;
    for (int c = 0; c < gc->Col_InMap; ++c)
        for (int r = 0; r < gc->Row_InMap; ++r) {
            const Obstacle* obs = gc->Obstacle_Arr[r][c];
            if (!obs || obs->m_kind != kFlowerpot) continue;
            if (obs->m_level > 1) return;
            pots.emplace_back(r, c);
        }
    for (const auto& [r, c] : pots) {
        gc->gameAction->CollectTarget(r, c, kTargetFlowerpot);
        RemoveBlocker(gc, gc->Obstacle_Arr[r][c], r, c);
    }
}

// ---- once per refill or move ----

void GameDoObj::SetBigObjCan() {
    if (!m_bigReached) return;
    m_bigReached = false;
    GameControl* gc = gameControl;
    for (int c = 0; c < gc->Col_InMap; ++c)
        for (int r = 0; r < gc->Row_InMap; ++r)
            if (Obstacle* obs = gc->Obstacle_Arr[r][c]; obs && obs->m_kind == kBigBlocker) obs->m_can = true;
}

bool GameDoObj::DoDuck() {
    GameControl* gc = gameControl;
    if (NoneSet(gc->NutEnd_Arr)) return false;  // most boards have no duck exit at all
    bool any = false;
    for (int r = 0; r < gc->Row_InMap; ++r)
        for (int c = 0; c < gc->Col_InMap; ++c) {
            if (gc->NutEnd_Arr[r][c] != 1) continue;
            BaseBox* box = gc->Box_Arr[r][c];
            if (!box || box->m_kind != kDuck) continue;
            gc->gameAction->PlaySound("m_duck");
            gc->gameAction->CollectTarget(r, c, kTargetDuck);
            gc->Box_Arr[r][c] = nullptr;
            gc->gameDown->CellEmptied(r, c);
            box->StopMove();
            ShrinkAway(box, 0.1);
            gc->Status_Arr[r][c] = GC::_Available_;
            any = true;
        }
    if (any)
        engine::Scheduler::Current().After(
            0.2,
            [gc] {
                // Never a second refill over falling pieces: a refill still running (or the one that waits
                // for a colour-clear) takes this one on at its end.
                if (gc->fillDownEnd && !gc->doingColor)
                    gc->gameDown->FillBox();
                else
                    gc->fillWaiting = true;
            },
            gc);
    return any;
}

void GameDoObj::ExtendOil() {
    GameControl* gc = gameControl;
    gc->isExtendOil = false;
    if (NoneSet(gc->OilBg_Arr)) return;  // no oil to spread
    // A cell beside several oil cells is listed once for each, so it is likelier to take the oil.
    std::vector<std::pair<int, int>> cells;
    for (int c = 0; c < gc->Col_InMap; ++c)
        for (int r = 0; r < gc->Row_InMap; ++r) {
            if (!gc->OilBg_Arr[r][c]) continue;
            const int around[4][2] = {{r + 1, c}, {r - 1, c}, {r, c + 1}, {r, c - 1}};
            for (const auto& p : around)
                if (CheckCanExtendOil(p[0], p[1])) cells.emplace_back(p[0], p[1]);
        }
    if (cells.empty()) return;
    const auto [x, y] = cells[engine::Random::Global().Range(0, static_cast<int>(cells.size()))];
    gc->OilBg_Arr[x][y] = true;
    DoOil();
    gc->gameAction->OilExtendAction(x, y);
    engine::Scheduler::Current().After(
        0.2, [this] { JihuoOilBorad(); }, gc);
}

void GameDoObj::ResetJewelry() {
    if (!m_hasJewelry) return;
    GameControl* gc = gameControl;
    for (int c = 0; c < gc->Col_InMap; ++c)
        for (int r = 0; r < gc->Row_InMap; ++r) {
            Obstacle* obs = gc->Obstacle_Arr[r][c];
            if (!obs || obs->m_kind != kJewelry) continue;
            if (!obs->m_can && obs->m_level == 1) {
                obs->m_level = 2;
                obs->DoJewelry();
                gc->gameAction->PlaySound("m_jerry2");
            }
            obs->m_can = false;
        }
}

void GameDoObj::DoIceMachine() {
    if (!m_hasIceMachines) return;
    GameControl* gc = gameControl;
    std::vector<BaseBox*> list;
    for (int r = 0; r < gc->Row_InMap; ++r)
        for (int c = 0; c < gc->Col_InMap; ++c) {
            const Obstacle* obs = gc->Obstacle_Arr[r][c];
            if (!obs || obs->m_kind != kIceMachine) continue;
            // Melting ice near any machine keeps every machine from freezing a piece in this move.
            if (CheckCanNotMakeIce(r, c)) return;
            AddMachinceRoundBox(r, c, list);
        }
    if (list.empty()) return;
    // One piece per move whatever the number of machines; a piece near two machines is likelier.
    BaseBox* box = list[engine::Random::Global().Range(0, static_cast<int>(list.size()))];
    box->SetIce(1);
    box->Rubber()->SetColor(engine::Color(1, 1, 1, 0));
    engine::DOFade(box->Rubber(), 1.0f, 0.1);
    gc->gameAction->IceMachineAction(box->m_row, box->m_col);
    gc->gameAction->PlaySound("m_ice_machine");
}

bool GameDoObj::CheckCanNotMakeIce(int r, int c) const {
    const GameControl* gc = gameControl;
    for (int x = r - 1; x <= r + 1; ++x)
        for (int y = c - 1; y <= c + 1; ++y) {
            if (!gc->InBoard(x, y) || gc->Status_Arr[x][y] < GC::_Prepare_To_Clear_) continue;
            if (const BaseBox* box = gc->Box_Arr[x][y]; box && box->iceLv > 0) return true;
        }
    return false;
}

void GameDoObj::AddMachinceRoundBox(int r, int c, std::vector<BaseBox*>& boxList) const {
    const GameControl* gc = gameControl;
    for (int x = r - 1; x <= r + 1; ++x)
        for (int y = c - 1; y <= c + 1; ++y) {
            if (!gc->InBoard(x, y) || gc->Status_Arr[x][y] != GC::_Available_) continue;
            BaseBox* box = gc->Box_Arr[x][y];
            if (box && box->iceLv <= 0 && box->rubberLv <= 0 && box->m_kind == 0) boxList.push_back(box);
        }
}
