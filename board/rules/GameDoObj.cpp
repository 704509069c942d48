/*
 * Applies one pass's hits to what covers, underlies or replaces the plain pieces, and keeps the
 * grass and oil counts. The Do methods pick cells by their marks in Status_Arr and ObsStatus_Arr,
 * and the Clear methods take one level off, play the effects and empty the grid slot before the
 * node shrinks away. A layer that absorbs a hit resets the cell's mark, so steps that run later in
 * the pass leave what it covers alone; the order of the steps therefore decides what a hit
 * reaches. Grass and oil are flags on the cells, from which DoGrass and DoOil derive the target
 * progress.
 */
#include "board/rules/GameDoObj.h"

#include <algorithm>
#include <vector>

#include "board/BaseBox.h"
#include "board/GameControl.h"
#include "board/GameDown.h"
#include "board/rules/Cage.h"
#include "board/rules/EffectKit.h"
#include "board/rules/Floor.h"
#include "board/rules/GameAction.h"
#include "board/rules/GameClear.h"
#include "board/rules/Obstacle.h"
#include "board/rules/PaoPao.h"
#include "engine/time/Scheduler.h"
#include "engine/tween/Tween.h"
#include "engine/util/Random.h"

namespace {
// Kinds of the piece-sized blockers that react to hits.
constexpr int kBottle = 0;
constexpr int kJelly = 2;
constexpr int kDiamond = 3;
constexpr int kGrassBag = 4;
// Time bombs and stones can carry an ordinary m_type: DoTimeBomb matches it, and ClearRubber tests
// a stone by kind. Bottles, jellies, grass bags and jams take damage only when m_type is 8.
constexpr int kTimeBomb = 5;
constexpr int kStone = 7;
constexpr int kJam = 8;
// Target codes the damage steps report.
constexpr int kTargetBottle = 7;
constexpr int kTargetFloor = 9;
constexpr int kTargetGrass = 10;
constexpr int kTargetDiamond = 12;
constexpr int kTargetJelly = 15;
constexpr int kTargetBubbleCoat = 18;
constexpr int kTargetGrassStone = 19;
constexpr int kTargetOil = 20;
}  // namespace

// Callers empty the grid slot first, so the cell is free while the picture still shrinks. The node
// stays valid until delay + seconds: with 0.2 and a delay of 0.1 it is destroyed after 0.3 s. A
// null node is ignored.
void GameDoObj::ShrinkAway(engine::Node* node, double seconds, double delay) {
    if (!node) return;
    if (fx::Shown()) {
        auto seq = engine::Sequence(node);
        if (delay > 0) seq.AppendInterval(delay);
        seq.Append(engine::DOScale(node, 0.0f, seconds));
    }
    // The removal is timed on the scheduler, so the node goes even if its tween is cut short.
    engine::Scheduler::Current().After(
        delay + seconds, [node] { node->Destroy(); }, node);
}

// ---- cages ----

void GameDoObj::DoCage(const PassCells& marked) {
    GameControl* gc = gameControl;
    marked.EachByC([&](int r, int c) {
        if (gc->Cage_Arr[r][c]) ClearCage(r, c);
    });
}

void GameDoObj::ClearCage(int r, int c) {
    GameControl* gc = gameControl;
    Cage* cage = gc->Cage_Arr[r][c];
    if (!cage) return;
    // Either mark is enough: a status above _Build_Special_ or an obstacle hit. Both together
    // still cost one level, because both are reset below.
    if (gc->Status_Arr[r][c] <= GameControl::_Build_Special_ &&
        gc->ObsStatus_Arr[r][c] != GameControl::_Obs_Hit_)
        return;
    cage->m_level -= 1;
    gc->gameAction->CageAction(r, c);
    gc->gameAction->PlaySound("m_cage");
    if (cage->m_level <= 0) {
        gc->Cage_Arr[r][c] = nullptr;
        // Told only after the slot is null, so gameDown finds the cell without its cage.
        gc->gameDown->FixedCellsChanged(r);
        ShrinkAway(cage, 0.1);
    } else {
        cage->SetLevel();
    }
    // The caged piece is never cleared by the hit that reaches its cage, even when the cage breaks.
    gc->Status_Arr[r][c] = GameControl::_Available_;
    // Once a cage has broken, Cage_Arr no longer shields the cell in ClearFloor; these resets do,
    // and they also stop DoIce from spending the same hit on the piece inside.
    gc->ObsStatus_Arr[r][c] = GameControl::_Available_;
}

// ---- floors and oil ----

void GameDoObj::DoFloor(const PassCells& marked) {
    GameControl* gc = gameControl;
    marked.EachByC([&](int r, int c) {
        // Most cleared cells have neither floor nor oil under them.
        if (gc->Status_Arr[r][c] >= GameControl::_Prepare_To_Clear_ &&
            (gc->Floor_Arr[r][c] || gc->OilBg_Arr[r][c]))
            ClearFloor(r, c);
    });
}

void GameDoObj::ClearFloor(int r, int c) {
    GameControl* gc = gameControl;
    // The status is left as it is, so the piece above the floor can still be cleared in the same
    // pass.
    if (gc->Status_Arr[r][c] < GameControl::_Prepare_To_Clear_ || gc->Cage_Arr[r][c]) return;
    if (Floor* floor = gc->Floor_Arr[r][c]) {
        floor->m_level -= 1;
        gc->gameAction->PlaySound("m_sand");
        gc->gameAction->FloorAction(r, c);
        if (floor->m_level <= 0) {
            gc->gameAction->CollectTarget(r, c, kTargetFloor);
            gc->Floor_Arr[r][c] = nullptr;
            ShrinkAway(floor, 0.1);
        } else {
            floor->SetLevel();
        }
    }
    if (gc->OilBg_Arr[r][c]) {
        gc->gameAction->PlaySound("m_sand");
        gc->gameAction->OilAction(r, c);
        // Dropped before DoOil, which recounts the whole board and would otherwise still include
        // this cell.
        gc->OilBg_Arr[r][c] = false;
        DoOil();
        JihuoOilBorad();
        // Cleaning oil in a move keeps it from spreading at the end of that move.
        gc->isExtendOil = false;
    }
}

// ---- bubble blockers and blockers ----

void GameDoObj::DoObstacle() {
    DoObstacle(PassCells(*gameControl));
}

void GameDoObj::DoObstacle(const PassCells& marked) {
    GameControl* gc = gameControl;
    marked.EachByC([&](int r, int c) {
        // A bubble shields a blocker in the same cell: the hit goes to the bubble alone, and the
        // blocker needs a further hit after the bubble is gone.
        if (gc->ObsStatus_Arr[r][c] != GameControl::_Obs_Hit_) return;
        if (gc->PaoPao_Arr[r][c])
            ClearPaoPao(r, c);
        else if (gc->Obstacle_Arr[r][c])
            ClearObstacle(r, c);
    });
}

// The hit mark is tested in DoObstacle, not here, so a direct call takes a level whether or not
// the cell was hit.
void GameDoObj::ClearPaoPao(int r, int c) {
    GameControl* gc = gameControl;
    PaoPao* pao = gc->PaoPao_Arr[r][c];
    if (!pao) return;
    pao->m_level -= 1;
    gc->gameAction->ObstacleAction(r, c, 1);
    gc->gameAction->PlaySound("m_wood");
    if (pao->m_level <= 0) {
        gc->PaoPao_Arr[r][c] = nullptr;
        gc->gameDown->FixedCellsChanged(r);
        ShrinkAway(pao, 0.1);
    } else {
        pao->SetLevel();
    }
    // The piece under the bubble stays, and the cell cannot be hit again this pass.
    gc->ObsStatus_Arr[r][c] = GameControl::_Available_;
    gc->Status_Arr[r][c] = GameControl::_Disabled_;
}

// ---- coats and piece-blockers ----

void GameDoObj::DoIce(const PassCells& marked) {
    GameControl* gc = gameControl;
    marked.EachByC([&](int r, int c) {
        // Ice melts and coats or piece-blockers take damage only where the pass clears or hits the cell.
        if (gc->Status_Arr[r][c] < GameControl::_Prepare_To_Clear_ &&
            gc->ObsStatus_Arr[r][c] != GameControl::_Obs_Hit_)
            return;
        BaseBox* box = gc->Box_Arr[r][c];
        if (!box) return;
        // One hit damages only the outermost layer. With iceLv 1 and rubberLv 2, the first hit
        // melts the ice and leaves the rubber at 2.
        if (box->iceLv > 0)
            ClearIce(r, c);
        else if (box->rubberLv > 0 || box->m_type == 8 || box->m_kind == kStone)
            ClearRubber(r, c);
    });
}

void GameDoObj::ClearIce(int r, int c) {
    GameControl* gc = gameControl;
    BaseBox* box = gc->Box_Arr[r][c];
    // Ice needs the clear status itself. DoIce also sends cells that have only an obstacle hit,
    // and those return here with the ice intact.
    if (!box || gc->Status_Arr[r][c] < GameControl::_Prepare_To_Clear_) return;
    gc->gameAction->IceAction(r, c);
    box->iceLv -= 1;
    box->SetIce(box->iceLv);
    gc->gameAction->PlaySound("m_ice");
    // A match through an iced piece only melts one layer; the piece stays.
    gc->Status_Arr[r][c] = GameControl::_Available_;
}

// Takes one step of damage from a single layer: rubber first, then the type 8 blockers by kind,
// then stones. Whatever the branch, both marks are used up at the end.
void GameDoObj::ClearRubber(int r, int c) {
    GameControl* gc = gameControl;
    BaseBox* box = gc->Box_Arr[r][c];
    if (!box) return;
    if (gc->ObsStatus_Arr[r][c] != GameControl::_Obs_Hit_ &&
        gc->Status_Arr[r][c] != GameControl::_Prepare_To_Clear_)
        return;
    GameAction* act = gc->gameAction.get();
    // The slot is emptied before gameDown hears of it, and movement stops so that it does not
    // compete with the shrink. The box itself lives on until ShrinkAway's timer.
    auto removeBox = [&](double seconds, double delay) {
        gc->Box_Arr[r][c] = nullptr;
        gc->gameDown->CellEmptied(r, c);
        box->StopMove();
        ShrinkAway(box, seconds, delay);
    };
    // Called only where the piece itself goes, so a jelly in a bubble coat counts the coat once,
    // on its last hit.
    auto bubbleCoat = [&] {
        if (!box->m_isBubble) return;
        act->PlaySound("m_bubble");
        act->CollectTarget(r, c, kTargetBubbleCoat);
    };

    if (box->rubberLv > 0) {
        box->rubberLv -= 1;
        box->SetRubber(box->rubberLv);
        act->PlaySound("m_rubber");
        act->RubberAction(r, c);
        // A diamond is collected with its last rubber layer: from rubberLv 2 the first hit leaves
        // 1 and the second removes it. Other kinds stay on the board uncovered and need further
        // hits.
        if (box->rubberLv == 0 && box->m_kind == kDiamond) {
            act->CollectTarget(r, c, kTargetDiamond);
            removeBox(0.2, 0.1);
        }
    } else if (box->m_type == 8) {
        switch (box->m_kind) {
            case kBottle:
                bubbleCoat();
                act->PlaySound("m_pingzi");
                act->CollectTarget(r, c, kTargetBottle);
                removeBox(0.1, 0);
                break;
            case kJelly:
                box->m_level -= 1;
                box->SetJelly();
                act->PlaySound("m_jelly");
                if (box->m_level > 0) {
                    act->DoFengShanAction(r, c);
                } else {
                    bubbleCoat();
                    act->CollectTarget(r, c, kTargetJelly);
                    removeBox(0.1, 0);
                }
                break;
            case kGrassBag:
                box->m_level -= 1;
                box->SetBagLevel();
                act->PlaySound("m_grassbag");
                if (box->m_level <= 0) {
                    removeBox(0.2, 0);
                    gc->GrassBg_Arr[r][c] = true;
                    gc->gameClear->MatchColRowBag(r, c);
                    // Only ever lengthens the wait: 0.1 becomes 0.3, while 0.5 stays 0.5.
                    gc->m_clearTime = std::max(gc->m_clearTime, 0.3f);
                }
                break;
            case kJam:
                box->m_level -= 1;
                box->SettGuojiangLevel();
                act->PlaySound("m_grassbag");
                act->OilAction(r, c);
                if (box->m_level <= 0) {
                    // The jam leaves the grid before the splash recounts the oil, so it no longer counts 9.
                    removeBox(0.1, 0);
                    GuojiangBomb(r, c);
                }
                break;
            default:  // a diamond without rubber, a duck: hits do nothing
                break;
        }
    } else if (box->m_kind == kStone) {
        // Reached only by stones whose m_type is not 8, since the branch above takes all of type
        // 8.
        box->m_level -= 1;
        box->SetStone();
        act->ChocolateAction(r, c);
        act->PlaySound("m_stone");
        if (box->m_level <= 0) {
            bubbleCoat();
            if (box->m_type == 2) act->CollectTarget(r, c, kTargetGrassStone);
            removeBox(0.1, 0);
        }
    }
    // The plain-piece removal of the pass must not touch this cell again.
    gc->Status_Arr[r][c] = GameControl::_Available_;
    // This also runs when the hit did nothing, so a duck or a bare diamond still uses up the hit.
    gc->ObsStatus_Arr[r][c] = GameControl::_Available_;
}

// ---- grass ----

void GameDoObj::DoGrass() {
    GameControl* gc = gameControl;
    if (NoneSet(gc->GrassBg_Arr)) return;  // most boards have no grass at all
    bool counted = false;
    for (int c = 0; c < gc->Col_InMap; ++c)
        for (int r = 0; r < gc->Row_InMap; ++r) {
            // GrassBg_Arr says the cell has grass, GrassSp_Arr that it has been counted, so no
            // cell counts twice. Grass under a cage is passed over and gets counted by a later
            // call, once the cage is gone.
            if (!gc->GrassBg_Arr[r][c] || gc->ChessBoard_Arr[r][c] != 0 || gc->GrassSp_Arr[r][c] ||
                gc->Cage_Arr[r][c])
                continue;
            gc->GrassSp_Arr[r][c] = true;
            gc->gameAction->PlaySound("grass");
            gc->gameAction->CollectTarget(r, c, kTargetGrass);
            gc->gameAction->GrassAction(r, c);
            counted = true;
        }
    // One border refresh serves all the cells found in this call.
    if (counted)
        engine::Scheduler::Current().After(
            0.2, [this] { JihuoBorad(); }, gc);
}

// Only sets the flag; DoGrass counts it later. Callers may pass cells beyond the edge, so InBoard
// must stay the first test, ahead of any array access.
void GameDoObj::SetGrassBg(int r, int c) {
    GameControl* gc = gameControl;
    if (!gc->InBoard(r, c) || gc->PaoPao_Arr[r][c] || gc->Obstacle_Arr[r][c]) return;
    if (gc->Cage_Arr[r][c] && gc->Cage_Arr[r][c]->m_level > 0) return;
    if (BaseBox* box = gc->Box_Arr[r][c]; box && (box->iceLv > 0 || box->rubberLv > 0)) return;
    if (gc->ChessBoard_Arr[r][c] == 0) gc->GrassBg_Arr[r][c] = true;
}

// ---- time bombs ----

float GameDoObj::DoTimeBomb(int type) {
    // Returns 0.3 when a bomb goes off and -1 otherwise. A bomb at level 3 gives -1, -1, then 0.3
    // over three calls with its type.
    GameControl* gc = gameControl;
    // Every cleared piece asks; most levels have no bomb to tick.
    if (!gc->m_hasTimeBombs) return -1;
    BaseBox* bomb = nullptr;
    // Only the first match ticks, so of two bombs of one type the one with the lower r, then the
    // lower c, counts down first.
    for (int r = 0; r < gc->Row_InMap && !bomb; ++r)
        for (int c = 0; c < gc->Col_InMap; ++c) {
            BaseBox* box = gc->Box_Arr[r][c];
            if (box && box->m_kind == kTimeBomb && box->m_type == type && box->m_level >= 1) {
                bomb = box;
                break;
            }
        }
    if (!bomb) return -1;
    const int r = bomb->m_row, c = bomb->m_col;
    bomb->m_level -= 1;
    bomb->SetTimeBomb();
    gc->gameAction->TimeNumAction(r, c);
    if (bomb->m_level > 0) return -1;

    gc->gameClear->MatchColRowBag(r, c);
    bomb->StopMove();
    if (fx::Shown())
        engine::Sequence(bomb)
            .Append(engine::DOScale(bomb, 1.2f, 0.1))
            .Append(engine::DOScale(bomb, 0.0f, 0.1));
    // Matches the two 0.1 s tweens above. ShrinkAway is not used because the bomb swells to 1.2
    // before it vanishes.
    engine::Scheduler::Current().After(
        0.2, [bomb] { bomb->Destroy(); }, bomb);
    // The cage goes with the bomb at once, whatever level it had left.
    if (Cage* cage = gc->Cage_Arr[r][c]) {
        gc->Cage_Arr[r][c] = nullptr;
        gc->gameDown->FixedCellsChanged(r);
        ShrinkAway(cage, 0.1);
    }
    gc->gameAction->PlaySound("m_timebomb");
    gc->Box_Arr[r][c] = nullptr;
    gc->gameDown->CellEmptied(r, c);
    gc->m_clearTime = 0.3f;
    return 0.3f;
}

// ---- oil ----

void GameDoObj::GuojiangBomb(int r, int c) {
    GameControl* gc = gameControl;
    for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc) {
            const int x = r + dr, y = c + dc;
            // Skips cells off the board and cells already oiled, so the effect plays only where
            // oil is new.
            if (!CheckCanExtendOil(x, y)) continue;
            gc->gameAction->OilExtendAction(x, y);
            gc->OilBg_Arr[x][y] = true;
        }
    DoOil();
    engine::Scheduler::Current().After(
        0.2, [this] { JihuoOilBorad(); }, gc);
}

// InBoard comes first because the other tests index the arrays. Cages, bubbles and pieces are not
// tested, so oil can spread beneath them.
bool GameDoObj::CheckCanExtendOil(int r, int c) const {
    const GameControl* gc = gameControl;
    return gc->InBoard(r, c) && gc->ChessBoard_Arr[r][c] == 0 && !gc->Floor_Arr[r][c] &&
           !gc->Obstacle_Arr[r][c] && !gc->OilBg_Arr[r][c];
}

// Recounts from scratch instead of adjusting, so callers must change OilBg_Arr and Box_Arr before
// calling.
void GameDoObj::DoOil() {
    GameControl* gc = gameControl;
    int s = 0;
    for (int c = 0; c < gc->Col_InMap; ++c)
        for (int r = 0; r < gc->Row_InMap; ++r) {
            if (gc->OilBg_Arr[r][c]) s += 1;
            // A jam counts as the most its 3 x 3 splash can lay. In the open, 9 turns into 9 oiled
            // cells and the total holds; in a board corner at most 4 cells take oil, so it drops
            // by at least 5.
            if (BaseBox* box = gc->Box_Arr[r][c]; box && box->m_kind == kJam) s += 9;
        }
    // Only the first two targets are looked at, fewer if the level has fewer.
    const int n = std::min<int>(2, static_cast<int>(gc->m_collectTargets.size()));
    for (int i = 0; i < n; ++i) {
        // A target that reached 0 stays done even if oil spreads again later.
        if (gc->m_collectTargets[i].type != kTargetOil || gc->m_targetCounts[i] <= 0) continue;
        gc->m_targetCounts[i] = s;
        gc->m_targetCounts2[i] = s;
        // The target box's number shows s here once the target panel exists.
        if (s == 0) {
            // Plays once per target, because a count stored as 0 is skipped by the test above on
            // later calls.
            gc->gameAction->PlaySound("game_target_complete");
            gc->gameAction->DaGouAction(i);
        }
    }
}
