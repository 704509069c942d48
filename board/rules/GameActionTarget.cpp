// Target collection: which target takes a collected item, the icon that flies from the board to its target
// box, the count shown there when it lands, and the tick of a completed target.
//
// The count the win test reads (m_targetCounts) drops at once; the one shown (m_targetCounts2) drops when the
// icon lands, on a timer of the board, so an icon cut short by the end of the scene never leaves a count
// behind that a later step waits for.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>

#include "board/BaseBox.h"
#include "board/GameControl.h"
#include "board/rules/BigObstacle.h"
#include "board/rules/EffectKit.h"
#include "board/rules/GameAction.h"
#include "engine/scene/NodeRef.h"
#include "engine/scene/Widgets.h"
#include "engine/time/Scheduler.h"
#include "engine/tween/Tween.h"
#include "engine/util/Random.h"

namespace {
// Target codes whose items have a flight of their own, or none.
constexpr int kTargetFloor = 9;
constexpr int kTargetGrass = 10;
constexpr int kTargetBalloon = 11;
constexpr int kTargetDuck = 13;
constexpr int kTargetCake = 14;
constexpr int kTargetBread = 16;
constexpr int kTargetCloth = 21;

// The picture of the cake piece a cake of each level (0..7) gives up.
constexpr int kCakePiece[8] = {2, 3, 4, 5, 6, 7, 8, 1};
// Cake and cloth pieces leave from their blocker's anchor cell, shifted onto the 2 x 2 picture.
const engine::Vec2 kBigPieceShift{40, -10};

// A node that may be destroyed by someone else before a timer of ours runs.
using Held = engine::NodeRef;

// A flying icon under the board's effect layer; none where nothing is shown (the collection still times its
// flight).
engine::Node* Icon(GameControl* gc, const std::string& key, engine::Vec2 at) {
    if (!fx::Shown()) return nullptr;
    auto* p = gc->m_effectLayer->Add<engine::Picture>("collect", key);
    p->SetSize(70, 70);
    p->SetPosition(at);
    return p;
}

// Icon of the picture `prefix` followed by `number`; the key is made only where the icon is.
engine::Node* Icon(GameControl* gc, std::string_view prefix, int number, engine::Vec2 at) {
    if (!fx::Shown()) return nullptr;
    return Icon(gc, std::string(prefix) + std::to_string(number), at);
}

// A gentle curve from `from` to `to`, bowing to one side.
std::vector<engine::Vec2> Curve(engine::Vec2 from, engine::Vec2 to) {
    const engine::Vec2 d = to - from;
    const float len = std::sqrt(d.x * d.x + d.y * d.y);
    engine::Vec2 side = len > 0 ? engine::Vec2(-d.y / len, d.x / len) : engine::Vec2(0, 0);
    const engine::Vec2 mid = from + d * 0.5f + side * (len * 0.2f);
    return {mid, to};
}
}  // namespace

bool GameAction::CollectTarget(int r, int c, int type) {
    const GameControl* gc = gameControl;
    const int n = std::min({gc->m_targetNum, static_cast<int>(gc->m_collectTargets.size()), 2});
    for (int i = 0; i < n; ++i)
        if (gc->m_collectTargets[i].type == type && gc->m_targetCounts[i] > 0) {
            CollectInto(i, r, c, type);
            return true;
        }
    return false;
}

void GameAction::CollectInto(int i, int r, int c, int type) {
    GameControl* gc = gameControl;
    gc->m_targetCounts[i] -= 1;
    const engine::Vec2 at = gc->GetPoint(r, c).xy();
    switch (type) {
        case kTargetFloor:
        case kTargetGrass:
        case kTargetBalloon:
            BoxCollect(i, r, c, nullptr, 0.2f, false);
            break;
        case kTargetDuck: {
            gc->m_existNutNums -= 1;
            gc->m_remainNutNums -= 1;
            std::string key = "m3game/box/wa";
            if (gc->InBoard(r, c))
                if (const BaseBox* duck = gc->Box_Arr[r][c];
                    duck && duck->m_texture && !duck->m_texture->Key().empty())
                    key = duck->m_texture->Key();
            BoxCollect(i, r, c, Icon(gc, key, at), 0.2f, true);
            break;
        }
        case kTargetCake: {
            const auto* cake =
                gc->InBoard(r, c) ? dynamic_cast<const BigObstacle*>(gc->Obstacle_Arr[r][c]) : nullptr;
            const int level = cake ? std::clamp(cake->m_level, 0, 7) : 0;
            engine::Vec2 from = cake ? gc->GetPoint(cake->m_row, cake->m_col).xy() : at;
            if (level < 4) from = from + kBigPieceShift;
            BoxCollect(i, r, c, Icon(gc, "m3game/box/cake_", kCakePiece[level], from), 0, true);
            break;
        }
        case kTargetBread: {
            engine::Node* icon = Icon(gc, "m3game/target/16", at);
            if (icon) icon->SetScale(0.0f);
            BoxCollect(i, r, c, icon, 0.3f, true);
            break;
        }
        case kTargetCloth: {
            const auto* cloth =
                gc->InBoard(r, c) ? dynamic_cast<const BigObstacle*>(gc->Obstacle_Arr[r][c]) : nullptr;
            const int colour = cloth ? cloth->m_collectType : 1;
            const engine::Vec2 from =
                (cloth ? gc->GetPoint(cloth->m_row, cloth->m_col).xy() : at) + kBigPieceShift;
            BoxCollect(i, r, c, Icon(gc, "m3game/box/cloth", colour, from), 0, true);
            break;
        }
        default:
            BoxCollect(i, r, c, Icon(gc, "m3game/target/", type, at), 0.1f, true);
            break;
    }
}

void GameAction::BoxCollect(int i, int r, int c, engine::Node* node, float delay, bool flies) {
    (void)c;
    GameControl* gc = gameControl;
    // Two words of capture keep the call's callback in place, with no room to allocate.
    auto arrive = [this, i] {
        GameControl* gc = gameControl;
        gc->m_targetCounts2[i] -= 1;
        engine::Label* text = gc->m_targeText[i];
        if (text) text->SetText(std::to_string(std::max(0, gc->m_targetCounts2[i])));
        if (gc->m_targetCounts2[i] <= 0) {
            if (text) text->SetActive(false);
            DaGouAction(i);
            PlaySound("game_target_complete");
        } else {
            PlaySound("m_collect");
        }
    };
    engine::Scheduler& sched = engine::Scheduler::Current();
    if (!flies) {
        sched.After(delay, arrive, gc);
        return;
    }
    const double flight = 0.6 + 0.01 * r + engine::Random::Global().Range(0.02f, 0.2f);
    if (!node) {
        sched.After(delay + 0.3 + flight, arrive, gc);
        return;
    }
    if (fx::Shown()) {
        // Where the icon is after its hop, and where its box stands (in the effect layer, where the icon
        // flies).
        const engine::Vec2 start = node->Position() + engine::Vec2(0, 30);
        engine::Vec2 to = start;
        if (engine::Node* box = gc->m_targetBox[i]; box && gc->m_effectLayer)
            to = gc->m_effectLayer->WorldToLocal(box->WorldPosition());
        auto seq = engine::Sequence(node);
        if (delay > 0) seq.AppendInterval(delay);
        seq.Append(engine::DOScale(node, 1.2f, 0.15))
            .Join(engine::DOLocalMoveBy(node, engine::Vec2(0, 60), 0.15))
            .Append(engine::DOLocalMoveBy(node, engine::Vec2(0, -30), 0.15))
            .Append(engine::DOLocalPath(node, Curve(start, to), flight))
            .Join(engine::DOScale(node, 2.0f, 0.3))
            .Insert(delay + 0.3 + flight - 0.3, engine::DOScale(node, 1.0f, 0.3));
    }
    Held icon(node);
    sched.After(
        delay + 0.3 + flight,
        [arrive, icon] {
            if (engine::Node* n = icon.Get()) n->Destroy();
            arrive();
        },
        gc);
}

void GameAction::DaGouAction(int i) {
    Effect("DaGouAction", 0, 0, i);
    GameControl* gc = gameControl;
    engine::Picture* box = i >= 0 && i < 2 ? gc->m_targetBox[i] : nullptr;
    engine::Node* tick = box ? box->Find("gou") : nullptr;
    if (!tick) return;
    // The tick's burst plays on the tick for a second, then the tick stays.
    auto* burst = box->Add<engine::Picture>("dagou", "m3game/fx/tick");
    burst->SetSize(80, 80);
    burst->SetPosition(tick->Position());
    burst->SetScale(0.3f);
    engine::DOScale(burst, 1.4f, 0.4).SetEase(engine::Ease::OutBack).SetOwner(gc);
    engine::DOFade(burst, 0, 0.4).SetDelay(0.6).SetOwner(gc);
    Held t(tick), b(burst);
    engine::Scheduler::Current().After(
        1.0,
        [t, b] {
            if (engine::Node* n = b.Get()) n->Destroy();
            if (engine::Node* n = t.Get()) n->SetActive(true);
        },
        gc);
}
