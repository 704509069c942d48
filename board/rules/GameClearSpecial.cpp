// The special pieces' effects: firing the marked specials at the start of a pass, the row and column sweeps,
// the area blast, the colour-clear, the fly piece and its target search, the balloon burst, the energy bar's
// fly piece and the bonus-round coins.
//
// Every hit lands on the grid at the moment the rules say; the pictures that travel (trails, fly pieces,
// coins) only show it, and the steps that follow a flight are timed on the scheduler, not on the picture's
// tween, so a picture cut short never leaves a count in the air.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "board/BaseBox.h"
#include "board/GameControl.h"
#include "board/GameFinish.h"
#include "board/GameMatch.h"
#include "board/rules/EffectKit.h"
#include "board/rules/GameAction.h"
#include "board/rules/GameClear.h"
#include "board/rules/GameDoObj.h"
#include "board/rules/Obstacle.h"
#include "engine/scene/Widgets.h"
#include "engine/time/Scheduler.h"
#include "engine/tween/Tween.h"
#include "engine/util/Random.h"
#include "engine/scene/NodeRef.h"

namespace {
using GC = GameControl;

// Piece kinds the effects look at.
constexpr int kBalloon = 1;
constexpr int kJelly = 2;
constexpr int kDiamond = 3;
constexpr int kDuck = 6;
constexpr int kStone = 7;
// Blocker kinds and variants the target search looks at.
constexpr int kPlainBlocker = 0;  // type 1 carton box, type 2 lamp
constexpr int kBigBlocker = 1;    // type 1 cake, type 2 cloth
constexpr int kBreadMachine = 2;
constexpr int kToyBox = 3;
constexpr int kJewelry = 6;
constexpr int kFlowerpot = 8;
constexpr int kTargetGrass = 10;

// A node that may be destroyed by someone else before a timer of ours runs.
using Watched = engine::NodeRef;

void DestroyIfAlive(const Watched& w) {
    if (engine::Node* n = w.Get()) n->Destroy();
}

// A transient picture of an effect at a point of the board.
engine::Picture* EffectPicture(GameControl* gc, const char* key, engine::Vec2 at) {
    auto* p = gc->m_effectLayer->Add<engine::Picture>("", key);
    p->SetNativeSize();
    p->SetPosition(at);
    return p;
}

// Two points that bend a flight from `from` to `to`: one 300 units off the straight line, then the end.
std::vector<engine::Vec2> CurvedPath(engine::Vec2 from, engine::Vec2 to, bool left) {
    const float dx = to.x - from.x, dy = to.y - from.y;
    const float len = std::sqrt(dx * dx + dy * dy);
    engine::Vec2 mid{(from.x + to.x) / 2, (from.y + to.y) / 2};
    if (len > 0.001f) {
        const float side = left ? 300.0f : -300.0f;
        mid.x += -dy / len * side;
        mid.y += dx / len * side;
    } else {
        mid.y += 300.0f;
    }
    return {mid, to};
}

// The piece at (r, c) if it is still the one that was aimed at.
BaseBox* StillThere(GameControl* gc, const Watched& w) {
    auto* box = w.Get<BaseBox>();
    if (!box || !gc->InBoard(box->m_row, box->m_col) || gc->Box_Arr[box->m_row][box->m_col] != box)
        return nullptr;
    return box;
}

// The flowerpot stand-in: a pot that still has two layers or more and no fly heading for it.
bool FlowerpotFallback(const GameControl* gc, int r, int c) {
    const Obstacle* obs = gc->Obstacle_Arr[r][c];
    return obs && obs->m_kind == kFlowerpot && obs->m_level >= 2 && gc->FlySearch_Arr[r][c] == 0;
}

bool HasLowFlowerpot(const GameControl* gc, int r, int c) {
    const Obstacle* obs = gc->Obstacle_Arr[r][c];
    return obs && obs->m_kind == kFlowerpot && obs->m_level < 2;
}

// Whether a sweep ends at (i, c): a jelly not under a bubble blocker takes the hit and holds the rest back.
bool StopsSweep(const GameControl* gc, int r, int c) {
    if (!gc->InBoard(r, c)) return false;
    const BaseBox* box = gc->Box_Arr[r][c];
    return box && box->m_kind == kJelly && !gc->PaoPao_Arr[r][c];
}
}  // namespace

// ---- firing ----

float GameClear::DoSpecial(const PassCells& marked) {
    GameControl* gc = gameControl;
    engine::Scheduler& s = engine::Scheduler::Current();
    GameAction* act = gc->gameAction.get();
    float w = -1;
    marked.EachByC([&](int r, int c) {
        // Only cells this pass clears can fire.
        if (gc->Status_Arr[r][c] < GC::_Prepare_To_Clear_) return;
        BaseBox* box = gc->Box_Arr[r][c];
        // A special in a cage, ice or rubber stays put: the hit goes to what covers it.
        if (!box || gc->Cage_Arr[r][c] || box->iceLv > 0 || box->rubberLv > 0) return;
        const float m = std::max(w, 0.2f);
        switch (box->m_specialType) {
            case SpecialType::Row_Clear:
                act->CoinAtion(r, c);
                s.After(
                    0.1,
                    [this, act, r, c] {
                        MatchRow(r, c, 1);
                        act->PlaySound("hengshu");
                    },
                    gc);
                w = m;
                break;
            case SpecialType::Col_Clear:
                act->CoinAtion(r, c);
                s.After(
                    0.1,
                    [this, act, r, c] {
                        MatchCol(r, c, 1);
                        act->PlaySound("hengshu");
                    },
                    gc);
                w = m;
                break;
            case SpecialType::Area_Clear:
                act->CoinAtion(r, c);
                s.After(
                    0.1,
                    [this, act, r, c] {
                        MatchArea(r, c);
                        act->PlaySound("bomb");
                    },
                    gc);
                w = m;
                break;
            case SpecialType::Color_Clear: {
                act->CoinAtion(r, c);
                const int t = GetColorType();
                s.After(
                    0.1, [this, r, c, t] { MatchColor(r, c, t, 0); }, gc);
                // The pass after a colour-clear waits for its marks, whatever the others need.
                w = MatchColorTime(t, 0);
                break;
            }
            case SpecialType::Fly_Clear:
                act->CoinAtion(r, c);
                s.After(
                    0.1, [this, r, c] { MatchFly(r, c, 0); }, gc);
                w = m;
                break;
            case SpecialType::No_Clear:
                if (box->m_kind == kBalloon) {
                    act->QiuBombAtion(r, c);
                    // From here the balloon is removed as a plain piece (still type 7: it counts as a
                    // balloon).
                    box->m_kind = 0;
                    s.After(
                        0.1,
                        [this, act, gc, r, c] {
                            MatchQiqiu(r, c);
                            engine::Scheduler::Current().After(
                                0.1, [act] { act->PlaySound("m_qiqiu"); }, gc);
                        },
                        gc);
                    w = std::max(w, 0.3f);
                }
                return;
        }
        // The same pass removes the fired piece as a plain one; with type -1 it counts for no colour.
        box->m_specialType = SpecialType::No_Clear;
    });
    return w;
}

// ---- sweeps and blasts ----

int GameClear::MatchRow(int r, int c, int action) {
    GameControl* gc = gameControl;
    const int width = gc->Row_InMap;
    if (c < 0 || c >= gc->Col_InMap) return 0;
    int end = width;  // first index the forward sweep did not reach
    for (int i = r; i < width; ++i) {
        MarkAvail(i, c, i - r);
        if (i > r && StopsSweep(gc, i, c)) {
            end = i;
            break;
        }
    }
    int begin = 0;  // last index the backward sweep reached
    for (int i = r; i >= 0; --i) {
        MarkAvail(i, c, r - i);
        if (i < r && StopsSweep(gc, i, c)) {
            begin = i + 1;
            break;
        }
    }
    // Grass spreads from the grass nearest the origin on each side out to the end of the swept stretch; the
    // grass may lie beyond a jelly, and then nothing spreads on that side.
    for (int f = std::max(r, 0); f < width; ++f)
        if (gc->GrassBg_Arr[f][c]) {
            for (int i = f; i < end; ++i) gc->gameDoObj->SetGrassBg(i, c);
            break;
        }
    for (int g = std::min(r, width - 1); g >= 0; --g)
        if (gc->GrassBg_Arr[g][c]) {
            for (int i = g; i >= begin; --i) gc->gameDoObj->SetGrassBg(i, c);
            break;
        }
    if (action & 1) gc->gameAction->HengAction(r, c);
    return std::max(width - 1 - r, r);
}

int GameClear::MatchCol(int r, int c, int action) {
    GameControl* gc = gameControl;
    const int height = gc->Col_InMap;
    if (r < 0 || r >= gc->Row_InMap) return 0;
    int end = height;
    for (int i = c; i < height; ++i) {
        MarkAvail(r, i, i - c);
        if (i > c && StopsSweep(gc, r, i)) {
            end = i;
            break;
        }
    }
    int begin = 0;
    for (int i = c; i >= 0; --i) {
        MarkAvail(r, i, c - i);
        if (i < c && StopsSweep(gc, r, i)) {
            begin = i + 1;
            break;
        }
    }
    for (int f = std::max(c, 0); f < height; ++f)
        if (gc->GrassBg_Arr[r][f]) {
            for (int i = f; i < end; ++i) gc->gameDoObj->SetGrassBg(r, i);
            break;
        }
    for (int g = std::min(c, height - 1); g >= 0; --g)
        if (gc->GrassBg_Arr[r][g]) {
            for (int i = g; i >= begin; --i) gc->gameDoObj->SetGrassBg(r, i);
            break;
        }
    if (action & 1) gc->gameAction->ShuAction(r, c);
    return std::max(height - 1 - c, c);
}

void GameClear::MatchArea(int r, int c) {
    GameControl* gc = gameControl;
    const bool grass = gc->InBoard(r, c) && gc->GrassBg_Arr[r][c];
    for (int dc = -2; dc <= 2; ++dc)
        for (int dr = -2; dr <= 2; ++dr) {
            if (std::abs(dr) == 2 && std::abs(dc) == 2) continue;  // the 5 x 5 square loses its corners
            MarkAvail(r + dr, c + dc, std::max(std::abs(dr), std::abs(dc)));
            if (grass) gc->gameDoObj->SetGrassBg(r + dr, c + dc);
        }
    gc->gameAction->BombAction(r, c);
}

void GameClear::MatchQiqiu(int r, int c) {
    GameControl* gc = gameControl;
    const bool grass = gc->InBoard(r, c) && gc->GrassBg_Arr[r][c];
    for (int dc = -1; dc <= 1; ++dc)
        for (int dr = -1; dr <= 1; ++dr) {
            if (dr == 0 && dc == 0) continue;
            MarkAvail(r + dr, c + dc, 1);
            if (grass) gc->gameDoObj->SetGrassBg(r + dr, c + dc);
        }
}

// ---- colour-clear ----

int GameClear::GetColorType() {
    GameControl* gc = gameControl;
    std::vector<int> types;
    for (int c = 0; c < gc->Col_InMap; ++c)
        for (int r = 0; r < gc->Row_InMap; ++r) {
            const BaseBox* box = gc->Box_Arr[r][c];
            if (box && box->m_specialType == SpecialType::No_Clear && box->m_kind == 0 && box->m_type >= 1 &&
                box->m_type <= 7)
                types.push_back(box->m_type);
        }
    if (types.empty()) return 1;
    return types[engine::Random::Global().Range(0, static_cast<int>(types.size()))];
}

float GameClear::MatchColorTime(int type, int kind) {
    GameControl* gc = gameControl;
    int n = 0;
    for (int c = 0; c < gc->Col_InMap; ++c)
        for (int r = 0; r < gc->Row_InMap; ++r)
            if (gc->gameMatch->CheckSame(r, c, type, kind)) ++n;
    return n * 0.06f + 0.8f;
}

float GameClear::MatchColor(int r, int c, int type, int kind) {
    GameControl* gc = gameControl;
    GameAction* act = gc->gameAction.get();
    GameMatch* match = gc->gameMatch.get();
    engine::Scheduler& s = engine::Scheduler::Current();
    const bool inBoard = gc->InBoard(r, c);
    const bool grass = inBoard && gc->GrassBg_Arr[r][c];
    auto hitAround = [match](int x, int y, int t) {
        match->MatchObstacle2(x + 1, y, t);
        match->MatchObstacle2(x - 1, y, t);
        match->MatchObstacle2(x, y - 1, t);
        match->MatchObstacle2(x, y + 1, t);
    };

    if (inBoard) {
        if (BaseBox* own = gc->Box_Arr[r][c]) own->SetActive(false);
    }
    Watched anim(act->ColorAnimation(r, c));
    act->PlaySound("color_begin");
    if (inBoard) gc->Status_Arr[r][c] = GC::_Prepare_To_Clear_;
    hitAround(r, c, type);
    act->ColorAction(r, c);

    int n = 0;
    for (int y = 0; y < gc->Col_InMap; ++y)
        for (int x = 0; x < gc->Row_InMap; ++x) {
            if (!match->CheckSame(x, y, type, kind)) continue;
            const int a = ++n;
            BaseBox* box = gc->Box_Arr[x][y];
            gc->Status_Arr[x][y] = GC::_Prepare_To_Clear_;
            hitAround(x, y, type);
            if (grass) gc->GrassBg_Arr[x][y] = true;
            // The piece waits in its cell for the trail; it falls again once the trail has reached it.
            box->m_aim = true;
            Watched piece(box);
            // The trail is only a picture; its calls keep their times without it.
            Watched trail(fx::Shown() ? act->ColorTrail(r, c, type) : nullptr);
            const engine::Vec2 dest = gc->GetPoint(x, y).xy();
            const double start = a * 0.06 + 0.1;
            s.After(
                start,
                [act, trail, dest] {
                    act->PlaySound("color_line");
                    if (auto* t = trail.Get()) engine::DOLocalMove(t, dest, 0.4);
                },
                gc);
            s.After(
                start + 0.4,
                [gc, act, piece, x, y] {
                    BaseBox* b = StillThere(gc, piece);
                    if (!b) return;
                    b->m_aim = false;
                    act->BuildAction(x, y);
                    if (!gc->Cage_Arr[x][y] && b->iceLv <= 0 && b->rubberLv <= 0) {
                        if (fx::Shown()) engine::DOScale(b, 1.1f, 0.1);
                        b->ColorShare();
                    }
                },
                gc);
            s.After(
                start + 0.9, [trail] { DestroyIfAlive(trail); }, gc);
        }

    gc->doingColor = true;
    const double over = n * 0.06 + 0.6;
    s.After(
        over,
        [gc, act, anim, r, c] {
            GameAction::ColorAnimationOver(anim.Get<AutoDestroy>());
            act->ColorEnd(r, c);
            engine::Scheduler::Current().After(
                0.2,
                [gc, anim] {
                    DestroyIfAlive(anim);
                    gc->doingColor = false;
                },
                gc);
        },
        gc);
    return static_cast<float>(n * 0.06 + 0.8);
}

// ---- fly pieces ----

void GameClear::MatchFly(int r, int c, int eff) {
    GameControl* gc = gameControl;
    GameAction* act = gc->gameAction.get();
    const bool hasGrass = gc->InBoard(r, c) && gc->GrassBg_Arr[r][c];
    const int around[4][2] = {{r + 1, c}, {r, c + 1}, {r - 1, c}, {r, c - 1}};
    for (const auto& p : around) MarkAvail(p[0], p[1], 1);
    act->FlyAction(r, c);
    act->PlaySound("rookie_fly");
    if (hasGrass)
        for (const auto& p : around) gc->gameDoObj->SetGrassBg(p[0], p[1]);
    gc->m_flyCount += 1;

    engine::Scheduler::Current().After(
        0.1,
        [this, gc, act, r, c, eff, hasGrass] {
            const BoardCell t = SearchTarget(hasGrass);
            // Later searches skip this cell while the piece is in the air, so several flies spread out.
            gc->FlySearch_Arr[t.r][t.c] += 1;
            const engine::Vec2 from = gc->GetPoint(r, c).xy(), to = gc->GetPoint(t.r, t.c).xy();
            const double d = std::hypot(static_cast<double>(t.r - r), static_cast<double>(t.c - c));
            const double flight = 0.075 * d + 0.8;
            // The plane and the target ring are only pictures: the landing is timed below without them.
            Watched flyer(fx::Shown() ? EffectPicture(gc, "m3game/fx/plane", from) : nullptr);
            if (auto* f = flyer.Get()) {
                auto seq = engine::Sequence(f);
                seq.Append(engine::DOLocalPath(f, CurvedPath(from, to, (t.r + t.c) % 2 == 0), flight));
                seq.Append(engine::DOScale(f, 0.0f, 0.2));
            }
            Watched aim(gc->Box_Arr[t.r][t.c]);
            if (auto* b = aim.Get<BaseBox>()) b->m_aim = true;
            Watched ring(fx::Shown() ? EffectPicture(gc, "m3game/fx/select", to) : nullptr);

            engine::Scheduler::Current().After(
                flight + 0.2,
                [this, gc, act, t, eff, hasGrass, flyer, aim, ring] {
                    DestroyIfAlive(flyer);
                    DestroyIfAlive(ring);
                    gc->FlySearch_Arr[t.r][t.c] -= 1;
                    gc->m_flyCount -= 1;
                    act->FlySpark(t.r, t.c);
                    if (auto* b = aim.Get<BaseBox>()) b->m_aim = false;
                    if (hasGrass) gc->gameDoObj->SetGrassBg(t.r, t.c);
                    switch (eff) {
                        case 5:
                            MatchRow(t.r, t.c, 1);
                            act->PlaySound("hengshu");
                            break;
                        case 6:
                            MatchCol(t.r, t.c, 1);
                            act->PlaySound("hengshu");
                            break;
                        case 7:
                            MatchArea(t.r, t.c);
                            act->PlaySound("bomb");
                            break;
                        default:
                            act->PlaySound("game_fly_end");
                            // The landing cell takes the hit even if its piece has gone: its floor, oil or
                            // blocker do.
                            MarkAvail(t.r, t.c, 0);
                            break;
                    }
                    gc->DoClear(true);
                },
                gc);
        },
        gc);
}

BoardCell GameClear::SearchTarget(bool hasGrass) {
    GameControl* gc = gameControl;
    std::vector<BoardCell> list;
    const int n = std::min({gc->m_targetNum, static_cast<int>(gc->m_collectTargets.size()), 2});
    for (int i = 0; i < n; ++i) {
        const int code = gc->m_collectTargets[i].type;
        if (gc->m_targetCounts[i] <= 0) continue;
        // Only a fly from grass can spread grass, so only it looks for cells without.
        if (code == kTargetGrass && !hasGrass) continue;
        const std::vector<BoardCell> more = SearchTarget(code);
        list.insert(list.end(), more.begin(), more.end());
    }
    if (list.empty()) list = SearchTarget(0);
    // A board always has a playable cell; an empty one (never built) sends the fly to its corner, not past
    // it.
    if (list.empty()) return BoardCell{0, 0};
    return list[engine::Random::Global().Range(0, static_cast<int>(list.size()))];
}

std::vector<BoardCell> GameClear::SearchTarget(int target) {
    GameControl* gc = gameControl;
    std::vector<BoardCell> out;
    // The commonest targets, colours and carton boxes, have walks of their own (in the same order): the walk
    // below tells the targets apart at every cell.
    auto walk = [&](auto take) {
        for (int c = 0; c < gc->Col_InMap; ++c)
            for (int r = 0; r < gc->Row_InMap; ++r)
                if (take(r, c)) out.push_back({r, c});
    };
    if (target >= 1 && target <= 6) {
        // A piece of the colour no fly is heading for; an empty cell is tested as a flowerpot.
        walk([&](int r, int c) {
            const BaseBox* box = gc->Box_Arr[r][c];
            return box ? box->m_type == target && gc->FlySearch_Arr[r][c] == 0 : FlowerpotFallback(gc, r, c);
        });
        return out;
    }
    if (target == 8) {
        // A carton box no fly is heading for; a cell without a blocker holds no flowerpot either.
        walk([&](int r, int c) {
            const Obstacle* obs = gc->Obstacle_Arr[r][c];
            return obs && obs->m_kind == kPlainBlocker && obs->m_type == 1 && gc->FlySearch_Arr[r][c] == 0;
        });
        return out;
    }
    for (int c = 0; c < gc->Col_InMap; ++c)
        for (int r = 0; r < gc->Row_InMap; ++r) {
            const BaseBox* box = gc->Box_Arr[r][c];
            const Obstacle* obs = gc->Obstacle_Arr[r][c];
            const bool free = gc->FlySearch_Arr[r][c] == 0;
            // Hit this pass means a hit mark not yet taken by the damage steps; a fresh board's 0 is
            // untouched too.
            const bool untouched = gc->ObsStatus_Arr[r][c] != GC::_Obs_Hit_;
            bool take = false;      // the cell is a candidate
            bool fallback = false;  // the cell is tested as a flowerpot instead
            switch (target) {
                case 0:
                    take = gc->ChessBoard_Arr[r][c] == 0;
                    fallback = !take && !box;
                    break;
                case 1:
                case 2:
                case 3:
                case 4:
                case 5:
                case 6:
                    take = box && box->m_type == target && free;
                    fallback = !box;
                    break;
                case 7:
                    take = box && box->m_type == 8 && box->m_kind == 0 && free;
                    fallback = !box;
                    break;
                case 8:
                    take = obs && obs->m_kind == kPlainBlocker && obs->m_type == 1 && free;
                    fallback = !obs;
                    break;
                case 9:
                    take = gc->Floor_Arr[r][c] && free && !(box && box->m_kind == kDuck) &&
                           !HasLowFlowerpot(gc, r, c);
                    fallback = !gc->Floor_Arr[r][c];
                    break;
                case 10:
                    take = !gc->GrassBg_Arr[r][c] && gc->ChessBoard_Arr[r][c] == 0 && free;
                    fallback = gc->GrassBg_Arr[r][c];
                    break;
                case 11:
                    take = box && box->m_kind == kBalloon && free;
                    fallback = !box;
                    break;
                case 12:
                    // A diamond only falls once its rubber is gone: one hit this pass on the last layer is
                    // enough.
                    take = box && box->m_kind == kDiamond && (untouched || box->rubberLv >= 2);
                    fallback = !box;
                    break;
                case 13:
                    if (box && box->m_kind == kDuck) {
                        const std::vector<BoardCell> below = SearchDuck(r, c);
                        out.insert(out.end(), below.begin(), below.end());
                    } else if (!box) {
                        take = obs && obs->m_kind == kToyBox && untouched;
                    }
                    fallback = !box && !obs;
                    break;
                case 14:
                case 21:
                    take = obs && obs->m_kind == kBigBlocker && (obs->m_type == 1 || obs->m_type == 2) &&
                           (untouched || obs->m_level >= 2);
                    fallback = !obs;
                    break;
                case 15:
                    take = box && box->m_kind == kJelly;
                    fallback = !box;
                    break;
                case 16:
                    take = obs && obs->m_kind == kBreadMachine && untouched;
                    fallback = !obs;
                    break;
                case 17:
                    take = obs && obs->m_kind == kPlainBlocker && obs->m_type == 2 && free;
                    fallback = !obs;
                    break;
                case 18:
                    take = box && box->m_isBubble && free;
                    fallback = !box;
                    break;
                case 19:
                    take = box && box->m_kind == kStone && free;
                    fallback = !box;
                    break;
                case 20:
                    take = gc->OilBg_Arr[r][c] && free && !(box && box->m_kind == kDuck) &&
                           !HasLowFlowerpot(gc, r, c);
                    fallback = !gc->OilBg_Arr[r][c];
                    break;
                case 22:
                    take = obs && obs->m_kind == kJewelry && free;
                    fallback = !obs;
                    break;
                default:
                    fallback = target >= 23;
                    break;
            }
            if (take || (fallback && FlowerpotFallback(gc, r, c))) out.push_back({r, c});
        }
    return out;
}

std::vector<BoardCell> GameClear::SearchDuck(int r, int c) {
    GameControl* gc = gameControl;
    std::vector<BoardCell> out;
    if (r < 0 || r >= gc->Row_InMap) return out;
    int last = c;  // the walk covers c - 1 down to last
    for (int y = c - 1; y >= 0 && y < gc->Col_InMap && gc->ChessBoard_Arr[r][y] >= 0; --y) last = y;
    for (int y = c - 1; y >= last; --y)
        if (gc->Obstacle_Arr[r][y] && gc->ObsStatus_Arr[r][y] != GC::_Obs_Hit_) out.push_back({r, y});
    if (!out.empty()) return out;
    for (int y = c - 1; y >= last; --y)
        if (gc->ChessBoard_Arr[r][y] == 0 && gc->ObsStatus_Arr[r][y] != GC::_Obs_Hit_) out.push_back({r, y});
    return out;
}

// ---- the energy bar's fly piece ----

void GameClear::FlyEnergy() {
    GameControl* gc = gameControl;
    GameAction* act = gc->gameAction.get();
    bool hasGrass = false;
    for (const Target& t : gc->m_collectTargets) hasGrass = hasGrass || t.type == kTargetGrass;
    // The energy fly does not claim its cell: a fly piece may still choose it.
    const BoardCell t = SearchTarget(hasGrass);
    const engine::Vec2 to = gc->GetPoint(t.r, t.c).xy();
    // The energy bar's place on the board, corrected for the board's screen scale as the tutorial's points
    // are.
    const engine::Vec2 from{-530.0f + -530.0f * (1 - gc->m_winScale), -196.0f};

    // The plane and the target ring are only pictures: the landing is timed below without them.
    Watched flyer(fx::Shown() ? EffectPicture(gc, "m3game/fx/plane", from) : nullptr);
    act->PlaySound("m_energy");
    if (auto* f = flyer.Get()) {
        engine::DORotate(f, 8 * 360.0f, 2.0).SetEase(engine::Ease::Linear);
        auto seq = engine::Sequence(f);
        seq.Append(engine::DOScale(f, 2.0f, 0.2));
        seq.Append(engine::DOLocalPath(f, CurvedPath(from, to, true), 1.0));
        seq.Insert(0.8, engine::DOScale(f, 1.5f, 0.4));
    }
    Watched aim(gc->Box_Arr[t.r][t.c]);
    if (auto* b = aim.Get<BaseBox>()) b->m_aim = true;
    Watched ring(fx::Shown() ? EffectPicture(gc, "m3game/fx/select", to) : nullptr);
    gc->m_flyCount += 1;
    // The energy bar's badge (m_timeFlyObj) hides here while its piece is away.
    gc->ResetEnergy();

    engine::Scheduler::Current().After(
        1.2,
        [this, gc, act, t, hasGrass, flyer, aim, ring] {
            // The badge shows again here.
            gc->m_flyCount -= 1;
            DestroyIfAlive(flyer);
            DestroyIfAlive(ring);
            act->FlySpark(t.r, t.c);
            if (auto* b = aim.Get<BaseBox>()) b->m_aim = false;
            if (hasGrass) gc->gameDoObj->SetGrassBg(t.r, t.c);
            MarkAvail(t.r, t.c, 0);
            gc->DoClear(true);
        },
        gc);
}

void GameControl::ResetEnergy() {
    m_energyFull2 = false;
    m_energy = 0;
    // The bar's fill empties over these 0.6 s once the controller draws it; the reward holds the rest till
    // then.
    engine::Scheduler::Current().After(
        0.6, [this] { m_energyFull = false; }, this);
}

// ---- bonus-round coins ----

void GameAction::CoinAtion(int r, int c) {
    GameControl* gc = gameControl;
    if (!gc->gameFinish->isWin) return;
    const engine::Vec2 from = gc->GetPoint(r, c).xy();
    engine::Vec2 to{-530.0f, 300.0f};
    if (gc->m_targetBg) {
        engine::Node* box = gc->m_targetBg->Find("targets/box0");
        if (!box) box = gc->m_targetBg;
        to = gc->m_effectLayer->WorldToLocal(box->WorldPosition());
    }
    const double seconds = r * 0.015 + engine::Random::Global().Range(0.75f, 1.0f);
    Watched coin(EffectPicture(gc, "m3game/fx/coin", from));
    if (auto* p = coin.Get()) engine::DOLocalPath(p, CurvedPath(from, to, true), seconds);
    engine::Scheduler::Current().After(
        seconds,
        [gc, coin] {
            gc->m_coinNum += 2;
            // The first target box's number shows m_coinNum here once the target panel is drawn by the
            // controller.
            DestroyIfAlive(coin);
        },
        gc);
}
