#include "board/rules/Floor.h"

#include "engine/scene/Spares.h"

namespace {
// Freed floor tiles of this thread, renewed, for the next board's floors.
thread_local engine::Spares<Floor> t_spareFloors;
}  // namespace

Floor::Floor() : LayerTile("Floor") {}

Floor* Floor::Make(engine::Node* layer) {
    return t_spareFloors.Take(layer);
}

void Floor::Release(std::unique_ptr<engine::Node> self) {
    if (!self) return;
    Renew("Floor");
    t_spareFloors.Keep(std::move(self));
}

void Floor::Init(int type, int level) {
    m_type = type;
    m_level = level;
    if (type == 2) {
        // The spreading sand variant has a single look.
        m_texture->SetKey("m3game/box/SPREAD_SAND");
        m_texture->SetNativeSize();
        m_texture->SetActive(true);
        return;
    }
    SetLevel();
}

void Floor::SetLevel() {
    if (m_type != 1) return;
    // A level past the template's pictures keeps the last picture shown instead of reading past the list.
    if (m_level < 1 || m_level > static_cast<int>(sandSp.size())) return;
    m_texture->SetKey(sandSp[m_level - 1]);
    m_texture->SetActive(true);
}
