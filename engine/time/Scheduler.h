#pragma once
// Timed callbacks on virtual time: delayed calls, repeating calls and named delayed calls, each with an owner.
// Callbacks due at the same time run in the order they were scheduled. A callback scheduled while another runs
// waits for that one to finish; a cancel takes effect at once. Destroying an owner cancels its calls.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/time/Clock.h"
#include "engine/time/DueQueue.h"
#include "engine/util/PointerMap.h"

namespace engine {

using Owner = const void*;
using TimerId = uint64_t;

class Scheduler {
public:
    Scheduler() = default;
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // The scheduler of this thread (the game's main loop, or one simulator thread).
    static Scheduler& Current() { return current_ ? *current_ : Own(); }
    // Makes `s` this thread's current scheduler (nullptr restores the thread's own default one).
    static void SetCurrent(Scheduler* s);
    // Counts, on this thread, every call made with an owner and every change of the current scheduler: while
    // it stays the same, no owner has gained a call.
    static uint64_t OwnedCallsMade();

    Micros Now() const { return clock_.Now(); }
    double NowSeconds() const { return clock_.NowSeconds(); }

    // Runs fn once after `seconds` of virtual time.
    TimerId After(double seconds, std::function<void()> fn, Owner owner = nullptr);
    TimerId AfterMicros(Micros delay, std::function<void()> fn, Owner owner = nullptr);
    // Runs fn every `interval` seconds, the first time after `first` seconds (by default after one interval).
    TimerId Every(double interval, std::function<void()> fn, Owner owner = nullptr, double first = -1);
    // Named delayed call: run `name` of `owner` after `seconds`; cancel it by name with CancelInvoke.
    TimerId Invoke(Owner owner, std::string name, double seconds, std::function<void()> fn);
    // Named repeating call, first after `first` seconds, then every `interval`.
    TimerId InvokeRepeating(Owner owner, std::string name, double first, double interval, std::function<void()> fn);
    // Cancels every pending call of this owner with this name.
    void CancelInvoke(Owner owner, std::string_view name);
    // Whether a call of this owner with this name is pending.
    bool IsInvoking(Owner owner, std::string_view name) const;

    // A place among calls due at one instant, as if a call were scheduled now (for AtOrdered and Move).
    uint64_t TakeOrder() { return nextSeq_++; }
    // Runs fn once at virtual time `due` (now at the earliest), among calls due then at the place `order`.
    TimerId AtOrdered(Micros due, uint64_t order, std::function<void()> fn, Owner owner = nullptr);
    // A one-shot call at the place `order` whose time is not known yet: it is pending, and runs once Move gives
    // it a time.
    TimerId Hold(uint64_t order, std::function<void()> fn, Owner owner = nullptr);
    // Moves a pending one-shot call to `due` and the place `order` without scheduling it anew; false when it
    // already ran or was cancelled.
    bool Move(TimerId id, Micros due, uint64_t order);

    // A place in the run of calls: a due time and an order among the calls due then. A state that merely ends
    // at a time (a piece falls until it lands) keeps a mark where a call that ended it would stand, and costs
    // the scheduler nothing.
    struct Mark {
        Micros due = std::numeric_limits<Micros>::max();  // the default mark is never passed
        uint64_t seq = std::numeric_limits<uint64_t>::max();
    };
    // Where a call scheduled now to run after `seconds` would stand.
    Mark MarkAfter(double seconds) {
        return Mark{clock_.Now() + std::max<Micros>(0, ToMicros(seconds)), nextSeq_++};
    }
    // Whether the run has gone past the mark: true from the moment such a call would have run.
    bool Passed(const Mark& m) const { return m.due < posDue_ || (m.due == posDue_ && m.seq < posSeq_); }

    // Cancels one call; false when it already ran or was cancelled.
    bool Cancel(TimerId id);
    // Cancels every call of the owner.
    void CancelOwner(Owner owner);
    bool IsPending(TimerId id) const;
    // Number of pending calls (repeating ones included).
    size_t PendingCount() const { return liveCount_; }
    // Number of pending one-shot calls: what RunUntilIdle waits for.
    size_t PendingOneShots() const { return liveOneShots_; }
    // Due time of the earliest pending call.
    std::optional<Micros> NextDue() const;

    // Scales real time passed to Tick (pause with 0).
    void SetTimeScale(double s) { timeScale_ = s < 0 ? 0 : s; }
    double TimeScale() const { return timeScale_; }
    // Window loop: advances by a real frame time times the time scale, running what falls due on the way.
    void Tick(Micros realDelta);
    // Advances virtual time by exactly `seconds` (unscaled), running every call due up to and at the end.
    void RunFor(double seconds);
    void RunForMicros(Micros delta);
    // Runs until no one-shot call is pending (repeating calls alone count as idle), or `limitSeconds` of virtual
    // time passed; true when idle was reached.
    bool RunUntilIdle(double limitSeconds = 3600);
    // Runs the next due call at its time (moving the clock there); false when nothing is pending.
    bool Step();
    // Runs calls due at or before `t`, leaving the clock at `t`.
    void RunUntil(Micros t);

    // Called once on this thread, before any scheduler next looks for its next due call, so a system that times
    // its calls lazily (tweens shaped by chained calls) places them first; set it again for every later pick
    // that needs it. Asking only when there is work leaves the many picks with none a null test.
    static void SetBeforePick(void (*hook)());

    // Called after every callback (the scene layer frees destroyed nodes there).
    void SetAfterDispatch(std::function<void()> hook) { afterDispatch_ = std::move(hook); }
    // Drops every pending call and restarts time at zero (tests).
    void Reset();

private:
    // Set by SetCurrent; read in the header, since game code asks for the current scheduler for most calls.
    static inline thread_local Scheduler* current_ = nullptr;
    // The thread's own default scheduler.
    static Scheduler& Own();

    using Entry = DueQueue::Entry;
    static constexpr uint32_t kNone = UINT32_MAX;
    // Timers live in reused slots; an id is the slot and the slot's generation, so a stale id finds nothing.
    struct Timer {
        std::function<void()> fn;
        Owner owner = nullptr;
        std::string name;
        Micros interval = 0;  // > 0 for repeating calls
        uint64_t seq = 0;     // the heap entry that stands for it (a moved call leaves stale ones behind)
        uint32_t gen = 1;     // bumped whenever the slot is freed
        bool live = false;
        uint32_t prevOwned = kNone, nextOwned = kNone;  // the owner's other pending calls
    };
    TimerId Add(Micros delay, Micros interval, std::function<void()>&& fn, Owner owner);
    // Add for a named call: only these carry a name.
    TimerId AddNamed(Micros delay, Micros interval, std::function<void()>&& fn, Owner owner, std::string&& name);
    // Takes a free slot for a new pending call (without a name) and returns its id.
    TimerId Take(std::function<void()>&& fn, Owner owner, Micros interval, uint64_t seq);
    // The pending call's slot, or nullptr when the id ran, was cancelled or never existed.
    Timer* Get(TimerId id);
    const Timer* Get(TimerId id) const { return const_cast<Scheduler*>(this)->Get(id); }
    // The id of the call now in `slot`.
    TimerId IdOf(uint32_t slot) const { return (static_cast<TimerId>(timers_[slot].gen) << 32) | slot; }
    // Ends the pending call in `slot` and frees the slot; its callback must have been taken out already.
    void Release(uint32_t slot);
    // Ends the pending call in `slot`, freeing its callback last.
    void Forget(uint32_t slot);
    // CancelOwner for an owner with several pending calls, the first in `head`: kept apart, so the far more
    // common owner with none or one stays a small function.
    [[gnu::noinline]] void CancelListed(uint32_t head);
    // Runs the call `e` stands for, if it still stands for a pending one.
    void RunOne(const Entry& e) {
        if (Timer* t = Get(e.id); t && t->seq == e.seq) Run(e, *t);
    }
    // Runs the pending call `t` that `e` stands for.
    void Run(const Entry& e, Timer& t);
    // Moves the clock to `t` once every call due by then has run: every mark up to that instant is passed.
    void AdvanceTo(Micros t);
    // Whether a heap entry still stands for a pending call.
    bool Live(const Entry& e) const;

    Clock clock_;
    double timeScale_ = 1.0;
    double tickRemainder_ = 0;
    uint64_t nextSeq_ = 1;
    // Where the run stands, for Passed: the call running (or last run), or the instant the clock was moved to
    // with every call due by then run.
    Micros posDue_ = 0;
    uint64_t posSeq_ = 0;
    size_t liveCount_ = 0;
    size_t liveOneShots_ = 0;
    mutable DueQueue queue_;
    std::vector<Timer> timers_;
    std::vector<uint32_t> free_;
    PointerMap<uint32_t> byOwner_;  // owner -> first slot of its list of pending calls
    std::function<void()> afterDispatch_;
};

}  // namespace engine
