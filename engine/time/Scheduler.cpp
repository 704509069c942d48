#include "engine/time/Scheduler.h"

#include <algorithm>

#include "engine/time/OwnerTies.h"

namespace engine {
namespace {
thread_local void (*t_beforePick)() = nullptr;
thread_local uint64_t t_ownedCalls = 0;

void BeforePick() {
    if (t_beforePick) t_beforePick();
}
}  // namespace

void Scheduler::SetBeforePick(void (*hook)()) { t_beforePick = hook; }

Scheduler& Scheduler::Own() {
    thread_local Scheduler own;
    return own;
}

void Scheduler::SetCurrent(Scheduler* s) {
    current_ = s;
    ++t_ownedCalls;
    OwnerTies::NoteAll();
}

uint64_t Scheduler::OwnedCallsMade() {
    return t_ownedCalls;
}

TimerId Scheduler::Take(std::function<void()>&& fn, Owner owner, Micros interval, uint64_t seq) {
    uint32_t slot;
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
    } else {
        slot = static_cast<uint32_t>(timers_.size());
        timers_.emplace_back();
    }
    Timer& t = timers_[slot];
    t.fn.swap(fn);  // a free slot's callback is empty
    t.owner = owner;
    t.interval = interval;
    t.seq = seq;
    t.live = true;
    t.prevOwned = t.nextOwned = kNone;
    if (owner) {
        ++t_ownedCalls;
        OwnerTies::Note(owner);
        // New calls go to the front of the owner's list; cancelling them all never depends on the order.
        if (uint32_t* head = byOwner_.Find(owner)) {
            t.nextOwned = *head;
            timers_[*head].prevOwned = slot;
            *head = slot;
        } else {
            byOwner_[owner] = slot;
        }
    }
    ++liveCount_;
    if (interval <= 0) ++liveOneShots_;
    return IdOf(slot);
}

Scheduler::Timer* Scheduler::Get(TimerId id) {
    const uint64_t slot = id & 0xFFFFFFFFu;
    if (slot >= timers_.size()) return nullptr;
    Timer& t = timers_[slot];
    return t.live && t.gen == static_cast<uint32_t>(id >> 32) ? &t : nullptr;
}

TimerId Scheduler::Add(Micros delay, Micros interval, std::function<void()>&& fn, Owner owner) {
    if (delay < 0) delay = 0;
    const uint64_t seq = nextSeq_++;
    const TimerId id = Take(std::move(fn), owner, interval, seq);
    queue_.push(Entry{clock_.Now() + delay, seq, id});
    return id;
}

TimerId Scheduler::AddNamed(Micros delay, Micros interval, std::function<void()>&& fn, Owner owner,
                            std::string&& name) {
    const TimerId id = Add(delay, interval, std::move(fn), owner);
    timers_[id & 0xFFFFFFFFu].name = std::move(name);
    return id;
}

TimerId Scheduler::AtOrdered(Micros due, uint64_t order, std::function<void()> fn, Owner owner) {
    const TimerId id = Take(std::move(fn), owner, 0, order);
    queue_.push(Entry{std::max(due, clock_.Now()), order, id});
    return id;
}

TimerId Scheduler::Hold(uint64_t order, std::function<void()> fn, Owner owner) {
    return Take(std::move(fn), owner, 0, order);
}

bool Scheduler::Move(TimerId id, Micros due, uint64_t order) {
    Timer* t = Get(id);
    if (!t || t->interval > 0) return false;
    t->seq = order;
    queue_.push(Entry{std::max(due, clock_.Now()), order, id});
    return true;
}

bool Scheduler::Live(const Entry& e) const {
    const Timer* t = Get(e.id);
    return t && t->seq == e.seq;
}

TimerId Scheduler::After(double seconds, std::function<void()> fn, Owner owner) {
    return Add(ToMicros(seconds), 0, std::move(fn), owner);
}

TimerId Scheduler::AfterMicros(Micros delay, std::function<void()> fn, Owner owner) {
    return Add(delay, 0, std::move(fn), owner);
}

TimerId Scheduler::Every(double interval, std::function<void()> fn, Owner owner, double first) {
    Micros iv = std::max<Micros>(1, ToMicros(interval));
    return Add(first < 0 ? iv : ToMicros(first), iv, std::move(fn), owner);
}

TimerId Scheduler::Invoke(Owner owner, std::string name, double seconds, std::function<void()> fn) {
    return AddNamed(ToMicros(seconds), 0, std::move(fn), owner, std::move(name));
}

TimerId Scheduler::InvokeRepeating(Owner owner, std::string name, double first, double interval,
                                   std::function<void()> fn) {
    return AddNamed(ToMicros(first), std::max<Micros>(1, ToMicros(interval)), std::move(fn), owner,
                    std::move(name));
}

void Scheduler::Forget(uint32_t slot) {
    // The callback is freed last: its captures' destructors may schedule or cancel calls themselves.
    std::function<void()> gone;
    gone.swap(timers_[slot].fn);
    Release(slot);
}

void Scheduler::Release(uint32_t slot) {
    Timer& t = timers_[slot];
    if (t.owner) {
        if (t.nextOwned != kNone) timers_[t.nextOwned].prevOwned = t.prevOwned;
        if (t.prevOwned != kNone) {
            timers_[t.prevOwned].nextOwned = t.nextOwned;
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
    free_.push_back(slot);
}

void Scheduler::CancelInvoke(Owner owner, std::string_view name) {
    std::vector<TimerId> ids;
    if (const uint32_t* head = byOwner_.Find(owner)) {
        for (uint32_t i = *head; i != kNone; i = timers_[i].nextOwned)
            if (timers_[i].name == name) ids.push_back(IdOf(i));
    }
    for (TimerId id : ids) Cancel(id);
}

bool Scheduler::IsInvoking(Owner owner, std::string_view name) const {
    if (const uint32_t* head = byOwner_.Find(owner)) {
        for (uint32_t i = *head; i != kNone; i = timers_[i].nextOwned)
            if (timers_[i].name == name) return true;
    }
    return false;
}

bool Scheduler::Cancel(TimerId id) {
    if (!Get(id)) return false;
    Forget(static_cast<uint32_t>(id & 0xFFFFFFFFu));
    return true;
}

void Scheduler::CancelOwner(Owner owner) {
    if (!owner) return;
    const uint32_t* head = byOwner_.Find(owner);
    if (!head) return;
    if (timers_[*head].nextOwned == kNone) {
        Forget(*head);  // the common case: one pending call
        return;
    }
    CancelListed(*head);
}

void Scheduler::CancelListed(uint32_t head) {
    std::vector<TimerId> ids;
    for (uint32_t i = head; i != kNone; i = timers_[i].nextOwned) ids.push_back(IdOf(i));
    for (TimerId id : ids) Cancel(id);
}

bool Scheduler::IsPending(TimerId id) const {
    return Get(id) != nullptr;
}

std::optional<Micros> Scheduler::NextDue() const {
    BeforePick();
    // Cancelled entries stay in the heap until they reach the top; drop them here.
    while (!queue_.empty() && !Live(queue_.top())) queue_.pop();
    if (queue_.empty()) return std::nullopt;
    return queue_.top().due;
}

void Scheduler::Run(const Entry& e, Timer& t) {
    clock_.AdvanceTo(e.due);
    // A call placed at an earlier order than one already run never takes the run back before a mark.
    if (e.due > posDue_ || (e.due == posDue_ && e.seq > posSeq_)) {
        posDue_ = e.due;
        posSeq_ = e.seq;
    }
    std::function<void()> fn;
    if (t.interval > 0) {
        fn = t.fn;  // keep the stored one for the next round
        t.seq = nextSeq_++;
        queue_.push(Entry{e.due + t.interval, t.seq, e.id});
    } else {
        fn.swap(t.fn);
        Release(static_cast<uint32_t>(e.id & 0xFFFFFFFFu));
    }
    fn();
    if (afterDispatch_) afterDispatch_();
}

void Scheduler::RunUntil(Micros t) {
    while ((BeforePick(), !queue_.empty()) && queue_.top().due <= t) {
        Entry e = queue_.top();
        queue_.pop();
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
    while (!queue_.empty()) {
        const Entry e = queue_.top();
        queue_.pop();
        Timer* t = Get(e.id);
        if (!t || t->seq != e.seq) continue;  // cancelled or moved since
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
            // Skip cancelled heap entries.
            while (!queue_.empty() && !Live(queue_.top())) queue_.pop();
            if (queue_.empty() || queue_.top().due > limit) {
                AdvanceTo(limit);
                return false;
            }
            Entry e = queue_.top();
            queue_.pop();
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
    std::vector<std::function<void()>> gone;
    for (uint32_t i = 0; i < timers_.size(); ++i) {
        if (!timers_[i].live) continue;
        gone.emplace_back().swap(timers_[i].fn);
        Release(i);
    }
    queue_ = {};
    byOwner_.Clear();
    liveCount_ = 0;
    liveOneShots_ = 0;
    clock_ = Clock();
    posDue_ = 0;
    posSeq_ = 0;
    tickRemainder_ = 0;
    timeScale_ = 1.0;
}

}  // namespace engine
