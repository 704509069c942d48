/*
 * Drives the scheduler, the scene manager and the tweens either from an SDL window loop or from a
 * headless loop. RunApp turns the command line into options, sets data folder, log and seed, and
 * hands over to App::Run, which picks the loop and tears everything down afterwards. Both loops
 * call AfterCallbacks once game code has run, so scene changes and node deletion happen between
 * callbacks and not inside them. The window loop skips drawing when nothing changed, while the
 * headless loop jumps from one due time to the next and draws only for a screenshot.
 */
#include "engine/app/App.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <tuple>

#include "engine/audio/Audio.h"
#include "engine/render/SdlRenderer.h"
#include "engine/scene/Node.h"
#include "engine/scene/PointerInput.h"
#include "engine/scene/SceneManager.h"
#include "engine/store/DataDir.h"
#include "engine/time/Scheduler.h"
#include "engine/tween/Tween.h"
#include "engine/util/Log.h"
#include "engine/util/Random.h"

namespace engine {
namespace {
App* g_current = nullptr;

// Longest sleep of an idle window; the loop wakes at least this often even with nothing due.
constexpr int kMaxIdleWaitMs = 1000;
// Frame time while something animates, when vsync does not pace the loop (Xvfb, software renderer).
constexpr Uint64 kFrameMicros = 16667;
// How long a headless run without a deadline lets repeating calls alone run before it calls the game idle.
constexpr Micros kHeadlessIdleMicros = 5000000;
// Longest real time one frame may advance the game (after a stall the game slows rather than jumps).
constexpr Micros kMaxFrameMicros = 1000000;

// The product is computed in double, so a large counter value does not overflow 64 bits. Only
// differences between two readings are used.
Micros NowMicros() {
    return static_cast<Micros>(SDL_GetPerformanceCounter() * 1000000.0 / SDL_GetPerformanceFrequency());
}
}  // namespace

App::App(AppConfig config, AppOptions options) : config_(std::move(config)), options_(std::move(options)) {
    // A first value from the options; UpdateScreenSize replaces it with the real drawable size
    // once there is a renderer.
    screen_ = {static_cast<float>(options_.windowWidth), static_cast<float>(options_.windowHeight)};
}

App::~App() {
    // Run has normally closed the window already. CloseWindow clears each handle it frees, so a
    // second call does nothing.
    CloseWindow();
    if (g_current == this) g_current = nullptr;
}

App* App::Current() { return g_current; }

void App::Quit(int exitCode) {
    // Only flags are set here; the loops test quit_ after the running callback returns. A later
    // call replaces the exit code.
    quit_ = true;
    exitCode_ = exitCode;
}

Affine App::CanvasToScreen() const {
    // Taken from the scene manager's own mapping, so drawing and pointer positions can never disagree.
    const SceneManager& sm = SceneManager::Instance();
    // The images of the origin and of the two unit vectors give the whole matrix. A mapping that
    // doubles and shifts by (10, 5) yields o = (10, 5), ex = (2, 0) and ey = (0, 2).
    Vec2 o = sm.CanvasToScreen({0, 0}), ex = sm.CanvasToScreen({1, 0}) - o, ey = sm.CanvasToScreen({0, 1}) - o;
    return Affine{ex.x, ex.y, ey.x, ey.y, o.x, o.y};
}

std::optional<double> App::Deadline() const {
    std::optional<double> d;
    if (options_.screenshot) d = options_.screenshotAt;
    // The earlier time wins: a screenshot at 3 s with a run limit of 2 s gives 2 s, and the
    // screenshot is then taken at 2 s.
    if (options_.runFor) d = d ? std::min(*d, *options_.runFor) : *options_.runFor;
    return d;
}

void App::AfterCallbacks() {
    SceneManager& sm = SceneManager::Instance();
    // A scene's Start may queue the next scene at once (a logo that leads on); apply those too, boundedly.
    for (int i = 0; i < 8 && sm.HasPending(); ++i) {
        sm.ApplyPending();
        Node::FlushDestroyed();
    }
    // Also frees nodes that callbacks destroyed without any scene change.
    Node::FlushDestroyed();
}

PointerInput& App::Pointer() const { return PointerInput::Instance(); }

void App::BackKey() {
    // The configured handler replaces the scene's own; the two are not both run.
    if (config_.onBackKey) {
        config_.onBackKey();
    } else if (Scene* s = SceneManager::Instance().Current()) {
        s->OnBackKey();
    }
    AfterCallbacks();
}

bool App::StartFirstScene() {
    const std::string& name = options_.scene.empty() ? config_.firstScene : options_.scene;
    // Checked before loading, so an unknown name ends the run with exit code 2 from either loop.
    if (!SceneManager::IsRegistered(name)) {
        LogError("unknown scene '" + name + "'");
        return false;
    }
    SceneManager::Instance().LoadScene(name);
    AfterCallbacks();
    return true;
}

void App::DrawFrame(SdlRenderer& r) {
    r.BeginFrame(config_.background);
    if (Scene* s = SceneManager::Instance().Current()) DrawTree(*s, r, CanvasToScreen());
}

bool App::SaveScreenshot(const std::filesystem::path& file) {
    // Writes the tweens' current values into the nodes first. The headless loop never does this
    // itself, so the picture would otherwise miss the movement.
    Tweens::ApplyFrame();
    if (renderer_) {
        DrawFrame(*renderer_);
        return renderer_->SaveScreenshot(file);
    }
    Scene* s = SceneManager::Instance().Current();
    if (!s) {
        LogError("screenshot " + file.string() + ": no scene to draw");
        return false;
    }
    return RenderTreeToPng(*s, screen_, CanvasToScreen(), config_.background, file);
}

bool RenderTreeToPng(const Node& root, Vec2 screenPx, const Affine& canvasToScreen, Color background,
                     const std::filesystem::path& file) {
    int w = std::max(1, static_cast<int>(screenPx.x)), h = std::max(1, static_cast<int>(screenPx.y));
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* sr = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    if (!sr) {
        LogError(std::string("offscreen renderer failed: ") + SDL_GetError());
        // The surface may exist even though the renderer on it could not be made.
        if (surface) SDL_FreeSurface(surface);
        return false;
    }
    bool ok;
    {
        // The inner scope ends the wrapper before its SDL renderer is destroyed, and that renderer
        // goes before the surface it draws into.
        SdlRenderer r(sr);
        r.BeginFrame(background);
        DrawTree(root, r, canvasToScreen);
        ok = r.SaveScreenshot(file);
    }
    SDL_DestroyRenderer(sr);
    SDL_FreeSurface(surface);
    return ok;
}

// ---- window ----

bool App::OpenWindow() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        LogError(std::string("no display: ") + SDL_GetError() + " (try --headless)");
        return false;
    }
    // Recorded at once, so CloseWindow balances the start-up even when a later step here fails.
    videoStarted_ = true;
    Uint32 flags = SDL_WINDOW_RESIZABLE | (options_.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    window_ = SDL_CreateWindow(config_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               options_.windowWidth, options_.windowHeight, flags);
    if (!window_) {
        LogError(std::string("the window could not open: ") + SDL_GetError());
        return false;
    }
    SDL_SetWindowMinimumSize(window_, 320, 180);
    sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_PRESENTVSYNC);
    if (!sdlRenderer_) sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!sdlRenderer_) {
        LogError(std::string("no renderer for the window: ") + SDL_GetError());
        return false;
    }
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(sdlRenderer_, &info) == 0) LogInfo(std::string("renderer: ") + info.name);
    renderer_ = std::make_unique<SdlRenderer>(sdlRenderer_);
    UpdateScreenSize();
    return true;
}

void App::CloseWindow() {
    // Reverse order of creation: the wrapper uses the SDL renderer, which belongs to the window.
    renderer_.reset();
    if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
    sdlRenderer_ = nullptr;
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    videoStarted_ = false;
}

void App::UpdateScreenSize() {
    int w = options_.windowWidth, h = options_.windowHeight;
    if (sdlRenderer_) SDL_GetRendererOutputSize(sdlRenderer_, &w, &h);
    // An empty size is ignored, so the last usable one keeps serving the canvas mapping and the
    // pointer.
    if (w <= 0 || h <= 0) return;
    screen_ = {static_cast<float>(w), static_cast<float>(h)};
    SceneManager::Instance().SetScreenSize(w, h);
}

void App::HandleEvent(const SDL_Event& e) {
    // Any event may change what shows (a press look, a resize, an uncovered window).
    dirty_ = true;
    auto toPixels = [&](int x, int y) {
        // The drawable may be larger than the window on high-density screens.
        int ww = 1, wh = 1;
        if (window_) SDL_GetWindowSize(window_, &ww, &wh);
        // With a window 640 wide and a drawable 1280 wide, x = 100 becomes 200. The max keeps a
        // zero window size from dividing.
        return Vec2{x * screen_.x / std::max(1, ww), y * screen_.y / std::max(1, wh)};
    };
    switch (e.type) {
        case SDL_QUIT:
            Quit(0);
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED)
                UpdateScreenSize();
            // A press cannot finish in a window that lost the pointer.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && Pointer().IsDown()) Pointer().Cancel();
            break;
        case SDL_KEYDOWN:
            // A held key would otherwise run the back action or toggle full screen again and
            // again.
            if (e.key.repeat) break;
            if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.scancode == SDL_SCANCODE_AC_BACK) {
                BackKey();
            } else if (e.key.keysym.sym == SDLK_F11 && window_) {
                // The desktop flag contains the plain full-screen bit, so the whole mask is
                // compared rather than tested for non-zero.
                bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
                // Remembered only on the way into full screen, since on the way out the window has
                // the desktop's size.
                if (!full) SDL_GetWindowSize(window_, &windowedW_, &windowedH_);
                SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
                // Without a window manager SDL leaves the window at the desktop's size; give it back its own.
                if (full && windowedW_ > 0) SDL_SetWindowSize(window_, windowedW_, windowedH_);
                UpdateScreenSize();
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT) Pointer().Down(toPixels(e.button.x, e.button.y));
            AfterCallbacks();
            break;
        case SDL_MOUSEMOTION:
            // Motion without a press is not passed on, so hovering does not reach the pointer
            // input.
            if (Pointer().IsDown()) Pointer().Move(toPixels(e.motion.x, e.motion.y));
            AfterCallbacks();
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button == SDL_BUTTON_LEFT) Pointer().Up(toPixels(e.button.x, e.button.y));
            AfterCallbacks();
            break;
        default:
            break;
    }
}

int App::RunWindowed() {
    if (!OpenWindow()) return 1;
    if (config_.onStart) config_.onStart(*this);
    // onStart may already have called Quit; then no scene loads and the loop below is skipped.
    if (!quit_ && !StartFirstScene()) return 2;
    Scheduler& sched = Scheduler::Current();
    const std::optional<double> deadline = Deadline();
    Micros last = NowMicros();
    while (!quit_) {
        const Micros frameStart = NowMicros();
        // A queued scene counts as movement, so the loop does not sleep before applying it.
        const bool animating = Tweens::ActiveCount() > 0 || SceneManager::Instance().HasPending();
        SDL_Event ev;
        if (animating) {
            while (SDL_PollEvent(&ev)) HandleEvent(ev);
        } else {
            // Nothing moves: sleep until an event comes or the next timer (or the deadline) is due.
            int waitMs = kMaxIdleWaitMs;
            double scale = sched.TimeScale();
            // Turns a due time on the game clock into a real wait: 500000 microseconds ahead at
            // time scale 2 gives 250 ms. Rounding up avoids waking just too early, and an overdue
            // time gives 0. The upper bound is the current waitMs, so each call can only shorten
            // the wait. With the clock stopped nothing comes due and the wait stays as it is.
            auto until = [&](Micros due) {
                if (scale <= 0) return;
                double ms = std::ceil(static_cast<double>(due - sched.Now()) / scale / 1000.0);
                waitMs = std::clamp(static_cast<int>(ms), 0, waitMs);
            };
            if (auto next = sched.NextDue()) until(*next);
            if (deadline) until(ToMicros(*deadline));
            if (SDL_WaitEventTimeout(&ev, waitMs)) {
                HandleEvent(ev);
                while (SDL_PollEvent(&ev)) HandleEvent(ev);
            }
        }
        if (quit_) break;
        // What tells whether a timer ran or the scene changed, so an idle wake-up redraws nothing.
        auto signature = [&] {
            return std::make_tuple(sched.NextDue(), sched.PendingCount(), SceneManager::Instance().LoadCount(),
                                   Tweens::ActiveCount());
        };
        // Taken after the events and before the scheduler runs; changes made by events are already
        // covered by dirty_.
        const auto before = signature();
        const Micros now = NowMicros();
        // After a stall of 5 s the game advances by 1 s. Since last is set to now either way, the
        // other 4 s are dropped and not caught up later.
        const Micros real = std::min(now - last, kMaxFrameMicros);
        last = now;
        // A frame that would reach or pass the deadline stops exactly on it, so the final picture
        // shows that moment whatever the frame rate.
        if (deadline && sched.Now() + static_cast<Micros>(real * sched.TimeScale()) >= ToMicros(*deadline)) {
            sched.RunUntil(ToMicros(*deadline));
        } else {
            sched.Tick(real);
        }
        AfterCallbacks();
        if (quit_) break;
        const bool due = deadline && sched.Now() >= ToMicros(*deadline);
        if (signature() != before) dirty_ = true;
        // The deadline frame is drawn even when nothing changed, because the screenshot is read
        // from it.
        if (!animating && !dirty_ && !due) continue;
        dirty_ = false;
        Tweens::ApplyFrame();
        DrawFrame(*renderer_);
        if (due && options_.screenshot) {
            // Read before presenting: afterwards the back buffer is undefined.
            bool ok = renderer_->SaveScreenshot(*options_.screenshot);
            Quit(ok ? 0 : 1);
            break;
        }
        renderer_->Present();
        if (due) {
            Quit(0);
            break;
        }
        if (animating) {
            Micros spent = NowMicros() - frameStart;
            // Fills up only what is left of the frame: after 5000 microseconds the rest is 11667,
            // which sleeps 11 ms. When vsync has already used up the time in Present, nothing is
            // added.
            if (spent < static_cast<Micros>(kFrameMicros)) SDL_Delay(static_cast<Uint32>((kFrameMicros - spent) / 1000));
        }
    }
    return exitCode_;
}

// ---- headless ----

int App::RunHeadless() {
    // There is no renderer here, so the size comes from the options.
    UpdateScreenSize();
    if (config_.onStart) config_.onStart(*this);
    if (!quit_ && !StartFirstScene()) return 2;
    Scheduler& sched = Scheduler::Current();
    SceneManager& sm = SceneManager::Instance();
    const std::optional<double> deadline = Deadline();
    const std::optional<Micros> end = deadline ? std::optional<Micros>(ToMicros(*deadline)) : std::nullopt;
    // Without a deadline the run ends once only repeating calls (countdowns, frame counters) have run for a while
    // with no one-shot call pending and no scene change: nothing is going to happen that they do not repeat.
    Micros lastBusy = sched.Now();
    int loads = sm.LoadCount();
    while (!quit_) {
        std::optional<Micros> next = sched.NextDue();
        // A call due exactly at the end still runs; the first one after it ends the loop.
        if (end && (!next || *next > *end)) break;
        if (!end) {
            if (!next) break;
            // With lastBusy at 2 s and a countdown repeating every second, the calls up to 7 s run
            // and the one due at 8 s ends the run.
            if (sched.PendingOneShots() == 0 && holds_ == 0 && *next > lastBusy + kHeadlessIdleMicros) break;
        }
        sched.Step();
        AfterCallbacks();
        // A pending one-shot call, a scene load or a hold restarts the idle period from the
        // current time.
        if (sched.PendingOneShots() > 0 || sm.LoadCount() != loads || holds_ > 0) {
            lastBusy = sched.Now();
            loads = sm.LoadCount();
        }
    }
    // Quit skips both the move to the deadline and the screenshot.
    if (quit_) return exitCode_;
    if (end) {
        // Carries the clock from the last event to the deadline itself, so tweens are captured at
        // the requested time.
        sched.RunUntil(*end);
        AfterCallbacks();
    }
    if (options_.screenshot) return SaveScreenshot(*options_.screenshot) ? 0 : 1;
    return exitCode_;
}

int App::Run() {
    g_current = this;
    // Cleared so that a Quit from an earlier Run does not end this one.
    quit_ = false;
    exitCode_ = 0;
    InstallPictureAlphaProbe();
    Audio::Instance().Init(options_.headless);
    int rc = options_.headless ? RunHeadless() : RunWindowed();
    // The teardown order matters: onExit still sees the scene, and the nodes are cleared and freed
    // while audio and renderer exist. The window goes last.
    if (config_.onExit) config_.onExit(*this);
    Pointer().Cancel();
    SceneManager::Instance().Clear();
    Node::FlushDestroyed();
    Audio::Instance().Shutdown();
    CloseWindow();
    g_current = nullptr;
    return rc;
}

int RunApp(int argc, char** argv, AppConfig config) {
    AppOptions options;
    const std::string program = argc > 0 && argv[0] ? std::filesystem::path(argv[0]).filename().string() : "swapnest";
    CommandLineResult parsed = ParseCommandLine(argc, argv, options, config.gameFlags);
    if (!parsed.ok) {
        std::fprintf(stderr, "%s: %s\n", program.c_str(), parsed.error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(UsageText(program, config.gameFlagHelp).c_str(), stdout);
        return 0;
    }
    // Must come before the log file is set, because the log lies in the data folder.
    if (options.dataDir) SetDataDir(*options.dataDir);
    SetLogFile(DataDir() / "swapnest.log");
    // Without --seed every run differs; the seed is logged so a run can be repeated.
    uint64_t seed = options.seed ? *options.seed : (static_cast<uint64_t>(std::random_device{}()) << 32) ^ std::random_device{}();
    Random::Global().Seed(seed);
    LogInfo("Swapnest starting, data folder " + DataDir().string() + ", seed " + std::to_string(seed));
    if (config.beforeStart) {
        // Runs with the options, log and seed ready but before an App exists, so returning here
        // leaves no window to close.
        if (std::optional<int> rc = config.beforeStart(options)) return *rc;
    }
    // Both objects are moved from here on; use app.Options() rather than options afterwards.
    App app(std::move(config), std::move(options));
    int rc = app.Run();
    // The app is destroyed only after this, when its destructor has no window left to free because
    // Run closed it.
    SDL_Quit();
    return rc;
}

}  // namespace engine
