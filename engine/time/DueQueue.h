#pragma once
// The scheduler's pending entries in the order they fall due: by time, then by place among calls due then.
// A sorted run read from its front: the run is short (a few dozen calls at most in play), new calls mostly
// land near its back, and taking the next one is reading the front, where a binary heap would sift through
// its levels on every push and pop.
#include <cstddef>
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

    bool Empty() const { return head_ == run_.size(); }
    size_t Size() const { return run_.size() - head_; }
    // The earliest entry; the queue must not be empty.
    const Entry& Top() const { return run_[head_]; }
    // Drops the earliest entry; the queue must not be empty.
    void Pop() {
        if (++head_ == run_.size()) Clear();
    }
    // Adds an entry; entries that compare equal come out in the order they were added. Always inlined: it is
    // most of scheduling a call, and as a call it cost more in saved registers than its body.
    [[gnu::always_inline]] void Push(const Entry& e) {
        if (head_ > 0 && e < run_[head_]) {
            run_[--head_] = e;  // earlier than everything: the room the taken entries left in front
            return;
        }
        // Taken entries are dropped once they outnumber the pending ones, so the run never keeps growing while
        // calls are always pending (a repeating call).
        if (head_ >= kCompactAt && head_ * 2 >= run_.size()) {
            run_.erase(run_.begin(), run_.begin() + static_cast<std::ptrdiff_t>(head_));
            head_ = 0;
        }
        run_.push_back(e);
        size_t i = run_.size() - 1;
        for (; i > head_ && e < run_[i - 1]; --i) run_[i] = run_[i - 1];
        run_[i] = e;
    }
    void Clear() {
        run_.clear();
        head_ = 0;
    }

private:
    static constexpr size_t kCompactAt = 32;
    std::vector<Entry> run_;  // sorted; [head_, end) is pending
    size_t head_ = 0;
};

}  // namespace engine
