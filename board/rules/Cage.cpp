#include "board/rules/Cage.h"

#include "engine/scene/Spares.h"

namespace {
// Freed cages of this thread, renewed, for the next board's cages.
thread_local engine::Spares<Cage> t_spareCages;
}  // namespace

Cage::Cage() : LayerTile("Cage") {}

Cage* Cage::Make(engine::Node* layer) {
    return t_spareCages.Take(layer);
}

void Cage::Release(std::unique_ptr<engine::Node> self) {
    if (!self) return;
    Renew("Cage");
    t_spareCages.Keep(std::move(self));
}

void Cage::Init(int type, int level) {
    m_type = type;
    m_level = level;
    SetLevel();
}

void Cage::SetLevel() {
    if (m_type != 1) return;
    // A level past the template's pictures keeps the last picture shown instead of reading past the list.
    if (m_level < 1 || m_level > static_cast<int>(cageSp.size())) return;
    m_texture->SetKey(cageSp[m_level - 1]);
    m_texture->SetActive(true);
}
