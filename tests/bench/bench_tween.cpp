// 10,000 live tweens: the cost of one headless event step, and of one drawn frame's update.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/scene/Node.h"
#include "engine/time/Scheduler.h"
#include "engine/tween/Tween.h"

namespace {

constexpr int kTweens = 10000;
constexpr engine::Micros kFrame = 16667;

struct Board {
    engine::Scheduler sched;
    std::unique_ptr<engine::Node> root = std::make_unique<engine::Node>("root");
    std::vector<engine::Node*> nodes;
    Board() {
        engine::Scheduler::SetCurrent(&sched);
        for (int i = 0; i < kTweens; ++i) nodes.push_back(root->Add<engine::Node>("n"));
    }
    ~Board() {
        engine::Tweens::KillAll();
        root.reset();
        engine::Scheduler::SetCurrent(nullptr);
    }
};

// Each node moves on to a new place when its move ends, so 10,000 tweens stay live while events run.
void Chain(engine::Node* n, int i, int step) {
    const double seconds = 0.1 + 0.0001 * ((i * 7919 + step * 104729) % 10000);
    engine::DOAnchorPos(n, {static_cast<float>(step % 100), static_cast<float>(i % 100)}, seconds)
        .SetEase(engine::Ease::OutBack)
        .OnComplete([n, i, step] { Chain(n, i, step + 1); });
}

void BM_TweenEventStep(benchmark::State& state) {
    Board b;
    for (int i = 0; i < kTweens; ++i) Chain(b.nodes[i], i, 0);
    b.sched.RunFor(0.5);  // well mixed: starts, ends and new tweens all in flight
    for (auto _ : state) benchmark::DoNotOptimize(b.sched.Step());
    state.counters["live"] = static_cast<double>(engine::Tweens::ActiveCount());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TweenEventStep);

// Plain tweens of several kinds that loop forever, so they stay live and schedule nothing.
void BM_TweenApplyFrame(benchmark::State& state) {
    Board b;
    for (int i = 0; i < kTweens; ++i) {
        engine::Node* n = b.nodes[i];
        engine::Tween t;
        switch (i % 4) {
            case 0:
                t = engine::DOAnchorPos(n, {100, 50}, 1.0).SetEase(engine::Ease::InOutSine);
                break;
            case 1:
                t = engine::DOScale(n, 1.3f, 0.5).SetEase(engine::Ease::OutBack);
                break;
            case 2:
                t = engine::DOFade(n, 0.2f, 0.7);
                break;
            default:
                t = engine::DORotateBy(n, 360, 2.0).SetEase(engine::Ease::Linear);
                break;
        }
        t.SetLoops(-1, engine::LoopType::Yoyo);
    }
    b.sched.RunUntilIdle();
    for (auto _ : state) {
        b.sched.Tick(kFrame);
        engine::Tweens::ApplyFrame();
    }
    state.counters["live"] = static_cast<double>(engine::Tweens::ActiveCount());
}
BENCHMARK(BM_TweenApplyFrame)->Unit(benchmark::kMicrosecond);

// The same 10,000 tweens placed in 1,000 endless sequences of ten steps each.
void BM_TweenApplyFrameSequences(benchmark::State& state) {
    Board b;
    for (int s = 0; s < kTweens / 10; ++s) {
        auto seq = engine::Sequence(b.root.get());
        for (int k = 0; k < 10; ++k) {
            engine::Node* n = b.nodes[s * 10 + k];
            if (k % 2 == 0)
                seq.Append(engine::DOAnchorPosY(n, 40, 0.1));
            else
                seq.Join(engine::DOFade(n, 0.5f, 0.1));
        }
        seq.SetLoops(-1, engine::LoopType::Yoyo);
    }
    b.sched.RunUntilIdle();
    for (auto _ : state) {
        b.sched.Tick(kFrame);
        engine::Tweens::ApplyFrame();
    }
    state.counters["live"] = static_cast<double>(engine::Tweens::ActiveCount());
}
BENCHMARK(BM_TweenApplyFrameSequences)->Unit(benchmark::kMicrosecond);

}  // namespace
