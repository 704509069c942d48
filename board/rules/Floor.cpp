#include "board/rules/Floor.h"

#include <vector>

namespace {
// Freed floor tiles of this thread, renewed, for the next board's floors.
thread_local std::vector<std::unique_ptr<Floor>> t_spareFloors;
}  // namespace

Floor::Floor() : engine::Node("Floor") {
    SetSize(80, 80);
    m_texture = Add<engine::Picture>("texture");
    m_texture->SetSize(80, 80);
}

Floor* Floor::Make(engine::Node* layer) {
    if (t_spareFloors.empty()) return layer->Add<Floor>();
    std::unique_ptr<Floor> floor = std::move(t_spareFloors.back());
    t_spareFloors.pop_back();
    // A spare is in no tree: it belongs to the list above until now.
    return static_cast<Floor*>(layer->AddFreeChild(std::move(floor)));
}

void Floor::Renew(std::string_view name) {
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

void Floor::Release(std::unique_ptr<engine::Node> self) {
    if (!self) return;
    Renew("Floor");
    t_spareFloors.emplace_back(static_cast<Floor*>(self.release()));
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
