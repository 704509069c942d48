// The board simulator in this process: plays are reproducible from their seed whatever the thread count, move
// lists play through the touch cells (refused moves cost nothing), bots only make moves the board accepts,
// and a soak of the shipped levels keeps every invariant of the board.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "board/GameControl.h"
#include "board/MapData.h"
#include "engine/time/Scheduler.h"
#include "engine/tween/Tween.h"
#include "shell/AutomationSim.h"

namespace {

// Seven by seven, five colours, a target of 1s, a few walls and holes pieces fall through; nothing
// pre-placed.
MapData OpenLevel(int moves = 15) {
    MapData d;
    d.width = 7;
    d.height = 7;
    d.move = moves;
    d.targets = {{1, 15}};
    for (int k = 1; k <= 5; ++k) d.creators.push_back({k, 10});
    d.groundData.assign(64, 0);
    const std::vector<std::string> rows = {".......", ".......", "..#.#..", ".......",
                                           "...-...", ".......", "......."};
    for (const std::string& row : rows)
        for (char ch : row)
            d.boradData.push_back(ch == '#'   ? GameControl::__Not_Fill_Create_
                                  : ch == '-' ? GameControl::__Can_Fill_
                                              : 0);
    return d;
}

SimConfig Config(SimBot bot, int plays, int jobs) {
    SimConfig c;
    c.level = OpenLevel();
    c.levelName = "open";
    c.seed = 40;
    c.plays = plays;
    c.jobs = jobs;
    c.bot = bot;
    c.checkInvariants = true;
    return c;
}

void ExpectSamePlay(const PlayResult& a, const PlayResult& b) {
    EXPECT_EQ(a.seed, b.seed);
    EXPECT_EQ(a.won, b.won);
    EXPECT_EQ(a.movesUsed, b.movesUsed);
    EXPECT_EQ(a.movesMade, b.movesMade);
    EXPECT_EQ(a.specialsMade, b.specialsMade);
    EXPECT_EQ(a.events, b.events);
    EXPECT_EQ(a.virtualSeconds, b.virtualSeconds);
    EXPECT_EQ(a.digest, b.digest);
}

TEST(Sim, PlaysAreReproducibleFromTheirSeedOnAnyThreadCount) {
    for (SimBot bot : {SimBot::Random, SimBot::Greedy}) {
        const SimSummary one = RunPlays(Config(bot, 4, 1));
        const SimSummary three = RunPlays(Config(bot, 4, 3));
        ASSERT_EQ(one.plays.size(), 4u);
        ASSERT_EQ(three.plays.size(), 4u);
        for (size_t i = 0; i < 4; ++i) {
            SCOPED_TRACE(std::string(BotName(bot)) + " play " + std::to_string(i));
            EXPECT_EQ(one.plays[i].seed, 40 + i);
            EXPECT_TRUE(one.plays[i].problems.empty()) << one.plays[i].problems.front();
            ExpectSamePlay(one.plays[i], three.plays[i]);
            // A lost play is replayed alone from the seed the report gives.
            if (i % 2 == 1) ExpectSamePlay(one.plays[i], PlayOnce(Config(bot, 1, 1), one.plays[i].seed));
        }
        // Different seeds give different games.
        EXPECT_FALSE(one.plays[0].events == one.plays[1].events &&
                     one.plays[1].events == one.plays[2].events);
    }
}

TEST(Sim, TweenValuesDoNotChangeThePlay) {
    // The simulator drops what tweens animate; the rules never read it, so the game's way plays the same
    // game.
    for (SimBot bot : {SimBot::Random, SimBot::Greedy})
        for (uint64_t seed : {5u, 6u}) {
            SimConfig fast = Config(bot, 1, 1), full = fast;
            full.tweenValues = true;
            const PlayResult a = PlayOnce(fast, seed), b = PlayOnce(full, seed);
            SCOPED_TRACE(std::string(BotName(bot)) + " seed " + std::to_string(seed));
            EXPECT_TRUE(a.problems.empty() && b.problems.empty());
            EXPECT_EQ(a.won, b.won);
            EXPECT_EQ(a.movesMade, b.movesMade);
            EXPECT_EQ(a.movesUsed, b.movesUsed);
            EXPECT_EQ(a.specialsMade, b.specialsMade);
            EXPECT_EQ(a.virtualSeconds, b.virtualSeconds);
            EXPECT_EQ(a.digest, b.digest);
            EXPECT_LT(a.events, b.events);
        }
}

TEST(Sim, SkippingWhatOnlyShowsDoesNotChangeThePlayOnAnyShippedLevel) {
    // The simulator leaves out falls, pops, flights, effects and ground tiles; every blocker of the shipped
    // levels must play the same without them, to the last piece, counter and microsecond.
    for (int n : ShippedLevels()) {
        std::string error;
        std::optional<MapData> d = MapData::Load(n, &error);
        ASSERT_TRUE(d) << error;
        SimConfig fast;
        fast.level = *d;
        fast.maxMoves = 5;
        fast.bot = n % 2 ? SimBot::Random : SimBot::Greedy;
        SimConfig full = fast;
        full.tweenValues = true;
        const uint64_t seed = 500 + static_cast<uint64_t>(n);
        const PlayResult a = PlayOnce(fast, seed), b = PlayOnce(full, seed);
        SCOPED_TRACE("level " + std::to_string(n));
        EXPECT_TRUE(a.problems.empty() && b.problems.empty());
        EXPECT_EQ(a.movesMade, b.movesMade);
        EXPECT_EQ(a.digest, b.digest);
    }
}

TEST(Sim, PlaysEndWhenMovesRunOutOrTargetsAreMet) {
    const SimSummary s = RunPlays(Config(SimBot::Greedy, 8, 2));
    for (const PlayResult& p : s.plays) {
        EXPECT_TRUE(p.problems.empty()) << p.problems.front();
        if (p.won) {
            EXPECT_LE(p.movesUsed, 15);
        } else {
            EXPECT_EQ(p.movesUsed, 15) << "a lost play uses every move";
        }
        EXPECT_EQ(p.movesUsed, p.movesMade) << "every accepted move costs one";
        EXPECT_EQ(p.refused, 0) << "the bot only makes moves the board accepts";
    }
    const nlohmann::ordered_json j = SummaryJson(s);
    EXPECT_EQ(j["plays"], 8);
    EXPECT_EQ(j["wins"], s.Wins());
    EXPECT_DOUBLE_EQ(j["win_rate"].get<double>(), s.Wins() / 8.0);
    EXPECT_LE(j["moves_used"]["min"].get<int>(), j["moves_used"]["median"].get<double>());
    EXPECT_LE(j["moves_used"]["median"].get<double>(), j["moves_used"]["max"].get<int>());
    for (const char* k : {"Row_Clear", "Col_Clear", "Area_Clear", "Color_Clear", "Fly_Clear"})
        EXPECT_TRUE(j["specials_made"].contains(k)) << k;
    EXPECT_GT(j["moves_per_second"].get<double>(), 0);
    EXPECT_EQ(j["lost_seeds"].size(), static_cast<size_t>(8 - s.Wins()));
}

TEST(Sim, TotalsFoldedBatchByBatchEqualTheTotalsOfEveryPlayKept) {
    // The simulator keeps only its totals, folding the plays a batch at a time: the report must be the one a
    // run that keeps every play gives, across batches that end mid-run and on threads that finish out of order.
    const SimConfig kept = Config(SimBot::Random, 7, 1);
    SimConfig folded = Config(SimBot::Random, 7, 2);
    folded.keepPlays = false;
    folded.batchPlays = 3;
    const SimSummary all = RunPlays(kept);
    const SimSummary totals = RunPlays(folded);
    EXPECT_EQ(all.plays.size(), 7u);
    EXPECT_TRUE(totals.plays.empty());
    auto report = [](const SimSummary& s) {
        nlohmann::ordered_json j = SummaryJson(s);
        for (const char* timing : {"plays_per_second", "moves_per_second", "seconds", "jobs"}) j.erase(timing);
        return j.dump();
    };
    EXPECT_EQ(report(all), report(totals));
    // Two more plays folded after the first seven are the nine plays of one run.
    SimConfig more = folded;
    more.seed += 7;
    more.plays = 2;
    SimSummary grown = totals;
    RunMorePlays(more, grown);
    EXPECT_EQ(report(grown), report(RunPlays(Config(SimBot::Random, 9, 1))));
}

// A level of pre-placed pieces (picture rows top first, one digit per piece, A for an area clear of 1s).
MapData FixedLevel(const std::vector<std::string>& rows, std::vector<Target> targets) {
    MapData d;
    d.height = static_cast<int>(rows.size());
    d.width = static_cast<int>(rows[0].size());
    d.targets = std::move(targets);
    d.creators = {{1, 10}, {2, 10}, {3, 10}};
    d.boradData.assign(static_cast<size_t>(d.width * d.height), 0);
    d.groundData.assign(static_cast<size_t>((d.width + 1) * (d.height + 1)), 0);
    for (int i = 0; i < d.height; ++i)
        for (int r = 0; r < d.width; ++r) {
            const char ch = rows[static_cast<size_t>(i)][static_cast<size_t>(r)];
            const int c = d.height - 1 - i;
            if (ch == 'A')
                d.objBoxes.push_back({0, 1, static_cast<int>(SpecialType::Area_Clear), r, c});
            else
                d.objBoxes.push_back({0, ch - '0', 0, r, c});
        }
    return d;
}

// That level built and at rest on this thread.
class FixedBoard {
  public:
    FixedBoard(const std::vector<std::string>& rows, std::vector<Target> targets) {
        engine::Scheduler::Current().Reset();
        gc.m_useShell = false;
        gc.SetMapData(FixedLevel(rows, std::move(targets)));
        built = gc.Start();
        gc.ControlTouch = true;
    }
    ~FixedBoard() {
        gc.End();
        engine::Tweens::KillAll();
        engine::Scheduler::Current().Reset();
    }
    GameControl gc;
    bool built = false;
};

bool Same(const SimMove& m, SimMove::Kind k, int r1, int c1, int r2 = 0, int c2 = 0) {
    return m.kind == k && m.r1 == r1 && m.c1 == c1 && (k == SimMove::Kind::Tap || (m.r2 == r2 && m.c2 == c2));
}

TEST(Sim, GreedyPrefersFivesSpecialsAndTargetPieces) {
    // Bringing the 2 at (2, 0) up makes five 2s in a row; (4, 3) with (5, 3) stacks three 5s; the bomb at (0,
    // 4) fires when it is swapped.
    const std::vector<std::string> rows = {"A56456", "564554", "645645", "223225", "452646"};
    FixedBoard plain(rows, {{3, 10}});
    ASSERT_TRUE(plain.built) << plain.gc.m_loadError;
    const std::vector<SimMove> moves = PossibleMoves(plain.gc);
    auto find = [&](SimMove::Kind k, int r1, int c1, int r2 = 0, int c2 = 0) -> const SimMove* {
        for (const SimMove& m : moves)
            if (Same(m, k, r1, c1, r2, c2)) return &m;
        return nullptr;
    };
    const SimMove* five = find(SimMove::Kind::Swap, 2, 0, 2, 1);
    const SimMove* three = find(SimMove::Kind::Swap, 4, 3, 5, 3);
    const SimMove* bomb = find(SimMove::Kind::Swap, 0, 3, 0, 4);
    ASSERT_TRUE(five && three && bomb) << moves.size() << " moves found";
    EXPECT_TRUE(find(SimMove::Kind::Tap, 0, 4)) << "a special fires on a double tap too";
    EXPECT_FALSE(find(SimMove::Kind::Swap, 2, 1, 2, 0)) << "each pair once";
    EXPECT_FALSE(find(SimMove::Kind::Swap, 3, 0, 4, 0)) << "a swap that makes nothing is no move";
    const int fiveScore = GreedyScore(plain.gc, *five);
    EXPECT_GT(fiveScore, GreedyScore(plain.gc, *bomb));
    EXPECT_GT(GreedyScore(plain.gc, *bomb), GreedyScore(plain.gc, *three));
    for (const SimMove& m : moves) EXPECT_LE(GreedyScore(plain.gc, m), fiveScore);
    // Scoring leaves the grid as it was.
    EXPECT_EQ(PossibleMoves(plain.gc).size(), moves.size());

    // The same three counts for more when its colour is a target.
    const int threeScore = GreedyScore(plain.gc, *three);
    FixedBoard wanted(rows, {{5, 10}});
    EXPECT_GT(GreedyScore(wanted.gc, *three), threeScore);
}

TEST(Sim, GreedyPlaysItsBestScoredMove) {
    // The board of the test above: of its moves, the five scores most; a listed move of the same swap
    // must end the play exactly as the bot's own choice does.
    const std::vector<std::string> rows = {"A56456", "564554", "645645", "223225", "452646"};
    SimConfig c;
    c.level = FixedLevel(rows, {{3, 10}});
    c.level.move = 5;
    c.checkInvariants = true;
    c.maxMoves = 1;
    const PlayResult bot = PlayOnce(c, 9);
    c.bot = SimBot::None;
    std::string error;
    ASSERT_TRUE(ParseSimMoves("swap 2 0 2 1\n", c.moves, error)) << error;
    const PlayResult listed = PlayOnce(c, 9);
    for (const PlayResult* p : {&bot, &listed}) {
        EXPECT_TRUE(p->problems.empty()) << p->problems.front();
        EXPECT_EQ(p->movesMade, 1);
    }
    EXPECT_GE(bot.specialsMade[static_cast<int>(SpecialType::Color_Clear)], 1) << "the five made its special";
    ExpectSamePlay(bot, listed);
    // The next best move played instead ends elsewhere: the comparison tells the moves apart.
    c.moves.clear();
    ASSERT_TRUE(ParseSimMoves("swap 0 3 0 4\n", c.moves, error)) << error;
    EXPECT_NE(PlayOnce(c, 9).digest, bot.digest);
}

TEST(Sim, MoveListsPlayThroughTheTouchCells) {
    // Every piece placed: (2, 0) with (2, 1) lines up three 1s; (0, 4) with (1, 4) makes nothing.
    MapData d = OpenLevel(5);
    d.width = d.height = 5;
    d.boradData.assign(25, 0);
    d.groundData.assign(36, 0);
    const std::vector<std::string> rows = {"45123", "23452", "52341", "34125", "11234"};
    for (int i = 0; i < 5; ++i)
        for (int r = 0; r < 5; ++r) d.objBoxes.push_back({0, rows[i][r] - '0', 0, r, 4 - i});
    SimConfig c;
    c.level = d;
    c.bot = SimBot::None;
    c.checkInvariants = true;
    std::string error;
    ASSERT_TRUE(
        ParseSimMoves("# a refused swap, then a line\nswap 0 4 1 4\n\nswap 2 0 2 1\n", c.moves, error))
        << error;
    const PlayResult p = PlayOnce(c, 3);
    EXPECT_TRUE(p.problems.empty()) << p.problems.front();
    EXPECT_EQ(p.refused, 1);
    EXPECT_EQ(p.movesMade, 1);
    EXPECT_EQ(p.movesUsed, 1);

    std::vector<SimMove> m;
    EXPECT_FALSE(ParseSimMoves("swap 0 0 1 0\nswap 0 0 2 0\n", m, error));
    EXPECT_EQ(error, "line 2: the two cells of a swap must be neighbours");
    EXPECT_FALSE(ParseSimMoves("tap 1\n", m, error));
    EXPECT_EQ(error, "line 1: tap takes two whole numbers: tap R C");
    EXPECT_FALSE(ParseSimMoves("press ok\n", m, error));
    EXPECT_EQ(error, "line 1: 'press' is not a move (swap R1 C1 R2 C2 or tap R C)");
}

TEST(Sim, ALevelThatDoesNotBuildIsAProblem) {
    SimConfig c = Config(SimBot::Greedy, 1, 1);
    c.level.width = 0;  // not a board
    const PlayResult p = PlayOnce(c, 1);
    ASSERT_FALSE(p.problems.empty());
    EXPECT_NE(p.problems.front().find("the level was not built"), std::string::npos) << p.problems.front();
    // A batch checks its record once for all its plays; each play of a record that fails still says why.
    auto reason = [](const std::string& m) {
        const size_t at = m.find("the level was not built");
        return at == std::string::npos ? std::string() : m.substr(at);
    };
    c.plays = 3;
    const SimSummary s = RunPlays(c);
    ASSERT_EQ(s.plays.size(), 3u);
    for (const PlayResult& q : s.plays) {
        ASSERT_FALSE(q.problems.empty());
        EXPECT_EQ(reason(q.problems.front()), reason(p.problems.front())) << q.problems.front();
    }
}

TEST(Sim, SoakOfTheShippedLevelsKeepsTheInvariants) {
    const std::vector<int> levels = ShippedLevels();
    ASSERT_FALSE(levels.empty());
    int64_t moves = 0;
    for (int n : levels) {
        std::string error;
        std::optional<MapData> d = MapData::Load(n, &error);
        ASSERT_TRUE(d) << error;
        SimConfig c;
        c.level = *d;
        c.levelName = "level " + std::to_string(n);
        c.seed = 1000 + static_cast<uint64_t>(n);
        c.plays = 2;
        c.jobs = 2;
        c.maxMoves = 6;
        c.bot = n % 2 ? SimBot::Random : SimBot::Greedy;
        c.checkInvariants = true;
        const SimSummary s = RunPlays(c);
        for (const PlayResult& p : s.plays)
            for (const std::string& m : p.problems) ADD_FAILURE() << c.levelName << ": " << m;
        moves += s.MovesMade();
    }
    EXPECT_GT(moves, 0);
}

}  // namespace
