#pragma once
// The game's command line. The engine knows the common flags; the game adds its own through a hook that is
// offered every flag the engine does not know.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine {

struct AppOptions {
    std::optional<std::filesystem::path> dataDir;  // --data-dir DIR
    std::optional<uint64_t> seed;                  // --seed N
    std::string scene;                             // --scene NAME (empty: the game's first scene)
    std::optional<int> level;                      // --level N
    int windowWidth = 1280, windowHeight = 720;    // --windowed WxH
    bool fullscreen = false;                       // --fullscreen
    bool headless = false;                         // --headless
    std::optional<std::filesystem::path> screenshot;  // --screenshot FILE
    double screenshotAt = 0;                          // --screenshot-at SECONDS (virtual time)
    std::optional<double> runFor;                     // --run-for SECONDS: quit at this virtual time
    bool help = false;                                // --help
};

// Offered each flag the engine does not know: `args[i]` is the flag. Returns how many arguments it used
// (1 for a lone flag, 2 with a value), 0 when it does not know it either, or -1 for a bad value (after
// writing a message to `error`).
using FlagHook = std::function<int(const std::vector<std::string>& args, size_t i, std::string& error)>;

struct CommandLineResult {
    bool ok = true;
    std::string error;  // what was wrong, for the user
};

// Parses argv[1..]; flags take their value as the next argument or after '=' (--seed=7).
CommandLineResult ParseCommandLine(int argc, char** argv, AppOptions& options, const FlagHook& gameFlags = {});
CommandLineResult ParseCommandLine(const std::vector<std::string>& args, AppOptions& options,
                                   const FlagHook& gameFlags = {});
// The --help text of the engine's flags, followed by the game's lines.
std::string UsageText(const std::string& program, const std::string& gameFlagLines = {});

}  // namespace engine
