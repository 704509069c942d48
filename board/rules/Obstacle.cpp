/*
 * Builds one-cell blockers, draws them by kind and level, and recycles them through a per-thread
 * pool. Make takes a blocker from the pool, one of the Init methods sets it up, and Release renews
 * it and puts it back. The redraw methods read m_level without changing it, so the new level must
 * be stored before they are called.
 */
#include "board/rules/Obstacle.h"

#include <typeinfo>

#include "board/GameControl.h"
#include "board/rules/EffectKit.h"
#include "board/rules/GameDoObj.h"
#include "engine/scene/Spares.h"
#include "engine/tween/Tween.h"

namespace {
std::string Num(int n) {
    return std::to_string(n);
}
}  // namespace

Obstacle::Obstacle() : engine::Node("Obstacle") {
    SetSize(80, 80);
    m_texture = Add<engine::Picture>("texture");
    m_texture->SetSize(80, 80);
}

namespace {
// Freed one-cell blockers of this thread, renewed, for the next board's blockers.
thread_local engine::Spares<Obstacle> t_spareObstacles;
}  // namespace

Obstacle* Obstacle::Make(engine::Node* layer) {
    return t_spareObstacles.Take(layer);
}

void Obstacle::Release(std::unique_ptr<engine::Node> self) {
    if (!self) return;
    // A 2 x 2 blocker has values of its own that a plain one's renewal would leave.
    if (typeid(*this) != typeid(Obstacle)) {
        // The pointer owns this very object, so the reset destroys it and no member may be touched
        // afterwards.
        self.reset();
        return;
    }
    RenewObstacle();
    t_spareObstacles.Keep(std::move(self));
}

void Obstacle::RenewObstacle() {
    RenewNode("Obstacle");
    m_texture = engine::KeepOnlyPicture(*this, m_texture, "texture");
    SetSize(80, 80);
    m_texture->SetSize(80, 80);
    // Each Init method writes only some of these fields: InitToyBox leaves m_type alone, so a
    // former 2 would otherwise survive into the toy box.
    m_type = 0;
    m_level = 0;
    m_kind = 0;
    m_can = false;
    m_row = 0;
    m_col = 0;
    m_pulse = {};
}

void Obstacle::Show(const std::string& key, bool nativeSize) {
    m_texture->SetKey(key);
    // Init hides the picture for types other than 1 and 2, so a reused blocker needs it switched
    // on again.
    m_texture->SetActive(true);
    if (nativeSize) m_texture->SetNativeSize();
}

void Obstacle::Pulse(float peak, float up, float down) {
    // Hits in quick succession restart the pulse from rest instead of stacking scales.
    m_pulse.Kill();
    // A pulse killed halfway leaves the scale in between, such as 1.15, so it goes back to 1 even
    // where nothing is shown.
    SetScale(1);
    if (!fx::Shown()) return;  // only a picture
    m_pulse = engine::Sequence(this)
                  .Append(engine::DOScale(this, peak, up))
                  .Append(engine::DOScale(this, 1.0f, down));
}

// Leaves m_kind as it is, which is 0 on a renewed blocker.
void Obstacle::Init(int type, int level) {
    m_type = type;
    m_level = level;
    if (type == 2) {
        Show("m3game/box/deng" + Num(level), true);
    } else if (type == 1) {
        Show("m3game/box/carton" + Num(level), false);
    } else {
        m_texture->SetActive(false);
    }
}

void Obstacle::SetLevel() {
    if (m_type == 2) {
        Show("m3game/box/deng" + Num(m_level), true);
    } else if (m_type == 1) {
        Show("m3game/box/carton" + Num(m_level), false);
        Pulse(1.3f, 0.2f, 0.1f);
    }
}

void Obstacle::InitBreadMachine() {
    m_kind = 2;
    Show("m3game/box/BreadMachine", true);
}

void Obstacle::InitToyBox(int lv) {
    m_level = lv;
    m_kind = 3;
    Show("m3game/box/Toybox" + Num(lv), true);
}

void Obstacle::DoToyBox() {
    // At level 0 the last picture stays and no pulse starts.
    if (m_level <= 0) return;
    Show("m3game/box/Toybox" + Num(m_level), true);
    Pulse(1.2f, 0.2f, 0.1f);
}

void Obstacle::InitGiftBox(int lv) {
    m_level = lv;
    m_kind = 4;
    Show("m3game/box/GIFT_BOX" + Num(lv), true);
}

void Obstacle::DoGiftBox() {
    if (m_level <= 0) return;
    Show("m3game/box/GIFT_BOX" + Num(m_level), true);
    Pulse(1.2f, 0.15f, 0.15f);
}

void Obstacle::InitIceMachine() {
    m_kind = 5;
    // The flag tells the board's GameDoObj that such a machine exists; without a current board the
    // blocker still gets its picture.
    if (GameControl* gc = GameControl::gameControl; gc && gc->gameDoObj) gc->gameDoObj->m_hasIceMachines = true;
    Show("m3game/box/ice_machine", true);
}

void Obstacle::InitJewelry(int lv, int kind) {
    m_level = lv;
    m_kind = kind;
    m_can = false;
    if (GameControl* gc = GameControl::gameControl; gc && gc->gameDoObj) gc->gameDoObj->m_hasJewelry = true;
    Show("m3game/box/JEWELRY" + Num(lv), true);
}

void Obstacle::DoJewelry() {
    if (m_level <= 0) return;
    Show("m3game/box/JEWELRY" + Num(m_level), true);
    Pulse(1.1f, 0.1f, 0.1f);
}

void Obstacle::InitColorCorton(int type, int lv) {
    m_type = type;
    m_level = lv;
    m_kind = 7;
    // Type 3 at level 2 gives the key "m3game/box/wood/carton_3_2".
    Show("m3game/box/wood/carton_" + Num(type) + "_" + Num(lv), true);
}

void Obstacle::DoColorCorton() {
    Show("m3game/box/wood/carton_" + Num(m_type) + "_" + Num(m_level), true);
    Pulse(1.3f, 0.2f, 0.1f);
}

void Obstacle::InitFlowerpot(int lv) {
    m_type = 1;
    m_level = lv;
    m_kind = 8;
    Show("m3game/box/SHELL" + Num(lv), true);
}

void Obstacle::DoFlowerpot() {
    Show("m3game/box/SHELL" + Num(m_level), true);
    Pulse(1.3f, 0.2f, 0.1f);
}
