#include "engine/time/Scheduler.h"

#include <algorithm>

#include "engine/time/OwnerTies.h"

namespace engine {
namespace {
thread_local void (*t_beforePick)() = nullptr;

void BeforePick() {
    // Taken before it runs: whatever the hook leaves for a later pick asks for it again.
    if (void (*hook)() = t_beforePick) {
        t_beforePick = nullptr;
        hook();
    }
}
}  // namespace

void Scheduler::SetBeforePick(void (*hook)()) { t_beforePick = hook; }

Scheduler& Scheduler::Own() {
    thread_local Scheduler own;
    return own;
}

void Scheduler::SetCurrent(Scheduler* s) {
    current_ = s;
    // An owner can only have calls here it never ended if the scheduler holds owned calls now: the ones
    // made from here on are noted as they are tied. A play's new, empty scheduler leaves every node's
    // last end standing.
    if (!Current().byOwner_.Empty()) OwnerTies::NoteAll();
}

void Scheduler::Grow() {
    const uint32_t first = static_cast<uint32_t>(blocks_.size()) << kBlockBits;
    blocks_.push_back(std::make_unique<Timer[]>(kBlockMask + 1));
    // Linked from the top down, so the lowest slot of the block goes first.
    for (uint32_t i = kBlockMask + 1; i-- > 0;) {
        At(first + i).nextOwned = freeHead_;
        freeHead_ = first + i;
    }
}

inline uint32_t Scheduler::Take(Owner owner, Micros interval, uint64_t seq) {
    if (freeHead_ == kNone) Grow();
    const uint32_t slot = freeHead_;
    freeHead_ = At(slot).nextOwned;
    Timer& t = At(slot);
    t.owner = owner;
    t.interval = interval;
    t.seq = seq;
    t.live = true;
    t.prevOwned = t.nextOwned = kNone;
    if (owner) {
        OwnerTies::Note(owner);
        // New calls go to the front of the owner's list; cancelling them all never depends on the order.
        if (auto [head, had] = byOwner_.FindOrAdd(owner, slot); had) {
            t.nextOwned = *head;
            At(*head).prevOwned = slot;
            *head = slot;
        }
    }
    ++liveCount_;
    if (interval <= 0) ++liveOneShots_;
    return slot;
}

uint32_t Scheduler::Add(Micros delay, Micros interval, Owner owner) {
    if (delay < 0) delay = 0;
    const uint64_t seq = nextSeq_++;
    const uint32_t slot = Take(owner, interval, seq);
    queue_.PushLatest(Entry{clock_.Now() + delay, seq, IdOf(slot)});
    return slot;
}

uint32_t Scheduler::AddNamed(Micros delay, Micros interval, Owner owner, std::string_view name) {
    const uint32_t slot = Add(delay, interval, owner);
    At(slot).name = name;
    return slot;
}

uint32_t Scheduler::AddOrdered(Micros due, uint64_t order, Owner owner) {
    KeepLatest(order);
    const uint32_t slot = Take(owner, 0, order);
    queue_.Push(Entry{std::max(due, clock_.Now()), order, IdOf(slot)});
    return slot;
}

uint32_t Scheduler::AddHeld(uint64_t order, Owner owner) {
    KeepLatest(order);
    return Take(owner, 0, order);
}

bool Scheduler::Move(TimerId id, Micros due, uint64_t order) {
    Timer* t = Get(id);
    if (!t || t->interval > 0) return false;
    KeepLatest(order);
    t->seq = order;
    queue_.Push(Entry{std::max(due, clock_.Now()), order, id});
    return true;
}

bool Scheduler::Live(const Entry& e) const {
    return const_cast<Scheduler*>(this)->Queued(e) != nullptr;
}

void Scheduler::Forget(uint32_t slot) {
    End(slot);
    if (At(slot).running == 0) Free(slot);
}

inline void Scheduler::End(uint32_t slot) {
    Timer& t = At(slot);
    if (t.owner) {
        if (t.nextOwned != kNone) At(t.nextOwned).prevOwned = t.prevOwned;
        if (t.prevOwned != kNone) {
            At(t.prevOwned).nextOwned = t.nextOwned;
        } else if (t.nextOwned != kNone) {
            *byOwner_.Find(t.owner) = t.nextOwned;
        } else {
            byOwner_.Erase(t.owner);
        }
    }
    if (t.interval <= 0) --liveOneShots_;
    --liveCount_;
    t.live = false;
    if (++t.gen == 0) t.gen = 1;  // ids are never 0
    if (!t.name.empty()) t.name.clear();
    t.owner = nullptr;
}

void Scheduler::CancelInvoke(Owner owner, std::string_view name) {
    std::vector<TimerId> ids;
    if (const uint32_t* head = byOwner_.Find(owner)) {
        for (uint32_t i = *head; i != kNone; i = At(i).nextOwned)
            if (At(i).name == name) ids.push_back(IdOf(i));
    }
    for (TimerId id : ids) Cancel(id);
}

bool Scheduler::NamedFrom(uint32_t head, std::string_view name) const {
    for (uint32_t i = head; i != kNone; i = At(i).nextOwned)
        if (At(i).name == name) return true;
    return false;
}

bool Scheduler::Cancel(TimerId id) {
    if (!Get(id)) return false;
    Forget(static_cast<uint32_t>(id & 0xFFFFFFFFu));
    return true;
}

void Scheduler::CancelFrom(uint32_t head) {
    if (At(head).nextOwned == kNone) {
        Forget(head);  // the common case: one pending call
        return;
    }
    CancelListed(head);
}

void Scheduler::CancelListed(uint32_t head) {
    std::vector<TimerId> ids;
    for (uint32_t i = head; i != kNone; i = At(i).nextOwned) ids.push_back(IdOf(i));
    for (TimerId id : ids) Cancel(id);
}

bool Scheduler::IsPending(TimerId id) const {
    return Get(id) != nullptr;
}

std::optional<Micros> Scheduler::NextDue() const {
    BeforePick();
    // Cancelled entries stay in the queue until they reach the front; drop them here.
    while (!queue_.Empty() && !Live(queue_.Top())) queue_.Pop();
    if (queue_.Empty()) return std::nullopt;
    return queue_.Top().due;
}

inline void Scheduler::Run(const Entry& e, Timer& t) {
    clock_.AdvanceTo(e.due);
    // A call placed at an earlier order than one already run never takes the run back before a mark.
    if (e.due > posDue_ || (e.due == posDue_ && e.seq > posSeq_)) {
        posDue_ = e.due;
        posSeq_ = e.seq;
    }
    const uint32_t slot = static_cast<uint32_t>(e.id & 0xFFFFFFFFu);
    if (t.interval > 0) {
        t.seq = nextSeq_++;
        queue_.PushLatest(Entry{e.due + t.interval, t.seq, e.id});
    } else {
        End(slot);  // no longer pending while it runs
    }
    ++t.running;
    t.fn();
    --t.running;
    if (afterDispatch_) afterDispatch_();
    // A one-shot call, or a repeating one cancelled during its run, lets its callback go once it returned.
    if (!t.live && t.running == 0) Free(slot);
}

void Scheduler::RunUntil(Micros t) {
    while ((BeforePick(), !queue_.Empty()) && queue_.Top().due <= t) {
        Entry e = queue_.Top();
        queue_.Pop();
        RunOne(e);
    }
    AdvanceTo(t);
}

void Scheduler::AdvanceTo(Micros t) {
    clock_.AdvanceTo(t);
    if (clock_.Now() > posDue_ || (clock_.Now() == posDue_ && nextSeq_ > posSeq_)) {
        posDue_ = clock_.Now();
        posSeq_ = nextSeq_;
    }
}

bool Scheduler::Step() {
    BeforePick();
    while (!queue_.Empty()) {
        const Entry e = queue_.Top();
        queue_.Pop();
        Timer* t = Queued(e);
        if (!t) continue;  // cancelled or moved since
        Run(e, *t);
        return true;
    }
    return false;
}

void Scheduler::Tick(Micros realDelta) {
    double scaled = static_cast<double>(realDelta) * timeScale_ + tickRemainder_;
    Micros whole = static_cast<Micros>(scaled);
    tickRemainder_ = scaled - static_cast<double>(whole);
    RunUntil(clock_.Now() + whole);
}

void Scheduler::RunFor(double seconds) { RunForMicros(ToMicros(seconds)); }

void Scheduler::RunForMicros(Micros delta) { RunUntil(clock_.Now() + std::max<Micros>(0, delta)); }

bool Scheduler::RunUntilIdle(double limitSeconds) {
    const Micros limit = clock_.Now() + ToMicros(limitSeconds);
    for (;;) {
        while (liveOneShots_ > 0) {
            BeforePick();
            // Skip cancelled queue entries.
            while (!queue_.Empty() && !Live(queue_.Top())) queue_.Pop();
            if (queue_.Empty() || queue_.Top().due > limit) {
                AdvanceTo(limit);
                return false;
            }
            Entry e = queue_.Top();
            queue_.Pop();
            RunOne(e);
        }
        // Finish the instant the clock stopped at: a repeating call due now (queued after the last one-shot) must
        // not be left behind while Now() already reads its time.
        RunUntil(clock_.Now());
        if (liveOneShots_ == 0) return true;
    }
}

void Scheduler::Reset() {
    // The callbacks go last, once everything is dropped: their captures' destructors may schedule calls,
    // which then belong to the fresh start.
    std::vector<uint32_t> gone;
    for (uint32_t i = 0; i < (blocks_.size() << kBlockBits); ++i) {
        if (!At(i).live) continue;
        End(i);
        if (At(i).running == 0) gone.push_back(i);  // a running callback is let go by its run
    }
    queue_.Clear();
    byOwner_.Clear();
    liveCount_ = 0;
    liveOneShots_ = 0;
    clock_ = Clock();
    posDue_ = 0;
    posSeq_ = 0;
    tickRemainder_ = 0;
    timeScale_ = 1.0;
    for (uint32_t slot : gone) Free(slot);
}

}  // namespace engine
