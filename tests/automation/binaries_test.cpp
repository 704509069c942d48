// The two programs as a tester or level designer runs them: swapnest --headless --script (from a file and
// from standard input), the save tool flags, and swapnest-sim with its JSON summary, exit codes and a short
// soak.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/support/TempDir.h"

using Json = nlohmann::json;

namespace {

struct Ran {
    int code = -1;
    std::string out, err;
};

std::string Slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each run is a child process whose streams pass through files in the test's temporary folder.
// Runs within one test share that folder, so a file written by one can be read by the next, while
// the three stream files are overwritten each time.
class Binaries : public ::testing::Test {
  protected:
    // Runs one of the built programs with arguments (already quoted) and `input` on standard input.
    Ran Run(const std::string& program, const std::string& args, const std::string& input = "") {
        const auto in = dir_.Path() / "stdin.txt", out = dir_.Path() / "stdout.txt",
                   err = dir_.Path() / "stderr.txt";
        // The temporary stream closes at the end of this statement, so the input is on disk before
        // the child opens it.
        std::ofstream(in) << input;
        // The cd lets scripts and saves be named by bare file name. The dummy SDL drivers remove
        // the need for a display or sound device, and the single quotes keep paths with spaces
        // whole.
        const std::string cmd = "cd '" + dir_.Path().string() +
                                "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" +
                                std::string(SWAPNEST_BINARY_DIR) + "/" + program + "' " + args + " < '" +
                                in.string() + "' > '" + out.string() + "' 2> '" + err.string() + "'";
        const int status = std::system(cmd.c_str());
        Ran r;
        // std::system returns a wait status, from which the exit code has to be unpacked. A
        // command that did not exit normally gives -1, which matches none of the codes the tests
        // expect.
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = Slurp(out);
        r.err = Slurp(err);
        return r;
    }
    // Keeps the game's data inside the temporary folder. The trailing space lets callers append
    // further flags directly.
    std::string Game() const { return "--headless --data-dir '" + (dir_.Path() / "data").string() + "' "; }
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(dir_.Path() / name) << text;
    }
    // The last JSON line printed.
    static Json LastJson(const std::string& out) {
        std::istringstream in(out);
        std::string line, last;
        // Lines that do not start with a brace, such as log text, are skipped; with no JSON line
        // at all the result is a null value.
        while (std::getline(in, line))
            if (!line.empty() && line[0] == '{') last = line;
        return last.empty() ? Json() : Json::parse(last);
    }

    fixtures::TempDir dir_;
};

TEST_F(Binaries, ScriptFromAFile) {
    Write("title.txt", "seed 3\nsettle\nsettle\nexpect /scene Start\nstate\nquit\nstate\n");
    const Ran r = Run("swapnest", Game() + "--script title.txt");
    ASSERT_EQ(r.code, 0) << r.err;
    const Json s = LastJson(r.out);
    EXPECT_EQ(s["scene"], "Start");
    EXPECT_EQ(s["walletData"]["gameLevel"], 1);
    // The first newline is also the last character, so a second state line would fail here.
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << "quit ends the script: one state line";
}

TEST_F(Binaries, AppStoppingBeforeTheScriptEndsIsAFailure) {
    Write("long.txt", "wait 2\nstate\nwait 10\nstate\n");
    const Ran r = Run("swapnest", Game() + "--run-for 5 --script long.txt");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("the game stopped before the script ended (at line 3 of long.txt)"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << "the first state only";
}

TEST_F(Binaries, ScriptFromStandardInputReadsLineByLine) {
    // The second command runs before the bad third line is read, and the bad line still stops the run.
    const Ran r = Run("swapnest", Game() + "--script -", "settle\nstate\nfly away\nstate\n");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("<stdin>:3: fly away: unknown command 'fly'"), std::string::npos) << r.err;
    EXPECT_EQ(LastJson(r.out)["scene"], "Start");
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << "only the state before the bad line";
}

TEST_F(Binaries, BadScriptsStopBeforeAnythingRuns) {
    Write("bad.txt", "state\nsettle 0\nswap a b c d\n");
    const Ran r = Run("swapnest", Game() + "--script bad.txt");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("bad.txt:2: settle needs seconds of virtual time above 0, got '0'"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("bad.txt:3: swap: r must be a whole number"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "") << "a script with a bad line runs none of its lines";

    const Ran missing = Run("swapnest", Game() + "--script nowhere.txt");
    EXPECT_EQ(missing.code, 2);
    EXPECT_NE(missing.err.find("cannot read the script nowhere.txt"), std::string::npos) << missing.err;
    const Ran noValue = Run("swapnest", Game() + "--script");
    EXPECT_EQ(noValue.code, 2);
}

TEST_F(Binaries, SaveToolFlagsRoundTripTheScriptsSaveJson) {
    // The save tree a script prints is what --write-save takes and --dump-save gives back.
    const Ran json = Run("swapnest", Game() + "--script -", "save-json\n");
    ASSERT_EQ(json.code, 0) << json.err;
    // Parsing the entire output also checks that save-json prints nothing but the tree.
    Json tree = Json::parse(json.out);
    // A value chosen by the test, so finding it in the final dump proves that the edit went
    // through edited.save.
    tree["walletData"]["gold"] = 4321;
    Write("tree.json", tree.dump());
    const Ran w = Run("swapnest", "--write-save tree.json edited.save");
    ASSERT_EQ(w.code, 0) << w.err;
    const Ran d = Run("swapnest", "--dump-save edited.save");
    ASSERT_EQ(d.code, 0) << d.err;
    EXPECT_EQ(Json::parse(d.out)["walletData"]["gold"], 4321);
    // A save that cannot be read exits with 1, while leaving out the output path is a usage error
    // and exits with 2.
    EXPECT_EQ(Run("swapnest", "--dump-save nothing.save").code, 1);
    EXPECT_EQ(Run("swapnest", "--write-save tree.json").code, 2);
}

TEST_F(Binaries, SimulatorSummary) {
    const Ran r = Run("swapnest-sim",
                      "--level 2 --plays 4 --seed 9 --jobs 2 --json --print-lost-seeds --check-invariants");
    ASSERT_EQ(r.code, 0) << r.err << r.out;
    const Json j = Json::parse(r.out);
    for (const char* k : {"plays", "wins", "win_rate", "moves_used", "specials_made", "plays_per_second",
                          "moves_per_second", "lost_seeds"})
        EXPECT_TRUE(j.contains(k)) << k;
    EXPECT_EQ(j["plays"], 4);
    EXPECT_EQ(j["problem_count"], 0) << j["problems"];
    // Each play that is not won must list its seed: 3 wins out of 4 plays leave exactly one.
    EXPECT_EQ(j["lost_seeds"].size(), 4u - j["wins"].get<size_t>());
    // The same seeds on one thread give the same games.
    const Json again = Json::parse(Run("swapnest-sim", "--level 2 --plays 4 --seed 9 --json").out);
    // Only results fixed by the seeds are compared; the per-second rates vary with the speed of
    // the machine.
    EXPECT_EQ(again["moves_used"], j["moves_used"]);
    EXPECT_EQ(again["specials_made"], j["specials_made"]);
    EXPECT_EQ(again["events"], j["events"]);
}

TEST_F(Binaries, SimulatorMoveListAndBadArguments) {
    Write("moves.txt", "# two swaps somewhere\nswap 0 0 1 0\nswap 3 3 3 4\n");
    const Ran r = Run("swapnest-sim", "--level 1 --script moves.txt --json");
    ASSERT_EQ(r.code, 0) << r.err;
    const Json j = Json::parse(r.out);
    EXPECT_EQ(j["bot"], "none");
    // Whether each swap is accepted depends on the layout of level 1, so only the sum is fixed:
    // one made and one refused passes, as does two made. The comment line in the script must not
    // count.
    EXPECT_EQ(j["moves"].get<int>() + j["refused"].get<int>(), 2);

    // The cells (0, 0) and (0, 2) are two apart, so the list is rejected while it is read.
    Write("bad.txt", "swap 0 0 0 2\n");
    const Ran bad = Run("swapnest-sim", "--level 1 --script bad.txt");
    EXPECT_EQ(bad.code, 2);
    EXPECT_NE(bad.err.find("bad.txt: line 1: the two cells of a swap must be neighbours"), std::string::npos)
        << bad.err;
    // An unknown bot and a missing level are argument errors, exit code 2; a well-formed level
    // number that cannot be loaded exits with 1.
    EXPECT_EQ(Run("swapnest-sim", "--level 1 --bot clever").code, 2);
    EXPECT_EQ(Run("swapnest-sim", "--plays 3").code, 2);
    const Ran noLevel = Run("swapnest-sim", "--level 99999");
    EXPECT_EQ(noLevel.code, 1);
    EXPECT_NE(noLevel.err.find("level 99999 does not load"), std::string::npos) << noLevel.err;
}

TEST_F(Binaries, ShortSoakKeepsTheInvariants) {
    const Ran r = Run("swapnest-sim", "--soak --soak-moves 400 --jobs 4 --json");
    ASSERT_EQ(r.code, 0) << r.err << r.out;
    const Json j = Json::parse(r.out);
    EXPECT_EQ(j["problem_count"], 0) << j["problems"];
    // A lower bound, so a soak that runs somewhat past the requested 400 moves still passes.
    EXPECT_GE(j["moves"].get<int>(), 400);
    EXPECT_FALSE(j["levels"].empty());
}

}  // namespace
