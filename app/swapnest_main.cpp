// swapnest: the game in a window (or headless for automation).
#include "engine/app/App.h"
#include "shell/Automation.h"
#include "shell/Utils.h"

int main(int argc, char** argv) {
    engine::AppConfig config;
    config.title = "Swapnest";
    config.firstScene = "Logo";
    config.background = engine::Color::Hex(0x2B1D14);
    // --script drives the game from a file of commands; --dump-save and --write-save are the save tool.
    AutomationFlags automation;
    config.gameFlags = [&automation](const std::vector<std::string>& args, size_t i, std::string& error) {
        return automation.Parse(args, i, error);
    };
    config.gameFlagHelp = AutomationFlags::Help();
    config.beforeStart = [&automation](const engine::AppOptions& options) {
        return automation.BeforeStart(options);
    };
    config.onStart = [&automation](engine::App& app) {
        // Room screenshots and sharing capture what the player sees.
        Utils::SetScreenCapture([&app](const std::filesystem::path& file) { return app.SaveScreenshot(file); });
        automation.OnStart(app);
    };
    return automation.ExitCode(engine::RunApp(argc, argv, config));
}
