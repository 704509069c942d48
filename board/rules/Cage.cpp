#include "board/rules/Cage.h"

#include <vector>

namespace {
// Freed cages of this thread, renewed, for the next board's cages.
thread_local std::vector<std::unique_ptr<Cage>> t_spareCages;
}  // namespace

Cage::Cage() : engine::Node("Cage") {
    SetSize(80, 80);
    m_texture = Add<engine::Picture>("texture");
    m_texture->SetSize(80, 80);
}

Cage* Cage::Make(engine::Node* layer) {
    if (t_spareCages.empty()) return layer->Add<Cage>();
    std::unique_ptr<Cage> cage = std::move(t_spareCages.back());
    t_spareCages.pop_back();
    // A spare is in no tree: it belongs to the list above until now.
    return static_cast<Cage*>(layer->AddFreeChild(std::move(cage)));
}

void Cage::Renew(std::string_view name) {
    RenewNode(name);
    bool hasPicture = false;
    for (size_t i = ChildCount(); i-- > 0;) {
        engine::Node* child = Child(i);
        if (child == m_texture) {
            hasPicture = true;
            continue;
        }
        std::unique_ptr<engine::Node> drop = child->Detach();
    }
    // A picture someone took away is made anew.
    if (hasPicture)
        m_texture->RenewPicture("texture");
    else
        m_texture = Add<engine::Picture>("texture");
    SetSize(80, 80);
    m_texture->SetSize(80, 80);
    m_type = 0;
    m_level = 0;
}

void Cage::Release(std::unique_ptr<engine::Node> self) {
    if (!self) return;
    Renew("Cage");
    t_spareCages.emplace_back(static_cast<Cage*>(self.release()));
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
