#include "board/rules/Cage.h"

Cage::Cage() : engine::Node("Cage") {
    SetSize(80, 80);
    m_texture = Add<engine::Picture>("texture");
    m_texture->SetSize(80, 80);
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
