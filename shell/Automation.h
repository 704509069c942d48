#pragma once
// Headless automation: a script of one command per line drives the live game (swapnest --headless --script
// FILE), and the game's state reads back as one JSON object keyed by the game's own names. Commands are small
// and checked before they act, so a seed and a script replay a game exactly. The format is in the README,
// section "Headless automation".
//
// The runner lives on the game's scheduler: each command runs in its own callback, so a scene change a
// command asks for is applied before the next command runs, and `wait`/`settle` are timers of virtual time.
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/time/Clock.h"

namespace engine {
class App;
class Node;
struct AppOptions;
}  // namespace engine
class GameControl;

// One command of a script: its line, the command word and its arguments, already checked for shape.
struct ScriptCommand {
    int line = 0;                   // 1-based line number in the script
    std::string text;               // the line as written, trimmed (for messages)
    std::string name;               // the command word
    std::vector<std::string> args;  // its arguments; `expect` keeps its value (the rest of the line) whole
};

// Reads one line: false for a blank line or a comment (# ...). A line of the wrong shape (unknown command,
// wrong number or kind of arguments) sets `error` and returns false too.
bool ParseScriptLine(const std::string& text, int line, ScriptCommand& out, std::string& error);

// The board of the current scene: the live controller when it is part of the open scene and its level was
// built; nullptr otherwise.
GameControl* LiveBoard();

// GameControl's fields and layers by name, as the "board" member of `state` shows them.
nlohmann::ordered_json BoardState(const GameControl& gc);
// The whole game as `state` prints it: "scene", "popups", the save records and, while a board is open,
// "board" and "gameFinish".
nlohmann::ordered_json GameState();
// Prefab paths of the open popups, front last: prefabs with a class of their own, active in the current
// scene.
std::vector<std::string> OpenPopups();

// Runs a script against the running app.
class ScriptRunner {
  public:
    // `name` names the script in messages; `in` is read line by line as the commands run (standard input), or
    // whole beforehand when `readAhead` (a file: every line is checked before the first one runs).
    ScriptRunner(std::string name, std::istream& in, bool readAhead, std::ostream& out, std::ostream& err);
    ~ScriptRunner();
    ScriptRunner(const ScriptRunner&) = delete;
    ScriptRunner& operator=(const ScriptRunner&) = delete;

    // Reads and checks the whole script when reading ahead; false (message on the error stream) at the first
    // bad line. Reading line by line checks each line as it comes.
    bool Load();
    // Starts on the running app: holds the headless run open and runs the first command once the first scene
    // has started. The script's end quits the app with 0; a failure quits it with 1.
    void Start(engine::App& app);
    // Whether the script has ended (finished or failed) and with which exit code.
    bool Done() const { return done_; }
    int ExitCode() const { return exitCode_; }
    // The line of the command running or waiting now (0 before the first).
    int CurrentLine() const { return currentLine_; }

    // Longest virtual time `settle` waits when the script gives none.
    static constexpr double kDefaultSettleLimit = 120;
    // How long only repeating calls (countdowns, frame counters) must run before a screen counts as settled.
    static constexpr double kQuietSeconds = 5;

  private:
    bool ReadNext(ScriptCommand& cmd);
    void ScheduleNext(engine::Micros delay = 0);
    void RunNext();
    // Runs one command; false when it failed (the failure is reported).
    bool Run(const ScriptCommand& cmd);
    void Fail(const ScriptCommand& cmd, const std::string& message);
    void Finish(int code);

    bool RunSwap(const ScriptCommand& cmd);
    bool RunTap(const ScriptCommand& cmd);
    bool RunPress(const ScriptCommand& cmd, engine::Node* node, const std::string& what);
    bool RunLevel(const ScriptCommand& cmd);
    bool RunExpect(const ScriptCommand& cmd);
    void StartSettle(const ScriptCommand& cmd, double limit);
    void CheckSettle();
    bool Settled();

    std::string name_;
    std::istream& in_;
    bool readAhead_;
    std::ostream& out_;
    std::ostream& err_;
    std::vector<ScriptCommand> commands_;  // read ahead
    size_t nextIndex_ = 0;
    int lineNo_ = 0;  // last line read when reading line by line
    int currentLine_ = 0;
    engine::App* app_ = nullptr;
    bool held_ = false;
    bool done_ = false;
    int exitCode_ = 0;

    // The settle in progress.
    ScriptCommand settleCmd_;
    engine::Micros settleDeadline_ = 0;
    engine::Micros settleLastBusy_ = 0;
    int settleLoads_ = 0;
    double settleLimit_ = 0;
    // The level a `level` command opened, checked once the scene has started.
    ScriptCommand levelCmd_;
    int levelWanted_ = 0;
    void CheckLevel();
};

// The game's automation flags: --script FILE|-, --dump-save FILE, --write-save JSON FILE. main() hands them
// to the app through AppConfig's flag hook, beforeStart and onStart.
class AutomationFlags {
  public:
    AutomationFlags();
    ~AutomationFlags();
    // --help lines of these flags.
    static const char* Help();
    // The flag hook: how many arguments the flag at args[i] used, 0 when it is not one of these, -1 when bad.
    int Parse(const std::vector<std::string>& args, size_t i, std::string& error);
    // Runs the save tool flags (their exit code ends the program) and reads the script; an unreadable or bad
    // script ends the program too.
    std::optional<int> BeforeStart(const engine::AppOptions& options);
    // Starts the script once the app is set up.
    void OnStart(engine::App& app);
    // The program's exit code: the app's, or 1 when the app stopped (--run-for, a screenshot) before the
    // script had run to its end.
    int ExitCode(int appCode) const;

  private:
    std::optional<std::string> script_;
    std::optional<std::string> dumpSave_;
    std::optional<std::pair<std::string, std::string>> writeSave_;
    std::unique_ptr<std::istream> file_;
    std::unique_ptr<ScriptRunner> runner_;
};
