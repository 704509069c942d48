// The board simulator's speed: greedy-bot moves per second on a 9 x 9 level with blockers and specials (one
// thread, then several), and a difficulty estimate of one level from 1,000 greedy plays.
#include <benchmark/benchmark.h>

#include <thread>

#include "board/GameControl.h"
#include "board/MapData.h"
#include "shell/AutomationSim.h"

namespace {

// Nine by nine: carton boxes of two layers, cages, ice and sand under the middle, three specials waiting,
// five colours; collect the boxes and 30 reds in 30 moves.
MapData BenchLevel() {
    MapData d;
    d.width = d.height = 9;
    d.move = 30;
    d.targets = {{8, 8}, {1, 30}};
    for (int k = 1; k <= 5; ++k) d.creators.push_back({k, 10});
    d.boradData.assign(81, 0);
    d.groundData.assign(100, 0);
    for (auto [x, y] : {std::pair{1, 7}, {7, 7}, {1, 1}, {7, 1}, {4, 8}, {0, 4}, {8, 4}, {4, 0}})
        d.objObstacles.push_back({0, 1, 2, x, y});
    for (auto [x, y] : {std::pair{3, 3}, {5, 3}, {3, 5}, {5, 5}}) d.objCage.push_back({0, 1, 1, x, y});
    for (auto [x, y] : {std::pair{2, 4}, {6, 4}, {4, 2}, {4, 6}, {2, 2}, {6, 6}})
        d.objIce.push_back({0, 0, 1, x, y});
    for (int x = 3; x <= 5; ++x)
        for (int y = 3; y <= 5; ++y) d.objFloor.push_back({0, 1, 1, x, y});
    d.objBoxes.push_back({0, 2, static_cast<int>(SpecialType::Row_Clear), 2, 6});
    d.objBoxes.push_back({0, 3, static_cast<int>(SpecialType::Col_Clear), 6, 2});
    d.objBoxes.push_back({0, 4, static_cast<int>(SpecialType::Area_Clear), 4, 4});
    return d;
}

SimConfig Config(int plays, int jobs) {
    SimConfig c;
    c.level = BenchLevel();
    c.levelName = "bench 9x9";
    c.plays = plays;
    c.jobs = jobs;
    c.bot = SimBot::Greedy;
    // As the simulator runs: the totals only.
    c.keepPlays = false;
    c.keepLostSeeds = false;
    return c;
}

// One greedy play per iteration on one thread; the rate counts the moves the board resolved.
void BM_GreedyMovesOneThread(benchmark::State& state) {
    const SimConfig c = Config(1, 1);
    uint64_t seed = 1;
    int64_t moves = 0, plays = 0, problems = 0;
    for (auto _ : state) {
        const PlayResult p = PlayOnce(c, seed++);
        moves += p.movesMade;
        problems += static_cast<int64_t>(p.problems.size());
        ++plays;
    }
    state.counters["moves_per_second"] =
        benchmark::Counter(static_cast<double>(moves), benchmark::Counter::kIsRate);
    state.counters["plays_per_second"] =
        benchmark::Counter(static_cast<double>(plays), benchmark::Counter::kIsRate);
    state.counters["moves_per_play"] =
        static_cast<double>(moves) / static_cast<double>(std::max<int64_t>(1, plays));
    // Plays the board could not finish (stuck, or cascading forever) still count: the figure is what a soak sees.
    state.counters["problem_plays"] = static_cast<double>(problems);
}
BENCHMARK(BM_GreedyMovesOneThread)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Plays spread over `jobs` threads: moves per second of wall time, for the --jobs scaling.
void BM_GreedyMovesJobs(benchmark::State& state) {
    const int jobs = static_cast<int>(state.range(0));
    SimConfig c = Config(jobs * 40, jobs);
    int64_t moves = 0, problems = 0;
    for (auto _ : state) {
        const SimSummary s = RunPlays(c);
        moves += s.MovesMade();
        problems += s.Problems();
        c.seed += static_cast<uint64_t>(c.plays);
    }
    state.counters["moves_per_second"] =
        benchmark::Counter(static_cast<double>(moves), benchmark::Counter::kIsRate);
    state.counters["problem_plays"] = static_cast<double>(problems);
}
BENCHMARK(BM_GreedyMovesJobs)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Arg(static_cast<int>(std::max(1u, std::thread::hardware_concurrency())))
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The level designer's question, how hard is this level: 1,000 greedy plays, on one thread and on every core.
void BM_ThousandGreedyPlays(benchmark::State& state) {
    const int jobs = static_cast<int>(state.range(0));
    double winRate = 0, problems = 0;
    for (auto _ : state) {
        const SimSummary s = RunPlays(Config(1000, jobs));
        winRate = static_cast<double>(s.Wins()) / 1000.0;
        problems = s.Problems();
    }
    state.counters["win_rate"] = winRate;
    state.counters["problem_plays"] = problems;
}
BENCHMARK(BM_ThousandGreedyPlays)
    ->Arg(1)
    ->Arg(static_cast<int>(std::max(1u, std::thread::hardware_concurrency())))
    ->UseRealTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
