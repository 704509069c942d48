#pragma once
// Timed callbacks on virtual time: delayed calls, repeating calls and named delayed calls, each with an owner.
// Callbacks due at the same time run in the order they were scheduled. A callback scheduled while another runs
// waits for that one to finish; a cancel takes effect at once. Destroying an owner cancels its calls.
// Callbacks are anything callable with no arguments; each is stored in place in its call's slot and runs
// there.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/time/Callback.h"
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

    Micros Now() const { return clock_.Now(); }
    double NowSeconds() const { return clock_.NowSeconds(); }

    // Runs fn once after `seconds` of virtual time.
    template <class F>
    TimerId After(double seconds, F&& fn, Owner owner = nullptr) {
        return Place(Add(ToMicros(seconds), 0, owner), std::forward<F>(fn));
    }
    template <class F>
    TimerId AfterMicros(Micros delay, F&& fn, Owner owner = nullptr) {
        return Place(Add(delay, 0, owner), std::forward<F>(fn));
    }
    // Runs fn every `interval` seconds, the first time after `first` seconds (by default after one interval).
    template <class F>
    TimerId Every(double interval, F&& fn, Owner owner = nullptr, double first = -1) {
        const Micros iv = std::max<Micros>(1, ToMicros(interval));
        return Place(Add(first < 0 ? iv : ToMicros(first), iv, owner), std::forward<F>(fn));
    }
    // Named delayed call: run `name` of `owner` after `seconds`; cancel it by name with CancelInvoke.
    template <class F>
    TimerId Invoke(Owner owner, std::string_view name, double seconds, F&& fn) {
        return Place(AddNamed(ToMicros(seconds), 0, owner, name), std::forward<F>(fn));
    }
    // Named repeating call, first after `first` seconds, then every `interval`.
    template <class F>
    TimerId InvokeRepeating(Owner owner, std::string_view name, double first, double interval, F&& fn) {
        return Place(AddNamed(ToMicros(first), std::max<Micros>(1, ToMicros(interval)), owner, name),
                     std::forward<F>(fn));
    }
    // Cancels every pending call of this owner with this name.
    void CancelInvoke(Owner owner, std::string_view name);
    // Whether a call of this owner with this name is pending.
    bool IsInvoking(Owner owner, std::string_view name) const {
        const uint32_t* head = byOwner_.Find(owner);
        return head && NamedFrom(*head, name);  // an owner with nothing pending costs one look-up
    }

    // A place among calls due at one instant, as if a call were scheduled now (for AtOrdered and Move).
    uint64_t TakeOrder() { return nextSeq_++; }
    // Runs fn once at virtual time `due` (now at the earliest), among calls due then at the place `order`.
    template <class F>
    TimerId AtOrdered(Micros due, uint64_t order, F&& fn, Owner owner = nullptr) {
        return Place(AddOrdered(due, order, owner), std::forward<F>(fn));
    }
    // A one-shot call at the place `order` whose time is not known yet: it is pending, and runs once Move gives
    // it a time.
    template <class F>
    TimerId Hold(uint64_t order, F&& fn, Owner owner = nullptr) {
        return Place(AddHeld(order, owner), std::forward<F>(fn));
    }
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
    // Cancels every call of the owner; an owner with none pending costs one look-up.
    void CancelOwner(Owner owner) {
        if (const uint32_t* head = byOwner_.Find(owner)) CancelFrom(*head);
    }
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

    // Called once on this thread, before any scheduler next looks for its next due call, so a system that
    // times its calls lazily (tweens shaped by chained calls) places them first; set it again for every later
    // pick that needs it. Asking only when there is work leaves the many picks with none a null test.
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
    // The steps of scheduling and running a call below that are always inlined are defined in the source
    // file and used only there: as calls of their own they cost more in saved registers than their bodies.
    // Timers live in reused slots; an id is the slot and the slot's generation, so a stale id finds nothing.
    // Slots come in blocks that never move, so a callback runs where it was stored even when it schedules
    // calls that need new slots.
    struct Timer {
        Callback fn;
        Owner owner = nullptr;
        Micros interval = 0;  // > 0 for repeating calls
        uint64_t seq = 0;     // the queue entry that stands for it (a moved call leaves stale ones behind)
        uint32_t gen = 1;     // bumped whenever the call ends
        // The owner's other pending calls; in a free slot, nextOwned is the next free slot.
        uint32_t prevOwned = kNone, nextOwned = kNone;
        uint16_t running = 0;  // runs of its callback under way (a repeating call may end during its run)
        bool live = false;
        std::string name;
    };
    static constexpr uint32_t kBlockBits = 6;
    static constexpr uint32_t kBlockMask = (1u << kBlockBits) - 1;
    Timer& At(uint32_t slot) { return blocks_[slot >> kBlockBits][slot & kBlockMask]; }
    const Timer& At(uint32_t slot) const { return blocks_[slot >> kBlockBits][slot & kBlockMask]; }
    // Stores the callback of the new call in `slot` and returns the call's id.
    template <class F>
    TimerId Place(uint32_t slot, F&& fn) {
        At(slot).fn.Emplace(std::forward<F>(fn));
        return IdOf(slot);
    }
    // A new pending call due after `delay`, queued; returns its slot, whose callback is still to be placed.
    uint32_t Add(Micros delay, Micros interval, Owner owner);
    // Add for a named call: only these carry a name.
    uint32_t AddNamed(Micros delay, Micros interval, Owner owner, std::string_view name);
    // Add at a given time and place among the calls due then.
    uint32_t AddOrdered(Micros due, uint64_t order, Owner owner);
    // A new pending one-shot call at the place `order`, not queued until Move gives it a time.
    uint32_t AddHeld(uint64_t order, Owner owner);
    // Keeps every place given to a call before the next one taken, so a call scheduled now goes after all
    // those due at its time (DueQueue::PushLatest); places from TakeOrder always are.
    void KeepLatest(uint64_t order) {
        if (order >= nextSeq_) nextSeq_ = order + 1;
    }
    // Takes a free slot for a new pending call (without a name, not queued yet) and returns it.
    [[gnu::always_inline]] uint32_t Take(Owner owner, Micros interval, uint64_t seq);
    // Adds a block of free slots.
    void Grow();
    // The pending call's slot, or nullptr when the id ran, was cancelled or never existed.
    Timer* Get(TimerId id) {
        const uint64_t slot = id & 0xFFFFFFFFu;
        if (slot >= (blocks_.size() << kBlockBits)) return nullptr;
        Timer& t = At(static_cast<uint32_t>(slot));
        return t.live && t.gen == static_cast<uint32_t>(id >> 32) ? &t : nullptr;
    }
    const Timer* Get(TimerId id) const { return const_cast<Scheduler*>(this)->Get(id); }
    // The pending call a queue entry stands for, or nullptr when it ran, was cancelled or moved since. An
    // entry's slot always exists (slots are never dropped), so unlike Get this needs no bound test.
    Timer* Queued(const Entry& e) {
        Timer& t = At(static_cast<uint32_t>(e.id & 0xFFFFFFFFu));
        return t.live && t.gen == static_cast<uint32_t>(e.id >> 32) && t.seq == e.seq ? &t : nullptr;
    }
    // The id of the call now in `slot`.
    TimerId IdOf(uint32_t slot) const { return (static_cast<TimerId>(At(slot).gen) << 32) | slot; }
    // Ends the pending call in `slot`: it is no longer pending, but the slot keeps its callback until Free.
    [[gnu::always_inline]] void End(uint32_t slot);
    // Drops the callback of an ended call in `slot` and frees the slot; the captures' destructors may
    // schedule, and the slot is only reused after them.
    [[gnu::always_inline]] void Free(uint32_t slot) {
        At(slot).fn.Reset();
        At(slot).nextOwned = freeHead_;
        freeHead_ = slot;
    }
    // Ends the pending call in `slot` and frees it, unless its callback is running: then the run frees it.
    void Forget(uint32_t slot);
    // IsInvoking for an owner with pending calls, the first in `head`.
    bool NamedFrom(uint32_t head, std::string_view name) const;
    // CancelOwner for an owner with pending calls, the first in `head`.
    void CancelFrom(uint32_t head);
    // CancelOwner for an owner with several pending calls, the first in `head`: kept apart, so the far more
    // common owner with none or one stays a small function.
    [[gnu::noinline]] void CancelListed(uint32_t head);
    // Runs the call `e` stands for, if it still stands for a pending one.
    void RunOne(const Entry& e) {
        if (Timer* t = Queued(e)) Run(e, *t);
    }
    // Runs the pending call `t` that `e` stands for.
    [[gnu::always_inline]] void Run(const Entry& e, Timer& t);
    // Moves the clock to `t` once every call due by then has run: every mark up to that instant is passed.
    void AdvanceTo(Micros t);
    // Whether a queue entry still stands for a pending call.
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
    std::vector<std::unique_ptr<Timer[]>> blocks_;
    uint32_t freeHead_ = kNone;  // free slots, linked through nextOwned; the last freed is reused first
    PointerMap<uint32_t> byOwner_;  // owner -> first slot of its list of pending calls
    std::function<void()> afterDispatch_;
};

}  // namespace engine
