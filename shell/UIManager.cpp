/*
 * Pairs each queued node with its liveness token, in showing order. AddUIList appends at the back;
 * ON_NEXT_UI reaches NextUIShow, which erases the closing node and activates the front one. Both
 * drop dead entries first, so no destroyed node is activated.
 */
#include "shell/UIManager.h"

#include <algorithm>

#include "engine/util/Log.h"

namespace {
bool Alive(const std::weak_ptr<const bool>& token) {
    // An expired token and one that holds false both count as dead.
    auto t = token.lock();
    return t && *t;
}
}  // namespace

UIManager::UIManager() {
    EventMgr::Instance().AddEventListener(EventType::ON_NEXT_UI, this, &UIManager::NextUIShow);
}

bool UIManager::Contains(engine::Node* obj) const {
    return std::any_of(uiList.begin(), uiList.end(), [obj](const Entry& e) { return e.node == obj; });
}

void UIManager::Erase(engine::Node* obj) {
    auto it = std::find_if(uiList.begin(), uiList.end(), [obj](const Entry& e) { return e.node == obj; });
    if (it != uiList.end()) uiList.erase(it);
}

void UIManager::DropDead() {
    std::erase_if(uiList, [](const Entry& e) { return !Alive(e.alive); });
}

void UIManager::AddUIList(engine::Node* obj) {
    if (!obj) return;
    // Must precede the emptiness test, or a destroyed popup would keep the new one hidden.
    DropDead();
    if (!uiList.empty()) obj->SetActive(false);
    uiList.push_back({obj, obj->AliveToken()});
}

void UIManager::NextUIShow(const EventMgr::Payload& payload) {
    engine::Node* obj = nullptr;
    // The pointer form of any_cast gives null for another payload type instead of throwing.
    if (const auto* p = std::any_cast<engine::Node*>(&payload)) obj = *p;
    if (obj && Contains(obj)) {
        engine::LogInfo("ui list contains obj!");
        Erase(obj);
    }
    DropDead();
    if (!uiList.empty()) uiList.front().node->SetActive(true);
}

void UIManager::RemoveUIList(engine::Node* obj) {
    if (obj && Contains(obj)) {
        engine::LogInfo("RemoveUIList!");
        Erase(obj);
    }
}

std::vector<engine::Node*> UIManager::Queue() const {
    std::vector<engine::Node*> out;
    for (const Entry& e : uiList) {
        if (Alive(e.alive)) out.push_back(e.node);
    }
    return out;
}
