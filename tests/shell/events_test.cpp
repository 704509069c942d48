/*
 * Exercises the event bus and the popup queue that it drives. The base fixture resets the
 * process-wide state around each test, because the bus and the UI manager are singletons that
 * outlive a test. Tests register listeners, trigger events and then read what a recorder
 * collected. The popup fixture builds on this: nodes are queued with AddUIList, and a close hides
 * one node and fires ON_NEXT_UI, upon which the next one in line must become visible.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/scene/Node.h"
#include "engine/util/Log.h"
#include "shell/EventMgr.h"
#include "shell/ProcessState.h"
#include "shell/UIManager.h"

namespace {

// Logs calls as numbers so that a test can compare order and payload in one vector. An empty
// payload is logged as -1, and OnOther logs 1000 whatever it gets, which tells the two methods
// apart. A payload that holds something other than an int makes any_cast throw.
struct Recorder {
    std::vector<int> got;
    void OnInt(const EventMgr::Payload& p) { got.push_back(p.has_value() ? std::any_cast<int>(p) : -1); }
    void OnOther(const EventMgr::Payload&) { got.push_back(1000); }
};

class EventsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetProcessState();
        engine::SetLogQuiet(true);
    }
    // Tests register pointers to their own locals, which are already gone when this runs, so
    // nothing may trigger an event before the reset has dropped those listeners.
    void TearDown() override {
        ResetProcessState();
        engine::SetLogQuiet(false);
    }
    EventMgr& Bus() { return EventMgr::Instance(); }
};

TEST_F(EventsTest, ListenersAreObjectMethodPairsCalledInOrder) {
    Recorder a, b;
    Bus().AddEventListener(EventType::ON_GOLD_CHANGED, &a, &Recorder::OnInt);
    Bus().AddEventListener(EventType::ON_GOLD_CHANGED, &b, &Recorder::OnOther);
    Bus().AddEventListener(EventType::ON_GOLD_CHANGED, &a, &Recorder::OnInt);  // same pair again
    Bus().TriggerEvent(EventType::ON_GOLD_CHANGED, 7);
    EXPECT_EQ(a.got, (std::vector<int>{7, 7})) << "added twice, called twice";
    EXPECT_EQ(b.got, (std::vector<int>{1000}));

    Bus().RemoveEventListener(EventType::ON_GOLD_CHANGED, &a, &Recorder::OnInt);
    Bus().RemoveEventListener(EventType::ON_GOLD_CHANGED, &b, &Recorder::OnInt);  // not a listener: no effect
    Bus().RemoveEventListener(EventType::ON_LEVEL_CHANGED, &a, &Recorder::OnInt);  // never had listeners
    a.got.clear();
    b.got.clear();
    // Fired without a payload, so the one registration of a that remains logs -1.
    Bus().TriggerEvent(EventType::ON_GOLD_CHANGED);
    EXPECT_EQ(a.got, (std::vector<int>{-1})) << "one removal leaves one call";
    EXPECT_EQ(b.got, (std::vector<int>{1000}));

    Bus().TriggerEvent(EventType::ON_DIAMOND_CHANGED, 1);  // nobody listens
    EXPECT_EQ(a.got.size(), 1u);
    Bus().Clear();
    Bus().TriggerEvent(EventType::ON_GOLD_CHANGED, 1);
    EXPECT_EQ(a.got.size(), 1u);
}

TEST_F(EventsTest, ChangesDuringATriggerDoNotChangeTheCallsUnderWay) {
    // Changes the listener list from inside a call: each Fire adds late once more and removes
    // victim. The two rules differ: an addition waits for the next trigger, a removal takes effect
    // at once.
    struct Chain {
        EventMgr* bus;
        Recorder late;
        Recorder* victim;
        int calls = 0;
        void Fire(const EventMgr::Payload&) {
            ++calls;
            bus->AddEventListener(EventType::ON_NEXT_ROOM, &late, &Recorder::OnInt);
            bus->RemoveEventListener(EventType::ON_NEXT_ROOM, victim, &Recorder::OnInt);
        }
    };
    Recorder victim;
    Chain chain{&Bus(), {}, &victim};
    Bus().AddEventListener(EventType::ON_NEXT_ROOM, &chain, &Chain::Fire);
    Bus().AddEventListener(EventType::ON_NEXT_ROOM, &victim, &Recorder::OnInt);
    Bus().TriggerEvent(EventType::ON_NEXT_ROOM, 3);
    EXPECT_EQ(chain.calls, 1);
    EXPECT_TRUE(chain.late.got.empty()) << "added during the trigger: waits for the next one";
    EXPECT_TRUE(victim.got.empty()) << "removed during the trigger: its object may be gone";
    // By now late is registered once, from the first trigger. Fire adds it a second time during
    // this one, yet that copy must wait too, so late logs a single 4.
    Bus().TriggerEvent(EventType::ON_NEXT_ROOM, 4);
    EXPECT_EQ(chain.late.got, (std::vector<int>{4}));
}

TEST_F(EventsTest, PlainFunctionsAndRemovalByObject) {
    static int hits = 0;
    // The counter is static because a lambda that converts to a plain function pointer cannot
    // capture. It is zeroed here so that a repeated run in the same process starts fresh.
    hits = 0;
    auto fn = +[](const EventMgr::Payload&) { ++hits; };
    Recorder r;
    Bus().AddEventListener(EventType::SET_PROGRESS, fn);
    Bus().AddEventListener(EventType::SET_PROGRESS, &r, &Recorder::OnInt);
    Bus().AddEventListener(EventType::SHOW_MAIN_BTN, &r, &Recorder::OnInt);
    Bus().TriggerEvent(EventType::SET_PROGRESS);
    EXPECT_EQ(hits, 1);
    // Drops r from both events in one call, while the plain function, which belongs to no object,
    // stays registered.
    Bus().RemoveListenersOf(&r);
    EXPECT_EQ(Bus().ListenerCount(EventType::SET_PROGRESS), 1u);
    EXPECT_EQ(Bus().ListenerCount(EventType::SHOW_MAIN_BTN), 0u);
    Bus().RemoveEventListener(EventType::SET_PROGRESS, fn);
    Bus().TriggerEvent(EventType::SET_PROGRESS);
    EXPECT_EQ(hits, 1);
}

class PopupQueueTest : public EventsTest {
  protected:
    engine::Node* Popup(const char* name) { return root_.Add<engine::Node>(name); }
    // Plays both ways a popup can close. With withSelf the node travels as the payload and is
    // still queued when the event fires; without it the node leaves the queue first and the event
    // carries nothing.
    void Close(engine::Node* p, bool withSelf = true) {
        p->SetActive(false);
        if (withSelf) {
            Bus().TriggerEvent(EventType::ON_NEXT_UI, p);
        } else {
            UIManager::Instance().RemoveUIList(p);
            Bus().TriggerEvent(EventType::ON_NEXT_UI);
        }
    }
    // Destroyed only after TearDown, so the queue is reset while the nodes it points to still
    // exist.
    engine::Node root_{"Canvas"};
};

TEST_F(PopupQueueTest, OnlyTheFirstIsVisibleAndEachCloseShowsTheNext) {
    auto* daily = Popup("daily");
    auto* streak = Popup("streak");
    auto* offer = Popup("offer");
    for (auto* p : {daily, streak, offer}) UIManager::Instance().AddUIList(p);
    EXPECT_TRUE(daily->ActiveSelf());
    EXPECT_FALSE(streak->ActiveSelf());
    EXPECT_FALSE(offer->ActiveSelf());

    Close(daily);
    EXPECT_TRUE(streak->ActiveSelf());
    EXPECT_FALSE(offer->ActiveSelf());
    Close(streak, false);  // took itself out first and fired with none
    EXPECT_TRUE(offer->ActiveSelf());
    EXPECT_EQ(UIManager::Instance().Queue(), std::vector<engine::Node*>{offer});
    Close(offer);
    EXPECT_TRUE(UIManager::Instance().Queue().empty());
}

TEST_F(PopupQueueTest, APopupThatWasNeverQueuedShowsTheFirstWaiting) {
    auto* first = Popup("first");
    auto* second = Popup("second");
    UIManager::Instance().AddUIList(first);
    UIManager::Instance().AddUIList(second);
    first->SetActive(false);  // hidden by something else meanwhile
    auto* stranger = Popup("stranger");
    Bus().TriggerEvent(EventType::ON_NEXT_UI, stranger);
    EXPECT_TRUE(first->ActiveSelf()) << "the first queued popup is shown";
    EXPECT_EQ(UIManager::Instance().Queue(), (std::vector<engine::Node*>{first, second}))
        << "nothing removed";
}

TEST_F(PopupQueueTest, PopupsDestroyedWhileWaitingAreSkipped) {
    auto* first = Popup("first");
    auto* gone = Popup("gone");
    auto* last = Popup("last");
    for (auto* p : {first, gone, last}) UIManager::Instance().AddUIList(p);
    gone->Destroy();
    // Destroy alone may leave the node pending; the flush completes it, so the queue has to cope
    // with a node that no longer exists.
    engine::Node::FlushDestroyed();
    Close(first);
    EXPECT_TRUE(last->ActiveSelf());
    EXPECT_EQ(UIManager::Instance().Queue(), std::vector<engine::Node*>{last});
}

TEST_F(PopupQueueTest, AResetProcessStartsWithAnEmptyQueueStillListening) {
    // If this popup survived the reset at the head of the queue, a would be queued behind it and
    // stay hidden.
    UIManager::Instance().AddUIList(Popup("old"));
    ResetProcessState();
    auto* a = Popup("a");
    auto* b = Popup("b");
    UIManager::Instance().AddUIList(a);
    UIManager::Instance().AddUIList(b);
    EXPECT_TRUE(a->ActiveSelf());
    EXPECT_FALSE(b->ActiveSelf());
    // Showing b needs the manager to hear ON_NEXT_UI, so this also proves that it listens again
    // after the bus was reset.
    Close(a);
    EXPECT_TRUE(b->ActiveSelf());
}

}  // namespace
