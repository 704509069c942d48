// The scheduler: order of calls due together, cancellation by id, owner and name, repeating calls, idle runs
// and the time scale.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/time/Callback.h"
#include "engine/time/DueQueue.h"
#include "engine/time/Scheduler.h"

namespace engine {
namespace {

TEST(SchedulerTest, SecondsBecomeMicrosRoundedLikeLlround) {
    // Every call's time goes through this: it must give llround's micros for every input, halves and the
    // neighbours of halves included, on both sides of zero.
    const double half = 0.5e-6, big = 0x1p52 / 1e6;
    // clang-format off
    std::vector<double> cases = {0.0, -0.0, half, -half, 3 * half, -3 * half, 0.1, 0.06 * 1 + 0.04, 0.2, -0.2,
                                 1.0, 3600, big, -big, 2 * big, -2 * big, 9.2e12, -9.2e12,
                                 std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::min()};
    // clang-format on
    for (double c : {half, 3 * half, 2.5e-6, 1234567.5e-6, big / 2, big}) {
        const double x = c * 1e6;
        for (double v : {std::nextafter(x, 0.0), std::nextafter(x, 2 * x + 1)}) {
            cases.push_back(v / 1e6);
            cases.push_back(-v / 1e6);
        }
    }
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> wide(-1e7, 1e7), narrow(-3, 3);
    std::uniform_int_distribution<int64_t> micros(-(int64_t{1} << 40), int64_t{1} << 40);
    for (int i = 0; i < 20000; ++i) {
        cases.push_back(wide(rng));
        cases.push_back(narrow(rng));
        cases.push_back((static_cast<double>(micros(rng)) + 0.5) / 1e6);  // halves, after a division
    }
    for (double c : cases) EXPECT_EQ(ToMicros(c), std::llround(c * 1e6)) << "seconds " << c;
}

TEST(SchedulerTest, TheDueQueueGivesEntriesInTimeThenPlaceOrder) {
    // Pushes and pops mixed as a play mixes them: few distinct times, entries earlier than all pending ones,
    // places older than those already queued, equal keys, runs that empty and runs long enough to be
    // compacted. Every pop must be the least pending entry, equal keys in the order they were pushed.
    std::mt19937 rng(11);
    DueQueue q;
    std::vector<DueQueue::Entry> pending;  // in push order
    uint64_t pushed = 0;
    Micros now = 0;
    for (int round = 0; round < 20000; ++round) {
        const int op = static_cast<int>(rng() % 10);
        if (op < 5 || pending.empty()) {
            const Micros due = now + static_cast<Micros>(rng() % 4) * 1000 * (op == 0 ? 0 : 1);
            const uint64_t seq = op == 1 ? rng() % (pushed + 1) : pushed;  // an older place now and then
            const DueQueue::Entry e{due, seq, pushed++};
            if (seq == e.id && op % 2 == 0)
                q.PushLatest(e);  // a place after every queued one, as a call scheduled now has
            else
                q.Push(e);
            pending.push_back(e);
            if (round % 3000 == 0)  // a burst that leaves far more taken entries than pending ones behind
                for (int i = 0; i < 80; ++i) {
                    const DueQueue::Entry b{now + 5000, pushed, pushed};
                    ++pushed;
                    q.PushLatest(b);
                    pending.push_back(b);
                }
        } else {
            ASSERT_FALSE(q.Empty());
            const auto least = std::min_element(pending.begin(), pending.end());  // first of equal ones
            ASSERT_EQ(q.Top().id, least->id) << "round " << round;
            now = least->due;
            pending.erase(least);
            q.Pop();
        }
        ASSERT_EQ(q.Size(), pending.size());
    }
    q.Clear();
    EXPECT_TRUE(q.Empty());
}

TEST(SchedulerTest, CallsDueTogetherRunInSchedulingOrder) {
    Scheduler s;
    std::vector<std::string> log;
    s.After(0.1, [&] {
        log.push_back("a");
        s.After(0, [&] { log.push_back("a+0"); });  // same instant, but after everything already queued
    });
    s.After(0.1, [&] { log.push_back("b"); });
    s.AfterMicros(100000, [&] { log.push_back("c"); });
    s.After(0.06 * 1 + 0.04, [&] { log.push_back("d"); });  // rounds to the same microsecond
    s.After(0.05, [&] { log.push_back("early"); });
    s.RunFor(0.1);
    EXPECT_EQ(log, (std::vector<std::string>{"early", "a", "b", "c", "d", "a+0"}));
    EXPECT_EQ(s.Now(), 100000);
}

TEST(SchedulerTest, ACallScheduledNowGoesAfterEveryPlaceAlreadyGiven) {
    // Places handed in from outside TakeOrder, even ones it has not reached yet, still come before a call
    // scheduled later for the same instant.
    Scheduler s;
    std::vector<std::string> log;
    const uint64_t ahead = s.TakeOrder() + 50;
    s.AtOrdered(100000, ahead, [&] { log.push_back("ordered"); });
    const TimerId held = s.Hold(ahead + 10, [&] { log.push_back("held"); });
    ASSERT_TRUE(s.Move(held, 100000, ahead + 10));
    s.AfterMicros(100000, [&] { log.push_back("now"); });
    s.AtOrdered(100000, ahead + 5, [&] { log.push_back("between"); });  // its place, not its arrival, counts
    s.Every(0.05, [&] { log.push_back("every"); });
    s.RunFor(0.1);
    EXPECT_EQ(log, (std::vector<std::string>{"every", "ordered", "between", "held", "now", "every"}));
}

TEST(SchedulerTest, AMarkIsPassedExactlyWhenACallScheduledInItsPlaceWouldRun) {
    // Calls due at the mark's instant, scheduled just ahead of it and just behind it, see it not passed and
    // passed: the mark stands exactly where a call scheduled in its place would.
    Scheduler s;
    std::vector<std::string> log;
    Scheduler::Mark m;
    auto probe = [&](const char* who) {
        log.push_back(std::string(who) + (s.Passed(m) ? " passed" : " not"));
    };
    s.After(0.2, [&] { probe("just before"); });
    m = s.MarkAfter(0.2);
    s.After(0.2, [&] { probe("just after"); });
    s.After(0.1, [&] { probe("early"); });
    probe("now");
    s.RunFor(0.3);
    probe("later");
    EXPECT_EQ(log, (std::vector<std::string>{"now not", "early not", "just before not", "just after passed",
                                             "later passed"}));

    // Moving the clock past the mark with nothing due passes it too; a default mark is never passed.
    Scheduler t;
    const Scheduler::Mark quiet = t.MarkAfter(0.5);
    t.RunFor(0.4);
    EXPECT_FALSE(t.Passed(quiet));
    t.RunFor(0.1);
    EXPECT_TRUE(t.Passed(quiet));
    const Scheduler::Mark zero = t.MarkAfter(0);  // a call scheduled now with no delay waits for the next run
    EXPECT_FALSE(t.Passed(zero));
    t.RunFor(0);
    EXPECT_TRUE(t.Passed(zero));
    t.RunFor(1000);
    EXPECT_FALSE(t.Passed(Scheduler::Mark{}));
    t.Reset();
    EXPECT_FALSE(t.Passed(t.MarkAfter(0.1)));
}

TEST(SchedulerTest, CancelByIdOwnerAndFromInsideACall) {
    Scheduler s;
    int mine = 0, theirs = 0, late = 0;
    int ownerA = 0, ownerB = 0;
    s.After(0.1, [&] { ++mine; }, &ownerA);
    s.Every(0.1, [&] { ++mine; }, &ownerA);
    s.After(0.1, [&] { ++theirs; }, &ownerB);
    TimerId one = s.After(0.2, [&] { ++theirs; }, &ownerB);
    TimerId victim = 0;
    s.After(0.3, [&] { s.Cancel(victim); });
    victim = s.After(0.3, [&] { ++late; });  // due at the same instant, cancelled before its turn
    s.CancelOwner(&ownerA);
    EXPECT_TRUE(s.Cancel(one));
    EXPECT_FALSE(s.Cancel(one));
    EXPECT_FALSE(s.IsPending(one));
    s.RunFor(1);
    EXPECT_EQ(mine, 0);
    EXPECT_EQ(theirs, 1);
    EXPECT_EQ(late, 0);
    EXPECT_EQ(s.PendingCount(), 0u);
}

TEST(SchedulerTest, IdsOfEndedCallsStayDeadWhenTheirPlacesAreReused) {
    Scheduler s;
    int owner = 0, ran = 0;
    std::vector<TimerId> ended;
    for (int i = 0; i < 8; ++i)
        ended.push_back(s.After(
            0.1, [&] { ++ran; }, &owner));
    s.RunFor(0.1);
    TimerId cancelled = s.After(0.1, [&] { ran += 100; });
    EXPECT_TRUE(s.Cancel(cancelled));
    // New calls take the places the old ones left; no old id may reach them.
    std::vector<TimerId> fresh;
    for (int i = 0; i < 9; ++i)
        fresh.push_back(s.After(
            0.1, [&] { ++ran; }, &owner));
    for (TimerId id : ended) {
        EXPECT_FALSE(s.IsPending(id));
        EXPECT_FALSE(s.Cancel(id));
        EXPECT_FALSE(s.Move(id, s.Now(), s.TakeOrder()));
    }
    EXPECT_FALSE(s.Cancel(cancelled));
    EXPECT_EQ(s.PendingCount(), 9u);
    // Cancelling from the middle, the front and the back of the owner's calls leaves the rest to run.
    EXPECT_TRUE(s.Cancel(fresh[4]));
    EXPECT_TRUE(s.Cancel(fresh[8]));
    EXPECT_TRUE(s.Cancel(fresh[0]));
    s.RunFor(0.1);
    EXPECT_EQ(ran, 8 + 6);
    for (int i = 0; i < 3; ++i)
        s.After(
            0.1, [&] { ran += 1000; }, &owner);
    s.CancelOwner(&owner);
    TimerId beforeReset = s.After(0.1, [&] { ran += 1000; });
    s.Reset();
    EXPECT_FALSE(s.IsPending(beforeReset));
    TimerId afterReset = s.After(
        0.1, [&] { ++ran; }, &owner);
    EXPECT_FALSE(s.Cancel(beforeReset));
    EXPECT_TRUE(s.IsPending(afterReset));
    s.RunFor(1);
    EXPECT_EQ(ran, 8 + 6 + 1);
    EXPECT_EQ(s.PendingCount(), 0u);
}

TEST(SchedulerTest, ACallbackFreedAfterItsRunOrCancelMaySchedule) {
    // A callback's captures may schedule calls when they go; by then its place is free and may be taken by
    // the very call they schedule, which must run as itself.
    Scheduler s;
    std::vector<std::string> log;
    auto tail = [&](const char* what) {
        return std::shared_ptr<int>(new int(0), [&s, &log, what](int* p) {
            delete p;
            s.After(0.05, [&log, what] { log.push_back(what); });
        });
    };
    s.After(0.1, [&log, t = tail("after run")] { log.push_back("run"); });
    const TimerId doomed = s.After(0.1, [&log, t = tail("after cancel")] { log.push_back("cancelled ran"); });
    EXPECT_TRUE(s.Cancel(doomed));
    s.Every(0.3, [&log, t = tail("after repeating")] { log.push_back("repeating"); });
    s.RunFor(0.3);
    s.Reset();  // the repeating call's tail schedules into the emptied scheduler
    s.RunFor(0.1);
    EXPECT_EQ(log,
              (std::vector<std::string>{"after cancel", "run", "after run", "repeating", "after repeating"}));
    EXPECT_EQ(s.PendingCount(), 0u);
}

// A capture of a word and `Pad` more bytes; when its last copy goes it logs the word, and with `then` set it
// schedules a call that logs `then`.
template <size_t Pad>
struct Said {
    std::shared_ptr<const std::string> word;
    std::array<char, Pad> pad{};
};
template <size_t Pad>
Said<Pad> Say(Scheduler& s, std::vector<std::string>& log, const char* word, const char* then = nullptr) {
    return {std::shared_ptr<const std::string>(new std::string(word), [&s, &log, then](const std::string* p) {
        log.push_back("gone " + *p);
        delete p;
        if (then) s.After(0.05, [&log, then] { log.push_back(then); });
    })};
}

// A repeating call that fills many new slots and cancels itself on its second run, and a call that resets the
// scheduler, each reading its capture after that: the capture must stay where it is until the run returns.
template <size_t Pad>
std::vector<std::string> RunInPlaceLog() {
    Scheduler s;
    std::vector<std::string> log;
    TimerId self = 0;
    int runs = 0;
    self = s.Every(0.1, [&, said = Say<Pad>(s, log, "repeating", "scheduled as repeating went")] {
        if (++runs < 2) return;
        for (int i = 0; i < 100; ++i) s.After(1, [] {});
        EXPECT_TRUE(s.Cancel(self));
        EXPECT_FALSE(s.Cancel(self));
        log.push_back("ran " + *said.word);
    });
    s.After(0.3, [&, said = Say<Pad>(s, log, "resetting")] {
        s.Reset();
        EXPECT_EQ(s.PendingCount(), 0u);
        s.After(0.1, [&log] { log.push_back("after reset"); });
        log.push_back("ran " + *said.word);
    });
    s.After(0.3, [&, said = Say<Pad>(s, log, "dropped")] { log.push_back("ran " + *said.word); });
    s.RunFor(0.3);
    EXPECT_EQ(s.PendingCount(), 0u);
    return log;
}

TEST(SchedulerTest, ACallbackRunsInPlaceWhileItSchedulesCancelsItselfOrResets) {
    static_assert(sizeof(Said<8>) + 4 * sizeof(void*) <= Callback::kInline, "kept inside");
    static_assert(sizeof(Said<Callback::kInline>) > Callback::kInline, "kept on the heap");
    const std::vector<std::string> expected = {
        "ran repeating",  "gone repeating", "scheduled as repeating went", "gone dropped", "ran resetting",
        "gone resetting", "after reset"};
    EXPECT_EQ(RunInPlaceLog<8>(), expected);
    EXPECT_EQ(RunInPlaceLog<Callback::kInline>(), expected);
}

TEST(SchedulerTest, CallbacksOfAnySizeRunOnceAndGoOnce) {
    // Calls of small and large captures, run, cancelled, repeating and left pending at the end: each callback
    // runs as often as its call says and each capture goes exactly once.
    auto big = std::make_shared<int>(0), small = std::make_shared<int>(0);
    int bigRuns = 0, smallRuns = 0;
    {
        Scheduler s;
        std::array<char, 2 * Callback::kInline> pad{};
        pad[0] = 'x';
        for (int i = 0; i < 3; ++i) {
            s.After(0.1 * i, [&bigRuns, big, pad] { bigRuns += pad[0] == 'x'; });
            s.After(0.1 * i, [&smallRuns, small] { ++smallRuns; });
        }
        s.Cancel(s.After(0.1, [&bigRuns, big, pad] {
            (void)pad;  // only its size counts here: it keeps the capture out of line
            bigRuns += 100;
        }));
        s.Every(0.1, [&bigRuns, big, pad] {
            (void)pad;
            bigRuns += 10;
        });
        s.After(5, [&smallRuns, small] { smallRuns += 100; });  // still pending when the scheduler goes
        EXPECT_EQ(big.use_count(), 1 + 3 + 1);
        s.RunFor(0.25);
        EXPECT_EQ(big.use_count(), 2);
        EXPECT_EQ(small.use_count(), 2);
    }
    EXPECT_EQ(bigRuns, 3 + 20);
    EXPECT_EQ(smallRuns, 3);
    EXPECT_EQ(big.use_count(), 1);
    EXPECT_EQ(small.use_count(), 1);
}

TEST(SchedulerTest, NamedCallsCancelByOwnerAndName) {
    Scheduler s;
    int a = 0, b = 0;
    std::vector<std::string> ran;
    s.Invoke(&a, "Next", 0.5, [&] { ran.push_back("a.Next"); });
    s.Invoke(&a, "Other", 0.5, [&] { ran.push_back("a.Other"); });
    s.Invoke(&b, "Next", 0.5, [&] { ran.push_back("b.Next"); });
    s.InvokeRepeating(&a, "Next", 0.1, 0.1, [&] { ran.push_back("a.Next repeating"); });
    EXPECT_TRUE(s.IsInvoking(&a, "Next"));
    EXPECT_FALSE(s.IsInvoking(nullptr, "Next"));  // no owner is nobody's, not everybody's
    s.CancelInvoke(nullptr, "Next");
    s.CancelOwner(nullptr);
    s.CancelInvoke(&a, "Next");
    EXPECT_FALSE(s.IsInvoking(&a, "Next"));
    EXPECT_TRUE(s.IsInvoking(&b, "Next"));
    s.RunFor(1);
    EXPECT_EQ(ran, (std::vector<std::string>{"a.Other", "b.Next"}));
    // Unnamed calls that take the places the named ones left carry no name over.
    for (int i = 0; i < 4; ++i)
        s.After(
            0.1, [] {}, &a);
    EXPECT_FALSE(s.IsInvoking(&a, "Next"));
    EXPECT_FALSE(s.IsInvoking(&a, "Other"));
}

TEST(SchedulerTest, RepeatingCallsAndIdleRuns) {
    Scheduler s;
    std::vector<Micros> every, invoked, firstSoon;
    s.Every(0.25, [&] { every.push_back(s.Now()); });  // first after one interval
    s.InvokeRepeating(nullptr, "tick", 0, 1.0, [&] { invoked.push_back(s.Now()); });
    s.Every(0.5, [&] { firstSoon.push_back(s.Now()); }, nullptr, 0.1);
    // Only repeating calls are pending: that is idle already.
    EXPECT_TRUE(s.RunUntilIdle());
    EXPECT_EQ(s.Now(), 0);
    EXPECT_EQ(s.PendingOneShots(), 0u);
    bool ran = false;
    s.After(1.0, [&] { ran = true; });
    EXPECT_TRUE(s.RunUntilIdle());
    EXPECT_TRUE(ran);
    EXPECT_EQ(s.Now(), 1000000);
    EXPECT_EQ(every, (std::vector<Micros>{250000, 500000, 750000, 1000000}));
    EXPECT_EQ(invoked, (std::vector<Micros>{0, 1000000}));
    EXPECT_EQ(firstSoon, (std::vector<Micros>{100000, 600000}));
    // A one-shot beyond the limit stops the run at the limit.
    s.After(100, [] {});
    EXPECT_FALSE(s.RunUntilIdle(10));
    EXPECT_EQ(s.Now(), 11000000);
}

TEST(SchedulerTest, TimeScaleStretchesFrames) {
    Scheduler s;
    int ran = 0;
    s.After(0.5, [&] { ++ran; });
    s.SetTimeScale(0.5);
    s.Tick(999999);  // half of it, with the odd half microsecond carried into the next frame
    EXPECT_EQ(s.Now(), 499999);
    EXPECT_EQ(ran, 0);
    s.Tick(1);
    EXPECT_EQ(s.Now(), 500000);
    EXPECT_EQ(ran, 1);
    s.SetTimeScale(0);
    s.Tick(1000000);
    EXPECT_EQ(s.Now(), 500000);
}

}  // namespace
}  // namespace engine
