#pragma once
// Lifts a node out of its place into another parent (above a dimming layer, say) so that it stays where and
// as large as it was on the screen, and puts it back exactly as it was. Tutorials and the booster panel lift
// the booster bar's buttons this way.
#include <memory>

#include "engine/scene/Node.h"

class NodeLift {
  public:
    // Moves `node` under `into`, keeping its place and size on the screen; a node already lifted goes home
    // first.
    void Lift(engine::Node* node, engine::Node* into) {
        Return();
        if (!node || !into || !node->Parent()) return;
        m_node = node;
        m_alive = node->AliveToken();
        m_home = node->Parent();
        m_homeAlive = m_home->AliveToken();
        m_index = node->SiblingIndex();
        m_pos = node->Position();
        m_scale = node->Scale();
        const engine::Vec2 at = node->WorldPosition();
        const engine::Affine w = node->WorldTransform(), p = into->WorldTransform();
        const float sx = p.ScaleX() > 0 ? w.ScaleX() / p.ScaleX() : 1,
                    sy = p.ScaleY() > 0 ? w.ScaleY() / p.ScaleY() : 1;
        node->SetParent(into);
        node->SetScale(engine::Vec2(sx, sy));
        node->SetWorldPosition(at);
    }
    // Puts the lifted node back under its old parent, in its old place among its siblings.
    void Return() {
        engine::Node* n = Lifted();
        engine::Node* home = m_homeAlive.expired() || !*m_homeAlive.lock() ? nullptr : m_home;
        if (n && home) {
            n->SetParent(home);
            n->SetSiblingIndex(m_index);
            n->SetPosition(m_pos);
            n->SetScale(m_scale);
        }
        m_node = nullptr;
        m_home = nullptr;
    }
    // The lifted node, or nullptr when none is lifted (or it is gone).
    engine::Node* Lifted() const {
        auto a = m_alive.lock();
        return m_node && a && *a ? m_node : nullptr;
    }

  private:
    engine::Node* m_node = nullptr;
    engine::Node* m_home = nullptr;
    std::weak_ptr<const bool> m_alive, m_homeAlive;
    int m_index = 0;
    engine::Vec2 m_pos, m_scale{1, 1};
};
