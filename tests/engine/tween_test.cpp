// Tweens on virtual time: eased values between events, exact end values and times, sequences, loops, kills,
// owners, jumps, paths and punches.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "engine/scene/Node.h"
#include "engine/scene/Widgets.h"
#include "engine/time/Scheduler.h"
#include "engine/tween/Tween.h"
#include "engine/util/Log.h"

namespace engine {
namespace {

class TweenTest : public ::testing::Test {
protected:
    void SetUp() override { Scheduler::SetCurrent(&sched); }
    void TearDown() override {
        Tweens::KillAll();
        root.reset();
        Scheduler::SetCurrent(nullptr);
    }
    // Moves virtual time to `seconds` and draws a frame there.
    void FrameAt(double seconds) {
        sched.RunUntil(ToMicros(seconds));
        Tweens::ApplyFrame();
    }
    Node* Child(Vec2 pos = {0, 0}) {
        Node* n = root->Add<Node>("n");
        n->SetPosition(pos);
        return n;
    }

    Scheduler sched;
    std::unique_ptr<Node> root = std::make_unique<Node>("root");
};

TEST(EaseTest, EveryCurveStartsAtZeroAndEndsAtOne) {
    for (int i = 0; i <= static_cast<int>(Ease::InOutBounce); ++i) {
        Ease e = static_cast<Ease>(i);
        EXPECT_NEAR(EaseValue(e, 0), 0, 1e-6) << i;
        EXPECT_NEAR(EaseValue(e, 1), 1, 1e-6) << i;
    }
}

TEST_F(TweenTest, EasedValuesBetweenEventsAndExactEnds) {
    struct Case {
        Ease ease;
        float overshoot;
        bool setEase;
        float at25, at75;
    };
    const Case cases[] = {
        {Ease::Linear, kDefaultOvershoot, true, 0.25f, 0.75f},
        {Ease::OutQuad, kDefaultOvershoot, false, 0.4375f, 0.9375f},  // the default ease
        {Ease::InSine, kDefaultOvershoot, true, 0.0761205f, 0.6173166f},
        {Ease::OutSine, kDefaultOvershoot, true, 0.3826834f, 0.9238795f},
        {Ease::InOutSine, kDefaultOvershoot, true, 0.1464466f, 0.8535534f},
        {Ease::InBack, kDefaultOvershoot, true, -0.0641366f, 0.1825903f},
        {Ease::OutBack, kDefaultOvershoot, true, 0.8174097f, 1.0641366f},
        {Ease::InOutBack, kDefaultOvershoot, true, -0.0996818f, 1.0996818f},
        {Ease::OutBack, 3.0f, true, 1.0f, 1.125f},
        {Ease::InCirc, kDefaultOvershoot, true, 0.0317542f, 0.3385622f},
        {Ease::OutCirc, kDefaultOvershoot, true, 0.6614378f, 0.9682458f},
        {Ease::InOutCirc, kDefaultOvershoot, true, 0.0669873f, 0.9330127f},
    };
    std::vector<Node*> nodes;
    for (const Case& c : cases) {
        Node* n = Child();
        nodes.push_back(n);
        Tween t = DOAnchorPosX(n, 1000, 1.0);
        if (c.setEase) t.SetEase(c.ease, c.overshoot);
    }
    FrameAt(0.25);
    for (size_t i = 0; i < nodes.size(); ++i) EXPECT_NEAR(nodes[i]->Position().x, 1000 * cases[i].at25, 0.02) << i;
    FrameAt(0.75);
    for (size_t i = 0; i < nodes.size(); ++i) EXPECT_NEAR(nodes[i]->Position().x, 1000 * cases[i].at75, 0.02) << i;
    // The end is an event: exact without any frame.
    sched.RunUntil(ToMicros(1.0));
    for (Node* n : nodes) EXPECT_EQ(n->Position().x, 1000.0f);
    EXPECT_EQ(Tweens::ActiveCount(), 0u);
}

TEST_F(TweenTest, SequenceAddsUpWithoutDrift) {
    Node* n = Child();
    std::vector<Micros> calls;
    Micros done = -1;
    auto seq = Sequence(root.get());
    seq.Append(DOAnchorPosX(n, 100, 0.2f))
        .AppendInterval(0.3f)
        .AppendCallback([&] { calls.push_back(sched.Now()); })
        .Append(DOAnchorPosX(n, 0, 0.2f))
        .OnComplete([&] { done = sched.Now(); });
    EXPECT_DOUBLE_EQ(seq.Duration(), 0.7);
    sched.RunUntil(ToMicros(0.2));
    EXPECT_EQ(n->Position().x, 100.0f);  // headless: the first move's end event set it
    ASSERT_TRUE(sched.RunUntilIdle());
    EXPECT_EQ(done, 700000);
    EXPECT_EQ(calls, std::vector<Micros>{500000});
    EXPECT_EQ(n->Position().x, 0.0f);
    EXPECT_FALSE(seq.IsActive());
}

TEST_F(TweenTest, SequencePlacesJoinInsertAndCallbacks) {
    Node* n = Child();
    std::vector<std::pair<int, Micros>> log;
    auto mark = [&](int k) { return [&, k] { log.push_back({k, sched.Now()}); }; };
    auto seq = Sequence();
    seq.Append(DOAnchorPosX(n, 100, 0.2).OnComplete(mark(1)))  // inner completion at 0.2
        .Join(DOScale(n, 2.0f, 0.4))                             // with the move: 0 .. 0.4
        .Insert(0.5, DORotate(n, 90, 0.1).SetDelay(0.05))        // a delay shifts it: 0.55 .. 0.65
        .InsertCallback(0.3, mark(2))
        .AppendCallback(mark(3));  // at the end as it stands: 0.65
    EXPECT_EQ(ToMicros(seq.Duration()), 650000);
    sched.RunUntil(ToMicros(0.4));
    EXPECT_EQ(n->Scale(), Vec2(2, 2));
    EXPECT_EQ(n->Rotation(), 0.0f);
    sched.RunUntilIdle();
    EXPECT_EQ(n->Rotation(), 90.0f);
    std::vector<std::pair<int, Micros>> want{{1, 200000}, {2, 300000}, {3, 650000}};
    EXPECT_EQ(log, want);
}

TEST_F(TweenTest, FromValueIsReadWhenTheTweenStarts) {
    Node* a = Child();
    DOAnchorPosX(a, 100, 0.2).SetEase(Ease::Linear).SetDelay(0.5);
    sched.After(0.3, [&] { a->SetPosition(50, 0); });  // moved during the delay
    FrameAt(0.6);
    EXPECT_NEAR(a->Position().x, 75, 1e-3);
    // In a sequence each tween starts where the one before it ended: a relative move adds to the first move.
    Node* b = Child();
    Sequence().Append(DOAnchorPosX(b, 100, 0.2)).Append(DOAnchorPosBy(b, {50, 10}, 0.2));
    sched.RunUntilIdle();
    EXPECT_EQ(a->Position().x, 100.0f);
    EXPECT_EQ(b->Position(), Vec2(150, 10));
}

TEST_F(TweenTest, FromStartsAtTheGivenValueAtOnce) {
    Node* n = Child();
    n->SetScale(1.0f);
    DOScale(n, 0.0f, 0.3).From();
    EXPECT_EQ(n->Scale(), Vec2(0, 0));
    sched.RunUntilIdle();
    EXPECT_EQ(n->Scale(), Vec2(1, 1));
}

TEST_F(TweenTest, LoopsRestartYoyoAndCount) {
    Node* restart = Child();
    Node* yoyo = Child();
    Node* forever = Child();
    int done = 0;
    auto r = DOAnchorPosX(restart, 100, 0.1).SetEase(Ease::Linear).SetLoops(3).OnComplete([&] { ++done; });
    DOAnchorPosX(yoyo, 100, 0.1).SetEase(Ease::Linear).SetLoops(2, LoopType::Yoyo).OnComplete([&] { ++done; });
    auto f = DOAnchorPosX(forever, 100, 0.1).SetEase(Ease::Linear).SetLoops(-1, LoopType::Yoyo).OnComplete([&] {
        ++done;
    });
    EXPECT_DOUBLE_EQ(r.Duration(), 0.3);
    EXPECT_DOUBLE_EQ(r.Duration(false), 0.1);
    EXPECT_TRUE(std::isinf(f.Duration()));
    FrameAt(0.17);
    EXPECT_NEAR(restart->Position().x, 70, 1e-3);
    EXPECT_NEAR(yoyo->Position().x, 30, 1e-3);  // on its way back
    EXPECT_NEAR(forever->Position().x, 30, 1e-3);
    // The endless loop does not hold RunUntilIdle up: it returns when the finite ones are done.
    ASSERT_TRUE(sched.RunUntilIdle());
    EXPECT_EQ(sched.Now(), 300000);
    EXPECT_EQ(restart->Position().x, 100.0f);
    EXPECT_EQ(yoyo->Position().x, 0.0f);  // there and back
    EXPECT_EQ(done, 2);
    FrameAt(10.05);
    EXPECT_NEAR(forever->Position().x, 50, 1e-3);  // 0.05 s into loop 100, which runs forwards
    f.Kill(true);  // an endless loop stays where it is and never completes
    EXPECT_NEAR(forever->Position().x, 50, 1e-3);
    EXPECT_EQ(done, 2);
    EXPECT_FALSE(f.IsActive());
}

TEST_F(TweenTest, LoopingSequencesRepeatTheirCallbacks) {
    Node* n = Child();
    int finite = 0, endless = 0, done = 0;
    Sequence()
        .Append(DOAnchorPosX(n, 100, 0.1))
        .AppendCallback([&] { ++finite; })
        .SetLoops(3)
        .OnComplete([&] { ++done; });
    // A pulse with a callback: the callback repeats on a repeating call, which idle runs do not wait for.
    auto pulse = Sequence().Append(DOFade(n, 0.2f, 0.1)).Append(DOFade(n, 1.0f, 0.1)).AppendCallback([&] {
        ++endless;
    });
    pulse.SetLoops(-1);
    ASSERT_TRUE(sched.RunUntilIdle());
    EXPECT_EQ(sched.Now(), 300000);
    EXPECT_EQ(finite, 3);
    EXPECT_EQ(done, 1);
    sched.RunUntil(ToMicros(1.0));
    EXPECT_EQ(endless, 5);
    // Frames carry an endless pulse: at 1.05 it is halfway down its first fade.
    FrameAt(1.05);
    EXPECT_NEAR(n->GetColor().a, 1 - 0.8f * EaseValue(Ease::OutQuad, 0.5f), 1e-4);
    FrameAt(1.15);
    EXPECT_NEAR(n->GetColor().a, 0.2f + 0.8f * EaseValue(Ease::OutQuad, 0.5f), 1e-4);
    pulse.Kill();
}

TEST_F(TweenTest, YoyoSequencesPlayBackwards) {
    Node* n = Child();
    int calls = 0;
    Sequence()
        .Append(DOAnchorPosX(n, 100, 0.1).SetEase(Ease::Linear))
        .AppendCallback([&] { ++calls; })  // on the forward passes only
        .Append(DOAnchorPosY(n, 50, 0.1).SetEase(Ease::Linear))
        .SetLoops(3, LoopType::Yoyo);
    FrameAt(0.15);
    EXPECT_EQ(n->Position(), Vec2(100, 25));
    FrameAt(0.25);  // second pass, backwards: the last step unwinds first
    EXPECT_EQ(n->Position(), Vec2(100, 25));
    FrameAt(0.35);
    EXPECT_EQ(n->Position(), Vec2(50, 0));
    sched.RunUntil(ToMicros(0.4));  // events alone put it back at the start
    EXPECT_EQ(n->Position(), Vec2(0, 0));
    sched.RunUntilIdle();
    EXPECT_EQ(sched.Now(), 600000);
    EXPECT_EQ(n->Position(), Vec2(100, 50));
    EXPECT_EQ(calls, 2);

    // A tween that yoyos inside a sequence: there and back, then the next step.
    Node* m = Child();
    auto seq = Sequence().Append(DOScale(m, 2.0f, 0.1).SetLoops(2, LoopType::Yoyo)).Append(DORotate(m, 90, 0.1));
    EXPECT_DOUBLE_EQ(seq.Duration(), 0.3);
    sched.RunFor(0.2);
    EXPECT_EQ(m->Scale(), Vec2(1, 1));
    EXPECT_EQ(m->Rotation(), 0.0f);
    sched.RunUntilIdle();
    EXPECT_EQ(m->Rotation(), 90.0f);
}

TEST_F(TweenTest, KillWithAndWithoutCompleting) {
    Node* a = Child();
    Node* b = Child();
    int aDone = 0, bDone = 0;
    auto ta = DOAnchorPosX(a, 100, 1).SetEase(Ease::Linear).OnComplete([&] { ++aDone; });
    DOAnchorPosX(b, 100, 1).SetEase(Ease::Linear).OnComplete([&] { ++bDone; });
    FrameAt(0.5);
    ta.Kill();
    EXPECT_NEAR(a->Position().x, 50, 1e-3);
    EXPECT_FALSE(ta.IsActive());
    EXPECT_EQ(ta.Duration(), 0);
    ta.Kill(true);  // a dead handle does nothing
    EXPECT_EQ(DOKill(b, true), 1);
    EXPECT_EQ(b->Position().x, 100.0f);
    EXPECT_EQ(bDone, 1);
    sched.RunUntilIdle();
    EXPECT_EQ(aDone, 0);
    EXPECT_EQ(bDone, 1);
    EXPECT_NEAR(a->Position().x, 50, 1e-3);

    // Completing a sequence sets every remaining value in order and skips its inner callbacks.
    Node* c = Child();
    int inner = 0, seqDone = 0;
    auto seq = Sequence()
                   .Append(DOAnchorPosX(c, 100, 0.2))
                   .AppendCallback([&] { ++inner; })
                   .Append(DOAnchorPosBy(c, {0, 30}, 0.2))
                   .Append(DOScale(c, 3.0f, 0.2))
                   .OnComplete([&] { ++seqDone; });
    sched.RunFor(0.1);
    seq.Kill(true);
    EXPECT_EQ(c->Position(), Vec2(100, 30));
    EXPECT_EQ(c->Scale(), Vec2(3, 3));
    EXPECT_EQ(inner, 0);
    EXPECT_EQ(seqDone, 1);
}

TEST_F(TweenTest, KillFromInsideCallbacksIsSafe) {
    Node* n = Child();
    int after = 0, doneCount = 0, selfRan = 0;
    TweenSequence seq;
    seq = Sequence()
              .AppendCallback([&] { seq.Kill(); })
              .AppendInterval(0.1)
              .AppendCallback([&] { ++after; })
              .OnComplete([&] { ++doneCount; });
    // A completion that kills another tween due at the same instant (made later, so it has not ended yet) ...
    Tween other;
    DOAnchorPosX(n, 10, 0.2).OnComplete([&] { other.Kill(); });
    other = DOAnchorPosY(n, 10, 0.2).OnComplete([&] { ++doneCount; });
    // ... and one that kills its own tween.
    Tween self;
    self = DOScale(n, 2.0f, 0.2).OnComplete([&] {
        ++selfRan;
        self.Kill(true);
    });
    sched.RunUntilIdle();
    EXPECT_EQ(after, 0);
    EXPECT_EQ(doneCount, 0);
    EXPECT_EQ(selfRan, 1);
    EXPECT_EQ(n->Position(), Vec2(10, 0));  // the killed one never reached its end
    EXPECT_EQ(n->Scale(), Vec2(2, 2));
    EXPECT_EQ(Tweens::ActiveCount(), 0u);
}

TEST_F(TweenTest, DestroyingTheOwnerKillsTweensAndCallbacks) {
    Node* owner = Child();
    Node* target = Child();
    int calls = 0;
    DOAnchorPosX(target, 100, 0.5).SetOwner(owner).OnComplete([&] { ++calls; });
    Sequence(owner).AppendInterval(0.2).AppendCallback([&] { ++calls; });
    EXPECT_TRUE(Tweens::IsTweening(owner));
    sched.RunFor(0.1);
    owner->Destroy();
    Node::FlushDestroyed();
    EXPECT_FALSE(Tweens::IsTweening(owner));
    sched.RunUntilIdle();
    EXPECT_EQ(calls, 0);
    EXPECT_LT(target->Position().x, 100.0f);

    // A target freed in the middle of a sequence it does not own: the sequence plays on without it.
    auto keeper = std::make_unique<Node>("keeper");
    auto* doomed = new Node("doomed");
    Node* other = Child();
    int seqDone = 0;
    Sequence(keeper.get())
        .Append(DOAnchorPosX(doomed, 100, 0.2))
        .Join(DOAnchorPosX(other, 100, 0.4))
        .OnComplete([&] { ++seqDone; });
    FrameAt(sched.NowSeconds() + 0.1);
    delete doomed;
    FrameAt(sched.NowSeconds() + 0.05);
    sched.RunUntilIdle();
    EXPECT_EQ(seqDone, 1);
    EXPECT_EQ(other->Position().x, 100.0f);

    // A standalone tween on a deleted node is gone with it.
    auto* gone = new Node("gone");
    DOScale(gone, 2.0f, 1.0).OnComplete([&] { ++calls; });
    delete gone;
    FrameAt(sched.NowSeconds() + 0.5);
    sched.RunUntilIdle();
    EXPECT_EQ(calls, 0);

    // A counter dies with the label it was given as owner.
    float counter = 0;
    auto* label = root->Add<Label>("label");
    DOTo([&] { return counter; }, [&](float v) { counter = v; }, 100, 1.0, label);
    FrameAt(sched.NowSeconds() + 0.5);
    const float shown = counter;
    label->Destroy();
    Node::FlushDestroyed();
    FrameAt(sched.NowSeconds() + 0.2);
    sched.RunUntilIdle();
    EXPECT_GT(shown, 0.0f);
    EXPECT_EQ(counter, shown);
    EXPECT_EQ(Tweens::ActiveCount(), 0u);
}

// A tween's owner and targets are listed while it lives and no longer once it ended, however it ended: the
// owner check that spares most destroyed nodes a registry look-up must never miss a live tween.
TEST_F(TweenTest, KeysAreListedExactlyWhileTheirTweensLive) {
    Node* done = Child();
    Node* killed = Child();
    Node* owner = Child();
    Node* ownedTarget = Child();
    auto keeper = std::make_unique<Node>("keeper");
    auto* passed = new Node("passed");
    Node* stays = Child();
    float counter = 0;
    auto* label = root->Add<Label>("label");

    DOScale(done, 2.0f, 0.1);
    Tween handle = DOAnchorPosX(killed, 100, 1);
    DOAnchorPosX(ownedTarget, 100, 1).SetOwner(owner);
    Sequence(owner).AppendInterval(0.5).AppendCallback([] {});
    Sequence(keeper.get()).Append(DOAnchorPosX(passed, 100, 0.2)).Join(DOAnchorPosX(stays, 100, 0.4));
    DOTo([&] { return counter; }, [&](float v) { counter = v; }, 100, 1.0, label);
    const std::vector<const void*> keys = {done, killed, owner, ownedTarget, keeper.get(), passed, stays, label};
    for (const void* key : keys) EXPECT_TRUE(TweenKeyBuckets::MayHold(key));

    FrameAt(0.2);  // the first one is over
    handle.Kill();
    owner->Destroy();
    label->Destroy();
    Node::FlushDestroyed();
    delete passed;  // the keeper's sequence plays on without it
    EXPECT_TRUE(TweenKeyBuckets::MayHold(keeper.get()));
    EXPECT_TRUE(TweenKeyBuckets::MayHold(stays));
    sched.RunUntilIdle();
    EXPECT_EQ(Tweens::ActiveCount(), 0u);
    for (const void* key : keys) EXPECT_FALSE(TweenKeyBuckets::MayHold(key));
}

TEST_F(TweenTest, JumpArcsAndLandsOnItsEnd) {
    Node* n = Child({0, 0});
    DOLocalJump(n, {200, 0}, 50, 2, 1.0);  // two hops, each peaking at a quarter and three quarters
    FrameAt(0.25);
    EXPECT_NEAR(n->Position().x, 50, 1e-3);
    EXPECT_NEAR(n->Position().y, 50, 1e-3);
    FrameAt(0.5);
    EXPECT_NEAR(n->Position().y, 0, 1e-3);
    FrameAt(0.875);
    EXPECT_NEAR(n->Position().y, 50 * 4 * 0.75f * 0.25f, 1e-3);
    sched.RunUntilIdle();
    EXPECT_EQ(n->Position(), Vec2(200, 0));
}

TEST_F(TweenTest, PathPassesThroughItsPointsAndEndsOnTheLast) {
    Node* n = Child({0, 0});
    DOLocalPath(n, {{100, 100}, {200, 0}}, 1.0).SetEase(Ease::Linear);
    float closest = 1e9f, highest = -1e9f;
    for (int i = 1; i < 100; ++i) {
        FrameAt(i / 100.0);
        closest = std::min(closest, (n->Position() - Vec2{100, 100}).Length());
        highest = std::max(highest, n->Position().y);
    }
    EXPECT_LT(closest, 2.0f);
    EXPECT_NEAR(highest, 100, 2.0f);  // a smooth curve through the middle point, not far over it
    sched.RunUntilIdle();
    EXPECT_EQ(n->Position(), Vec2(200, 0));
}

TEST_F(TweenTest, PunchSwingsBothWaysAndReturnsToTheStart) {
    Node* n = Child();
    n->SetRotation(30);
    auto t = DOPunchRotation(n, 20, 3.4, 4, 4);  // elasticity above 1 counts as 1
    EXPECT_DOUBLE_EQ(t.Duration(), 3.4);
    float lo = 1e9f, hi = -1e9f;
    for (int i = 1; i < 3400; ++i) {
        FrameAt(i / 1000.0);
        lo = std::min(lo, n->Rotation());
        hi = std::max(hi, n->Rotation());
    }
    // 13 swings: out by the full strength, then back past the start by a thirteenth less.
    EXPECT_NEAR(hi, 50, 0.05f);
    EXPECT_NEAR(lo, 30 - 20 * 12 / 13.0f, 0.05f);
    sched.RunUntilIdle();
    EXPECT_EQ(n->Rotation(), 30.0f);
}

TEST_F(TweenTest, LocalWorldAndAnchoredMoves) {
    // A parent whose lower-left anchors put the child's anchor point away from the parent's pivot.
    Node* parent = root->Add<Node>("parent");
    parent->SetSize(200, 100);
    parent->SetPosition(300, 0);
    Node* n = parent->Add<Node>("n");
    n->SetAnchors({0, 0}, {0, 0});
    DOLocalMove(n, {10, 20}, 0.2);
    sched.RunUntilIdle();
    Affine lt = n->LocalTransform();
    EXPECT_NEAR(lt.tx, 10, 1e-4);
    EXPECT_NEAR(lt.ty, 20, 1e-4);
    EXPECT_EQ(n->Position(), Vec2(110, 70));
    DOAnchorPos(n, {5, 5}, 0.2);
    sched.RunUntilIdle();
    EXPECT_EQ(n->Position(), Vec2(5, 5));
    // A world move follows its line even while the parent moves under it. The parent's move is made first so
    // that at the shared end instant the world move has the last word.
    DOAnchorPosX(parent, 500, 0.4);
    DOMove(n, {0, 0}, 0.4).SetEase(Ease::Linear);  // from (205, -45) in the canvas
    FrameAt(sched.NowSeconds() + 0.2);
    EXPECT_NEAR(n->WorldPosition().x, 102.5f, 1e-3);
    EXPECT_NEAR(n->WorldPosition().y, -22.5f, 1e-3);
    EXPECT_GT(parent->Position().x, 300.0f);
    sched.RunUntilIdle();
    EXPECT_NEAR(n->WorldPosition().x, 0, 1e-3);
    EXPECT_NEAR(n->WorldPosition().y, 0, 1e-3);
    DOLocalMoveY(n, 40, 0.1);
    DORotate(n, 720, 0.1);
    sched.RunUntilIdle();
    DORotateBy(n, -90, 0.1);
    sched.RunUntilIdle();
    EXPECT_NEAR(n->LocalTransform().ty, 40, 1e-4);
    EXPECT_EQ(n->Rotation(), 630.0f);
}

TEST_F(TweenTest, ColourFillScrollAndPlainValues) {
    auto* pic = root->Add<Picture>("pic");
    auto* label = root->Add<Label>("label");
    auto* view = root->Add<ScrollView>("view");
    view->SetSize(100, 100);
    view->SetContentSize(500);
    pic->SetFillAmount(0);
    float counter = 10;
    DOFade(label, 0.0f, 0.2).SetEase(Ease::Linear);
    DOColor(pic, Color(1, 0, 0, 0.5f), 0.2).SetEase(Ease::Linear);
    DOGroupFade(view, 0.25f, 0.2).SetEase(Ease::Linear);
    DOFillAmount(pic, 1.0f, 0.2).SetEase(Ease::Linear);
    DONormalizedPos(view, 1.0f, 0.2).SetEase(Ease::Linear);
    DOTo([&] { return counter; }, [&](float v) { counter = v; }, 100, 0.2, label).SetEase(Ease::Linear);
    FrameAt(0.1);
    EXPECT_NEAR(label->GetColor().a, 0.5f, 1e-5);
    EXPECT_NEAR(pic->GetColor().g, 0.5f, 1e-5);
    EXPECT_NEAR(pic->GetColor().a, 0.75f, 1e-5);
    EXPECT_NEAR(view->GroupAlpha(), 0.625f, 1e-5);
    EXPECT_NEAR(pic->FillAmount(), 0.5f, 1e-5);
    EXPECT_NEAR(view->NormalizedPosition(), 0.5f, 1e-5);
    EXPECT_NEAR(counter, 55, 1e-4);
    sched.RunUntilIdle();
    EXPECT_EQ(label->GetColor().a, 0.0f);
    EXPECT_EQ(pic->GetColor(), Color(1, 0, 0, 0.5f));
    EXPECT_EQ(view->GroupAlpha(), 0.25f);
    EXPECT_EQ(pic->FillAmount(), 1.0f);
    EXPECT_EQ(view->NormalizedPosition(), 1.0f);
    EXPECT_EQ(counter, 100.0f);
}

TEST_F(TweenTest, StartedTweensKeepTheirShape) {
    Node* n = Child();
    Micros done = -1;
    auto seq = Sequence().Append(DOAnchorPosX(n, 100, 0.2)).OnComplete([&] { done = sched.Now(); });
    auto loose = DOScale(n, 2.0f, 0.2);
    sched.RunFor(0.1);
    SetLogQuiet(true);
    auto late = DORotate(n, 45, 0.1);
    seq.Append(late).AppendInterval(5);  // refused: the sequence is playing
    loose.SetDelay(3);
    SetLogQuiet(false);
    EXPECT_DOUBLE_EQ(seq.Duration(), 0.2);
    EXPECT_TRUE(late.IsActive());  // still plays on its own
    sched.RunUntilIdle();
    EXPECT_EQ(done, 200000);
    EXPECT_EQ(sched.Now(), 200000);
    EXPECT_EQ(n->Rotation(), 45.0f);
    EXPECT_EQ(n->Scale(), Vec2(2, 2));
}

TEST_F(TweenTest, HandlesOfEndedTweensNeverReachNewOnes) {
    Node* n = Child();
    std::vector<Tween> ended;
    for (int i = 0; i < 4; ++i) ended.push_back(DOAnchorPosX(n, 10, 0.1));
    Tween killed = DOScale(n, 2.0f, 0.1);
    killed.Kill();
    auto placed = DORotate(n, 90, 0.1);
    auto seq = Sequence(n).Append(placed);
    sched.RunUntilIdle();
    // The new tweens take the records the old ones left.
    int done = 0;
    std::vector<Tween> fresh;
    for (int i = 0; i < 6; ++i) fresh.push_back(DOAnchorPosY(n, 5, 0.2).OnComplete([&] { ++done; }));
    for (const Tween& t : ended) {
        EXPECT_FALSE(t.IsActive());
        EXPECT_EQ(t.Duration(), 0);
        t.Kill();
        t.SetDelay(5);
    }
    killed.Complete();
    placed.Kill();
    seq.Kill();
    EXPECT_EQ(Tweens::ActiveCount(), 6u);
    sched.RunUntilIdle();
    EXPECT_EQ(done, 6);
    EXPECT_EQ(sched.Now(), 300000);
    EXPECT_EQ(Tweens::ActiveCount(), 0u);
    EXPECT_FALSE(Tweens::IsTweening(n));
}

TEST(TweenThreads, EachThreadHasItsOwnTweens) {
    auto run = [](float to, float* out) {
        Scheduler s;
        Scheduler::SetCurrent(&s);
        Node n("n");
        for (int i = 0; i < 100; ++i) DOAnchorPosX(&n, to, 0.01 * (i + 1));
        s.RunUntilIdle();
        *out = n.Position().x + static_cast<float>(Tweens::ActiveCount());
        Scheduler::SetCurrent(nullptr);
    };
    float a = 0, b = 0;
    std::thread ta(run, 10.0f, &a), tb(run, 20.0f, &b);
    ta.join();
    tb.join();
    EXPECT_EQ(a, 10.0f);
    EXPECT_EQ(b, 20.0f);
}

}  // namespace
}  // namespace engine
