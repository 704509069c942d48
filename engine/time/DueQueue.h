#pragma once
// The scheduler's pending entries in the order they fall due: by time, then by place among calls due then.
// A sorted run read from its front: the run is short (a few dozen calls at most in play), new calls mostly
// land near its back, and taking the next one is reading the front, where a binary heap would sift through
// its levels on every push and pop.
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/time/Clock.h"

namespace engine {

class DueQueue {
public:
    // One pending entry: when it falls due, its place among the calls due then, and the call it stands for.
    struct Entry {
        Micros due;
        uint64_t seq;
        uint64_t id;
        bool operator<(const Entry& o) const { return due != o.due ? due < o.due : seq < o.seq; }
    };

    bool Empty() const { return head_ == end_; }
    size_t Size() const { return end_ - head_; }
    // The earliest entry; the queue must not be empty.
    const Entry& Top() const { return run_[head_]; }
    // Drops the earliest entry; the queue must not be empty.
    void Pop() {
        if (++head_ == end_) Clear();
    }
    // Adds an entry; entries that compare equal come out in the order they were added. Always inlined: it is
    // most of scheduling a call, and as a call it cost more in saved registers than its body.
    [[gnu::always_inline]] void Push(const Entry& e) {
        if (head_ > 0 && e < run_[head_]) {
            run_[--head_] = e;  // earlier than everything: the room the taken entries left in front
            return;
        }
        if (end_ == room_) MakeRoom();
        size_t i = end_++;
        for (; i > head_ && e < run_[i - 1]; --i) run_[i] = run_[i - 1];
        run_[i] = e;
    }
    // Push for an entry whose place is after every entry queued (a call scheduled now): only the times need
    // comparing, and such an entry goes after every entry due at its time.
    [[gnu::always_inline]] void PushLatest(const Entry& e) {
        if (head_ > 0 && e.due < run_[head_].due) {
            run_[--head_] = e;
            return;
        }
        if (end_ == room_) MakeRoom();
        size_t i = end_++;
        for (; i > head_ && e.due < run_[i - 1].due; --i) run_[i] = run_[i - 1];
        run_[i] = e;
    }
    void Clear() { head_ = end_ = 0; }

private:
    // Makes room for one more entry at the end: the pending entries move to the front when the taken ones
    // are at least as many (so the run never keeps growing while calls are always pending, as with a
    // repeating call), else the run doubles.
    [[gnu::noinline]] void MakeRoom() {
        if (head_ > 0 && head_ * 2 >= end_) {
            std::move(run_.begin() + static_cast<std::ptrdiff_t>(head_),
                      run_.begin() + static_cast<std::ptrdiff_t>(end_), run_.begin());
            end_ -= head_;
            head_ = 0;
        } else {
            run_.resize(run_.empty() ? 16 : run_.size() * 2);
            room_ = run_.size();
        }
    }

    std::vector<Entry> run_;  // [head_, end_) is pending, sorted; the rest is room
    size_t head_ = 0, end_ = 0;
    size_t room_ = 0;  // run_.size(), kept apart so a push compares with it without working it out
};

}  // namespace engine
