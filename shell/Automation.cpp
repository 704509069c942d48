/*
 * Drives the game from text commands and reports its state as JSON. ParseScriptLine turns a line
 * into a checked ScriptCommand; a ScriptRunner takes these one at a time, runs each as a scheduler
 * call and books the next, so the game's own calls run in between. Taps and swaps go in as pointer
 * events, while expect reads the same JSON picture that state prints. A failure, quit or the end
 * of the script goes through Finish, which sets the exit code. AutomationFlags ties this to the
 * command line in the order Parse, BeforeStart, OnStart, ExitCode.
 */
#include "shell/Automation.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iostream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "board/BaseBox.h"
#include "board/Board.h"
#include "board/GameControl.h"
#include "board/GameFinish.h"
#include "board/rules/Cage.h"
#include "board/rules/Floor.h"
#include "board/rules/Obstacle.h"
#include "board/rules/PaoPao.h"
#include "engine/app/App.h"
#include "engine/scene/PointerInput.h"
#include "engine/scene/Prefab.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Widgets.h"
#include "engine/time/Scheduler.h"
#include "engine/util/Random.h"
#include "shell/Global.h"
#include "shell/SaveJson.h"
#include "shell/SaveManager.h"
#include "shell/SaveTool.h"

using Json = nlohmann::ordered_json;

namespace {

// ---- parsing ----

std::string Trim(const std::string& s) {
    // The carriage return is in the set so that a script saved with Windows line ends reads the
    // same; getline leaves it on the line.
    const size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return {};
    const size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

// The first word of `s` and what follows it (trimmed).
std::pair<std::string, std::string> SplitWord(const std::string& s) {
    // Expects `s` to be trimmed already, since a leading space would give an empty word. "press a
    // b" gives "press" and "a b", so a path may hold spaces.
    const size_t sp = s.find_first_of(" \t");
    if (sp == std::string::npos) return {s, {}};
    return {s.substr(0, sp), Trim(s.substr(sp))};
}

std::vector<std::string> Words(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// Takes the whole text or fails: "12ab", " 3" and "+3" are refused, and so is "-1" for an unsigned
// T. On false `out` may still have been written, as with the 12 of "12ab".
template <class T>
bool ParseInt(const std::string& s, T& out) {
    if (s.empty()) return false;
    const char* end = s.data() + s.size();
    auto r = std::from_chars(s.data(), end, out);
    return r.ec == std::errc() && r.ptr == end;
}

// strtod also reads "inf" and "nan", which the finite test turns away. `out` is overwritten even
// when the result is false.
bool ParseSeconds(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end == s.c_str() + s.size() && std::isfinite(out) && out >= 0;
}

// The shape of each command: how many words follow it, or that it takes the rest of the line whole.
struct Shape {
    const char* name;
    int minArgs, maxArgs;
    bool restOfLine;  // one argument: everything after the command word
    const char* usage;
};
// ParseScriptLine checks words against this table and Run acts on them by name, so a new command
// needs an entry here and a branch there; with the entry alone it would parse and then do nothing.
constexpr Shape kShapes[] = {
    {"seed", 1, 1, false, "seed N"},
    {"scene", 1, 1, false, "scene NAME"},
    {"level", 1, 1, false, "level N"},
    {"press", 1, 1, true, "press PATH"},
    {"tap", 2, 2, false, "tap R C"},
    {"swap", 4, 4, false, "swap R1 C1 R2 C2"},
    {"booster", 1, 1, false, "booster I"},
    {"wait", 1, 1, false, "wait SECONDS"},
    {"settle", 0, 1, false, "settle [SECONDS]"},
    {"state", 0, 0, false, "state"},
    {"save-json", 0, 0, false, "save-json"},
    {"screenshot", 1, 1, true, "screenshot FILE"},
    {"expect", 2, 2, false, "expect JSON-POINTER VALUE"},
    {"quit", 0, 0, false, "quit"},
};

const Shape* FindShape(const std::string& name) {
    for (const Shape& s : kShapes)
        if (name == s.name) return &s;
    return nullptr;
}

std::string CommandList() {
    std::string s;
    for (const Shape& sh : kShapes) s += (s.empty() ? "" : ", ") + std::string(sh.name);
    return s;
}

// ---- the scene tree ----

// Centre of a node's rectangle on the screen, in pixels.
engine::Vec2 ScreenCentre(const engine::Node& n) {
    // The middle is taken in the node's own space and only then transformed, so the node's
    // placement in the tree is accounted for. The result is in pixels, which is what PointerInput
    // is given; PickNode is given canvas units instead.
    const engine::Rect r = n.LocalRect();
    const engine::Vec2 canvas = n.LocalToWorld({r.x + r.w / 2, r.y + r.h / 2});
    return engine::SceneManager::Instance().CanvasToScreen(canvas);
}

// A node counts as under itself, and a null `n` gives false. The cover checks rely on both: a hit
// on the node or on a child of it passes, and no hit at all fails.
bool IsUnder(const engine::Node* n, const engine::Node* root) {
    for (; n; n = n->Parent())
        if (n == root) return true;
    return false;
}

// Walks parents before children, so a popup opened inside another comes after it in `out`. A node
// that is inactive or destroyed hides its whole subtree from the list.
void CollectPopups(const engine::Node& n, std::vector<std::pair<const engine::Node*, std::string>>& out) {
    if (!n.ActiveSelf() || n.IsDestroyed()) return;
    std::string path = engine::Prefabs::PathOf(&n);
    // Screens and toasts are prefabs too, but only a popup has a class of its own behind its layout.
    if (!path.empty() && engine::Prefabs::IsRegistered(path)) out.emplace_back(&n, std::move(path));
    for (const auto& c : n.Children()) CollectPopups(*c, out);
}

std::vector<std::pair<const engine::Node*, std::string>> PopupNodes() {
    std::vector<std::pair<const engine::Node*, std::string>> out;
    if (const engine::Scene* s = engine::SceneManager::Instance().Current()) CollectPopups(*s, out);
    return out;
}

// ---- state ----

template <class T>
Json LayerJson(const Layer<T>& layer, int w, int h) {
    // `w` bounds the first index and `h` the second; BoardState passes Row_InMap and Col_InMap.
    // The outer JSON array therefore goes by row, and /board/Status_Arr/2/3 is row 2, column 3.
    Json rows = Json::array();
    for (int r = 0; r < w; ++r) {
        Json col = Json::array();
        for (int c = 0; c < h; ++c) col.push_back(layer[r][c]);
        rows.push_back(std::move(col));
    }
    return rows;
}

template <class T, class F>
Json ObjectLayerJson(const Layer<T*>& layer, int w, int h, F fields) {
    Json rows = Json::array();
    for (int r = 0; r < w; ++r) {
        Json col = Json::array();
        // An empty cell becomes null instead of being skipped, so positions in the JSON still
        // match board cells.
        for (int c = 0; c < h; ++c) col.push_back(layer[r][c] ? fields(*layer[r][c]) : Json(nullptr));
        rows.push_back(std::move(col));
    }
    return rows;
}

// Level-end fields arrive with the level-end work; until a field exists it reads null.
template <class G>
Json FinishState(const G& f) {
    // The `requires` tests work only because G is a template parameter: in a plain function,
    // naming a member that does not exist would stop the build. isWin and isSkip have no such test
    // and must exist.
    Json j;
    j["isWin"] = f.isWin;
    if constexpr (requires { f.isShow; })
        j["isShow"] = f.isShow;
    else
        j["isShow"] = nullptr;
    if constexpr (requires { f.isComplete; })
        j["isComplete"] = f.isComplete;
    else
        j["isComplete"] = nullptr;
    j["isSkip"] = f.isSkip;
    if constexpr (requires { f.m_funhuoNum; })
        j["m_funhuoNum"] = f.m_funhuoNum;
    else
        j["m_funhuoNum"] = nullptr;
    if constexpr (requires { f.m_videoNum; })
        j["m_videoNum"] = f.m_videoNum;
    else
        j["m_videoNum"] = nullptr;
    return j;
}

template <class T, size_t N>
Json ArrayJson(const T (&a)[N]) {
    Json j = Json::array();
    for (const T& v : a) j.push_back(v);
    return j;
}

// Whether the JSON values are the same, numbers within float precision (the board keeps some values as
// floats).
bool SameValue(const Json& a, const Json& b) {
    if (a.is_number() && b.is_number()) {
        const double x = a.get<double>(), y = b.get<double>();
        // The tolerance is 1e-6 up to a size of 1 and grows in proportion above it: 0.1 kept as a
        // float is off by about 1.5e-9 and matches, and for values near 1000 the allowed gap is
        // about 0.001.
        return x == y || std::fabs(x - y) <= 1e-6 * std::max(1.0, std::max(std::fabs(x), std::fabs(y)));
    }
    if (a.is_array() && b.is_array()) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (!SameValue(a[i], b[i])) return false;
        return true;
    }
    if (a.is_object() && b.is_object()) {
        if (a.size() != b.size()) return false;
        // Keys are looked up by name because ordered_json keeps its insertion order, which a plain
        // == would compare too. With equal sizes, finding each key of `a` in `b` is enough.
        for (auto it = a.begin(); it != a.end(); ++it) {
            auto o = b.find(it.key());
            if (o == b.end() || !SameValue(it.value(), *o)) return false;
        }
        return true;
    }
    // Strings, booleans, nulls and values of different kinds end here, so the number 3 does not
    // match the string "3".
    return a == b;
}

std::string Cell(int r, int c) {
    return "(" + std::to_string(r) + ", " + std::to_string(c) + ")";
}

// Applies a scene change a command asked for before the next command looks at the screen. The headless loop
// does this between callbacks already; the window loop runs every call due in a frame first.
void ApplyPendingScene() {
    engine::SceneManager& sm = engine::SceneManager::Instance();
    // Applying one change can ask for another, hence the loop; the bound of eight keeps scenes
    // that go on loading each other from hanging the runner.
    for (int i = 0; i < 8 && sm.HasPending(); ++i) {
        sm.ApplyPending();
        engine::Node::FlushDestroyed();
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Parsing

bool ParseScriptLine(const std::string& raw, int line, ScriptCommand& out, std::string& error) {
    // Callers tell a line to skip from a bad one by `error`: false with an empty text means blank
    // or comment, false with a text means a mistake. Load reuses one string for all lines, so
    // without this a blank line after a bad one would be reported again.
    error.clear();
    const std::string text = Trim(raw);
    if (text.empty() || text[0] == '#') return false;
    // Named pieces rather than a structured binding: the argument checks' lambdas capture the word.
    const std::pair<std::string, std::string> split = SplitWord(text);
    const std::string& word = split.first;
    const std::string& rest = split.second;
    const Shape* shape = FindShape(word);
    if (!shape) {
        error = "unknown command '" + word + "' (commands: " + CommandList() + ")";
        return false;
    }
    // The command is built here and moved to `out` only at the end, so a refused line leaves the
    // caller's command untouched.
    ScriptCommand cmd;
    cmd.line = line;
    cmd.text = text;
    cmd.name = word;
    // Handled before the table's argument counts, which would refuse a value with spaces: `expect
    // /popups ["a", "b"]` must stay one pointer and one value.
    if (word == "expect") {
        // The value is everything after the pointer, so it may be any JSON, spaces included.
        auto [pointer, value] = SplitWord(rest);
        if (pointer.empty() || value.empty()) {
            error = "expect needs a JSON pointer and a value: " + std::string(shape->usage);
            return false;
        }
        // Building the pointer throws when its form is wrong. Trying it here reports the mistake
        // at parse time, before RunExpect needs it.
        try {
            (void)nlohmann::json::json_pointer(pointer);
        } catch (const nlohmann::json::exception&) {
            error = "'" + pointer + "' is not a JSON pointer (it starts with '/', e.g. /board/m_moveNum)";
            return false;
        }
        cmd.args = {pointer, value};
    } else if (shape->restOfLine) {
        if (rest.empty()) {
            error = word + " needs an argument: " + shape->usage;
            return false;
        }
        cmd.args = {rest};
    } else {
        cmd.args = Words(rest);
        const int n = static_cast<int>(cmd.args.size());
        if (n < shape->minArgs || n > shape->maxArgs) {
            error = word + " takes " +
                    (shape->minArgs == shape->maxArgs
                         ? std::to_string(shape->minArgs)
                         : std::to_string(shape->minArgs) + " or " + std::to_string(shape->maxArgs)) +
                    " argument" + (shape->maxArgs == 1 ? "" : "s") + ", got " + std::to_string(n) + ": " +
                    shape->usage;
            return false;
        }
    }
    // Kinds of arguments.
    auto needInt = [&](size_t i, const char* what, long long min, long long max) {
        long long v = 0;
        if (!ParseInt(cmd.args[i], v) || v < min || v > max) {
            error = word + ": " + what + " must be a whole number from " + std::to_string(min) +
                    (max < (1ll << 40) ? " to " + std::to_string(max) : std::string()) + ", got '" +
                    cmd.args[i] + "'";
            return false;
        }
        return true;
    };
    // A seed uses the full unsigned 64-bit range, which needInt's long long could not hold.
    if (word == "seed") {
        uint64_t s = 0;
        if (!ParseInt(cmd.args[0], s)) {
            error = "seed must be a whole number from 0, got '" + cmd.args[0] + "'";
            return false;
        }
    } else if (word == "level") {
        if (!needInt(0, "the level", 1, 1ll << 30)) return false;
    } else if (word == "tap" || word == "swap") {
        // Even positions are rows and odd ones columns, for the two numbers of tap as for the four
        // of swap. The range is only a coarse bound; TouchCellFor tests against the real board
        // once one is open.
        for (size_t i = 0; i < cmd.args.size(); ++i)
            if (!needInt(i, i % 2 == 0 ? "r" : "c", -1000, 1000)) return false;
    } else if (word == "booster") {
        if (!needInt(0, "the booster slot", 0, 3)) return false;
    } else if (word == "wait" || (word == "settle" && !cmd.args.empty())) {
        // `wait 0` is allowed and just lets calls already due run first, while settle needs a
        // limit above 0.
        double s = 0;
        if (!ParseSeconds(cmd.args[0], s) || (word == "settle" && s <= 0)) {
            error = word + " needs seconds of virtual time" + (word == "settle" ? " above 0" : "") +
                    ", got '" + cmd.args[0] + "'";
            return false;
        }
    }
    out = std::move(cmd);
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// State

GameControl* LiveBoard() {
    // The static pointer alone is not enough. The board must also have loaded without error, have
    // its gameFinish, not be destroyed and hang under the current scene; otherwise commands would
    // act on a board the player cannot see. Callers get nullptr and report that no board is open.
    GameControl* gc = GameControl::gameControl;
    const engine::Scene* scene = engine::SceneManager::Instance().Current();
    if (!gc || !scene || !gc->m_loadError.empty() || !gc->gameFinish || gc->IsDestroyed()) return nullptr;
    return IsUnder(gc, scene) ? gc : nullptr;
}

std::vector<std::string> OpenPopups() {
    std::vector<std::string> out;
    for (auto& [node, path] : PopupNodes()) out.push_back(path);
    return out;
}

// Builds the "board" part of the state. The keys are the members' own names, so renaming a member
// also changes the paths that scripts use in expect.
Json BoardState(const GameControl& gc) {
    Json j;
    const int w = gc.Row_InMap, h = gc.Col_InMap;
// #f turns the member's name into the key, so key and value cannot drift apart.
#define SN_FIELD(f) j[#f] = gc.f
    SN_FIELD(m_level);
    SN_FIELD(Row_InMap);
    SN_FIELD(Col_InMap);
    SN_FIELD(m_moveNum);
    SN_FIELD(m_combo);
    SN_FIELD(ControlTouch);
    SN_FIELD(fillDownEnd);
    SN_FIELD(fillWaiting);
    SN_FIELD(doingColor);
    SN_FIELD(GuideSwitch);
    SN_FIELD(ShowTipTime);
    SN_FIELD(m_energy);
    SN_FIELD(m_energyFull);
    SN_FIELD(m_energyFull2);
    SN_FIELD(m_clearTime);
    SN_FIELD(m_superTime);
    SN_FIELD(m_flyCount);
    SN_FIELD(m_curNutNums);
    SN_FIELD(m_existNutNums);
    SN_FIELD(m_remainNutNums);
    SN_FIELD(isExtendOil);
    SN_FIELD(m_targetNum);
    // Set to an array first so that a board without targets shows [] and not null.
    j["m_collectTargets"] = Json::array();
    for (const Target& t : gc.m_collectTargets)
        j["m_collectTargets"].push_back({{"type", t.type}, {"num", t.num}});
    j["m_targetCounts"] = ArrayJson(gc.m_targetCounts);
    j["m_targetCounts2"] = ArrayJson(gc.m_targetCounts2);
    SN_FIELD(m_bearNum);
    SN_FIELD(m_coinNum);
    SN_FIELD(m_toolIndex);
    SN_FIELD(m_clickToolIndex);
    SN_FIELD(m_winScale);
    SN_FIELD(m_showList);
#undef SN_FIELD
// Only the part of each layer within the map's rows and columns is written.
#define SN_LAYER(f) j[#f] = LayerJson(gc.f, w, h)
    SN_LAYER(ChessBoard_Arr);
    SN_LAYER(Status_Arr);
    SN_LAYER(ElementType_Arr);
    SN_LAYER(ObsStatus_Arr);
    SN_LAYER(GrassBg_Arr);
    SN_LAYER(GrassSp_Arr);
    SN_LAYER(OilBg_Arr);
    SN_LAYER(Tp_Up_Arr);
    SN_LAYER(Tp_Down_Arr);
    SN_LAYER(NutEnd_Arr);
    SN_LAYER(FlySearch_Arr);
    SN_LAYER(Guide_Arr);
#undef SN_LAYER
    j["Box_Arr"] = ObjectLayerJson(gc.Box_Arr, w, h, [](const BaseBox& b) {
        return Json{{"m_type", b.m_type},
                    {"m_kind", b.m_kind},
                    {"m_level", b.m_level},
                    {"iceLv", b.iceLv},
                    {"rubberLv", b.rubberLv},
                    {"m_isBubble", b.m_isBubble},
                    {"m_specialType", static_cast<int>(b.m_specialType)},
                    {"m_moving", b.IsMoving()},
                    {"m_aim", b.m_aim}};
    });
    j["Obstacle_Arr"] = ObjectLayerJson(gc.Obstacle_Arr, w, h, [](const Obstacle& o) {
        return Json{{"m_kind", o.m_kind}, {"m_type", o.m_type}, {"m_level", o.m_level}, {"m_can", o.m_can}};
    });
    // One generic lambda serves the three layers below, whose element types differ but share these
    // two fields.
    auto typeLevel = [](const auto& o) { return Json{{"m_type", o.m_type}, {"m_level", o.m_level}}; };
    j["Cage_Arr"] = ObjectLayerJson(gc.Cage_Arr, w, h, typeLevel);
    j["PaoPao_Arr"] = ObjectLayerJson(gc.PaoPao_Arr, w, h, typeLevel);
    j["Floor_Arr"] = ObjectLayerJson(gc.Floor_Arr, w, h, typeLevel);
    if (gc.gameFinish) j["gameFinish"] = FinishState(*gc.gameFinish);
    return j;
}

Json GameState() {
    Json j;
    j["scene"] = engine::SceneManager::Instance().CurrentName();
    j["popups"] = OpenPopups();
    // The live save data is turned to JSON whole, then only three sections are copied. `at` throws
    // if a section is not there, so a renamed section shows up at once.
    const Json save = ToJson(SaveManager::Instance().GetSaveData());
    for (const char* k : {"walletData", "singleData", "gameProgress"}) j[k] = save.at(k);
    // Without a live board the key is left out, so an expect under /board fails as having no
    // value.
    if (const GameControl* gc = LiveBoard()) j["board"] = BoardState(*gc);
    return j;
}

// ---------------------------------------------------------------------------------------------------------------
// The runner

ScriptRunner::ScriptRunner(std::string name, std::istream& in, bool readAhead, std::ostream& out,
                           std::ostream& err)
    : name_(std::move(name)), in_(in), readAhead_(readAhead), out_(out), err_(err) {}

ScriptRunner::~ScriptRunner() {
    // Booked calls capture `this` and are owned by it; any still waiting would run on a dead
    // object.
    engine::Scheduler::Current().CancelOwner(this);
}

// With read-ahead the whole script is parsed before the game starts, and one bad line makes the
// result false. Without it nothing is read here: ReadNext takes lines as they come, so a program
// feeding standard input can look at one answer before it writes the next command.
bool ScriptRunner::Load() {
    if (!readAhead_) return true;
    std::string text, error;
    int n = 0;
    bool ok = true;
    while (std::getline(in_, text)) {
        // Blank and comment lines count too, so that reported numbers match the script file.
        ++n;
        ScriptCommand cmd;
        if (ParseScriptLine(text, n, cmd, error)) {
            commands_.push_back(std::move(cmd));
        } else if (!error.empty()) {
            // Every bad line is named at once, so a long script is fixed in one go.
            err_ << name_ << ":" << n << ": " << error << "\n";
            ok = false;
        }
    }
    return ok;
}

// False means the script has ended or a line read just now was bad. In the second case Fail has
// already set done_, which is how RunNext tells them apart.
bool ScriptRunner::ReadNext(ScriptCommand& cmd) {
    if (readAhead_) {
        if (nextIndex_ >= commands_.size()) return false;
        cmd = commands_[nextIndex_++];
        return true;
    }
    std::string text, error;
    while (std::getline(in_, text)) {
        ++lineNo_;
        if (ParseScriptLine(text, lineNo_, cmd, error)) return true;
        if (!error.empty()) {
            // No command came out of the parser, so one is made up with just the line number and
            // text that Fail prints.
            ScriptCommand bad;
            bad.line = lineNo_;
            bad.text = Trim(text);
            Fail(bad, error);
            return false;
        }
    }
    return false;
}

void ScriptRunner::Start(engine::App& app) {
    app_ = &app;
    // Paired with ReleaseHold in Finish; held_ records that the hold was taken, so it is given
    // back once.
    app.HoldOpen();
    held_ = true;
    // The first command runs once the first scene has started (it starts right after this hook).
    ScheduleNext();
}

void ScriptRunner::ScheduleNext(engine::Micros delay) {
    // Going through the scheduler even with no delay lets calls already due at this time run
    // before the next command. Passing `this` as the owner is what lets CancelOwner drop the call.
    engine::Scheduler::Current().AfterMicros(
        delay, [this] { RunNext(); }, this);
}

void ScriptRunner::RunNext() {
    if (done_) return;
    ApplyPendingScene();
    ScriptCommand cmd;
    if (!ReadNext(cmd)) {
        // A clean end of the script counts as success. After a bad line done_ is already set with
        // code 1.
        if (!done_) Finish(0);
        return;
    }
    // Kept for ExitCode, which names this line if the game stops early.
    currentLine_ = cmd.line;
    // wait, settle and level book the next command themselves, when their time has passed or their
    // check has succeeded. Booking one here as well would start a second chain, and the command
    // after `wait 2` would run at once.
    if (Run(cmd) && !done_ && cmd.name != "wait" && cmd.name != "settle" && cmd.name != "level")
        ScheduleNext();
}

// Ends the run at the first failure with exit code 1. Callers return false right after it, so
// nothing more is booked.
void ScriptRunner::Fail(const ScriptCommand& cmd, const std::string& message) {
    err_ << name_ << ":" << cmd.line << ": " << cmd.text << ": " << message << "\n";
    err_.flush();
    Finish(1);
}

void ScriptRunner::Finish(int code) {
    // The first call decides the exit code; later ones change nothing.
    if (done_) return;
    done_ = true;
    exitCode_ = code;
    out_.flush();
    // Drops the runner's waiting calls, so that no command or check runs while the app is
    // quitting.
    engine::Scheduler::Current().CancelOwner(this);
    if (app_) {
        if (held_) app_->ReleaseHold();
        held_ = false;
        app_->Quit(code);
    }
}

// Returns false only after a Fail. True does not always mean that the script goes on: quit returns
// true with done_ set, which RunNext tests separately. Arguments were checked by ParseScriptLine,
// so parse results are not looked at again.
bool ScriptRunner::Run(const ScriptCommand& cmd) {
    const std::string& n = cmd.name;
    engine::SceneManager& sm = engine::SceneManager::Instance();
    if (n == "seed") {
        uint64_t s = 0;
        ParseInt(cmd.args[0], s);
        engine::Random::Global().Seed(s);
    } else if (n == "scene") {
        // Tested first so that a mistyped name fails on its own line.
        if (!engine::SceneManager::IsRegistered(cmd.args[0])) {
            Fail(cmd, "no scene is called '" + cmd.args[0] + "'");
            return false;
        }
        // If the change is still pending when the next command starts, ApplyPendingScene carries
        // it out first.
        sm.LoadScene(cmd.args[0]);
    } else if (n == "level") {
        return RunLevel(cmd);
    } else if (n == "press") {
        const std::string& path = cmd.args[0];
        engine::Node* node = nullptr;
        std::string where;
        // The front popup first: a popup covers the screen it opened on.
        auto popups = PopupNodes();
        // Goes backwards because PopupNodes lists in tree order, with the last popup in front. The
        // path is tried inside each popup and only then in the scene, so the same path in both
        // means the popup's node.
        for (auto it = popups.rbegin(); it != popups.rend() && !node; ++it) {
            node = it->first->Find(path);
            where = "popup " + it->second;
        }
        if (!node && sm.Current()) {
            node = sm.Current()->Find(path);
            where = "scene " + sm.CurrentName();
        }
        if (!node) {
            // Names each place that was searched, so a popup that did not open, or one too many,
            // shows in the message.
            std::string open = "the scene '" + sm.CurrentName() + "'";
            for (auto& p : popups) open += ", popup " + p.second;
            Fail(cmd, "no node at '" + path + "' under " + open);
            return false;
        }
        return RunPress(cmd, node, "'" + path + "' (" + where + ")");
    } else if (n == "tap") {
        return RunTap(cmd);
    } else if (n == "swap") {
        return RunSwap(cmd);
    } else if (n == "booster") {
        GameControl* gc = LiveBoard();
        if (!gc) {
            Fail(cmd, "no board is open (scene '" + sm.CurrentName() + "')");
            return false;
        }
        // The parser allows 0 to 3, so the names looked up are "tool0" to "tool3".
        const std::string slot = "tool" + cmd.args[0];
        engine::Node* button = gc->m_toolBg ? gc->m_toolBg->Find(slot) : nullptr;
        if (!button) {
            Fail(cmd, "the booster bar has no slot '" + slot + "'");
            return false;
        }
        return RunPress(cmd, button, "booster slot " + slot);
    } else if (n == "wait") {
        double s = 0;
        // `s` goes to ScheduleNext as a delay in virtual time; nothing sleeps here.
        ParseSeconds(cmd.args[0], s);
        ScheduleNext(engine::ToMicros(s));
    } else if (n == "settle") {
        // The limit stays at the default unless the command gives its own.
        double limit = kDefaultSettleLimit;
        if (!cmd.args.empty()) ParseSeconds(cmd.args[0], limit);
        StartSettle(cmd, limit);
    } else if (n == "state") {
        // dump() without an indent writes everything on one line, so a reader can take one line
        // per state command. The flush lets a program on the other end of a pipe see it before it
        // sends more.
        out_ << GameState().dump() << "\n";
        out_.flush();
    } else if (n == "save-json") {
        out_ << ToJson(SaveManager::Instance().GetSaveData()).dump() << "\n";
        out_.flush();
    } else if (n == "screenshot") {
        // app_ is set by Start.
        if (!app_ || !app_->SaveScreenshot(cmd.args[0])) {
            Fail(cmd, "the screenshot could not be written to " + cmd.args[0]);
            return false;
        }
    } else if (n == "expect") {
        return RunExpect(cmd);
    } else if (n == "quit") {
        Finish(0);
    }
    return true;
}

// Presses a node in one of two ways. A button has its Press called directly, with no look at what
// covers it; another node that takes presses gets pointer events at its centre and so must be
// reachable there. `what` is the description used in messages.
bool ScriptRunner::RunPress(const ScriptCommand& cmd, engine::Node* node, const std::string& what) {
    if (!node->ActiveInHierarchy()) {
        Fail(cmd, what + " is hidden");
        return false;
    }
    if (auto* button = dynamic_cast<engine::Button*>(node)) {
        if (!button->Interactable()) {
            Fail(cmd, what + " is not interactable");
            return false;
        }
        button->Press();
        return true;
    }
    if (!node->HandlesPress()) {
        Fail(cmd, what + " is neither a button nor takes presses");
        return false;
    }
    // Anything else that takes presses gets a real tap on its centre, provided nothing covers it there.
    engine::Scene* scene = engine::SceneManager::Instance().Current();
    const engine::Vec2 px = ScreenCentre(*node);
    engine::Node* hit =
        scene ? engine::PickNode(*scene, engine::SceneManager::Instance().ScreenToCanvas(px)) : nullptr;
    // A hit on a child of the node counts, since IsUnder climbs from the hit to the node.
    if (!IsUnder(hit, node)) {
        Fail(cmd, what + " is covered by " +
                      (hit ? "'" + hit->PathName() + "'" : std::string("nothing that catches pointers")));
        return false;
    }
    engine::PointerInput& p = engine::PointerInput::Instance();
    // Down and up at the same point, with no move between them, make a tap.
    p.Down(px);
    p.Up(px);
    return true;
}

namespace {
// The touch cell over (r, c) after checking that the cell is one a finger can use; empty `error` when it is.
Board* TouchCellFor(GameControl& gc, int r, int c, std::string& error) {
    // Must come first, as it guards the array index used next.
    if (!gc.InBoard(r, c)) {
        error = Cell(r, c) + " is outside the " + std::to_string(gc.Row_InMap) + " x " +
                std::to_string(gc.Col_InMap) + " board";
        return nullptr;
    }
    if (gc.ChessBoard_Arr[r][c] != 0) {
        error = Cell(r, c) + " is not a cell of the board (board code " +
                std::to_string(gc.ChessBoard_Arr[r][c]) + ")";
        return nullptr;
    }
    // Finds the cell by its own row and col, not by its position in m_boards, and passes over
    // empty and destroyed entries.
    for (Board* b : gc.m_boards)
        if (b && b->row == r && b->col == c && !b->IsDestroyed()) {
            // The finger reaches the touch cell only if nothing in front of it catches the pointer there.
            engine::Scene* scene = engine::SceneManager::Instance().Current();
            const engine::Vec2 canvas = engine::SceneManager::Instance().ScreenToCanvas(ScreenCentre(*b));
            engine::Node* hit = scene ? engine::PickNode(*scene, canvas) : nullptr;
            // Both swap and tap need this: their pointer events go to whatever is in front at that
            // point, so a popup over the board would take them.
            if (!IsUnder(hit, b)) {
                error = "the touch cell of " + Cell(r, c) + " is covered by " +
                        (hit ? "'" + hit->PathName() + "'" : std::string("nothing that catches pointers"));
                return nullptr;
            }
            return b;
        }
    error = Cell(r, c) + " has no touch cell";
    return nullptr;
}
}  // namespace

// Sends a tap through the pointer input, the way a finger would. It does not look at what the
// board did with it, so a script checks the effect with settle and expect.
bool ScriptRunner::RunTap(const ScriptCommand& cmd) {
    GameControl* gc = LiveBoard();
    if (!gc) {
        Fail(cmd, "no board is open (scene '" + engine::SceneManager::Instance().CurrentName() + "')");
        return false;
    }
    int r = 0, c = 0;
    ParseInt(cmd.args[0], r);
    ParseInt(cmd.args[1], c);
    std::string error;
    Board* cell = TouchCellFor(*gc, r, c, error);
    if (!cell) {
        Fail(cmd, error);
        return false;
    }
    const engine::Vec2 px = ScreenCentre(*cell);
    engine::PointerInput& p = engine::PointerInput::Instance();
    p.Down(px);
    p.Up(px);
    return true;
}

bool ScriptRunner::RunSwap(const ScriptCommand& cmd) {
    GameControl* gc = LiveBoard();
    if (!gc) {
        Fail(cmd, "no board is open (scene '" + engine::SceneManager::Instance().CurrentName() + "')");
        return false;
    }
    int v[4];
    // `v` starts without values; the parser has made sure that all four arguments are whole
    // numbers, so each one is filled.
    for (int i = 0; i < 4; ++i) ParseInt(cmd.args[i], v[i]);
    std::string error;
    Board* from = TouchCellFor(*gc, v[0], v[1], error);
    // The second cell is looked up only if the first was found, so `error` keeps the first reason.
    Board* to = from ? TouchCellFor(*gc, v[2], v[3], error) : nullptr;
    if (!from || !to) {
        Fail(cmd, error);
        return false;
    }
    // The steps along rows and columns must add up to 1: (2, 3) to (2, 4) gives 0 + 1 and passes,
    // a diagonal gives 2, and the same cell twice gives 0.
    if (std::abs(v[0] - v[2]) + std::abs(v[1] - v[3]) != 1) {
        Fail(cmd, Cell(v[0], v[1]) + " and " + Cell(v[2], v[3]) + " are not neighbours");
        return false;
    }
    // A finger's drag: down on the first cell's centre, then half way towards the second, where it lifts.
    const engine::Vec2 a = ScreenCentre(*from), b = ScreenCentre(*to);
    engine::PointerInput& p = engine::PointerInput::Instance();
    // With centres 80 pixels apart the finger goes down at 0, moves to 20, then to 40, and lifts
    // at 40. The moves in between give the game a drag to follow instead of a jump.
    p.Down(a);
    p.Move(a + (b - a) * 0.25f);
    p.Move(a + (b - a) * 0.5f);
    p.Up(a + (b - a) * 0.5f);
    return true;
}

bool ScriptRunner::RunLevel(const ScriptCommand& cmd) {
    int level = 0;
    ParseInt(cmd.args[0], level);
    std::string error;
    // Loading the map first gives the reason for a bad level while wallet and scene are still
    // unchanged.
    if (!MapData::Load(level, &error)) {
        Fail(cmd, "level " + std::to_string(level) + " does not load: " + error);
        return false;
    }
    // As the level editor's test start does: the level becomes the one the wallet offers next, then the board
    // scene opens on it.
    Global::curLevel = level;
    SaveManager::Instance().GetWalletData().gameLevel = level;
    engine::SceneManager::Instance().LoadScene("game");
    // RunNext's command is a local that is gone when CheckLevel runs, so a copy is kept for its
    // messages.
    levelCmd_ = cmd;
    levelWanted_ = level;
    // The board is built by the scene change, so the check has to wait for a later call.
    // CheckLevel, not RunNext, then books the next command.
    engine::Scheduler::Current().AfterMicros(
        0, [this] { CheckLevel(); }, this);
    return true;
}

void ScriptRunner::CheckLevel() {
    if (done_) return;
    ApplyPendingScene();
    GameControl* gc = LiveBoard();
    if (!gc) {
        // LiveBoard turns down a board with a load error, so the static pointer is read again here
        // just to get that error's text.
        const GameControl* any = GameControl::gameControl;
        Fail(levelCmd_, "the board of level " + std::to_string(levelWanted_) + " was not built" +
                            (any && !any->m_loadError.empty() ? ": " + any->m_loadError : std::string()));
        return;
    }
    // A board that opened is not proof enough: it may show another level, and later commands would
    // then play the wrong one.
    if (gc->m_level != levelWanted_) {
        Fail(levelCmd_, "the board opened level " + std::to_string(gc->m_level) + ", not " +
                            std::to_string(levelWanted_) +
                            " (a --level flag on the command line takes precedence)");
        return;
    }
    ScheduleNext();
}

bool ScriptRunner::RunExpect(const ScriptCommand& cmd) {
    const Json state = GameState();
    const std::string& pointer = cmd.args[0];
    Json want;
    try {
        // `3`, `true` and `[1, 2]` are read as JSON, so a string that looks like one of these must
        // be quoted, as in `"3"`.
        want = Json::parse(cmd.args[1]);
    } catch (const nlohmann::json::exception&) {
        // A bare word is a string: `expect /scene Start`.
        want = cmd.args[1];
    }
    Json got;
    try {
        // `at` throws for a missing key, an index past the end or a pointer that goes through a
        // plain value; all three are reported as having no value.
        got = state.at(Json::json_pointer(pointer));
    } catch (const nlohmann::json::exception&) {
        Fail(cmd, "expectation failed: the state has no value at " + pointer);
        return false;
    }
    if (!SameValue(got, want)) {
        std::string shown = got.dump();
        // A pointer such as /board can name a very long value, so the message is cut.
        if (shown.size() > 2000) shown = shown.substr(0, 2000) + "...";
        Fail(cmd, "expectation failed: " + pointer + " is " + shown + ", expected " + want.dump());
        return false;
    }
    return true;
}

// ---- settle ----

void ScriptRunner::StartSettle(const ScriptCommand& cmd, double limit) {
    engine::Scheduler& s = engine::Scheduler::Current();
    settleCmd_ = cmd;
    settleLimit_ = limit;
    settleDeadline_ = s.Now() + engine::ToMicros(limit);
    settleLastBusy_ = s.Now();
    settleLoads_ = engine::SceneManager::Instance().LoadCount();
    CheckSettle();
}

// Decides whether the game is waiting for the player. The order of the tests matters: a popup or a
// board ready for moves has its own rule and must be asked before the general ones. One-shot calls
// count as work, so the runner must not keep one of its own waiting while this runs.
bool ScriptRunner::Settled() {
    engine::Scheduler& s = engine::Scheduler::Current();
    // A scene loaded since settling began ends the wait, and the script can settle again in the
    // new scene.
    if (engine::SceneManager::Instance().LoadCount() != settleLoads_) return true;
    const bool busy = s.PendingOneShots() > 0;
    // Moved forward at each busy check, so the quiet spell is measured from the last check that
    // saw work.
    if (busy) settleLastBusy_ = s.Now();
    // A popup waits for input once it has finished coming in.
    if (!OpenPopups().empty()) return !busy;
    // The board is at rest when it takes moves again and its turn cycle has nothing left on its own timers
    // (the pieces' last animations may still play).
    if (GameControl* gc = LiveBoard(); gc && gc->ControlTouch && !s.IsInvoking(gc, "")) return true;
    if (busy) return false;
    // Nothing at all is pending: nothing will happen without input.
    if (s.PendingCount() == 0) return true;
    // Only repeating calls run (countdowns, frame counters): settled once they have run alone for a while.
    return s.Now() - settleLastBusy_ >= engine::ToMicros(kQuietSeconds);
}

// Repeats itself through the scheduler until the game is at rest or the deadline comes.
void ScriptRunner::CheckSettle() {
    if (done_) return;
    ApplyPendingScene();
    if (Settled()) {
        ScheduleNext();
        return;
    }
    engine::Scheduler& s = engine::Scheduler::Current();
    // Tested after Settled, so a game that comes to rest exactly at the deadline still passes.
    if (s.Now() >= settleDeadline_) {
        std::string why = std::to_string(s.PendingOneShots()) + " timed calls pending";
        if (const GameControl* gc = LiveBoard())
            why += ", ControlTouch " + std::string(gc->ControlTouch ? "true" : "false");
        std::ostringstream secs;
        secs << settleLimit_;
        Fail(settleCmd_, "still busy after " + secs.str() + " s of virtual time (" + why + ")");
        return;
    }
    // Check again right after everything due next has run: same-time calls run in the order they were made.
    const std::optional<engine::Micros> next = s.NextDue();
    // The check never goes past the deadline. With `settle 5` begun at 10 s the deadline is 15 s:
    // a call due at 12 s brings the next check at 12 s, and one due at 20 s brings it at 15 s,
    // where settle fails if the game is still busy.
    engine::Micros at = next ? std::min(*next, settleDeadline_) : settleDeadline_;
    // With only repeating calls left, the quiet spell ends at a known time.
    if (s.PendingOneShots() == 0) at = std::min(at, settleLastBusy_ + engine::ToMicros(kQuietSeconds));
    // A call that is already overdue would give a negative delay, so it is held at 0.
    s.AfterMicros(
        std::max<engine::Micros>(0, at - s.Now()), [this] { CheckSettle(); }, this);
}

// ---------------------------------------------------------------------------------------------------------------
// Flags

AutomationFlags::AutomationFlags() = default;
AutomationFlags::~AutomationFlags() = default;

// Lists the flags that Parse takes; a change to one needs the same change in the other.
const char* AutomationFlags::Help() {
    return "  --script FILE          run the commands of FILE (- for standard input) against the game, one a "
           "line;\n"
           "                         best with --headless (see the README, \"Headless automation\")\n"
           "  --dump-save FILE       print the save file FILE as JSON and exit\n"
           "  --write-save JSON FILE write the save file FILE from the JSON file JSON and exit\n";
}

// Returns how many arguments it used, counting the flag itself: 2 or 3 for its own flags, 0 for a
// flag it does not know, and -1 with `error` set when a value is missing or empty. A flag given
// twice keeps the later value.
int AutomationFlags::Parse(const std::vector<std::string>& args, size_t i, std::string& error) {
    const std::string& f = args[i];
    // Gives nullptr past the end of the list, so a flag at the end of the command line is reported
    // and not read out of bounds.
    auto value = [&](size_t k) -> const std::string* { return i + k < args.size() ? &args[i + k] : nullptr; };
    if (f == "--script") {
        const std::string* v = value(1);
        if (!v || v->empty()) {
            error = "--script needs a file name (or - for standard input)";
            return -1;
        }
        script_ = *v;
        return 2;
    }
    if (f == "--dump-save") {
        const std::string* v = value(1);
        if (!v || v->empty()) {
            error = "--dump-save needs a save file";
            return -1;
        }
        dumpSave_ = *v;
        return 2;
    }
    if (f == "--write-save") {
        const std::string* j = value(1);
        const std::string* s = value(2);
        if (!j || !s || j->empty() || s->empty()) {
            error = "--write-save needs a JSON file and a save file";
            return -1;
        }
        writeSave_ = std::make_pair(*j, *s);
        return 3;
    }
    return 0;
}

// A value is an exit code that ends the program here; no value lets the game start. The save
// commands come first, so with --dump-save and --script together the script does not run.
std::optional<int> AutomationFlags::BeforeStart(const engine::AppOptions&) {
    if (dumpSave_) return DumpSaveCommand(*dumpSave_);
    if (writeSave_) return WriteSaveCommand(writeSave_->first, writeSave_->second);
    if (!script_) return std::nullopt;
    // Standard input is read one line at a time, while a file is parsed whole before the start.
    if (*script_ == "-") {
        runner_ = std::make_unique<ScriptRunner>("<stdin>", std::cin, false, std::cout, std::cerr);
    } else {
        auto f = std::make_unique<std::ifstream>(*script_);
        if (!*f) {
            std::cerr << "swapnest: cannot read the script " << *script_ << "\n";
            return 2;
        }
        // The runner keeps a reference to the stream, so file_ has to own it for as long as the
        // runner lives. Moving the pointer does not move the stream itself.
        file_ = std::move(f);
        runner_ = std::make_unique<ScriptRunner>(*script_, *file_, true, std::cout, std::cerr);
    }
    if (!runner_->Load()) {
        // Load has already printed the bad lines. Without a runner, OnStart and ExitCode have no
        // script to act on.
        runner_.reset();
        return 1;
    }
    return std::nullopt;
}

void AutomationFlags::OnStart(engine::App& app) {
    if (runner_) runner_->Start(app);
}

int AutomationFlags::ExitCode(int appCode) const {
    // A finished script has already handed its code to Quit, so the app's code stands.
    if (!runner_ || runner_->Done()) return appCode;
    std::cerr << "swapnest: the game stopped before the script ended (at line " << runner_->CurrentLine()
              << " of " << *script_ << ")\n";
    // A script cut short must not look like a success, so an app code of 0 becomes 1; another code
    // is kept.
    return appCode != 0 ? appCode : 1;
}
