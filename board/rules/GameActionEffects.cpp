// The board's effect catalogue: one short effect per operation, made of a few tinted particles from m3game/fx
// and played by the engine's tweens. Each effect node is named after the effect resource it stands for and
// lives exactly its catalogue lifetime, so an effect that is seen on screen is also one a test can find and
// time. Where nothing is shown an effect that is only a picture reports itself and makes no nodes.
#include <algorithm>
#include <cmath>
#include <vector>

#include "board/GameControl.h"
#include "board/rules/EffectKit.h"
#include "board/rules/GameAction.h"
#include "engine/scene/Widgets.h"
#include "engine/time/Scheduler.h"
#include "engine/tween/Tween.h"

namespace {
using engine::Color;
using engine::Vec2;
using fx::Burst;
using fx::Flash;
using fx::Gather;
using fx::Rise;

// This constant is private to the file and is multiplied by cell counts to get the distances to
// the board's edges, while effects are placed through GetPoint. If the spacing of the cells
// changes, this value has to follow, or beams and waves end short of the edge or past it.
constexpr float kCell = 80;

// Tints of the white particles for what is not a piece colour.
const Color kWhite{1, 1, 1, 1};
const Color kGold = Color::Hex(0xFFE066);
const Color kBeam = Color::Hex(0xFFB020);
const Color kFire = Color::Hex(0xFF9A3C);
const Color kSmoke = Color::Hex(0xEDE4D6);
const Color kSand = Color::Hex(0xE8D3A0);
const Color kIce = Color::Hex(0xBFE8FF);
const Color kRubber = Color::Hex(0xDDEBFF);
const Color kJelly = Color::Hex(0xFF7FB0);
const Color kStone = Color::Hex(0x9A8F85);
const Color kOil = Color::Hex(0x5B4A6E);
const Color kMetal = Color::Hex(0xB8C0CC);
const Color kWood = Color::Hex(0xB5835A);
const Color kGrass = Color::Hex(0x6BD66F);
const Color kChick = Color::Hex(0xFFD84A);

// Burst, Gather and Rise take a list of tints, as the calls with fx::Rainbow() show, while Flash
// takes a single one; this wraps one tint for the former.
std::vector<Color> One(Color c) {
    return {c};
}

// The two beams of a line sweep running out from the cell to the board's edges, `back` and `forward` units
// away along the effect's own x axis (their heads stop just inside the edge), with a star at each head.
void LineBeams(engine::Node* e, float back, float forward, double seconds) {
    auto* s = e->Add<fx::Spray>("beams");
    // The clamp matters next to an edge: a cell in the first row has back = 40, and 40 - 60 would
    // send the backward beam 20 units the wrong way. Clamped to 0, the beam stays on the cell and
    // its star ends at -40, exactly at the edge. Further in, forward = 520 gives a beam to 460 and
    // a star to 500.
    const float f = std::max(forward - 60, 0.0f), b = std::max(back - 60, 0.0f);
    s->Emit("m3game/fx/beam", kBeam, {0, 0}, {f, 0}, 1.0f, 1.3f, 1, 0.2f);
    // The two equal angles keep the picture turned half round for the whole run, so the beam
    // points the way it travels.
    s->Emit("m3game/fx/beam", kBeam, {0, 0}, {-b, 0}, 1.0f, 1.3f, 1, 0.2f, 180, 180);
    s->Emit("m3game/fx/star", kWhite, {0, 0}, {f + 40, 0}, 1.0f, 0.6f, 1, 0.3f, 0, 360);
    s->Emit("m3game/fx/star", kWhite, {0, 0}, {-b - 40, 0}, 1.0f, 0.6f, 1, 0.3f, 0, -360);
    s->Play(seconds, 0, engine::Ease::OutSine);
}

}  // namespace

// The layer is read once, here, so a controller that makes its effect layer later has to set
// m_actionRoot itself. Until then Place falls back to the controller as parent. A null control
// leaves the root null, and Place still needs a control for GetPoint.
GameAction::GameAction(GameControl* control) : gameControl(control) {
    // Effects go where the controller keeps them, above the pieces and blockers.
    if (control) m_actionRoot = control->m_effectLayer;
}

// The effect methods call this before they ask fx::Shown(), so the observer hears the same effects
// whether or not anything is drawn. Keep that order when adding an effect. An unset observer is
// skipped.
void GameAction::Effect(std::string_view name, int r, int c, int arg) {
    if (onEffect) onEffect(name, r, c, arg);
}

// The node comes back unnamed, empty and not started. The caller names it, fills it and calls
// Start() last. The lifetime has to cover the longest delay plus duration inside the effect; a
// lifetime of -1 is used for nodes that their owner removes.
AutoDestroy* GameAction::Place(int r, int c, float lifetime) {
    engine::Node* root = m_actionRoot ? m_actionRoot : gameControl;
    auto* e = root->Add<AutoDestroy>("", lifetime);
    e->SetPosition(gameControl->GetPoint(r, c).xy());
    return e;
}

// No lifetime is given here, so each caller has to end the node itself: OilExtendAction and
// GrassAction set `time` before Start(), and TimeNumAction destroys its node from a timer.
AutoDestroy* GameAction::PlaceBehindPieces(int r, int c) {
    GameControl* gc = gameControl;
    engine::Node* board = gc->m_board ? gc->m_board : gc;
    // A sibling index only means something among children of one parent, so the node is moved only
    // if the piece layer hangs directly under this same board node. With the piece layer at index
    // 3, the effect takes index 3 and the piece layer moves up to 4. Otherwise the effect stays
    // where Add put it.
    auto* e = board->Add<AutoDestroy>("");
    // Just under the piece layer: over the floor and the grass overlay, under the pieces.
    if (gc->m_boxLayer && gc->m_boxLayer->Parent() == board)
        e->SetSiblingIndex(gc->m_boxLayer->SiblingIndex());
    e->SetPosition(gc->GetPoint(r, c).xy());
    return e;
}

// ---- plain clears and damage ----

void GameAction::BoxAction(int r, int c, int type) {
    // A type outside 1 to 6 is dropped before Effect, so the observer does not hear of it either.
    if (type < 1 || type > 6) return;
    Effect("BoxAction", r, c, type);
    // The commonest effect of all, and nothing but a picture: where nothing is shown there is none.
    if (!fx::Shown()) return;
    AutoDestroy* e = Place(r, c, 1);
    e->SetName("m3game/effect/boxAction/element");
    const Color tint = fx::PieceColor(type);
    Flash(e, "m3game/fx/glow", tint, 0.5f, 1.3f, 0.3, 0, 0.9f);
    // Besides the tint, 15 * type is the only part of the burst that depends on the colour: 15 for
    // colour 1, up to 90 for colour 6.
    Burst(e, "m3game/fx/shard", One(tint), 6, 10, 56, 1.2f, 0.4f, 0.45, 0, 15 * type, 200);
    e->Start();
}

void GameAction::BuildAction(int r, int c) {
    // The sound comes before the Shown check as well, so onSound hears it even when no nodes are
    // made.
    PlaySound("combine2");
    Effect("BuildAction", r, c);
    if (!fx::Shown()) return;
    AutoDestroy* e = Place(r, c, 2);
    e->SetName("m3game/effect/effects/rocket");
    // The stars take 0.3 s to close in, and the glow and ring start at 0.25 s, so the flash grows
    // out of the arriving stars with no gap. The whole effect is over at 0.25 + 0.35 = 0.6 s, well
    // inside the 2 s lifetime.
    Gather(e, "m3game/fx/star", One(kGold), 4, 70, 6, 0.9f, 0.5f, 0.3, 0, 45);
    Flash(e, "m3game/fx/glow", kWhite, 0.5f, 1.7f, 0.35, 0.25);
    Flash(e, "m3game/fx/ring", kGold, 0.4f, 1.3f, 0.35, 0.25);
    e->Start();
}

void GameAction::BringAction(int r, int c) {
    PlaySound("combine1");
    Effect("BringAction", r, c);
    if (!fx::Shown()) return;
    AutoDestroy* e = Place(r, c, 2);
    e->SetName("m3game/effect/effects/transfer");
    auto* ring = e->Add<fx::Spray>("ring");
    // The ring stays in place and shrinks from 1.8 to 0.5 in 0.35 s. The glow and the rising stars
    // are delayed by the same 0.35 s, so the three times have to be changed together.
    ring->Emit("m3game/fx/ring", kGold, {0, 0}, {0, 0}, 1.8f, 0.5f, 0.2f, 1);
    ring->fadeTail = 0.3f;
    ring->Play(0.35, 0, engine::Ease::InQuad);
    Flash(e, "m3game/fx/glow", kWhite, 0.6f, 1.8f, 0.35, 0.35);
    Rise(e, "m3game/fx/star", One(kGold), 4, 60, 0.7f, 0.3f, 0.6, 0.35);
    e->Start();
}

void GameAction::CageAction(int r, int c) {
    Effect("CageAction", r, c);
    if (!fx::Shown()) return;
    AutoDestroy* e = Place(r, c, 1);
    e->SetName("m3game/effect/effects/cageAni");
    Flash(e, "m3game/fx/ring", kMetal, 0.8f, 1.4f, 0.25);
    Burst(e, "m3game/fx/shard", One(kMetal), 5, 18, 60, 1.0f, 0.5f, 0.45, 0, 20, 240);
    e->Start();
}

void GameAction::FloorAction(int r, int c) {
    Effect("FloorAction", r, c);
    if (!fx::Shown()) return;
    AutoDestroy* e = Place(r, c, 1);
    e->SetName("m3game/effect/effects/frame");
    Flash(e, "m3game/fx/glow", kSand, 0.7f, 1.2f, 0.3, 0, 0.8f);
    Burst(e, "m3game/fx/dot", One(kSand), 6, 8, 46, 0.8f, 0.3f, 0.4, 0, 30);
    e->Start();
}

void GameAction::OilAction(int r, int c) {
    Effect("OilAction", r, c);
    if (!fx::Shown()) return;
    AutoDestroy* e = Place(r, c, 1);
    e->SetName("lizi/po");
    Burst(e, "m3game/fx/drop", One(kOil), 6, 6, 50, 0.9f, 0.4f, 0.45, 0, 90);
    Flash(e, "m3game/fx/dot", kOil, 1.0f, 2.2f, 0.3, 0, 0.7f);
    e->Start();
}

void GameAction::OilExtendAction(int r, int c) {
    Effect("OilExtendAction", r, c);
    if (!fx::Shown()) return;
    AutoDestroy* e = PlaceBehindPieces(r, c);
    e->SetName("m3game/effect/effects/oilImage");
    auto* p = e->Add<engine::Picture>("", "m3game/fx/glow");
    p->SetNativeSize();
    p->SetColor(kOil);
    auto* d = e->Add<engine::Picture>("", "m3game/fx/drop");
    d->SetNativeSize();
    d->SetColor(kOil);
    // Fades in over 0.2 s while growing to 1.2, out over 0.1 s while shrinking back, and is gone: 0.3 s.
    e->SetGroupAlpha(0);
    // Append starts a new step and Join runs beside the step just appended, so each fade goes with
    // its own scaling. The tweens act on the parent node, which makes both pictures fade and grow
    // as one.
    engine::Sequence(e)
        .Append(engine::DOGroupFade(e, 1, 0.2))
        .Join(engine::DOScale(e, 1.2f, 0.2))
        .Append(engine::DOGroupFade(e, 0, 0.1))
        .Join(engine::DOScale(e, 1.0f, 0.1));
    // This is the sum of the two steps, 0.2 + 0.1. The node was made without a lifetime, so the
    // value is set before Start() and has to follow any change to the tween times.
    e->time = 0.3f;
    e->Start();
}

void GameAction::ObstacleAction(int r, int c, int type) {
    Effect("ObstacleAction", r, c, type);
    if (!fx::Shown()) return;
    // Both looks share one node and one lifetime; only the name and the particles differ. Any type
    // other than 1 gets the box look, and the observer receives the type as it was passed.
    AutoDestroy* e = Place(r, c, 2);
    if (type == 1) {
        // The bubble blocker pops.
        e->SetName("m3game/effect/effects/box");
        Flash(e, "m3game/fx/ring", kRubber, 0.7f, 1.6f, 0.3);
        Burst(e, "m3game/fx/dot", One(kRubber), 6, 14, 58, 0.9f, 0.4f, 0.45, 0, 0);
    } else {
        e->SetName("m3game/effect/effects/light");
        Flash(e, "m3game/fx/glow", kGold, 0.6f, 1.9f, 0.35, 0, 0.8f);
        Burst(e, "m3game/fx/shard", One(kWood), 6, 14, 62, 1.2f, 0.5f, 0.5, 0, 10, 260);
    }
    e->Start();
}

void GameAction::IceAction(int r, int c) {
    Effect("IceAction", r, c);
    if (!fx::Shown()) return;
    AutoDestroy* e = Place(r, c, 1);
    e->SetName("m3game/effect/effects/ice");
    Flash(e, "m3game/fx/glow", kIce, 0.7f, 1.4f, 0.3, 0, 0.9f);
    Burst(e, "m3game/fx/shard", One(kIce), 6, 14, 60, 1.2f, 0.5f, 0.5, 0, 25, 220);
    e->Start();
}

void GameAction::RubberAction(int r, int c) {
    Effect("RubberAction", r, c);
    if (!fx::Shown()) return;
    AutoDestroy* e = Place(r, c, 1);
    e->SetName("m3game/effect/effects/bubble");
    Flash(e, "m3game/fx/ring", kRubber, 0.8f, 1.3f, 0.25);
    Rise(e, "m3game/fx/dot", One(kRubber), 5, 50, 0.6f, 1.0f, 0.6);
    e->Start();
}

void GameAction::DoFengShanAction(int r, int c) {
    Effect("DoFengShanAction", r, c);
    if (!fx::Shown()) return;
    AutoDestroy* e = Place(r, c, 1);
    e->SetName("m3game/effect/effects/fengshan");
    Flash(e, "m3game/fx/glow", kJelly, 0.7f, 1.4f, 0.3, 0, 0.8f);
    Burst(e, "m3game/fx/drop", One(kJelly), 6, 10, 52, 0.8f, 0.4f, 0.45, 0, 90);
    e->Start();
}

void GameAction::ChocolateAction(int r, int c) {
    Effect("ChocolateAction", r, c);
    if (!fx::Shown()) return;
    AutoDestroy* e = Place(r, c, 1);
    e->SetName("lizi/chocolate");
    Burst(e, "m3game/fx/shard", One(kStone), 6, 12, 58, 1.3f, 0.5f, 0.5, 0, 5, 200);
    Rise(e, "m3game/fx/smoke", One(kSmoke), 3, 30, 0.5f, 0.9f, 0.6);
    e->Start();
}

void GameAction::WashingAction(int r, int c) {
    Effect("WashingAction", r, c);
    if (!fx::Shown()) return;
    // This uses Place and not PlaceBehindPieces: moving the node to first sibling puts it behind
    // the other effects but keeps it under the action root, so it does not slip beneath the
    // pieces.
    AutoDestroy* e = Place(r, c, 1);
    e->SetName("m3game/effect/effects/washingAni");
    // Behind the other effects of the board.
    e->SetAsFirstSibling();
    Rise(e, "m3game/fx/smoke", One(kWhite), 4, 70, 0.6f, 1.2f, 0.8);
    // The bubbles start 0.1 s late and run 0.7 s, so they end together with the smoke at 0.8 s,
    // before the 1 s lifetime is up.
    Rise(e, "m3game/fx/dot", One(kRubber), 3, 50, 0.5f, 0.8f, 0.7, 0.1);
    e->Start();
}

void GameAction::GiftBoxAction(int r, int c) {
    Effect("GiftBoxAction", r, c);
    if (!fx::Shown()) return;
    AutoDestroy* e = Place(r, c, 1);
    e->SetName("lizi/giftBox 1");
    Burst(e, "m3game/fx/shard", fx::Rainbow(), 6, 10, 64, 1.0f, 0.6f, 0.55, 0, 30, 300);
    Burst(e, "m3game/fx/star", One(kGold), 2, 6, 40, 0.8f, 0.4f, 0.5, 0.05, 90);
    e->Start();
}

void GameAction::GiftTonyAction(int r, int c, int lv) {
    Effect("GiftTonyAction", r, c, lv);
    if (!fx::Shown()) return;
    AutoDestroy* e = Place(r, c, 1);
    // `lv` is the level before the hit, so 1 means that this hit takes the last layer. Every other
    // value shows splinters of wood.
    if (lv == 1) {
        // The last layer opens: feathers of the duck inside.
        e->SetName("lizi/chick");
        Flash(e, "m3game/fx/glow", kChick, 0.7f, 1.6f, 0.35, 0, 0.9f);
        Burst(e, "m3game/fx/leaf", One(kChick), 5, 10, 56, 0.9f, 0.5f, 0.55, 0, 10, 180);
    } else {
        e->SetName("lizi/wood 1");
        Burst(e, "m3game/fx/shard", One(kWood), 6, 12, 58, 1.2f, 0.5f, 0.5, 0, 0, 240);
    }
    e->Start();
}

void GameAction::IceMachineAction(int r, int c) {
    Effect("IceMachineAction", r, c);
    if (!fx::Shown()) return;
    AutoDestroy* e = Place(r, c, 1);
    e->SetName("lizi/iceBox");
    // The shards close in for 0.3 s, the glow starts just before they meet, at 0.25 s, and the
    // star flashes at 0.3 s. Glow and star both end at 0.6 s.
    Gather(e, "m3game/fx/shard", One(kIce), 4, 64, 4, 1.0f, 0.6f, 0.3);
    Flash(e, "m3game/fx/glow", kIce, 0.5f, 1.5f, 0.35, 0.25);
    Flash(e, "m3game/fx/star", kWhite, 0.4f, 1.2f, 0.3, 0.3);
    e->Start();
}

void GameAction::GrassAction(int r, int c) {
    Effect("GrassAction", r, c);
    if (!fx::Shown()) return;
    AutoDestroy* e = PlaceBehindPieces(r, c);
    e->SetName("m3game/effect/effects/grassImage");
    auto* p = e->Add<engine::Picture>("", "m3game/fx/glow");
    p->SetNativeSize();
    p->SetColor(kGrass);
    // The sign of x picks the whole pose: the left leaf sits at (-14, -6) turned 70 degrees, the
    // right one at (14, 8) turned -20, so the pair does not look mirrored.
    for (float x : {-14.0f, 14.0f}) {
        auto* leaf = e->Add<engine::Picture>("", "m3game/fx/leaf");
        leaf->SetNativeSize();
        leaf->SetPosition(x, x > 0 ? 8.0f : -6.0f);
        leaf->SetRotation(x > 0 ? -20.0f : 70.0f);
    }
    // Fades in over 0.2 s while growing to 1.2, out over 0.1 s while shrinking back, and is gone: 0.3 s.
    e->SetGroupAlpha(0);
    engine::Sequence(e)
        .Append(engine::DOGroupFade(e, 1, 0.2))
        .Join(engine::DOScale(e, 1.2f, 0.2))
        .Append(engine::DOGroupFade(e, 0, 0.1))
        .Join(engine::DOScale(e, 1.0f, 0.1));
    // Matches the 0.2 + 0.1 s of the sequence, as in OilExtendAction; change them together.
    e->time = 0.3f;
    e->Start();
}

// A call is turned away, unheard by the observer, only if the flag is set and the token shows that
// the glow node still lives. The flag alone would not do: it is cleared by the timer below, and if
// the node went away before that ran, the flag could stay set and block later glows.
void GameAction::TimeNumAction(int r, int c) {
    // One glow at a time; a glow removed early with the board no longer blocks the next one.
    if (auto shown = numGlow_.lock(); numAction && shown && *shown) return;
    Effect("TimeNumAction", r, c);
    // There is no Shown check in this method: node, flag and timer are set up in every run, so
    // numAction holds for the same 0.5 s whether or not anything is drawn.
    AutoDestroy* e = PlaceBehindPieces(r, c);
    // Over the number, not under the piece that carries it.
    e->SetAsLastSibling();
    e->SetName("m3game/effect/num_guang");
    auto* p = e->Add<engine::Picture>("", "m3game/fx/glow");
    p->SetNativeSize();
    p->SetColor(kFire);
    e->SetGroupAlpha(0);
    // The fades add up to 0.3 + 0.2 = 0.5 s, the delay of the timer that removes the node. A
    // longer fade needs a later timer, or the glow is cut off.
    engine::Sequence(e).Append(engine::DOGroupFade(e, 1, 0.3)).Append(engine::DOGroupFade(e, 0, 0.2));
    numAction = true;
    // The flag and the token are set together; the check at the top of the method relies on the
    // token belonging to the glow that set the flag.
    numGlow_ = e->AliveToken();
    engine::Scheduler::Current().After(
        0.5,
        [this, e] {
            numAction = false;
            // The node was made without a lifetime, so it is removed here, in the same step that
            // lets the next glow start.
            e->Destroy();
        },
        e);
    e->Start();
}

void GameAction::ToolAction(int r, int c, int index) {
    GameControl* gc = gameControl;
    // Any other index, 2 included, returns before Effect, so it is neither drawn nor reported. The
    // accepted ones build their nodes without asking fx::Shown().
    if (index != 0 && index != 1 && index != 3) return;
    Effect("ToolAction", r, c, index);
    if (index == 0) {
        AutoDestroy* e = Place(r, c, 1);
        e->SetName("m3game/effect/tool/hammer");
        // The hammer swings down onto the cell from above right, and the cell flashes where it strikes.
        auto* swing = e->Add<fx::Spray>("swing");
        // The hammer moves from (34, 40) to (12, 14) while turning from 55 to -25 degrees. InQuad
        // starts slowly and is fastest at the end, so it lands at full speed at 0.25 s, which is
        // the delay given to the ring and the stars below.
        swing->Emit("m3game/fx/hammer", kWhite, {34, 40}, {12, 14}, 1.2f, 1.0f, 1, 1, 55, -25);
        swing->fadeTail = 0.3f;
        swing->Play(0.25, 0, engine::Ease::InQuad);
        Flash(e, "m3game/fx/ring", kGold, 0.5f, 1.6f, 0.3, 0.25);
        Burst(e, "m3game/fx/star", One(kGold), 5, 10, 56, 0.9f, 0.4f, 0.4, 0.25, 18);
        e->Start();
    } else if (index == 1) {
        AutoDestroy* e = Place(r, c, 3);
        e->SetName("m3game/effect/tool/cross");
        Flash(e, "m3game/tool/cross", kWhite, 0.6f, 1.5f, 0.8, 0, 1);
        auto* s = e->Add<fx::Spray>("beams");
        // On this board r runs along x and c runs upwards along y, so Row_InMap bounds left and
        // right and Col_InMap bounds up and down. The half cell is there because the effect sits
        // at the cell's centre. With Row_InMap 9 and r = 2, right is 6.5 * 80 = 520 and left is
        // 2.5 * 80 = 200, together the full 720.
        const float right = (gc->Row_InMap - r - 0.5f) * kCell, left = (r + 0.5f) * kCell;
        const float up = (gc->Col_InMap - c - 0.5f) * kCell, down = (c + 0.5f) * kCell;
        s->Emit("m3game/fx/beam", kBeam, {0, 0}, {right, 0}, 0.8f, 1.4f, 1, 0);
        s->Emit("m3game/fx/beam", kBeam, {0, 0}, {-left, 0}, 0.8f, 1.4f, 1, 0, 180, 180);
        // The angles turn the beam picture to its direction of travel: 90 for up, -90 for down.
        s->Emit("m3game/fx/beam", kBeam, {0, 0}, {0, up}, 0.8f, 1.4f, 1, 0, 90, 90);
        s->Emit("m3game/fx/beam", kBeam, {0, 0}, {0, -down}, 0.8f, 1.4f, 1, 0, -90, -90);
        s->Play(0.7, 0.15, engine::Ease::OutSine);
        e->Start();
    } else {
        // The reshuffle and the windmill booster: at the board's centre, whatever the cell.
        engine::Node* root = m_actionRoot ? m_actionRoot : gc;
        // Place is not used because it would put the node on the cell. No position is set, so the
        // node stays at the origin of its parent; r and c only reach the observer.
        auto* e = root->Add<AutoDestroy>("", 3.0f);
        e->SetName("m3game/effect/tool/windmill");
        auto* mill = e->Add<fx::Spray>("windmill");
        // Three full turns backwards while growing from 0.3 to 2.6; OutCubic lets the spin run
        // down towards the end at 1.4 s.
        mill->Emit("m3game/fx/windmill", kWhite, {0, 0}, {0, 0}, 0.3f, 2.6f, 1, 1, 0, -3 * 360);
        mill->Play(1.4, 0, engine::Ease::OutCubic);
        // The fade starts at 1.6 s, after the mill has stopped at 1.4 s, and ends at 2.2 s, inside
        // the 3 s lifetime.
        engine::Sequence(e).AppendInterval(1.6).Append(engine::DOGroupFade(e, 0, 0.6));
        Burst(e, "m3game/fx/leaf", One(kGrass), 8, 40, 300, 1.0f, 0.6f, 1.2, 0.2, 0, 540);
        e->Start();
    }
}

// ---- special pieces ----

void GameAction::HengAction(int r, int c) {
    Effect("HengAction", r, c);
    if (!fx::Shown()) return;
    GameControl* gc = gameControl;
    AutoDestroy* e = Place(r, c, 1);
    e->SetName("m3game/effect/line/remove_3");
    Flash(e, "m3game/fx/glow", kGold, 0.6f, 1.6f, 0.3);
    // Rows run along x, so the backward beam covers the cells with a smaller r. For r = 2 of 9 the
    // lengths are 200 back and 520 forward.
    LineBeams(e, (r + 0.5f) * kCell, (gc->Row_InMap - r - 0.5f) * kCell, 0.45);
    e->Start();
}

void GameAction::ShuAction(int r, int c) {
    Effect("ShuAction", r, c);
    if (!fx::Shown()) return;
    GameControl* gc = gameControl;
    AutoDestroy* e = Place(r, c, 1);
    // The row sweep uses the same node name, so a search by name finds both; the name given to the
    // observer tells them apart.
    e->SetName("m3game/effect/line/remove_3");
    // The row's effect turned a quarter: its forward beam runs up the column.
    e->SetRotation(90);
    Flash(e, "m3game/fx/glow", kGold, 0.6f, 1.6f, 0.3);
    // After the quarter turn the effect's own x axis points up the board, so the lengths come from
    // c and Col_InMap. For c = 0 of 9 that is 40 back and 680 forward.
    LineBeams(e, (c + 0.5f) * kCell, (gc->Col_InMap - c - 0.5f) * kCell, 0.45);
    e->Start();
}

void GameAction::BombAction(int r, int c) {
    Effect("BombAction", r, c);
    if (!fx::Shown()) return;
    AutoDestroy* e = Place(r, c, 2);
    e->SetName("m3game/effect/bomb/zhadna");
    Flash(e, "m3game/fx/glow", kFire, 0.6f, 3.4f, 0.35);
    // The ring reaches the blast's edge, two cells out.
    Flash(e, "m3game/fx/ring", kFire, 0.4f, 5.0f, 0.45);
    Burst(e, "m3game/fx/smoke", One(kSmoke), 5, 20, 130, 0.8f, 1.5f, 0.8, 0, 36);
    Burst(e, "m3game/fx/spark", One(kGold), 5, 10, 180, 1.0f, 0.5f, 0.5);
    e->Start();
}

void GameAction::ColorAction(int r, int c) {
    Effect("ColorAction", r, c);
    if (!fx::Shown()) return;
    AutoDestroy* e = Place(r, c, 2);
    e->SetName("m3game/effect/colorLine/color_start");
    Flash(e, "m3game/fx/glow", kWhite, 0.4f, 2.4f, 0.4);
    auto* s = e->Add<fx::Spray>("spiral");
    for (int i = 0; i < 6; ++i) {
        // Each dot starts 12 units out at its own 60-degree step and ends 96 units out, 120
        // degrees further on. Dot 1 goes from 60 to 180 degrees, that is from about (6, 10) to
        // (-96, 0), so the six open outwards with a twist.
        const float a0 = 60.0f * i, a1 = a0 + 120;
        const float k = 3.14159265f / 180;
        // Piece colours count from 1, hence i + 1.
        s->Emit("m3game/fx/dot", fx::PieceColor(i + 1), {12 * std::cos(a0 * k), 12 * std::sin(a0 * k)},
                {96 * std::cos(a1 * k), 96 * std::sin(a1 * k)}, 1.2f, 0.5f);
    }
    s->Play(0.7, 0, engine::Ease::OutSine);
    e->Start();
}

void GameAction::ColorEnd(int r, int c) {
    Effect("ColorEnd", r, c);
    if (!fx::Shown()) return;
    AutoDestroy* e = Place(r, c, 2);
    e->SetName("m3game/effect/colorLine/color_disapear");
    Flash(e, "m3game/fx/ring", kWhite, 0.5f, 3.0f, 0.5);
    Burst(e, "m3game/fx/star", fx::Rainbow(), 6, 20, 110, 1.0f, 0.4f, 0.6, 0, 30, 180);
    e->Start();
}

void GameAction::QiuBombAtion(int r, int c) {
    Effect("QiuBombAtion", r, c);
    if (!fx::Shown()) return;
    const Color balloon = Color::Hex(0xFF6B8A);
    // The pop itself ends with its own animation (it has no lifetime of its own to wait for).
    AutoDestroy* pop = Place(r, c, 0.6f);
    pop->SetName("m3game/effect/qiu/qiubomb");
    Flash(pop, "m3game/fx/ring", kWhite, 0.5f, 1.8f, 0.25);
    Burst(pop, "m3game/fx/shard", One(balloon), 6, 10, 66, 1.1f, 0.5f, 0.5, 0, 0, 260);
    pop->Start();
    // The confetti is a second node because it outlasts the pop: it ends at 0.05 + 1.0 = 1.05 s,
    // while the pop is removed at 0.6 s. The observer is told once for both.
    AutoDestroy* e = Place(r, c, 2);
    e->SetName("m3game/effect/qiu/balloon");
    auto* s = e->Add<fx::Spray>("confetti");
    const std::vector<Color>& rainbow = fx::Rainbow();
    for (int i = 0; i < 5; ++i) {
        // The five pieces end at x = -32, -16, 0, 16 and 32, and start at 0.3 of that, so they
        // spread as they fall. Odd ones stop 8 units higher and spin the other way. The loop count
        // must not exceed the number of rainbow colours, which are indexed directly.
        const float x = -32.0f + 16.0f * i;
        s->Emit("m3game/fx/shard", rainbow[static_cast<size_t>(i)], {x * 0.3f, 10}, {x, -70.0f + 8 * (i % 2)},
                0.8f, 0.6f, 1, 0, 0, i % 2 ? 300 : -300);
    }
    s->Play(1.0, 0.05, engine::Ease::InSine);
    e->Start();
}

void GameAction::FlyAction(int r, int c) {
    Effect("FlyAction", r, c);
    if (!fx::Shown()) return;
    AutoDestroy* e = Place(r, c, 2);
    e->SetName("m3game/effect/effects/ring");
    Flash(e, "m3game/fx/ring", kWhite, 0.4f, 1.9f, 0.4);
    Burst(e, "m3game/fx/smoke", One(kSmoke), 4, 10, 50, 0.5f, 0.9f, 0.5, 0, 45);
    e->Start();
}

void GameAction::FlySpark(int r, int c) {
    Effect("FlySpark", r, c);
    if (!fx::Shown()) return;
    AutoDestroy* e = Place(r, c, 2);
    e->SetName("m3game/effect/fly/airSpark");
    Flash(e, "m3game/fx/glow", kGold, 0.5f, 1.6f, 0.3);
    Burst(e, "m3game/fx/spark", One(kGold), 6, 6, 62, 1.0f, 0.4f, 0.4, 0, 0, 90);
    e->Start();
}

// ---- combinations ----

void GameAction::DbColorAction(int r, int c) {
    Effect("DbColorAction", r, c);
    // Node and timer are made whether or not anything is shown, so the second stage at 0.7 s also
    // runs in both cases.
    AutoDestroy* e = Place(r, c, 2);
    e->SetName("m3game/effect/effects/bombcol");
    e->animation = "doubleColor";
    // The two colour balls circle into one.
    Gather(e, "m3game/fx/dot", fx::Rainbow(), 6, 70, 4, 1.4f, 0.8f, 0.6);
    auto* ball = e->Add<fx::Spray>("ball");
    ball->Emit("m3game/fx/glow", kWhite, {0, 0}, {0, 0}, 0.4f, 1.8f, 0.5f, 1);
    ball->fadeTail = 0.15f;
    ball->Play(0.6, 0, engine::Ease::InQuad);
    Flash(e, "m3game/fx/glow", kWhite, 1.8f, 2.6f, 0.4, 0.6);
    e->Start();
    // The gathering ends at 0.6 s and the wave follows at 0.7 s, under the glow that is still
    // fading. The timer is handed e, which lives 2 s and so is still there when it fires; keep
    // that lifetime above the delay. The cell is captured by value.
    engine::Scheduler::Current().After(
        0.7,
        [this, r, c] {
            // The rainbow runs over the whole board.
            GameControl* gc = gameControl;
            // The longer side is taken so that the wave crosses the board along a row or column
            // from any cell. For 9 by 8 cells the span is 9 * 80 = 720, and the ring grows to 2.2
            // * 9 = 19.8. The board's size is read when the timer fires.
            const float span = static_cast<float>(std::max(gc->Row_InMap, gc->Col_InMap)) * kCell;
            // The wave is not reported separately; the observer heard DbColorAction when the
            // combination began.
            AutoDestroy* wave = Place(r, c, 3);
            wave->SetName("m3game/effect/dbcolor/doubleColor");
            Flash(wave, "m3game/fx/ring", kWhite, 0.5f, 2.2f * span / kCell, 0.9);
            Flash(wave, "m3game/fx/glow", kWhite, 1.0f, 4.0f, 0.5);
            Burst(wave, "m3game/fx/star", fx::Rainbow(), 12, 30, span, 1.2f, 0.5f, 1.0, 0, 15, 360);
            wave->Start();
        },
        e);
}

void GameAction::DbBombAction(int r, int c) {
    Effect("DbBombAction", r, c);
    AutoDestroy* e = Place(r, c, 2);
    e->SetName("m3game/effect/effects/bombcol");
    e->animation = "doubleBomb";
    // Two bombs roll together and their fuses flare.
    auto* pair = e->Add<fx::Spray>("bombs");
    // The two glows start 40 units either side of the centre and meet there at 0.6 s. InBack first
    // draws them slightly apart, like a run-up.
    pair->Emit("m3game/fx/glow", kFire, {-40, 0}, {0, 0}, 0.8f, 1.4f, 1, 1);
    pair->Emit("m3game/fx/glow", kFire, {40, 0}, {0, 0}, 0.8f, 1.4f, 1, 1);
    pair->fadeTail = 0.15f;
    pair->Play(0.6, 0, engine::Ease::InBack);
    Gather(e, "m3game/fx/spark", One(kGold), 4, 60, 8, 0.8f, 1.0f, 0.6, 0, 45);
    Flash(e, "m3game/fx/glow", kGold, 1.4f, 2.0f, 0.3, 0.6);
    e->Start();
    // As in DbColorAction, the second stage waits 0.7 s, just after the flare that starts at 0.6
    // s, and e has to outlive that delay.
    engine::Scheduler::Current().After(
        0.7,
        [this, r, c] {
            // Played inside the timer so that the sound falls together with the blast and not with
            // the start of the charge-up.
            PlaySound("bomb_bomb");
            AutoDestroy* blast = Place(r, c, 2);
            blast->SetName("m3game/effect/bomb/dbzha");
            Flash(blast, "m3game/fx/glow", kFire, 1.0f, 6.0f, 0.45);
            // The ring reaches the edge of the double blast, three cells out.
            Flash(blast, "m3game/fx/ring", kFire, 0.5f, 7.5f, 0.55);
            Burst(blast, "m3game/fx/smoke", One(kSmoke), 8, 40, 250, 1.0f, 2.0f, 0.9, 0, 22);
            Burst(blast, "m3game/fx/spark", One(kGold), 6, 20, 280, 1.2f, 0.6f, 0.6);
            blast->Start();
        },
        e);
}

void GameAction::BombColAction(int r, int c) {
    Effect("BombColAction", r, c);
    if (!fx::Shown()) return;
    AutoDestroy* e = Place(r, c, 2);
    // The four combination effects share this node name; the other three also set `animation`,
    // which tells them apart. This one leaves it unset.
    e->SetName("m3game/effect/effects/bombcol");
    // The bomb charges the rocket: a glow swells until the cross goes off 0.6 s later.
    auto* core = e->Add<fx::Spray>("core");
    core->Emit("m3game/fx/glow", kFire, {0, 0}, {0, 0}, 0.4f, 2.0f, 0.6f, 1);
    core->fadeTail = 0.15f;
    core->Play(0.6, 0, engine::Ease::InQuad);
    Gather(e, "m3game/fx/spark", One(kGold), 4, 70, 6, 0.8f, 1.0f, 0.6);
    // Delayed by the 0.6 s of the charge-up, so the ring opens at the moment the cross goes off.
    Flash(e, "m3game/fx/ring", kGold, 1.0f, 3.0f, 0.35, 0.6);
    e->Start();
}

void GameAction::ColColAction(int r, int c) {
    Effect("ColColAction", r, c);
    if (!fx::Shown()) return;
    AutoDestroy* e = Place(r, c, 2);
    e->SetName("m3game/effect/effects/bombcol");
    e->animation = "doubleRocket";
    // The two rockets cross and light up before the row and the column go 0.6 s later.
    auto* cross = e->Add<fx::Spray>("cross");
    // Neither beam travels: both stay at the centre and grow from 0.2 to 1.0, the second turned 90
    // degrees to make the cross. OutBack overshoots the full size a little before settling.
    cross->Emit("m3game/fx/beam", kBeam, {0, 0}, {0, 0}, 0.2f, 1.0f, 0.5f, 1);
    cross->Emit("m3game/fx/beam", kBeam, {0, 0}, {0, 0}, 0.2f, 1.0f, 0.5f, 1, 90, 90);
    cross->fadeTail = 0.15f;
    cross->Play(0.6, 0, engine::Ease::OutBack);
    Flash(e, "m3game/fx/glow", kWhite, 0.6f, 2.2f, 0.35, 0.6);
    e->Start();
}

// ---- pieces of the colour effects ----

AutoDestroy* GameAction::ColorAnimation(int r, int c) {
    // With a lifetime of -1 the node does not remove itself. It is made and returned even when
    // nothing is shown, so the owner has a node to work with in every run, and it is not reported
    // to the observer.
    AutoDestroy* e = Place(r, c, -1);
    e->SetName("m3game/effect/colorLine/color");
    auto* glow = e->Add<engine::Picture>("", "m3game/fx/glow");
    glow->SetNativeSize();
    glow->SetScale(1.5f);
    auto* ball = e->Add<engine::Picture>("", "m3game/box/box_color");
    ball->SetSize(68, 68);
    // Six colour dots circle the ball for as long as it shows (an endless loop schedules nothing).
    auto* ring = e->Add<fx::Spray>("orbit");
    for (int i = 0; i < 6; ++i) {
        // Each dot has the same start and end point, scale and opacity, so the dots hold their
        // places 46 units from the centre, 60 degrees apart. The circling comes from turning the
        // whole ring node below.
        const float a = 60.0f * i * 3.14159265f / 180;
        const engine::Vec2 at{46 * std::cos(a), 46 * std::sin(a)};
        ring->Emit("m3game/fx/dot", fx::PieceColor(i + 1), at, at, 0.8f, 0.8f, 1, 1);
    }
    // Linear easing keeps the speed even where one turn runs into the next; an eased turn would
    // stutter every 1.2 s.
    engine::DORotateBy(ring, -360, 1.2).SetEase(engine::Ease::Linear).SetLoops(-1);
    e->Start();
    return e;
}

// Only the look changes here: the ball swells for 0.25 s and is faded out at 0.3 s, but the node
// remains. The owner still has to destroy it, and no sooner than 0.3 s later if the fade is to be
// seen whole. Null is ignored.
void GameAction::ColorAnimationOver(AutoDestroy* anim) {
    if (!anim) return;
    anim->animation = "over";
    engine::DOScale(anim, 1.5f, 0.25);
    engine::DOGroupFade(anim, 0, 0.3);
}

AutoDestroy* GameAction::ColorTrail(int r, int c, int type) {
    // As with ColorAnimation, -1 means that the owner moves and destroys the trail, and a node is
    // returned in every run.
    AutoDestroy* e = Place(r, c, -1);
    e->SetName("m3game/effect/colorLine/trail");
    auto* glow = e->Add<engine::Picture>("", "m3game/fx/glow");
    glow->SetNativeSize();
    glow->SetScale(0.9f);
    glow->SetColor(fx::PieceColor(type));
    // The star keeps its own colour between the tinted glow, added before it, and the smaller
    // tinted core, added after it, so the trail shows the piece's colour around a bright star.
    // Only this picture turns.
    auto* star = e->Add<engine::Picture>("", "m3game/fx/star");
    star->SetNativeSize();
    star->SetScale(1.3f);
    auto* core = e->Add<engine::Picture>("", "m3game/fx/star");
    core->SetNativeSize();
    core->SetScale(0.8f);
    core->SetColor(fx::PieceColor(type));
    // The star turns as it flies (an endless loop schedules nothing).
    engine::DORotateBy(star, 360, 0.8).SetEase(engine::Ease::Linear).SetLoops(-1);
    e->Start();
    return e;
}
