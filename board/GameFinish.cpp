#include "board/GameFinish.h"

#include <vector>

#include "board/BaseBox.h"
#include "board/GameControl.h"
#include "board/GameDown.h"
#include "board/GameMatch.h"
#include "board/rules/GameAction.h"
#include "engine/scene/Widgets.h"
#include "engine/time/Scheduler.h"
#include "engine/tween/Tween.h"
#include "engine/util/Random.h"

namespace {
constexpr int kStone = 7;
constexpr float kCell = 80;

// Whether a plain piece could be swapped into (r, c): an open playable cell, empty or with a draggable piece.
bool CanSwapInto(const GameControl* gc, int r, int c) {
    if (!gc->InBoard(r, c) || gc->ChessBoard_Arr[r][c] != 0) return false;
    if (gc->Cage_Arr[r][c] || gc->Obstacle_Arr[r][c] || gc->PaoPao_Arr[r][c]) return false;
    const BaseBox* box = gc->Box_Arr[r][c];
    return !box || (box->m_kind != kStone && box->iceLv <= 0 && box->rubberLv <= 0);
}

// Two nudges of a piece's picture by `offset` and back, squeezed along the axis it moves on.
void TipNudge(BaseBox* box, engine::Vec2 offset, engine::Vec2 squeeze) {
    engine::Picture* pic = box->m_texture;
    if (!pic) return;
    auto seq = engine::Sequence(pic);
    for (int i = 0; i < 2; ++i) {
        seq.Append(engine::DOLocalMoveBy(pic, offset, 0.2))
            .Join(engine::DOScale(pic, squeeze, 0.2))
            .AppendInterval(0.3)
            .Append(engine::DOLocalMoveBy(pic, offset * -1.0f, 0.2))
            .Join(engine::DOScale(pic, 1.0f, 0.2));
    }
}

// Moves a shuffled piece to the board's centre and on to its new cell; it is on its cell after 1 s whatever
// the tween does.
void ShuffleFlight(GameControl* gc, BaseBox* box) {
    const engine::Vec2 cell = gc->GetPoint(box->m_row, box->m_col).xy();
    auto seq = engine::Sequence(box);
    seq.Append(engine::DOAnchorPos(box, engine::Vec2(0, 0), 0.6).SetEase(engine::Ease::InBack, 1.2f))
        .Append(engine::DOAnchorPos(box, cell, 0.4));
    engine::Scheduler::Current().After(
        1.0, [box, cell] { box->SetPosition(cell); }, box);
}
}  // namespace

// The level end (judging, win, bonus round, revives, combo praise) is in GameFinishEnd.cpp.

// ---- possible moves ----

bool GameFinish::CheckCanMove(int r, int c) const {
    const GameControl* gc = gameControl;
    if (!gc->InBoard(r, c)) return false;
    const BaseBox* box = gc->Box_Arr[r][c];
    return box && box->m_kind != kStone && box->rubberLv <= 0 && box->iceLv <= 0 && !gc->Cage_Arr[r][c] &&
           !gc->PaoPao_Arr[r][c];
}

bool GameFinish::CheckColorSwap(int r, int c) const {
    const GameControl* gc = gameControl;
    if (!gc->InBoard(r, c)) return false;
    const BaseBox* box = gc->Box_Arr[r][c];
    return box && box->iceLv <= 0 && box->rubberLv <= 0 && box->m_type <= 7 && !gc->Cage_Arr[r][c] &&
           !gc->PaoPao_Arr[r][c];
}

bool GameFinish::CheckSwap(BaseBox* box, int r2, int c2) {
    GameControl* gc = gameControl;
    const int r1 = box->m_row, c1 = box->m_col;
    gc->ChangeBoxWithBox(box, r2, c2);
    const bool match = gc->gameMatch->MatchItem(r1, c1, false) || gc->gameMatch->MatchItem(r2, c2, false);
    gc->ChangeBoxWithBox(box, r1, c1);
    return match;
}

bool GameFinish::SpecialMoves(int r, int c) const {
    if (gameControl->Box_Arr[r][c]->m_specialType == SpecialType::Color_Clear) {
        // A colour-clear moves with any uncoated neighbour of colour or special (no hint is shown for it).
        return CheckColorSwap(r + 1, c) || CheckColorSwap(r, c + 1) || CheckColorSwap(r - 1, c) ||
               CheckColorSwap(r, c - 1);
    }
    return true;  // any other special fires on a tap
}

bool GameFinish::CheckCanMatch(bool flag) {
    GameControl* gc = gameControl;
    // Without a hint to show, any move answers and the order of the search does not matter (every trial swap
    // is undone): the specials, which need no trial swap, are judged first, and the scan below skips them.
    const bool specialsFirst = !flag;
    if (specialsFirst)
        for (int c = gc->Col_InMap - 1; c >= 0; --c)
            for (int r = 0; r < gc->Row_InMap; ++r) {
                const BaseBox* box = gc->Box_Arr[r][c];
                if (box && box->m_specialType != SpecialType::No_Clear && CheckCanMove(r, c) &&
                    SpecialMoves(r, c))
                    return true;
            }
    for (int c = gc->Col_InMap - 1; c >= 0; --c)
        for (int r = 0; r < gc->Row_InMap; ++r) {
            if (!CheckCanMove(r, c)) continue;
            BaseBox* box = gc->Box_Arr[r][c];
            if (box->m_specialType != SpecialType::No_Clear) {
                if (!specialsFirst && SpecialMoves(r, c)) return true;
                continue;
            }
            const int next[2][2] = {{r + 1, c}, {r, c + 1}};
            for (const auto& n : next) {
                if (!CanSwapInto(gc, n[0], n[1]) || !CheckSwap(box, n[0], n[1])) continue;
                if (flag) ShowTipAction(box, n[0], n[1]);
                return true;
            }
        }
    return false;
}

bool GameFinish::ValidateBox() {
    return CheckCanMatch(false);
}

// ---- hint ----

void GameFinish::ShowTip() {
    if (gameControl->ControlTouch && CheckCanMatch(false)) CheckCanMatch(true);
}

void GameFinish::ShowTipAction(BaseBox* box1, int r2, int c2) {
    GameControl* gc = gameControl;
    const float xx = static_cast<float>(box1->m_row - r2) * kCell / 6;
    const float yy = static_cast<float>(box1->m_col - c2) * kCell / 6;
    const engine::Vec2 squeeze(xx == 0 ? 1.05f : 0.9f, yy == 0 ? 1.05f : 0.9f);
    TipNudge(box1, engine::Vec2(-xx, -yy), squeeze);
    if (gc->InBoard(r2, c2))
        if (BaseBox* box2 = gc->Box_Arr[r2][c2]) TipNudge(box2, engine::Vec2(xx, yy), squeeze);
}

// ---- reshuffle ----

void GameFinish::NoMoreMatches() {
    GameControl* gc = gameControl;
    if (gc->m_energyFull2) return;  // the energy reward's fly piece may still open a move
    gc->ControlTouch = false;
    gc->m_combo = 1;

    engine::Node* parent = gc->m_effectLayer ? gc->m_effectLayer : gc;
    auto* banner = parent->Add<engine::Picture>("nomorematch", "m3game/combo/nomorematch");
    banner->SetNativeSize();
    banner->SetScale(0.0f);
    auto seq = engine::Sequence(banner);
    seq.AppendInterval(0.8)
        .Append(engine::DOScale(banner, engine::Vec2(1.1f, 1), 0.2))
        .Append(engine::DOScale(banner, engine::Vec2(1, 1.1f), 0.1))
        .Append(engine::DOScale(banner, engine::Vec2(1, 1), 0.1))
        .AppendInterval(0.5)
        .Append(engine::DOScale(banner, engine::Vec2(1.05f, 1.1f), 0.2))
        .Append(engine::DOScale(banner, 0.0f, 0.1));

    engine::Scheduler& sched = engine::Scheduler::Current();
    // The banner pops in after 0.8 s and holds; when it starts to leave (1.7 s) the pieces are shuffled.
    sched.After(
        1.7,
        [this, gc] {
            gc->gameAction->ToolAction(0, 0, 3);
            ExchangeBox();
            engine::Scheduler::Current().After(
                1.4, [gc] { gc->gameDown->FillBox(); }, gc);
        },
        gc);
    sched.After(
        2.0, [banner] { banner->Destroy(); }, banner);
}

void GameFinish::ExchangeBox() {
    GameControl* gc = gameControl;
    gc->gameAction->PlaySound("m_exchange");
    std::vector<BaseBox*> boxes;
    for (int c = 0; c < gc->Col_InMap; ++c)
        for (int r = 0; r < gc->Row_InMap; ++r) {
            if (!CheckCanMove(r, c)) continue;
            BaseBox* box = gc->Box_Arr[r][c];
            if (box->m_kind == 0 && box->m_type <= 6) boxes.push_back(box);
        }
    engine::Random& rnd = engine::Random::Global();
    while (!boxes.empty()) {
        BaseBox* box1 = boxes.front();
        boxes.erase(boxes.begin());
        if (!boxes.empty()) {
            const int i = rnd.Range(0, static_cast<int>(boxes.size()));
            BaseBox* box2 = boxes[i];
            boxes.erase(boxes.begin() + i);
            gc->ChangeBoxWithBox(box1, box2);
            ShuffleFlight(gc, box2);
        }
        ShuffleFlight(gc, box1);
    }
    if (gc->onTurnStep) gc->onTurnStep("shuffle");
}
