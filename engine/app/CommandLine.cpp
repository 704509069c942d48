/*
 * Turns the argument list into AppOptions in one pass from left to right. The argc/argv overload
 * copies the words after the program name and hands them to the vector overload, which first
 * splits "--flag=value" words and then matches word by word against the engine's flags. A word
 * that matches none of them goes to the game's hook. The pass stops at the first error, and
 * options set before it stay set; a repeated flag overwrites its earlier value.
 */
#include "engine/app/CommandLine.h"

#include "engine/util/Parse.h"

namespace engine {
namespace {
// Splits at the first x or X: for "1280x720" the x is at index 4, which gives "1280" and "720".
// The range tests come last in the && chain, so they run only once both halves have parsed.
bool ParseSize(const std::string& s, int& w, int& h) {
    size_t x = s.find_first_of("xX");
    if (x == std::string::npos) return false;
    return ParseWhole(s.substr(0, x), w) && ParseWhole(s.substr(x + 1), h) && w >= 64 && h >= 64 && w <= 16384 &&
           h <= 16384;
}
}  // namespace

CommandLineResult ParseCommandLine(int argc, char** argv, AppOptions& options, const FlagHook& gameFlags) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return ParseCommandLine(args, options, gameFlags);
}

CommandLineResult ParseCommandLine(const std::vector<std::string>& rawArgs, AppOptions& o, const FlagHook& gameFlags) {
    // "--flag=value" is split so every flag sees its value as the next argument.
    std::vector<std::string> args;
    for (const std::string& a : rawArgs) {
        size_t eq = a.find('=');
        // A single-dash flag or a plain value containing '=' stays whole. The split is at the
        // first '=', so "--data-dir=a=b" yields "--data-dir" and "a=b", and "--scene=" yields an
        // empty value that the check below refuses.
        if (a.rfind("--", 0) == 0 && eq != std::string::npos) {
            args.push_back(a.substr(0, eq));
            args.push_back(a.substr(eq + 1));
        } else {
            args.push_back(a);
        }
    }
    auto fail = [](std::string msg) { return CommandLineResult{false, std::move(msg)}; };
    for (size_t i = 0; i < args.size(); ++i) {
        // Refers to the flag's own element, so messages still quote the flag after value() has
        // moved i. The reference holds because args is not resized in this loop.
        const std::string& f = args[i];
        // Moves i onto the value, and the loop's ++i then steps past it. With nothing left it
        // returns false and leaves out as it was, so the message quotes ''.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string v;
        if (f == "--help" || f == "-h") {
            o.help = true;
        } else if (f == "--headless") {
            o.headless = true;
        } else if (f == "--fullscreen") {
            o.fullscreen = true;
        } else if (f == "--data-dir") {
            if (!value(v) || v.empty()) return fail("--data-dir needs a folder");
            o.dataDir = v;
        } else if (f == "--seed") {
            // Parsed into a local, so the option keeps its earlier state when the text is refused.
            uint64_t s = 0;
            if (!value(v) || !ParseWhole(v, s)) return fail("--seed needs a whole number, got '" + v + "'");
            o.seed = s;
        } else if (f == "--scene") {
            if (!value(v) || v.empty()) return fail("--scene needs a scene name");
            o.scene = v;
        } else if (f == "--level") {
            int n = 0;
            if (!value(v) || !ParseWhole(v, n) || n < 1) return fail("--level needs a level number from 1, got '" + v + "'");
            o.level = n;
        } else if (f == "--windowed") {
            if (!value(v) || !ParseSize(v, o.windowWidth, o.windowHeight))
                return fail("--windowed needs WIDTHxHEIGHT (64 to 16384 each), got '" + v + "'");
            // Of --windowed and --fullscreen, the later one on the command line decides.
            o.fullscreen = false;
        } else if (f == "--screenshot") {
            if (!value(v) || v.empty()) return fail("--screenshot needs a file name");
            o.screenshot = v;
        } else if (f == "--screenshot-at") {
            double s = 0;
            if (!value(v) || !ParseSeconds(v, s)) return fail("--screenshot-at needs seconds, got '" + v + "'");
            o.screenshotAt = s;
        } else if (f == "--run-for") {
            double s = 0;
            if (!value(v) || !ParseSeconds(v, s)) return fail("--run-for needs seconds, got '" + v + "'");
            o.runFor = s;
        } else {
            std::string err;
            // An empty hook tests false and counts as 0, so the flag is reported as unknown.
            int used = gameFlags ? gameFlags(args, i, err) : 0;
            if (used < 0) return fail(err.empty() ? "bad value for " + f : err);
            if (used == 0) return fail("unknown option '" + f + "' (see --help)");
            // The count includes the flag itself and the loop adds one more: a flag at index 3
            // that used 2 arguments sets i to 4, and the next round starts at 5.
            i += static_cast<size_t>(used) - 1;
        }
    }
    return {};
}

std::string UsageText(const std::string& program, const std::string& gameFlagLines) {
    std::string s = "Usage: " + program + " [options]\n\n"
                    "  --help                 show this help and exit\n"
                    "  --data-dir DIR         folder for saves, settings and the log\n"
                    "                         (default $XDG_DATA_HOME/swapnest or ~/.local/share/swapnest)\n"
                    "  --seed N               seed of the random generator\n"
                    "  --scene NAME           start in this scene\n"
                    "  --level N              level to open\n"
                    "  --windowed WxH         window size in pixels (default 1280x720)\n"
                    "  --fullscreen           start in full screen (F11 toggles it)\n"
                    "  --headless             no window and no sound; time runs from event to event\n"
                    "  --screenshot FILE      write a PNG of the screen at --screenshot-at and exit\n"
                    "  --screenshot-at SECS   virtual time of the screenshot (default 0)\n"
                    "  --run-for SECS         quit after this much virtual time\n";
    // Appended exactly as given, so the game's lines must bring their own line breaks.
    if (!gameFlagLines.empty()) s += gameFlagLines;
    s += "\nIn the window: Esc is the back key, F11 toggles full screen, the mouse is the finger.\n";
    return s;
}

}  // namespace engine
