// The swap of two cells: which neighbours can take part, the try and undo, and the hand-over to the resolve pass.
#include <memory>

#include "board/BaseBox.h"
#include "board/GameControl.h"
#include "board/GameDown.h"
#include "board/GameGuide.h"
#include "board/GameMatch.h"
#include "board/rules/Cage.h"
#include "board/rules/EffectKit.h"
#include "board/rules/GameAction.h"
#include "board/rules/GameClear.h"
#include "board/rules/GameDoObj.h"
#include "board/rules/Obstacle.h"
#include "board/rules/PaoPao.h"
#include "engine/time/Scheduler.h"
#include "engine/tween/Tween.h"

namespace {
// Both pieces of a swap take this long to reach the other cell (and as long again to come back when refused).
constexpr double kSwapSeconds = 0.2;
// The refusal nudge: this far towards the blocked side, squeezed to this along the push, out and back.
constexpr float kNudgeUnits = 12;
constexpr float kNudgeSqueeze = 0.8f;
constexpr double kNudgeSeconds = 0.15;

// A piece that may have been destroyed while a timed step was pending.
struct Held {
    BaseBox* box = nullptr;
    std::weak_ptr<const bool> alive;
    explicit Held(BaseBox* b) : box(b) {
        if (b) alive = b->AliveToken();
    }
    BaseBox* Get() const {
        auto p = alive.lock();
        return box && p && *p ? box : nullptr;
    }
};
}  // namespace

engine::Vec2 GameControl::GetBox2ByDirection(BaseBox* box1, Direction direction) {
    const engine::Vec2 none{-1, -1};
    if (!box1) return none;
    int r = box1->m_row, c = box1->m_col;
    switch (direction) {
        case Direction::Left: --r; break;
        case Direction::Down: --c; break;
        case Direction::Right: ++r; break;
        case Direction::Up: ++c; break;
    }
    if (!InBoard(r, c) || ChessBoard_Arr[r][c] != 0) return none;
    if (Obstacle_Arr[r][c] || PaoPao_Arr[r][c] || Cage_Arr[r][c]) return none;
    // An empty playable cell is a valid partner: the piece simply moves in if that makes a line.
    if (const BaseBox* b = Box_Arr[r][c]; b && (b->m_kind == 7 || b->iceLv > 0 || b->rubberLv > 0)) return none;
    return {static_cast<float>(r), static_cast<float>(c)};
}

void GameControl::SwapCenter(BaseBox* box1, int r2, int c2) {
    if (!box1 || !InBoard(r2, c2)) return;
    const int r1 = box1->m_row, c1 = box1->m_col;
    if (GuideSwitch) {
        // The tutorial allows only the swap it shows; anything else is ignored and the board stays live.
        if (!Guide_Arr[r1][c1] || !Guide_Arr[r2][c2]) {
            ControlTouch = true;
            return;
        }
        GuideSwitch = false;
        Guide_Arr[r1][c1] = 0;
        Guide_Arr[r2][c2] = 0;
        gameGuide->HideGuide();
    }

    ControlTouch = false;
    // Draws the dragged piece over its partner; only the picture needs that order.
    if (fx::Shown()) box1->SetAsLastSibling();
    BaseBox* box2 = Box_Arr[r2][c2];
    ChangeBoxWithBox(box1, r2, c2);

    const bool special = gameMatch->MatchSpical(box1, box2, false);
    const bool valid = gameMatch->MatchItem(r1, c1, false) || gameMatch->MatchItem(r2, c2, false) || special;
    const engine::Vec2 p1 = GetPoint(r1, c1).xy(), p2 = GetPoint(r2, c2).xy();

    if (!valid) {
        // Undone in the grid at once; the pieces only show the attempt, there and back.
        ChangeBoxWithBox(box1, r1, c1);
        engine::Sequence(box1).Append(engine::DOAnchorPos(box1, p2, kSwapSeconds))
            .Append(engine::DOAnchorPos(box1, p1, kSwapSeconds));
        if (box2)
            engine::Sequence(box2).Append(engine::DOAnchorPos(box2, p1, kSwapSeconds))
                .Append(engine::DOAnchorPos(box2, p2, kSwapSeconds));
        gameAction->PlaySound("m_swap", 2);
        Held h1(box1), h2(box2);
        engine::Scheduler::Current().After(
            2 * kSwapSeconds,
            [this, h1, h2, p1, p2] {
                if (BaseBox* b = h1.Get()) b->SetPosition(p1);
                if (BaseBox* b = h2.Get()) b->SetPosition(p2);
                ControlTouch = true;
            },
            this);
        return;
    }

    gameAction->PlaySound("swap");
    // A special that fires carries the grass of the cell it left over to the cell it fires from (and back).
    if (special) {
        if (GrassBg_Arr[r1][c1]) gameDoObj->SetGrassBg(r2, c2);
        else if (GrassBg_Arr[r2][c2]) gameDoObj->SetGrassBg(r1, c1);
    }
    // The pieces are set in their new places when the swap lands; the slide there is only for the eye.
    if (fx::Shown()) {
        engine::DOAnchorPos(box1, p2, kSwapSeconds);
        if (box2) engine::DOAnchorPos(box2, p1, kSwapSeconds);
    }

    Held h1(box1), h2(box2);
    engine::Scheduler::Current().After(
        kSwapSeconds,
        [this, h1, h2, r1, c1, r2, c2, p1, p2] {
            BaseBox* b1 = h1.Get();
            BaseBox* b2 = h2.Get();
            if (b1) b1->SetPosition(p2);
            if (b2) b2->SetPosition(p1);
            m_moveNum -= 1;
            SetMove();
            isExtendOil = true;
            // Two specials swapped together make a combination, which resolves on its own timers.
            if (gameClear->MatchSuper(b1, b2)) {
                if (m_superTime > 0)
                    engine::Scheduler::Current().After(
                        m_superTime,
                        [this] {
                            m_superTime = -1;
                            DoClear(true);
                        },
                        this);
                return;
            }
            gameMatch->MatchItem(r1, c1, true);
            gameMatch->MatchItem(r2, c2, true);
            gameMatch->MatchSpical(b1, b2, true);
            // The pass starts from the marks the swap and their hits leave, taken once for both; an ice
            // machine's freezing marks no cell.
            PassCells marked(*this);
            gameMatch->MatchObstacle(marked);
            gameDoObj->DoIceMachine();
            DoClear(true, marked);
        },
        this);
}

void GameControl::NotSwapAction(BaseBox* box1, Direction direction) {
    if (!box1) return;
    engine::Vec2 push{0, 0}, squeeze{1, 1};
    switch (direction) {
        case Direction::Left: push = {-kNudgeUnits, 0}, squeeze = {kNudgeSqueeze, 1}; break;
        case Direction::Right: push = {kNudgeUnits, 0}, squeeze = {kNudgeSqueeze, 1}; break;
        case Direction::Down: push = {0, -kNudgeUnits}, squeeze = {1, kNudgeSqueeze}; break;
        case Direction::Up: push = {0, kNudgeUnits}, squeeze = {1, kNudgeSqueeze}; break;
    }
    // From the cell's own place, so nudges repeated in quick succession never drift the piece.
    const engine::Vec2 home = GetPoint(box1->m_row, box1->m_col).xy();
    engine::Sequence(box1)
        .Append(engine::DOAnchorPos(box1, home + push, kNudgeSeconds))
        .Join(engine::DOScale(box1, squeeze, kNudgeSeconds))
        .Append(engine::DOAnchorPos(box1, home, kNudgeSeconds))
        .Join(engine::DOScale(box1, 1.0f, kNudgeSeconds));
}

void GameControl::ChangeBoxWithBox(BaseBox* box1, int row2, int col2) {
    if (!box1 || !InBoard(row2, col2)) return;
    const int r1 = box1->m_row, c1 = box1->m_col;
    BaseBox* other = Box_Arr[row2][col2];
    Box_Arr[r1][c1] = other == box1 ? box1 : other;
    if (!other && gameDown) gameDown->CellEmptied(r1, c1);
    Box_Arr[row2][col2] = box1;
    box1->m_row = row2;
    box1->m_col = col2;
    if (other && other != box1) {
        other->m_row = r1;
        other->m_col = c1;
    }
}

void GameControl::ChangeBoxWithBox(BaseBox* box1, BaseBox* box2) {
    if (!box1 || !box2 || box1 == box2) return;
    const int r1 = box1->m_row, c1 = box1->m_col;
    const int r2 = box2->m_row, c2 = box2->m_col;
    box1->m_row = r2;
    box1->m_col = c2;
    box2->m_row = r1;
    box2->m_col = c1;
    Box_Arr[r2][c2] = box1;
    Box_Arr[r1][c1] = box2;
}

void GameControl::StopTipAction() { ShowTipTime = 100; }

void GameControl::StartTipAction() { ShowTipTime = 0; }
