/*
 * Keeps a list of shared listener records per tag and calls them in order on a trigger. Adding
 * appends a record. Each way of removing one sets its removed flag before dropping it, because a
 * running trigger works on its own copy of the list and learns of the removal from that flag.
 */
#include "shell/EventMgr.h"

#include <algorithm>

void EventMgr::Add(EventType tag, ListenerKey key, std::function<void(const Payload&)> call) {
    auto l = std::make_shared<Listener>();
    l->key = key;
    l->call = std::move(call);
    eventDic[tag].push_back(std::move(l));
}

void EventMgr::Remove(EventType tag, const ListenerKey& key) {
    auto it = eventDic.find(tag);
    if (it == eventDic.end()) return;
    auto& list = it->second;
    for (auto l = list.rbegin(); l != list.rend(); ++l) {
        if ((*l)->key == key) {
            (*l)->removed = true;
            // For a reverse iterator, next(l).base() points at the same element: with three
            // listeners and a match on the last, it is index 2.
            list.erase(std::next(l).base());
            return;
        }
    }
}

void EventMgr::AddEventListener(EventType tag, void (*fun)(const Payload&)) {
    Add(tag, Key(nullptr, fun), fun);
}

void EventMgr::RemoveEventListener(EventType tag, void (*fun)(const Payload&)) {
    Remove(tag, Key(nullptr, fun));
}

void EventMgr::RemoveListenersOf(const void* obj) {
    for (auto& [tag, list] : eventDic) {
        std::erase_if(list, [obj](const std::shared_ptr<Listener>& l) {
            if (l->key.object != obj) return false;
            l->removed = true;
            return true;
        });
    }
}

void EventMgr::TriggerEvent(EventType tag, const Payload& info) {
    auto it = eventDic.find(tag);
    if (it == eventDic.end() || it->second.empty()) return;
    // The copy shares ownership, so a listener that removes itself does not destroy the function
    // being run.
    const std::vector<std::shared_ptr<Listener>> snapshot = it->second;
    for (const auto& l : snapshot) {
        if (!l->removed) l->call(info);
    }
}

void EventMgr::Clear() {
    for (auto& [tag, list] : eventDic) {
        for (auto& l : list) l->removed = true;
    }
    eventDic.clear();
}

size_t EventMgr::ListenerCount(EventType tag) const {
    auto it = eventDic.find(tag);
    return it == eventDic.end() ? 0 : it->second.size();
}
