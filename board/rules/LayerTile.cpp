/*
 * Builds a one-cell tile, 80 x 80 with a single child picture, and returns a used tile to that
 * state with type and level zero.
 */
#include "board/rules/LayerTile.h"

#include <utility>

#include "engine/scene/Spares.h"

LayerTile::LayerTile(std::string name) : engine::Node(std::move(name)) {
    SetSize(80, 80);
    m_texture = Add<engine::Picture>("texture");
    m_texture->SetSize(80, 80);
}

void LayerTile::Renew(std::string_view name) {
    RenewNode(name);
    m_texture = engine::KeepOnlyPicture(*this, m_texture, "texture");
    SetSize(80, 80);
    m_texture->SetSize(80, 80);
    m_type = 0;
    m_level = 0;
}
