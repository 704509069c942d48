// Tweens that play only their callbacks (the board simulator's way): every callback and completion keeps its
// time, no value is ever set, and far fewer events are scheduled.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/scene/Node.h"
#include "engine/time/Scheduler.h"
#include "engine/tween/Tween.h"

namespace engine {
namespace {

// What happened when, for one way of playing the same tweens.
struct Played {
    std::vector<std::string> log;
    Vec2 scaleAtEnd, positionAtEnd;
    size_t pendingAtStart = 0;
    // Both flags start at the opposite of what the tests expect, so a run that never filled them
    // in would fail.
    bool activeBeforeEnd = false, activeAfterEnd = true;
};

Played PlayWith(bool callbacksOnly) {
    Scheduler sched;
    Scheduler::SetCurrent(&sched);
    // Switched before any tween is made, because the pending events are counted right after
    // building, before time moves.
    Tweens::SetCallbacksOnly(callbacksOnly);
    Played p;
    auto root = std::make_unique<Node>("root");
    Node* n = root->Add<Node>("n");
    auto stamp = [&](const std::string& what) {
        // Stamps are virtual microseconds, so a callback at 0.5 s logs as "middle@500000".
        p.log.push_back(what + "@" + std::to_string(Scheduler::Current().Now()));
    };
    auto seq = Sequence(n);
    // The scale runs from 0 to 0.5 s, "middle" falls at 0.5, the move ends at 0.75, and the
    // interval pushes the completion to 0.85.
    seq.Append(DOScale(n, 2.0f, 0.5))
        .AppendCallback([&] { stamp("middle"); })
        .Append(DOAnchorPos(n, Vec2(30, 40), 0.25).SetEase(Ease::OutBack))
        .AppendInterval(0.1)
        .OnComplete([&] { stamp("sequence done"); });
    // Starts at 1.0 s, after the sequence is over, and ends at 1.3. With values on, it takes x
    // from the 30 the sequence left to 10.
    DOAnchorPosX(n, 10, 0.3).SetDelay(1.0).OnStart([&] { stamp("late start"); }).OnComplete([&] {
        stamp("late done");
    });
    p.pendingAtStart = sched.PendingCount();
    // The stops at 0.8 and 0.9 s lie on either side of the sequence's end at 0.85.
    sched.RunUntil(ToMicros(0.8));
    p.activeBeforeEnd = seq.IsActive();
    sched.RunUntil(ToMicros(0.9));
    p.activeAfterEnd = seq.IsActive();
    sched.RunUntilIdle();
    p.scaleAtEnd = n->Scale();
    p.positionAtEnd = n->Position();
    // Tweens go first, while their node and scheduler still exist. The mode is then reset because
    // it would carry over to later tests on this thread.
    Tweens::KillAll();
    root.reset();
    Tweens::SetCallbacksOnly(false);
    Scheduler::SetCurrent(nullptr);
    return p;
}

TEST(TweenCallbacksOnly, CallbacksKeepTheirTimesAndNoValueIsSet) {
    const Played full = PlayWith(false);
    const Played bare = PlayWith(true);
    const std::vector<std::string> want = {"middle@500000", "sequence done@850000", "late start@1000000",
                                           "late done@1300000"};
    EXPECT_EQ(full.log, want);
    EXPECT_EQ(bare.log, want);
    EXPECT_TRUE(full.activeBeforeEnd && bare.activeBeforeEnd);
    EXPECT_FALSE(full.activeAfterEnd || bare.activeAfterEnd);
    EXPECT_EQ(full.scaleAtEnd.x, 2.0f);
    EXPECT_EQ(full.positionAtEnd.x, 10.0f);
    // A new node's own scale and position, untouched by the tweens.
    EXPECT_EQ(bare.scaleAtEnd.x, 1.0f);
    EXPECT_EQ(bare.positionAtEnd.x, 0.0f);
    EXPECT_LT(bare.pendingAtStart, full.pendingAtStart);
}

TEST(TweenCallbacksOnly, CompletingMidwayLandsWhatIsLeft) {
    // A kill that completes plays what is left of the timeline at once; what played before it set nothing.
    struct Case {
        double killAt;
        std::vector<std::string> log;
        Vec2 scale, position;
    };
    // At 0.2 s both tweens are unfinished, so both end values land. At 0.6 the scale's end at 0.5
    // has passed without setting anything, so it stays at 1 and only the move lands. Callbacks
    // still ahead are skipped, hence no "late" in either log.
    const Case cases[] = {
        {0.2, {"done"}, {2, 2}, {30, 40}},
        {0.6, {"middle", "done"}, {1, 1}, {30, 40}},
    };
    for (const Case& c : cases) {
        Scheduler sched;
        Scheduler::SetCurrent(&sched);
        Tweens::SetCallbacksOnly(true);
        auto root = std::make_unique<Node>("root");
        Node* n = root->Add<Node>("n");
        std::vector<std::string> log;
        auto seq = Sequence(n);
        seq.Append(DOScale(n, 2.0f, 0.5))
            .AppendCallback([&] { log.push_back("middle"); })
            .Append(DOAnchorPos(n, Vec2(30, 40), 0.25))
            .AppendCallback([&] { log.push_back("late"); })
            .OnComplete([&] { log.push_back("done"); });
        sched.RunUntil(ToMicros(c.killAt));
        seq.Complete();
        EXPECT_FALSE(seq.IsActive()) << c.killAt;
        // Running on shows that no leftover event adds "late" or a second "done".
        sched.RunUntilIdle();
        EXPECT_EQ(log, c.log) << c.killAt;
        EXPECT_EQ(n->Scale(), c.scale) << c.killAt;
        EXPECT_EQ(n->Position(), c.position) << c.killAt;
        Tweens::KillAll();
        root.reset();
        Tweens::SetCallbacksOnly(false);
        Scheduler::SetCurrent(nullptr);
    }
}

TEST(TweenCallbacksOnly, IsPerThreadAndOffByDefault) {
    EXPECT_FALSE(Tweens::CallbacksOnly());
    Tweens::SetCallbacksOnly(true);
    // Starts as true, so false can only come from the other thread's own reading.
    bool other = true;
    std::thread([&] { other = Tweens::CallbacksOnly(); }).join();
    EXPECT_FALSE(other);
    Tweens::SetCallbacksOnly(false);
}

}  // namespace
}  // namespace engine
