#pragma once
// The process-wide event bus: screens announce changes under an EventType tag with an optional payload,
// without knowing who listens. A listener is the pair (object, method); adding the same pair twice adds
// it twice, removing it removes the last one added.
#include <any>
#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <typeindex>
#include <vector>

#include "shell/BaseSingelton.h"
#include "shell/EventType.h"

class EventMgr : public BaseSingelton<EventMgr> {
  public:
    // What a listener receives: the payload, or an empty std::any for none.
    using Payload = std::any;

    // Appends obj->method to the listeners of `tag`.
    template <class T>
    void AddEventListener(EventType tag, T* obj, void (T::*method)(const Payload&)) {
        Add(tag, Key(obj, method), [obj, method](const Payload& p) { (obj->*method)(p); });
    }
    // Removes the last listener equal to obj->method from `tag`; nothing when there is none.
    template <class T>
    void RemoveEventListener(EventType tag, T* obj, void (T::*method)(const Payload&)) {
        Remove(tag, Key(obj, method));
    }
    // The same for plain functions.
    void AddEventListener(EventType tag, void (*fun)(const Payload&));
    void RemoveEventListener(EventType tag, void (*fun)(const Payload&));
    // Removes every listener whose object is `obj` (a view being destroyed).
    void RemoveListenersOf(const void* obj);

    // Calls the listeners of `tag` in the order they were added. The list is taken when the call starts:
    // listeners added meanwhile wait for the next trigger; listeners removed meanwhile are skipped, since
    // their object may be gone.
    void TriggerEvent(EventType tag, const Payload& info = {});
    // Forgets every listener of every tag.
    void Clear();
    // Number of listeners of `tag`.
    size_t ListenerCount(EventType tag) const;

  private:
    friend class BaseSingelton<EventMgr>;
    EventMgr() = default;

    struct ListenerKey {
        const void* object = nullptr;
        std::type_index type = typeid(void);
        std::array<unsigned char, 2 * sizeof(void*)> method{};
        bool operator==(const ListenerKey&) const = default;
    };
    struct Listener {
        ListenerKey key;
        std::function<void(const Payload&)> call;
        bool removed = false;
    };

    template <class M>
    static ListenerKey Key(const void* obj, M method) {
        static_assert(sizeof(M) <= sizeof(ListenerKey::method), "method pointer too large");
        ListenerKey k;
        k.object = obj;
        k.type = typeid(M);
        std::memcpy(k.method.data(), &method, sizeof(M));
        return k;
    }
    void Add(EventType tag, ListenerKey key, std::function<void(const Payload&)> call);
    void Remove(EventType tag, const ListenerKey& key);

    std::map<EventType, std::vector<std::shared_ptr<Listener>>> eventDic;
};
