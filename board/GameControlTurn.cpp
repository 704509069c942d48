// The turn cycle of GameControl: the resolve pass, the end of every refill, and the idle timer.
#include <algorithm>
#include <string>

#include "board/BaseBox.h"
#include "board/GameControl.h"
#include "board/GameDown.h"
#include "board/GameFinish.h"
#include "board/GameGuide.h"
#include "board/GameMatch.h"
#include "board/rules/EffectKit.h"
#include "board/rules/GameAction.h"
#include "board/rules/GameClear.h"
#include "board/rules/GameDoObj.h"
#include "engine/time/Scheduler.h"
#include "engine/tween/Tween.h"

namespace {
constexpr int kTimeBomb = 5;
constexpr int kBalloonType = 7;
// The piece kind of a balloon, which bursts in a pass like a special.
constexpr int kBalloonKind = 1;
// The type of the piece-blockers (bottles, jellies, grass bags, jam), and the kind of a stone.
constexpr int kNoColour = 8;
constexpr int kStoneKind = 7;
constexpr int kTargetBalloon = 11;
constexpr int kTargetBubbleCoat = 18;
// The named call of a resolve pass that hands over to the refill.
constexpr const char* kRefillAfterPass = "RefillAfterPass";
// The named call of the next pass of a chain, once the effects of the last one have marked their cells.
constexpr const char* kNextPass = "NextPass";
// A layer of cell states with every cell available, copied whole where a refill starts from clean cells.
constexpr Layer<int> kAllAvailable = [] {
    Layer<int> layer{};
    for (auto& column : layer) column.fill(GameControl::_Available_);
    return layer;
}();

// The named check, every 0.05 s, for the end of a colour-clear a refill was put off for.
constexpr const char* kRefillAfterColour = "RefillAfterColour";

// A refill put off for a colour-clear while no refill runs starts once the colour-clear is over, unless a refill
// starts meanwhile or another pass has asked for one: those take it on at their own end.
void RefillAfterColour(GameControl* gc) {
    engine::Scheduler::Current().Invoke(gc, kRefillAfterColour, 0.05, [gc] {
        if (!gc->fillWaiting || !gc->fillDownEnd) return;
        if (gc->doingColor) {
            RefillAfterColour(gc);
            return;
        }
        if (engine::Scheduler::Current().IsInvoking(gc, kRefillAfterPass)) return;
        gc->fillWaiting = false;
        gc->fillDownEnd = false;
        gc->ResetStatus();
        gc->gameDown->FillBox();
    });
}
}  // namespace

void GameControl::PopAway(BaseBox* box, double delay) {
    if (fx::Shown()) {
        auto seq = engine::Sequence(box);
        if (delay > 0) seq.AppendInterval(delay);
        seq.Append(engine::DOScale(box, 1.2f, 0.1)).Append(engine::DOScale(box, 0.0f, 0.1));
    }
    engine::Scheduler& s = engine::Scheduler::Current();
    const engine::Micros due = s.Now() + std::max<engine::Micros>(0, engine::ToMicros(delay + 0.2));
    const uint64_t order = s.TakeOrder();
    // A pass pops many pieces for one instant. Calls due together run in the order they were made, so pops
    // with no other call made between them would run back to back: the last call takes the piece instead of
    // a call of its own, and destroys it in its turn.
    if (m_openPop >= 0 && due == m_openPopDue && order == m_openPopOrder + 1 &&
        s.IsPending(m_popCalls[static_cast<size_t>(m_openPop)].timer)) {
        m_popCalls[static_cast<size_t>(m_openPop)].boxes.push_back(box);
        m_openPopOrder = order;
        return;
    }
    // A slot is free once its call has run or was cancelled with the pieces' layer.
    size_t slot = 0;
    while (slot < m_popCalls.size() && s.IsPending(m_popCalls[slot].timer)) ++slot;
    if (slot == m_popCalls.size()) m_popCalls.emplace_back();
    m_popCalls[slot].boxes.clear();
    m_popCalls[slot].boxes.push_back(box);
    // The piece layer owns the call: it is cancelled with the board, and the board's own calls stay the ones
    // the turn cycle waits for.
    m_popCalls[slot].timer = s.AtOrdered(
        due, order, [this, slot] { RunPops(slot); }, m_boxLayer);
    m_openPop = static_cast<int>(slot);
    m_openPopDue = due;
    m_openPopOrder = order;
}

void GameControl::RunPops(size_t slot) {
    PopCall& call = m_popCalls[slot];
    call.timer = 0;
    if (m_openPop == static_cast<int>(slot)) m_openPop = -1;
    // Taken out first: a destroy that pops more pieces starts a call of its own.
    m_popping.swap(call.boxes);
    for (BaseBox* box : m_popping) box->Destroy();
    m_popping.clear();
}

void GameControl::CancelPops() {
    engine::Scheduler& s = engine::Scheduler::Current();
    for (PopCall& call : m_popCalls) {
        if (call.timer != 0) s.Cancel(call.timer);
        call.timer = 0;
        call.boxes.clear();
    }
    m_openPop = -1;
}

void GameControl::DoClear(bool flag) {
    DoClear(flag, PassCells(*this));
}

void GameControl::DoClear(bool flag, const PassCells& marked) {
    if (gameFinish->isSkip) return;
    ShowTipTime = 100;

    // The steps up to the clearing visit only the cells marked now: none of them marks a cell.
    // Forming specials draw their lines in first, so the drawn-in pieces leave the grid before anything is
    // cleared.
    marked.EachByR([&](int r, int c) {
        if (Status_Arr[r][c] <= _Prepare_To_Clear_ || !Box_Arr[r][c]) return;
        if (Status_Arr[r][c] == __Create_Fly_Clear) {
            gameMatch->ContractS(r, c);
        } else {
            gameMatch->ContractX(r, c);
            gameMatch->ContractY(r, c);
        }
        if (BaseBox* seed = Box_Arr[r][c];
            seed && seed->m_bContract &&
            std::find(m_contracted.begin(), m_contracted.end(), seed) == m_contracted.end())
            m_contracted.push_back(seed);
    });

    // One look over the marked cells finds those with a special or a balloon, with a cage, with a floor or
    // oil, with a hit mark, and with a coat or a piece-blocker: the steps for those find their cells among
    // them. None of the steps gives a marked cell any of those (the hits they start come later; a blocker
    // that leaves a piece in its cell closes the cell), so each still meets every cell it works on.
    PassCells fired, caged, floored, hit, coated;
    marked.EachByC([&](int r, int c) {
        if (const BaseBox* box = Box_Arr[r][c]) {
            if (box->m_specialType != SpecialType::No_Clear || box->m_kind == kBalloonKind) fired.Add(r, c);
            if (box->iceLv > 0 || box->rubberLv > 0 || box->m_type == kNoColour || box->m_kind == kStoneKind)
                coated.Add(r, c);
        }
        if (Cage_Arr[r][c]) caged.Add(r, c);
        if (Floor_Arr[r][c] || OilBg_Arr[r][c]) floored.Add(r, c);
        if (ObsStatus_Arr[r][c] == _Obs_Hit_) hit.Add(r, c);
        if (Obstacle_Arr[r][c]) coated.Add(r, c);
    });
    const float a = gameClear->DoSpecial(fired);
    gameDoObj->DoCage(caged);
    gameDoObj->DoFloor(floored);
    gameDoObj->DoObstacle(hit);
    gameDoObj->DoIce(coated);
    const float b = m_clearTime;
    m_clearTime = -1;
    gameDoObj->DoGrass();

    // Never below -1: a time bomb tick skipped where none was placed (it would answer -1) leaves it as it is.
    float wait = std::max(a, b);
    double settle = 0.25;
    // The gathering mark is kept right on every piece, reached by the pass or not; that touches nothing else,
    // so it is done first, and the clearing then visits only the marked cells and the time bombs. Only the
    // seeds of passes draw pieces in, so where no time bomb was placed only those seeds are looked at.
    PassCells clearing = marked;
    if (m_hasTimeBombs) {
        for (int r = 0; r < Row_InMap; ++r)
            for (int c = 0; c < Col_InMap; ++c) {
                BaseBox* box = Box_Arr[r][c];
                if (!box) continue;
                if (box->m_kind == kTimeBomb) {
                    clearing.Add(r, c);
                    continue;
                }
                // A seed whose cage or ice answered the hit forms nothing; it must not stay marked as
                // gathering, or it could never start a line again.
                if (box->m_bContract && Status_Arr[r][c] <= _Available_) box->m_bContract = false;
            }
    } else {
        // Pieces drawn in leave the grid, so the seeds are the only pieces on it that can hold the mark.
        for (BaseBox* seed : m_contracted) {
            const int r = seed->m_row, c = seed->m_col;
            if (seed->m_bContract && InBoard(r, c) && Box_Arr[r][c] == seed && Status_Arr[r][c] <= _Available_)
                seed->m_bContract = false;
        }
    }
    // A seed leaves the list once its mark is gone: its special formed, the step above took the mark, or the
    // piece was freed and renewed.
    if (!m_contracted.empty())
        std::erase_if(m_contracted, [](const BaseBox* seed) { return !seed->m_bContract; });
    clearing.EachByR([&](int r, int c) {
        BaseBox* box = Box_Arr[r][c];
        if (!box) return;
        int& state = Status_Arr[r][c];
        if (box->m_kind == kTimeBomb) {
            // Time bombs are never cleared by hits; they count down by colour.
            state = _Available_;
            return;
        }
        if (box->m_specialType != SpecialType::No_Clear) return;  // fired by the special effects
        if (state == _Prepare_To_Clear_) {
            m_energy += 10;
            SetEnergy();
            if (box->m_isBubble) {
                gameAction->PlaySound("m_bubble");
                gameAction->CollectTarget(r, c, kTargetBubbleCoat);
            }
            const int type = box->m_type;
            bool counted;
            if (type == kBalloonType) {
                counted = gameAction->CollectTarget(r, c, kTargetBalloon);
            } else {
                counted = gameAction->CollectTarget(r, c, type);
                if (m_hasTimeBombs) wait = std::max(wait, gameDoObj->DoTimeBomb(type));
            }
            box->StopMove();
            if (counted || type > 6) {
                GameDoObj::ShrinkAway(box, 0.1);
            } else {
                gameAction->BoxAction(r, c, type);
                PopAway(box, 0);
            }
            Box_Arr[r][c] = nullptr;
            gameDown->CellEmptied(r, c);
            state = _Available_;
        } else if (state > _Prepare_To_Clear_) {
            m_energy += 10;
            if (box->m_isBubble) {
                box->m_isBubble = false;
                if (box->m_rubber) box->m_rubber->SetActive(false);
                gameAction->PlaySound("m_bubble");
                gameAction->CollectTarget(r, c, kTargetBubbleCoat);
            }
            if (box->m_type == kBalloonType) {
                gameAction->CollectTarget(r, c, kTargetBalloon);
            } else {
                gameAction->CollectTarget(r, c, box->m_type);
                if (m_hasTimeBombs) wait = std::max(wait, gameDoObj->DoTimeBomb(box->m_type));
            }
            if (state == __Create_Qiu_Clear_) {
                // Three balloons make no special: the seed balloon pops once the others have flown in.
                box->StopMove();
                PopAway(box, 0.2);
                Box_Arr[r][c] = nullptr;
                gameDown->CellEmptied(r, c);
                state = _Available_;
            } else {
                RecoverBoxType(box->m_type);
                gameMatch->MakeCombine(r, c, state);
                state = _Build_Special_;
            }
            settle = 0.3;
        }
    });
    SetEnergy();
    if (onTurnStep) onTurnStep("pass");

    if (wait > 0) {
        // A long effect lets the pass after it refill, even when this one was told not to.
        if (wait >= 0.8f) flag = true;
        engine::Scheduler::Current().Invoke(this, kNextPass, wait, [this, flag] { DoClear(flag); });
        return;
    }
    // A refill that ended while this chain still ran left the move to it: it refills even if told not to.
    if (!flag && !m_restHeld) return;
    // AudioManger.PlayMatchSound(m_combo) plays "match" + the combo level for levels 1 to 8.
    static constexpr const char* kMatchSounds[] = {"match1", "match2", "match3", "match4",
                                                   "match5", "match6", "match7", "match8"};
    if (m_combo >= 1 && m_combo <= 8) gameAction->PlaySound(kMatchSounds[m_combo - 1]);
    // Named, so the end of a refill that finishes first knows a pass still has its refill to come.
    engine::Scheduler::Current().Invoke(
        this, kRefillAfterPass, settle,
        [this] {
            if (fillDownEnd && !doingColor) {
                fillDownEnd = false;
                m_restHeld = false;
                ResetStatus();
                gameDown->FillBox();
            } else {
                // The running refill picks this one up at its end; with none running, the colour-clear's end has
                // nothing to pick it up, so the board watches for that end itself.
                fillWaiting = true;
                if (fillDownEnd) RefillAfterColour(this);
            }
        });
}

void GameControl::ResetStatus() {
    Status_Arr = kAllAvailable;
    ObsStatus_Arr = kAllAvailable;
}

void GameControl::FillBoxEnd() {
    fillDownEnd = true;
    gameDoObj->SetBigObjCan();

    // One scan finds the lines and serves the marking: the ducks that leave before it never take part in one.
    GameMatch::CascadeCells found;
    if (gameMatch->FindCascades(found)) {
        m_combo += 1;
        gameDoObj->DoDuck();
        gameMatch->MarkCascades(found);
        // The pass starts from the marks the cascades and their hits leave, taken once for both.
        PassCells marked(*this);
        gameMatch->MatchObstacle(marked);
        DoClear(true, marked);
        fillWaiting = false;
        return;
    }
    if (fillWaiting) {
        // The first refill of a level, or one asked for while another ran: one more before the board rests.
        // The pass that asked for it may have left its marks (a blocker's cell closed for that pass); like
        // every refill after a pass, this one starts from clean cells.
        fillWaiting = false;
        ResetStatus();
        gameDown->FillBox();
        return;
    }
    if (gameDoObj->DoDuck()) return;             // the ducks' own refill carries on
    if (m_flyCount > 0 || m_energyFull) return;  // the flies and the energy reward carry on when they land
    // A pass that ran during this refill (a fly landing) asks for its own refill shortly; that one ends the move.
    if (engine::Scheduler::Current().IsInvoking(this, kRefillAfterPass)) return;
    // A chain of passes still marking cells (a fly that landed during this refill set off a special) must not
    // find the board at rest; the chain's last pass refills and that refill ends the move.
    if (engine::Scheduler::Current().IsInvoking(this, kNextPass)) {
        m_restHeld = true;
        return;
    }
    if (!gameFinish->CheckCanMatch(false)) {
        gameFinish->NoMoreMatches();
        return;
    }
    if (isExtendOil) gameDoObj->ExtendOil();
    if (gameFinish->CheckGame()) return;
    gameDoObj->ResetJewelry();
    gameGuide->ShowGuide();
    gameFinish->DoCombo();
    m_restHeld = false;
    ControlTouch = true;
    ShowTipTime = 0;
    if (onTurnStep) onTurnStep("rest");
}

void GameControl::OnTimer() {
    // A move holds ShowTipTime at 100, which never reaches the hint until the board rests again.
    if (ShowTipTime == 5) {
        ShowTipTime = 0;
        gameFinish->ShowTip();
    } else {
        ShowTipTime += 1;
    }
}
