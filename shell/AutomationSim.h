#pragma once
// The board alone, played by a bot or a list of moves, as fast as the machine allows: no window, no drawing,
// and time that jumps from one timed event to the next. Level designers estimate a level's difficulty from
// many plays; tests soak the rules with the board's debug check after every pass. swapnest-sim is the command
// line around it; the benchmark drives it directly.
//
// Every play is reproducible from its seed alone: play i of a run seeded S is seeded S + i, and each play
// runs on a fresh scheduler, tweens and random generator of its own thread.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "board/MapData.h"

class GameControl;

// One move a player makes on the board.
struct SimMove {
    enum class Kind { Swap, Tap };
    Kind kind = Kind::Swap;
    int r1 = 0, c1 = 0;  // the cell dragged (or tapped twice)
    int r2 = 0, c2 = 0;  // the neighbour it is dragged to (swaps only)
    int line = 0;        // line of the move list it came from, 0 for a bot's move
};

// Reads a move list: lines "swap R1 C1 R2 C2" and "tap R C" (a double tap), # comments and blank lines. The
// same lines work in a game script. False with "line N: ..." in `error` at the first bad line.
bool ParseSimMoves(const std::string& text, std::vector<SimMove>& out, std::string& error);

enum class SimBot {
    None,    // only the move list
    Random,  // any possible move, uniformly
    Greedy,  // the possible move that clears most, preferring specials and target pieces
};

struct SimConfig {
    MapData level;                 // the level record played
    std::string levelName;         // how reports name it
    uint64_t seed = 1;             // play i is seeded seed + i
    int plays = 1;                 // number of plays
    int jobs = 1;                  // worker threads
    SimBot bot = SimBot::Greedy;   // who moves once the move list (if any) is used up
    std::vector<SimMove> moves;    // moves played first, in order
    bool checkInvariants = false;  // the board's debug check after every pass, refill, shuffle and rest
    double moveTimeLimit = 300;  // virtual seconds one move may take to come to rest before the play is stuck
    int maxMoves = 1000;         // moves after which a play is cut short (levels with absurd move counts)
    bool tweenValues = false;    // let tweens set the values they animate (the game's way; slower, same play)
    // Keep every play's own result in the summary's `plays` (tests, tools that look at single plays). Without
    // it a run's memory stays the same however many plays it makes: the summary holds only its totals.
    bool keepPlays = true;
    bool keepLostSeeds = true;  // list the seed of every play that was not won (SimSummary::lostSeeds)
    int batchPlays = 0;         // plays run before their results are folded; 0 for a size that keeps threads busy
};

// What one play did.
struct PlayResult {
    uint64_t seed = 0;
    bool won = false;    // every target counter reached 0
    int movesUsed = 0;   // moves the board spent (its own move counter)
    int movesMade = 0;   // moves accepted by the board (swaps and double taps that resolved)
    int refused = 0;     // listed moves the board did not accept
    int earlyRests = 0;  // moves after which input came back while the turn cycle still had timers pending
    std::array<int, 6> specialsMade{};  // by SpecialType (index 0 unused)
    int64_t events = 0;                 // scheduler events run
    double virtualSeconds = 0;          // virtual time the play took
    uint64_t digest = 0;                // fingerprint of the board and its counters when the play ended
    std::vector<std::string> problems;  // broken invariants, a stuck board, a level that did not build
};

// Plays one play on the calling thread, with its own scheduler and generator for the duration.
// `levelChecked`: the config's level record has passed its Validate already, so the build skips it.
PlayResult PlayOnce(const SimConfig& config, uint64_t seed, bool levelChecked = false);

// The moves a bot could make on a board at rest, in scan order (c outer, r inner): swaps the board would
// accept and double taps on specials that fire where they stand.
std::vector<SimMove> PossibleMoves(GameControl& gc);
// Fingerprint of the board as it stands: every piece, blocker and layer, the move and target counters and the
// virtual time.
uint64_t BoardDigest(const GameControl& gc);
// The greedy bot's score of a possible swap (more is better): the pieces it clears, specials it forms or
// fires, and target pieces among them; -1 for a swap from an empty cell or off the board.
int GreedyScore(GameControl& gc, const SimMove& move);
// The move the greedy bot makes: the first of PossibleMoves with the highest GreedyScore; none without a move.
std::optional<SimMove> GreedyMove(GameControl& gc);

struct SimSummary {
    std::string levelName;
    SimBot bot = SimBot::Greedy;
    uint64_t seed = 0;
    int jobs = 1;
    std::vector<PlayResult> plays;  // in play order, when the config keeps them
    double wallSeconds = 0;         // real time of the whole run

    // Totals over every play, folded in play order as the plays finish.
    int64_t playCount = 0;
    int wins = 0;
    int64_t movesMade = 0;
    int problemCount = 0;
    std::vector<std::string> firstProblems;  // the first 50 problems reported
    int64_t events = 0, refused = 0, earlyRests = 0;
    std::array<int64_t, 6> specialsMade{};  // by SpecialType (index 0 unused)
    std::map<int, int64_t> movesUsed;       // plays by the moves they used
    bool lostSeedsKept = false;             // the run's config kept the seeds of the plays not won
    std::vector<uint64_t> lostSeeds;        // those seeds, in play order
    uint64_t digest = 0;

    int Wins() const { return wins; }
    int64_t MovesMade() const { return movesMade; }
    int Problems() const { return problemCount; }
    // Fingerprint of every play's end, in play order: two builds that play the same games give the same one.
    uint64_t Digest() const { return digest; }
    // Folds one more play, the next in play order, into the totals (and `plays` when kept).
    void Add(PlayResult p, const SimConfig& config);
};

// Runs every play over `config.jobs` threads.
SimSummary RunPlays(const SimConfig& config);
// Runs the config's plays on into `into`, folded after the plays it holds, as if one run had made them all.
void RunMorePlays(const SimConfig& config, SimSummary& into);
// The summary as the --json object: plays, wins, win_rate, moves_used {min, median, max}, specials_made by
// kind, plays_per_second, moves_per_second; lost_seeds when the run kept them.
nlohmann::ordered_json SummaryJson(const SimSummary& s);
// Name of a bot for reports.
const char* BotName(SimBot bot);

// The shipped levels (resources maps/mapN.json) by number, ascending.
std::vector<int> ShippedLevels();
