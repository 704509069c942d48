#pragma once
// The queue of popups the main screen shows one after another: only the first is visible, the others
// wait hidden until the one before them closes and fires ON_NEXT_UI. The queue does not own the popups.
#include <memory>
#include <vector>

#include "engine/scene/Node.h"
#include "shell/BaseSingelton.h"
#include "shell/EventMgr.h"

class UIManager : public BaseSingelton<UIManager> {
  public:
    // Queues a popup its caller has just created (and which is therefore visible); hidden unless first.
    void AddUIList(engine::Node* obj);
    // The queue's listener of ON_NEXT_UI: drops the closing popup, then shows the first one waiting.
    void NextUIShow(const EventMgr::Payload& obj);
    // Takes a popup out of the queue without showing the next one.
    void RemoveUIList(engine::Node* obj);
    // The queued popups, first to show first.
    std::vector<engine::Node*> Queue() const;

  private:
    friend class BaseSingelton<UIManager>;
    UIManager();

    struct Entry {
        engine::Node* node;
        std::weak_ptr<const bool> alive;  // a popup destroyed while waiting (a scene change) is skipped
    };
    bool Contains(engine::Node* obj) const;
    void Erase(engine::Node* obj);
    void DropDead();

    std::vector<Entry> uiList;
};
