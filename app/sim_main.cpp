// swapnest-sim: the board alone, played by bots or a move list as fast as the machine allows, for level
// designers (how hard is this level?) and for soaking the rules with the board's debug check.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "board/MapData.h"
#include "shell/AutomationSim.h"

namespace {

const char* kUsage =
    "Usage: swapnest-sim --level N|FILE [options]\n"
    "       swapnest-sim --soak [options]\n"
    "\n"
    "  --level N|FILE         the shipped level N, or a level file\n"
    "  --seed S               seed of the first play; play i is seeded S + i (default 1)\n"
    "  --plays K              number of plays (default 1)\n"
    "  --jobs J               worker threads; 0 = one per core (default 1)\n"
    "  --bot random|greedy|none  who moves once the move list is used up (default greedy; none with "
    "--script)\n"
    "  --script FILE          moves played first: lines 'swap R1 C1 R2 C2' and 'tap R C'\n"
    "  --check-invariants     the board's debug check after every pass, refill, shuffle and rest\n"
    "  --max-moves N          cut a play short after N moves (default 1000)\n"
    "  --tween-values         let tweens set what they animate, as the game does (slower; the same plays)\n"
    "  --json                 print one JSON object instead of the text summary\n"
    "  --print-lost-seeds     list the seed of every play that was not won\n"
    "  --soak                 play every shipped level in turn, invariants checked, until --soak-moves "
    "moves\n"
    "  --soak-moves M         moves of a soak run (default 100000)\n"
    "  --help                 show this help\n"
    "\n"
    "Exit code: 0 when every play ran soundly, 1 when the board broke an invariant, got stuck or a level did "
    "not\n"
    "build, 2 for bad arguments.\n";

// Parses the whole of s as a T. from_chars skips no leading space and takes no '+', and for an
// unsigned T it refuses a minus sign too. After a false, out may still have been written, so
// callers give up instead of using it.
template <class T>
bool Number(const std::string& s, T& out) {
    if (s.empty()) return false;
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    // The error code catches text without digits and values too large for T; the end pointer
    // catches trailing text: "12x" parses as 12 but stops at the 'x', so it is refused.
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// Returns the exit code for bad arguments, so a check in main can print and leave in one
// statement. The message goes to stderr, which keeps stdout for the report.
int Usage(const std::string& message) {
    std::fprintf(stderr, "swapnest-sim: %s\n(see --help)\n", message.c_str());
    return 2;
}

// Decides between a level number and a file: "12" is a number, "-3" or "12.json" a path. The empty
// test is needed because all_of is true for an empty range.
bool IsNumber(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), ::isdigit);
}

// Reads the level named on the command line.
std::optional<MapData> LoadLevel(const std::string& levelArg, std::string& name, std::string& error) {
    if (IsNumber(levelArg)) {
        int n = 0;
        // Digits alone do not make a usable number: "0" is below the first level, and
        // "99999999999" does not fit an int, so Number refuses it.
        if (!Number(levelArg, n) || n < 1) {
            error = "--level needs a level number from 1 or a file, got '" + levelArg + "'";
            return std::nullopt;
        }
        name = "level " + levelArg;
        return MapData::Load(n, &error);
    }
    // Set before loading, so that the caller can name the file when the load fails.
    name = levelArg;
    return MapData::LoadFile(levelArg, &error);
}

// Takes rates, median and digest from SummaryJson instead of working them out again, so the text
// and --json reports cannot disagree on them.
void PrintText(const SimSummary& s) {
    const nlohmann::ordered_json j = SummaryJson(s);
    // The casts match %lld and %llu on platforms where the 64-bit integer types are long and not
    // long long.
    std::printf("%s: %lld plays (%s bot, seed %llu, %d jobs)\n", s.levelName.c_str(),
                static_cast<long long>(s.playCount), BotName(s.bot), static_cast<unsigned long long>(s.seed),
                s.jobs);
    std::printf("  wins %d (%.1f %%)\n", s.Wins(), 100.0 * j["win_rate"].get<double>());
    const auto& mu = j["moves_used"];
    // With a null minimum the whole line is left out, since get<int>() throws on a null value.
    if (!mu["min"].is_null())
        std::printf("  moves used: min %d, median %g, max %d\n", mu["min"].get<int>(),
                    mu["median"].get<double>(), mu["max"].get<int>());
    std::printf("  specials made:");
    // An ordered_json iterates in insertion order, so the specials appear in the order SummaryJson
    // added them. The line is ended by the newline that starts the next printf.
    for (auto it = j["specials_made"].begin(); it != j["specials_made"].end(); ++it)
        std::printf(" %s %lld", it.key().c_str(), static_cast<long long>(it.value().get<int64_t>()));
    std::printf("\n  %.0f plays/s, %.0f moves/s (%lld moves in %.3f s)\n",
                j["plays_per_second"].get<double>(), j["moves_per_second"].get<double>(),
                static_cast<long long>(s.MovesMade()), s.wallSeconds);
    std::printf("  digest %s\n", j["digest"].get<std::string>().c_str());
    if (j["early_rests"].get<int64_t>() > 0)
        std::printf("  note: %lld moves gave input back while the turn cycle still had timers pending\n",
                    static_cast<long long>(j["early_rests"].get<int64_t>()));
    for (const auto& p : j["problems"]) std::printf("  problem: %s\n", p.get<std::string>().c_str());
    // Looked up with contains() first because j is const: operator[] on a const object must not be
    // given a key it lacks. As play i is seeded S + i, a listed seed can be replayed alone with
    // --seed and --plays 1.
    if (j.contains("lost_seeds"))
        for (const auto& seed : j["lost_seeds"])
            std::printf("  lost seed %llu\n", seed.get<unsigned long long>());
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string levelSpec, scriptFile;
    // botGiven records that --bot was typed. The value of config.bot cannot tell an explicit
    // greedy from the default, and --script and --soak replace only the default.
    bool json = false, lostSeeds = false, soak = false, botGiven = false;
    int64_t soakMoves = 100000;
    SimConfig config;
    // Options are handled strictly left to right: the first bad one ends the run, and a repeated
    // one overrides its earlier value. Settings that depend on several options wait until after
    // the loop, so their order does not matter.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& f = args[i];
        // Takes the next argument as this option's value and moves i past it, so the loop does not
        // read it as an option. With no argument left it returns false and leaves out unchanged,
        // which is why the messages then quote an empty value.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string v;
        if (f == "--help" || f == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (f == "--level") {
            // An empty value is refused here because an empty levelSpec later means that --level
            // was not given.
            if (!value(levelSpec) || levelSpec.empty()) return Usage("--level needs a level number or file");
        } else if (f == "--seed") {
            if (!value(v) || !Number(v, config.seed))
                return Usage("--seed needs a whole number, got '" + v + "'");
        } else if (f == "--plays") {
            if (!value(v) || !Number(v, config.plays) || config.plays < 1)
                return Usage("--plays needs a number from 1, got '" + v + "'");
        } else if (f == "--jobs") {
            if (!value(v) || !Number(v, config.jobs) || config.jobs < 0)
                return Usage("--jobs needs a number from 0, got '" + v + "'");
            // hardware_concurrency() may return 0 when the count is unknown; max turns that into
            // one worker.
            if (config.jobs == 0)
                config.jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
        } else if (f == "--bot") {
            if (!value(v)) return Usage("--bot needs random, greedy or none");
            if (v == "random")
                config.bot = SimBot::Random;
            else if (v == "greedy")
                config.bot = SimBot::Greedy;
            else if (v == "none")
                config.bot = SimBot::None;
            else
                return Usage("--bot needs random, greedy or none, got '" + v + "'");
            botGiven = true;
        } else if (f == "--script") {
            if (!value(scriptFile) || scriptFile.empty()) return Usage("--script needs a file of moves");
        } else if (f == "--check-invariants") {
            config.checkInvariants = true;
        } else if (f == "--max-moves") {
            if (!value(v) || !Number(v, config.maxMoves) || config.maxMoves < 1)
                return Usage("--max-moves needs a number from 1, got '" + v + "'");
        } else if (f == "--tween-values") {
            config.tweenValues = true;
        } else if (f == "--json") {
            json = true;
        } else if (f == "--print-lost-seeds") {
            lostSeeds = true;
        } else if (f == "--soak") {
            soak = true;
        } else if (f == "--soak-moves") {
            if (!value(v) || !Number(v, soakMoves) || soakMoves < 1)
                return Usage("--soak-moves needs a number from 1, got '" + v + "'");
        } else {
            return Usage("unknown option '" + f + "'");
        }
    }
    if (!scriptFile.empty()) {
        std::ifstream in(scriptFile);
        if (!in) return Usage("cannot read the move list " + scriptFile);
        std::stringstream text;
        // An empty file puts nothing into the stream, so the parser simply gets an empty string.
        text << in.rdbuf();
        std::string error;
        if (!ParseSimMoves(text.str(), config.moves, error)) {
            std::fprintf(stderr, "swapnest-sim: %s: %s\n", scriptFile.c_str(), error.c_str());
            return 2;
        }
        // A script alone plays just its own moves; with --bot greedy as well, the bot carries on
        // after the last one.
        if (!botGiven) config.bot = SimBot::None;
    }

    if (soak) {
        if (!levelSpec.empty()) return Usage("--soak plays every shipped level; leave out --level");
        // Also replaces the None that a script without --bot has just set.
        if (!botGiven) config.bot = SimBot::Random;
        config.checkInvariants = true;
        // A soak holds its totals only, so its memory stays the same however long it runs.
        config.keepPlays = false;
        config.keepLostSeeds = false;
        const std::vector<int> levels = ShippedLevels();
        if (levels.empty()) {
            std::fprintf(stderr, "swapnest-sim: no shipped levels were found\n");
            return 1;
        }
        // Every level is loaded once, before the first play, so a level that does not load ends
        // the run at once and the rounds need no further loading.
        std::vector<SimConfig> configs;
        for (int n : levels) {
            std::string error;
            std::optional<MapData> d = MapData::Load(n, &error);
            if (!d) {
                std::fprintf(stderr, "swapnest-sim: level %d does not load: %s\n", n, error.c_str());
                return 1;
            }
            // Each level gets its own copy of the shared options, script moves included; only
            // level, name and, later, seed and play count differ.
            SimConfig c = config;
            c.level = std::move(*d);
            c.levelName = "level " + std::to_string(n);
            configs.push_back(std::move(c));
        }
        // Rounds over every level, each round's plays seeded on from the last, until enough moves were made.
        nlohmann::ordered_json perLevel = nlohmann::ordered_json::array();
        // Runs parallel to configs: totals[k] gathers the plays of configs[k] over all rounds.
        std::vector<SimSummary> totals(configs.size());
        int64_t moves = 0;
        int problems = 0;
        double seconds = 0;
        uint64_t seed = config.seed;
        // At least one play per worker in each batch: --plays 1 with --jobs 8 gives 8, --plays 20
        // with --jobs 8 stays 20.
        const int perRound = std::max(config.plays, config.jobs);
        while (moves < soakMoves) {
            // The move count is tested between batches, not within one, so the last round may stop
            // partway through the levels and the total may pass --soak-moves.
            for (size_t k = 0; k < configs.size() && moves < soakMoves; ++k) {
                configs[k].seed = seed;
                configs[k].plays = perRound;
                SimSummary& t = totals[k];
                // RunMorePlays adds to the running totals in t, so this batch's share is the
                // difference between the figures after and before it.
                const int64_t movesBefore = t.MovesMade();
                const int problemsBefore = t.Problems();
                const double secondsBefore = t.wallSeconds;
                t.levelName = configs[k].levelName;
                t.bot = configs[k].bot;
                RunMorePlays(configs[k], t);
                moves += t.MovesMade() - movesBefore;
                problems += t.Problems() - problemsBefore;
                seconds += t.wallSeconds - secondsBefore;
            }
            // Levels in one round share their seeds, and the next round starts past them: from
            // seed 1 with 8 plays, rounds start at 1, 9, 17.
            seed += static_cast<uint64_t>(perRound);
        }
        nlohmann::ordered_json out;
        out["mode"] = "soak";
        out["bot"] = BotName(config.bot);
        out["seed"] = config.seed;
        out["jobs"] = config.jobs;
        int64_t plays = 0;
        nlohmann::ordered_json problemList = nlohmann::ordered_json::array();
        for (const SimSummary& t : totals) {
            // A level has no plays when the moves ran out in the first round before its turn.
            if (t.playCount == 0) continue;
            plays += t.playCount;
            perLevel.push_back({{"level", t.levelName},
                                {"plays", t.playCount},
                                {"moves", t.MovesMade()},
                                {"wins", t.Wins()},
                                {"problem_count", t.Problems()}});
            // The list stops at 50 messages over all levels, while problem_count still counts
            // every problem.
            for (const std::string& m : t.firstProblems)
                if (problemList.size() < 50) problemList.push_back(t.levelName + ", " + m);
        }
        out["levels"] = perLevel;
        out["plays"] = plays;
        out["moves"] = moves;
        out["seconds"] = seconds;
        // Guards the division when no time was measured, as JSON has no way to write infinity.
        out["moves_per_second"] = seconds > 0 ? static_cast<double>(moves) / seconds : 0.0;
        out["problem_count"] = problems;
        out["problems"] = problemList;
        if (json) {
            std::cout << out.dump() << "\n";
        } else {
            std::printf(
                "soak: %lld plays, %lld moves over %zu levels in %.2f s (%.0f moves/s), %d problems\n",
                static_cast<long long>(plays), static_cast<long long>(moves), configs.size(), seconds,
                out["moves_per_second"].get<double>(), problems);
            for (const auto& p : problemList) std::printf("  problem: %s\n", p.get<std::string>().c_str());
        }
        return problems == 0 ? 0 : 1;
    }

    // Tested only after the soak branch has returned, since a soak takes no level.
    if (levelSpec.empty()) return Usage("--level N|FILE is needed (or --soak)");
    std::string error;
    std::optional<MapData> level = LoadLevel(levelSpec, config.levelName, error);
    if (!level) {
        std::fprintf(stderr, "swapnest-sim: %s does not load: %s\n", config.levelName.c_str(), error.c_str());
        return 1;
    }
    config.level = std::move(*level);
    // The report needs the totals only: a run of any length holds one batch of plays at a time.
    config.keepPlays = false;
    // Kept on request only, as this list grows with every play not won.
    config.keepLostSeeds = lostSeeds;
    const SimSummary summary = RunPlays(config);
    if (json)
        std::cout << SummaryJson(summary).dump() << "\n";
    else
        PrintText(summary);
    // Lost plays are no failure: a run without a single win still exits with 0 if the board had no
    // problems.
    return summary.Problems() == 0 ? 0 : 1;
}
