#include "engine/time/Scheduler.h"

#include <algorithm>

namespace engine {
namespace {
thread_local Scheduler* t_current = nullptr;
thread_local void (*t_beforePick)() = nullptr;

void BeforePick() {
    if (t_beforePick) t_beforePick();
}
}  // namespace

void Scheduler::SetBeforePick(void (*hook)()) { t_beforePick = hook; }

Scheduler& Scheduler::Current() {
    if (t_current) return *t_current;
    thread_local Scheduler own;
    return own;
}

void Scheduler::SetCurrent(Scheduler* s) { t_current = s; }

TimerId Scheduler::Add(Micros delay, Micros interval, std::function<void()> fn, Owner owner, std::string name) {
    if (delay < 0) delay = 0;
    const TimerId id = nextId_++;
    const uint64_t seq = nextSeq_++;
    live_.emplace(id, Timer{std::move(fn), owner, std::move(name), interval, seq});
    if (interval <= 0) ++liveOneShots_;
    if (owner) byOwner_.emplace(owner, id);
    queue_.push(Entry{clock_.Now() + delay, seq, id});
    return id;
}

TimerId Scheduler::AtOrdered(Micros due, uint64_t order, std::function<void()> fn, Owner owner) {
    const TimerId id = nextId_++;
    live_.emplace(id, Timer{std::move(fn), owner, {}, 0, order});
    ++liveOneShots_;
    if (owner) byOwner_.emplace(owner, id);
    queue_.push(Entry{std::max(due, clock_.Now()), order, id});
    return id;
}

TimerId Scheduler::Hold(uint64_t order, std::function<void()> fn, Owner owner) {
    const TimerId id = nextId_++;
    live_.emplace(id, Timer{std::move(fn), owner, {}, 0, order});
    ++liveOneShots_;
    if (owner) byOwner_.emplace(owner, id);
    return id;
}

bool Scheduler::Move(TimerId id, Micros due, uint64_t order) {
    auto it = live_.find(id);
    if (it == live_.end() || it->second.interval > 0) return false;
    it->second.seq = order;
    queue_.push(Entry{std::max(due, clock_.Now()), order, id});
    return true;
}

bool Scheduler::Live(const Entry& e) const {
    auto it = live_.find(e.id);
    return it != live_.end() && it->second.seq == e.seq;
}

TimerId Scheduler::After(double seconds, std::function<void()> fn, Owner owner) {
    return Add(ToMicros(seconds), 0, std::move(fn), owner, {});
}

TimerId Scheduler::AfterMicros(Micros delay, std::function<void()> fn, Owner owner) {
    return Add(delay, 0, std::move(fn), owner, {});
}

TimerId Scheduler::Every(double interval, std::function<void()> fn, Owner owner, double first) {
    Micros iv = std::max<Micros>(1, ToMicros(interval));
    return Add(first < 0 ? iv : ToMicros(first), iv, std::move(fn), owner, {});
}

TimerId Scheduler::Invoke(Owner owner, std::string name, double seconds, std::function<void()> fn) {
    return Add(ToMicros(seconds), 0, std::move(fn), owner, std::move(name));
}

TimerId Scheduler::InvokeRepeating(Owner owner, std::string name, double first, double interval,
                                   std::function<void()> fn) {
    return Add(ToMicros(first), std::max<Micros>(1, ToMicros(interval)), std::move(fn), owner, std::move(name));
}

void Scheduler::Forget(std::unordered_map<TimerId, Timer>::iterator it) {
    if (it->second.owner) {
        auto range = byOwner_.equal_range(it->second.owner);
        for (auto o = range.first; o != range.second; ++o) {
            if (o->second == it->first) {
                byOwner_.erase(o);
                break;
            }
        }
    }
    if (it->second.interval <= 0) --liveOneShots_;
    live_.erase(it);
}

void Scheduler::CancelInvoke(Owner owner, std::string_view name) {
    std::vector<TimerId> ids;
    auto range = byOwner_.equal_range(owner);
    for (auto o = range.first; o != range.second; ++o) {
        auto it = live_.find(o->second);
        if (it != live_.end() && it->second.name == name) ids.push_back(o->second);
    }
    for (TimerId id : ids) Cancel(id);
}

bool Scheduler::IsInvoking(Owner owner, std::string_view name) const {
    auto range = byOwner_.equal_range(owner);
    for (auto o = range.first; o != range.second; ++o) {
        auto it = live_.find(o->second);
        if (it != live_.end() && it->second.name == name) return true;
    }
    return false;
}

bool Scheduler::Cancel(TimerId id) {
    auto it = live_.find(id);
    if (it == live_.end()) return false;
    Forget(it);
    return true;
}

void Scheduler::CancelOwner(Owner owner) {
    if (!owner) return;
    auto range = byOwner_.equal_range(owner);
    std::vector<TimerId> ids;
    for (auto o = range.first; o != range.second; ++o) ids.push_back(o->second);
    for (TimerId id : ids) Cancel(id);
}

bool Scheduler::IsPending(TimerId id) const { return live_.count(id) != 0; }

std::optional<Micros> Scheduler::NextDue() const {
    BeforePick();
    // Cancelled entries stay in the heap until they reach the top; drop them here.
    while (!queue_.empty() && !Live(queue_.top())) queue_.pop();
    if (queue_.empty()) return std::nullopt;
    return queue_.top().due;
}

void Scheduler::RunOne(const Entry& e) {
    auto it = live_.find(e.id);
    if (it == live_.end() || it->second.seq != e.seq) return;
    clock_.AdvanceTo(e.due);
    std::function<void()> fn;
    if (it->second.interval > 0) {
        fn = it->second.fn;  // keep the stored one for the next round
        it->second.seq = nextSeq_++;
        queue_.push(Entry{e.due + it->second.interval, it->second.seq, e.id});
    } else {
        fn = std::move(it->second.fn);
        Forget(it);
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
    clock_.AdvanceTo(t);
}

bool Scheduler::Step() {
    BeforePick();
    while (!queue_.empty()) {
        Entry e = queue_.top();
        queue_.pop();
        if (!Live(e)) continue;
        RunOne(e);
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
                clock_.AdvanceTo(limit);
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
    queue_ = {};
    live_.clear();
    byOwner_.clear();
    liveOneShots_ = 0;
    clock_ = Clock();
    tickRemainder_ = 0;
    timeScale_ = 1.0;
}

}  // namespace engine
