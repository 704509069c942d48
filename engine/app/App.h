#pragma once
// The program around the game: command line, data folder and log, the window or a headless run, the frame
// loop, input and the screenshot. The game's main() fills an AppConfig and calls RunApp.
//
// The window loop polls events, advances the scheduler by the real frame time, applies a pending scene change,
// frees destroyed nodes, applies the tweens' values for the frame, draws the current scene and presents. While
// nothing animates it sleeps in the event wait until the next timer is due. A headless run has no window and
// no sound and jumps from event to event; asked for a screenshot it draws with SDL's software renderer into
// an offscreen surface.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/app/CommandLine.h"
#include "engine/scene/Math.h"

struct SDL_Window;
struct SDL_Renderer;
union SDL_Event;

namespace engine {

class SdlRenderer;
class PointerInput;
class App;

struct AppConfig {
    std::string title = "Swapnest";
    // The scene shown first when --scene is not given.
    std::string firstScene = "Logo";
    // What shows where no node draws.
    Color background{0, 0, 0, 1};
    // The game's own flags (see FlagHook) and their --help lines.
    FlagHook gameFlags;
    std::string gameFlagHelp;
    // After the command line, data folder, log and seed are set and before any window opens; a value ends the
    // program with that exit code (flags such as --dump-save that print and leave).
    std::function<std::optional<int>(const AppOptions&)> beforeStart;
    // After the window (or headless set-up), renderer and audio exist, before the first scene loads.
    std::function<void(App&)> onStart;
    // The back key (Esc); by default the current scene's OnBackKey.
    std::function<void()> onBackKey;
    // Before the scene is cleared at exit.
    std::function<void(App&)> onExit;
};

class App {
public:
    App(AppConfig config, AppOptions options);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // The running app (nullptr outside Run).
    static App* Current();

    // Sets everything up, runs until Quit, the window closes, --run-for or the screenshot ends it, or a headless
    // run is idle (no one-shot call pending, no scene change, for 5 virtual seconds); returns the exit code.
    int Run();
    // Ends the loop after the current callback.
    void Quit(int exitCode = 0);
    // Whether Quit was called and the loop is about to end.
    bool Quitting() const { return quit_; }

    // The command line this run was started with; Headless is its --headless.
    const AppOptions& Options() const { return options_; }
    bool Headless() const { return options_.headless; }
    // Pointer dispatch into the current scene (the mouse feeds it; automation injects events there too).
    PointerInput& Pointer() const;
    // Screen size in pixels (the window's drawable size, or the headless screen's).
    Vec2 ScreenSize() const { return screen_; }
    // Canvas units to screen pixels for the current screen.
    Affine CanvasToScreen() const;
    // The window's renderer (nullptr when headless).
    SdlRenderer* Renderer() const { return renderer_.get(); }

    // Draws the current scene and writes it as a PNG (window or headless; a headless run draws offscreen).
    bool SaveScreenshot(const std::filesystem::path& file);
    // Keeps a headless run going while it is idle (a script waiting on the game); balanced by Release.
    void HoldOpen() { ++holds_; }
    void ReleaseHold() {
        if (holds_ > 0) --holds_;
    }
    // Runs the back key as Esc would.
    void BackKey();

private:
    bool OpenWindow();
    void CloseWindow();
    int RunWindowed();
    int RunHeadless();
    void HandleEvent(const SDL_Event& e);
    void UpdateScreenSize();
    void AfterCallbacks();
    void DrawFrame(SdlRenderer& r);
    bool StartFirstScene();
    std::optional<double> Deadline() const;

    AppConfig config_;
    AppOptions options_;
    Vec2 screen_{1280, 720};
    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdlRenderer_ = nullptr;
    std::unique_ptr<SdlRenderer> renderer_;
    bool quit_ = false;
    int exitCode_ = 0;
    int holds_ = 0;
    bool videoStarted_ = false;
    bool dirty_ = true;                  // the window needs drawing even though nothing animates
    int windowedW_ = 0, windowedH_ = 0;  // the window's size before F11 made it full screen
};

// The whole program: parses the command line (printing --help or an error), then runs the app. For main().
int RunApp(int argc, char** argv, AppConfig config);

// Draws a tree with SDL's software renderer into an offscreen surface of this size and writes a PNG.
bool RenderTreeToPng(const class Node& root, Vec2 screenPx, const Affine& canvasToScreen, Color background,
                     const std::filesystem::path& file);

}  // namespace engine
