// Combinations of two swapped specials: which pair makes which effect, how long the turn cycle waits before
// the first pass, and the combination effects themselves.
//
// The swap has already exchanged the two pieces on the grid: box1, the dragged piece, stands in the cell it
// was dragged onto ("here"), box2 in box1's old cell, a neighbour of here. Every combination hits here and
// that neighbour, so the two spent pieces, hidden at once, leave the board as plain pieces in the first pass.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "board/BaseBox.h"
#include "board/GameControl.h"
#include "board/GameMatch.h"
#include "board/rules/EffectKit.h"
#include "board/rules/GameAction.h"
#include "board/rules/GameClear.h"
#include "board/rules/GameDoObj.h"
#include "engine/time/Scheduler.h"
#include "engine/tween/Tween.h"
#include "engine/util/Random.h"
#include "engine/scene/NodeRef.h"

namespace {
using GC = GameControl;
using ST = SpecialType;

// A node that may be destroyed by someone else before a timer of ours runs.
using Watched = engine::NodeRef;

// A spent special: it keeps its cell as a plain, invisible piece until the first pass clears it.
void Hide(BaseBox* box) {
    box->m_specialType = ST::No_Clear;
    box->SetActive(false);
}

bool IsLine(ST s) {
    return s == ST::Row_Clear || s == ST::Col_Clear;
}
}  // namespace

bool GameClear::MatchSuper(BaseBox* box1, BaseBox* box2) {
    GameControl* gc = gameControl;
    if (!box1 || !box2) return false;
    const ST s1 = box1->m_specialType, s2 = box2->m_specialType;
    const int r = box1->m_row, c = box1->m_col;
    auto pair = [&](ST a, ST b) { return (s1 == a && s2 == b) || (s1 == b && s2 == a); };

    if (s1 == ST::Color_Clear || s2 == ST::Color_Clear) {
        BaseBox* colour = s1 == ST::Color_Clear ? box1 : box2;
        BaseBox* other = colour == box1 ? box2 : box1;
        const ST o = other->m_specialType;
        const int cr = colour->m_row, cc = colour->m_col;
        if (o == ST::Color_Clear) {
            Hide(box1);
            Hide(box2);
            MatchAll(r, c);
            gc->m_superTime = 0.8f;
            return true;
        }
        if (o != ST::No_Clear) {
            // The line, bomb or fly piece goes off in the first pass, with the pieces the colour turned.
            colour->m_specialType = ST::No_Clear;
            gc->Status_Arr[other->m_row][other->m_col] = GC::_Prepare_To_Clear_;
            if (IsLine(o))
                gc->m_superTime = MatchColorCol(cr, cc);
            else if (o == ST::Area_Clear)
                gc->m_superTime = MatchColorArea(cr, cc);
            else
                gc->m_superTime = MatchColorFly(cr, cc);
            return true;
        }
        // Bottles, jellies and the other colourless pieces give the colour piece nothing to take.
        if (other->m_type > 7) return false;
        colour->m_specialType = ST::No_Clear;
        gc->m_superTime = MatchColor(cr, cc, other->m_type, other->m_kind);
        return true;
    }
    if (s1 == ST::Fly_Clear && s2 == ST::Fly_Clear) {
        Hide(box1);
        Hide(box2);
        FlyFly(r, c);
        gc->m_superTime = 0.1f;
        return true;
    }
    if (s1 == ST::Fly_Clear || s2 == ST::Fly_Clear) {
        const ST o = s1 == ST::Fly_Clear ? s2 : s1;
        // What the fly piece does where it lands.
        const int eff = o == ST::Row_Clear ? 5 : o == ST::Col_Clear ? 6 : o == ST::Area_Clear ? 7 : 0;
        if (eff == 0) return false;
        Hide(box1);
        Hide(box2);
        MarkAvail(r, c, 0);
        MatchFly(r, c, eff);
        gc->m_superTime = 0.1f;
        return true;
    }
    if (s1 == ST::Area_Clear && s2 == ST::Area_Clear) {
        Hide(box1);
        Hide(box2);
        MatchBombBomb(r, c);
        gc->m_superTime = 0.9f;
        return true;
    }
    if (pair(ST::Area_Clear, ST::Row_Clear) || pair(ST::Area_Clear, ST::Col_Clear)) {
        Hide(box1);
        Hide(box2);
        MatchBombCol(r, c);
        gc->m_superTime = 0.8f;
        return true;
    }
    if (IsLine(s1) && IsLine(s2)) {
        // Whichever way round they were dragged, the cross goes through the dragged piece's new cell.
        Hide(box1);
        Hide(box2);
        MatchColRow(r, c, 1);
        gc->m_superTime = 0.8f;
        return true;
    }
    return false;
}

void GameClear::MatchAll(int r, int c) {
    GameControl* gc = gameControl;
    const bool grass = gc->InBoard(r, c) && gc->GrassBg_Arr[r][c];
    for (int y = 0; y < gc->Col_InMap; ++y)
        for (int x = 0; x < gc->Row_InMap; ++x) {
            MarkAvail(x, y, std::max(std::abs(x - r), std::abs(y - c)));
            if (grass) gc->gameDoObj->SetGrassBg(x, y);
        }
    gc->gameAction->PlaySound("color_color");
    gc->gameAction->DbColorAction(r, c);
}

float GameClear::MatchColorCol(int r, int c) {
    return MatchColorSpecial(r, c, static_cast<int>(ST::Row_Clear));
}

float GameClear::MatchColorArea(int r, int c) {
    return MatchColorSpecial(r, c, static_cast<int>(ST::Area_Clear));
}

float GameClear::MatchColorFly(int r, int c) {
    return MatchColorSpecial(r, c, static_cast<int>(ST::Fly_Clear));
}

float GameClear::MatchColorSpecial(int r, int c, int special) {
    GameControl* gc = gameControl;
    GameAction* act = gc->gameAction.get();
    engine::Scheduler& s = engine::Scheduler::Current();
    const bool inBoard = gc->InBoard(r, c);
    const bool grass = inBoard && gc->GrassBg_Arr[r][c];
    const bool lines = special == static_cast<int>(ST::Row_Clear);

    if (inBoard)
        if (BaseBox* own = gc->Box_Arr[r][c]) Hide(own);
    act->ColorAction(r, c);
    act->PlaySound("color_begin");
    const Watched anim(act->ColorAnimation(r, c));
    if (inBoard) gc->Status_Arr[r][c] = GC::_Prepare_To_Clear_;

    const int t = GetColorType();
    std::vector<BoardCell> cells;
    for (int y = 0; y < gc->Col_InMap; ++y)
        for (int x = 0; x < gc->Row_InMap; ++x)
            if (gc->gameMatch->CheckSame(x, y, t, 0)) cells.push_back({x, y});
    const int n = static_cast<int>(cells.size());

    for (int i = 1; i <= n; ++i) {
        const int x = cells[i - 1].r, y = cells[i - 1].c;
        if (grass) gc->GrassBg_Arr[x][y] = true;
        const Watched piece(gc->Box_Arr[x][y]);
        // The trail is only a picture; its calls keep their times without it.
        const Watched trail(fx::Shown() ? act->ColorTrail(r, c, t) : nullptr);
        const engine::Vec2 dest = gc->GetPoint(x, y).xy();
        const double leave = i * 0.06 + 0.1;
        const double arrive = leave + 0.4;  // i x 0.06 + 0.5: the piece turns special
        const double gone = arrive + 0.5;
        const double fire = gone + i * 0.06 + 0.5;  // i x 0.12 + 1.5: its own pass
        // The trail waits out of sight until its turn to leave.
        if (auto* p = trail.Get()) p->SetActive(false);
        s.After(
            leave,
            [act, trail, dest] {
                act->PlaySound("color_line");
                if (auto* p = trail.Get()) {
                    p->SetActive(true);
                    engine::DOLocalMove(p, dest, 0.4);
                }
            },
            gc);
        s.After(
            arrive,
            [gc, act, piece, x, y, special, lines] {
                // Nothing falls during the combination, so a piece still in the cell is the one the trail was
                // sent to.
                auto* b = piece.Get<BaseBox>();
                if (!b || gc->Box_Arr[x][y] != b) return;
                act->BuildAction(x, y);
                if (gc->Cage_Arr[x][y] || b->iceLv > 0 || b->rubberLv > 0) return;
                b->SetScale(0.0f);
                if (fx::Shown())
                    engine::Sequence(b)
                        .Append(engine::DOScale(b, 1.1f, 0.2))
                        .Append(engine::DOScale(b, 1.0f, 0.2));
                // The piece's festival bear is collected here (CollectBear) once the festival counter exists.
                int kind = special;
                if (lines)
                    kind = engine::Random::Global().Range(0, 2) == 1 ? static_cast<int>(ST::Col_Clear)
                                                                     : static_cast<int>(ST::Row_Clear);
                b->SetSpecial(kind);
            },
            gc);
        s.After(
            gone,
            [trail] {
                if (auto* p = trail.Get()) p->Destroy();
            },
            gc);
        s.After(
            fire,
            [gc, piece, x, y, last = i == n] {
                // A refill started by an earlier pass (a fly landing) may have moved the piece: it is the
                // piece that goes off, not whatever fell into its old cell.
                int fr = x, fc = y;
                if (auto* b = piece.Get<BaseBox>();
                    b && gc->InBoard(b->m_row, b->m_col) && gc->Box_Arr[b->m_row][b->m_col] == b) {
                    fr = b->m_row;
                    fc = b->m_col;
                }
                gc->Status_Arr[fr][fc] = GC::_Prepare_To_Clear_;
                gc->DoClear(last);
            },
            gc);
    }

    s.After(
        n * 0.06 + 0.6,
        [act, anim, r, c] {
            auto* a = anim.Get<AutoDestroy>();
            GameAction::ColorAnimationOver(a);
            act->ColorEnd(r, c);
            engine::Scheduler::Current().After(
                0.6,
                [anim] {
                    if (auto* p = anim.Get()) p->Destroy();
                },
                anim.node);
        },
        gc);
    return n > 0 ? -1.0f : 1.0f;
}

void GameClear::FlyFly(int r, int c) {
    GameControl* gc = gameControl;
    const bool grass = gc->InBoard(r, c) && gc->GrassBg_Arr[r][c];
    for (int dc = -1; dc <= 1; ++dc)
        for (int dr = -1; dr <= 1; ++dr) {
            MarkAvail(r + dr, c + dc, std::max(std::abs(dr), std::abs(dc)));
            if (grass) gc->gameDoObj->SetGrassBg(r + dr, c + dc);
        }
    for (int k = 1; k <= 3; ++k)
        engine::Scheduler::Current().After(
            0.2 * k, [this, r, c] { MatchFly(r, c, 0); }, gc);
}

void GameClear::MatchBombCol(int r, int c) {
    GameControl* gc = gameControl;
    gc->gameAction->BombColAction(r, c);
    gc->gameAction->PlaySound("col_bomb");
    engine::Scheduler::Current().After(
        0.6,
        [this, gc, r, c] {
            const bool grass = gc->InBoard(r, c) && gc->GrassBg_Arr[r][c];
            for (int y = c - 1; y <= c + 1; ++y) {
                if (y < 0 || y >= gc->Col_InMap) continue;
                if (grass) gc->gameDoObj->SetGrassBg(r, y);
                MatchRow(r, y, 1);
            }
            for (int x = r - 1; x <= r + 1; ++x) {
                if (x < 0 || x >= gc->Row_InMap) continue;
                if (grass) gc->gameDoObj->SetGrassBg(x, c);
                MatchCol(x, c, 1);
            }
        },
        gc);
}

void GameClear::MatchBombBomb(int r, int c) {
    GameControl* gc = gameControl;
    gc->gameAction->PlaySound("m_super");
    const bool grass = gc->InBoard(r, c) && gc->GrassBg_Arr[r][c];
    for (int dc = -3; dc <= 3; ++dc)
        for (int dr = -3; dr <= 3; ++dr) {
            if (std::abs(dr) == 3 && std::abs(dc) == 3) continue;  // the 7 x 7 square loses its four corners
            MarkAvail(r + dr, c + dc, std::max(std::abs(dr), std::abs(dc)));
            if (grass) gc->gameDoObj->SetGrassBg(r + dr, c + dc);
        }
    gc->gameAction->DbBombAction(r, c);
}

void GameClear::MatchColRow(int r, int c, int flag) {
    GameControl* gc = gameControl;
    gc->gameAction->ColColAction(r, c);
    gc->gameAction->PlaySound("col_col");
    engine::Scheduler::Current().After(
        0.6,
        [this, r, c, flag] {
            MatchRow(r, c, flag);
            MatchCol(r, c, flag);
        },
        gc);
}
