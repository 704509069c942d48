// The app around the game: command line, headless runs to a virtual time, screenshots in a window and headless,
// and the window's mouse and keys reaching the node tree.
#include <SDL_image.h>

#include <fstream>
#include <sstream>

#include "PlatformFixtures.h"
#include "engine/app/App.h"
#include "engine/scene/PointerInput.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Widgets.h"
#include "engine/store/DataDir.h"
#include "engine/time/Scheduler.h"
#include "engine/tween/Tween.h"
#include "engine/util/Random.h"

using namespace engine;
using namespace platformtest;

namespace {

// What the test scenes build and what they saw.
std::function<void(Scene&)> g_build;
// Log shared by scene callbacks and pointer handlers. Tests compare the whole vector, so a
// missing, extra or reordered entry fails them.
std::vector<std::string> g_seen;
int g_backKeys = 0;

// A scene whose content comes from the running test through g_build. The hook runs inside Start,
// when the App and the scheduler are already in place, so it can add nodes, queue calls and use
// App::Current().
class PlatformScene : public Scene {
public:
    void Start() override {
        // The scene manager has given the root the canvas size.
        if (g_build) g_build(*this);
    }
    void OnBackKey() override { ++g_backKeys; }
};
// Target of the scene change test. It logs the virtual time of its own Start, which shows when the
// queued change was carried out.
class PlatformNextScene : public Scene {
public:
    void Start() override { g_seen.push_back("next@" + std::to_string(Scheduler::Current().NowSeconds())); }
};
// These names are the keys used by Options, Run and LoadScene; a scene registered under another
// string would not be found by them.
SceneRegistrar<PlatformScene> g_reg("PlatformTest");
SceneRegistrar<PlatformNextScene> g_regNext("PlatformNext");

class AppTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { UseHeadlessDrivers(); }
    // Also called by hand at the top of loops that run several cases in one test, so it has to be
    // repeatable: clock, tweens, log and back key count all start afresh.
    void SetUp() override {
        WritePictureFixtures(dir_);
        Scheduler::Current().Reset();
        Tweens::KillAll();
        g_build = nullptr;
        g_seen.clear();
        g_backKeys = 0;
    }
    // g_build often captures locals of the test by reference, so it is dropped here rather than
    // left behind for the next test.
    void TearDown() override {
        Resources::SetRoot({});
        g_build = nullptr;
    }
    AppOptions Options(bool headless, int w = 320, int h = 180) {
        AppOptions o;
        o.headless = headless;
        o.scene = "PlatformTest";
        o.windowWidth = w;
        o.windowHeight = h;
        return o;
    }
    // The App lives only inside this call. What a test checks afterwards must therefore sit
    // outside it: g_seen, captured locals, the scheduler's clock or a written file.
    static int Run(AppOptions o) {
        AppConfig c;
        c.firstScene = "PlatformTest";
        App app(c, std::move(o));
        return app.Run();
    }
    TempDir dir_{"app"};
};

// ---- command line ----

TEST(CommandLine, FlagsFillTheOptions) {
    AppOptions o;
    // Covers both spellings of a value, "--seed=42" in one argument and "--scene Editer" in two.
    auto r = ParseCommandLine({"--data-dir", "/d", "--seed=42", "--scene", "Editer", "--level", "12", "--windowed",
                               "800x600", "--headless", "--screenshot", "s.png", "--screenshot-at", "2.5"},
                              o);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(o.dataDir->string(), "/d");
    EXPECT_EQ(*o.seed, 42u);
    EXPECT_EQ(o.scene, "Editer");
    EXPECT_EQ(*o.level, 12);
    EXPECT_EQ(o.windowWidth, 800);
    EXPECT_EQ(o.windowHeight, 600);
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.screenshot->string(), "s.png");
    EXPECT_DOUBLE_EQ(o.screenshotAt, 2.5);
    EXPECT_FALSE(o.fullscreen);
}

TEST(CommandLine, BadValuesAndUnknownFlagsAreRefused) {
    // Each inner list is a full command line. They cover a missing value, a negative seed,
    // trailing letters after digits, level 0, a size without a height, a size that is well formed
    // but too small, a negative time, an unknown flag and a bare word.
    const std::vector<std::vector<std::string>> bad = {
        {"--seed"},           {"--seed", "-3"},          {"--seed", "12abc"},   {"--level", "0"},
        {"--windowed", "800"}, {"--windowed", "10x10"},  {"--windowed", "axb"}, {"--screenshot-at", "-1"},
        {"--screenshot-at", "soon"}, {"--data-dir"},     {"--bogus"},           {"stray"},
    };
    for (const auto& args : bad) {
        AppOptions o;
        auto r = ParseCommandLine(args, o);
        EXPECT_FALSE(r.ok) << args[0];
        EXPECT_FALSE(r.error.empty());
    }
}

TEST(CommandLine, TheGameAddsItsOwnFlags) {
    std::string script;
    bool dump = false;
    // The hook's result tells the parser how many arguments it used: 0 means the flag is not its
    // own, and -1 means failure with the reason in err.
    FlagHook hook = [&](const std::vector<std::string>& a, size_t i, std::string& err) -> int {
        // The comma operator sets the flag first and then returns 1, since this flag takes no
        // value.
        if (a[i] == "--dump-save") return dump = true, 1;
        if (a[i] == "--script") {
            if (i + 1 >= a.size()) return err = "--script needs a file", -1;
            script = a[i + 1];
            // Two arguments are used up, the flag and its file. With 1 the parser would go on to
            // "go.txt" and refuse it as a stray word.
            return 2;
        }
        return 0;
    };
    AppOptions o;
    auto r = ParseCommandLine({"--dump-save", "--script", "go.txt", "--headless"}, o, hook);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(dump);
    EXPECT_EQ(script, "go.txt");
    EXPECT_TRUE(o.headless);
    r = ParseCommandLine({"--script"}, o, hook);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "--script needs a file");
    // The hook answers 0 and the parser does not know the flag either, so it is refused just as it
    // would be without a hook.
    r = ParseCommandLine({"--other"}, o, hook);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(UsageText("swapnest", "  --script FILE   run a script\n").find("--script FILE"), std::string::npos);
}

TEST_F(AppTest, RunAppSetsUpTheDataFolderLogAndSeed) {
    TempDir data("data");
    std::string dd = data.Path().string();
    // argv will point into these strings, so the vector must stay alive and unchanged until RunApp
    // returns.
    std::vector<std::string> args = {"swapnest", "--headless", "--data-dir", dd, "--scene", "PlatformTest", "--seed",
                                     "7", "--run-for", "1"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    uint64_t firstDraw = 0;
    // Draws the first number inside the scene's Start. It can match a fresh Random(7) below only
    // if the global generator was seeded before the scene started and nothing drew from it in
    // between.
    g_build = [&](Scene&) { firstDraw = Random::Global().Next(); };
    EXPECT_EQ(RunApp(static_cast<int>(argv.size()), argv.data(), AppConfig{}), 0);
    // Takes the log off the file in the data folder before that file is read back.
    SetLogFile({});
    std::ifstream log(data.Path() / "swapnest.log");
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_NE(text.str().find("seed 7"), std::string::npos) << text.str();
    EXPECT_EQ(DataDir(), data.Path());
    Random expected(7);
    EXPECT_EQ(firstDraw, expected.Next());

    // argv holds pointers to mutable char, so the flags are arrays here and not string literals.
    char bogus[] = "--bogus";
    char* bad[] = {argv[0], bogus};
    // Collects the errors that the two failing runs below are expected to log.
    LogCapture quiet;
    EXPECT_EQ(RunApp(2, bad, AppConfig{}), 2);
    AppConfig unknown;
    unknown.firstScene = "NoSuchScene";
    char headless[] = "--headless";
    char* noScene[] = {argv[0], headless};
    // No --scene is given, so the configured first scene is used. An unregistered name ends with
    // exit code 2, like a bad flag, and the name appears in the log.
    EXPECT_EQ(RunApp(2, noScene, unknown), 2);
    SetLogFile({});
    EXPECT_GE(quiet.ErrorsWith("NoSuchScene"), 1);
}

// ---- headless ----

TEST_F(AppTest, HeadlessRunsEventToEventUpToTheVirtualTime) {
    g_build = [](Scene& s) {
        for (double t : {1.0, 2.0, 5.0})
            Scheduler::Current().After(t, [t] { g_seen.push_back("at " + std::to_string(t)); }, &s);
        // A scene change queued from a callback happens before the next event.
        Scheduler::Current().After(2.5, [] { SceneManager::Instance().LoadScene("PlatformNext"); }, &s);
    };
    AppOptions o = Options(true);
    // The calls at 1 and 2 s and the scene change at 2.5 s fit within this limit; the call at 5 s
    // does not, so it must be absent from the log.
    o.runFor = 3;
    EXPECT_EQ(Run(o), 0);
    EXPECT_EQ(g_seen, (std::vector<std::string>{"at 1.000000", "at 2.000000", "next@2.500000"}));
    // The clock ends on the limit itself, not on the last event at 2.5 s.
    EXPECT_DOUBLE_EQ(Scheduler::Current().NowSeconds(), 3.0);
}

TEST_F(AppTest, HeadlessWithoutDeadlineEndsWhenOnlyRepeatingCallsAreLeft) {
    int ticks = 0;
    g_build = [&](Scene& s) {
        Scheduler::Current().Every(1.0, [&] {
            // A run that never ends would be a hang; fail instead.
            if (++ticks > 1000) App::Current()->Quit(9);
        }, &s);
        // A pending one-shot call counts as work, so the run may not stop before 12 s even though
        // the repeating call alone would not hold it.
        Scheduler::Current().After(12, [] { g_seen.push_back("late one-shot"); }, &s);
    };
    // Exit code 0 shows that the run ended by itself and not through the Quit(9) guard.
    EXPECT_EQ(Run(Options(true)), 0);
    EXPECT_EQ(g_seen, std::vector<std::string>{"late one-shot"});
    // The one-shot at 12 s kept it busy; five idle seconds after it the run stopped.
    EXPECT_GE(ticks, 12);
    // 12 s of work plus 5 idle seconds gives about 17 ticks; 18 leaves room for one more at the
    // boundary.
    EXPECT_LE(ticks, 18);
}

TEST_F(AppTest, HeadlessCanBeHeldOpenAndQuit) {
    g_build = [](Scene& s) {
        // With only a repeating call queued, the run would otherwise count as idle and end long
        // before 30 s.
        App::Current()->HoldOpen();
        Scheduler::Current().Every(1.0, [] {
            if (Scheduler::Current().NowSeconds() >= 30) App::Current()->Quit(3);
        }, &s);
    };
    EXPECT_EQ(Run(Options(true)), 3);
    // Quit stops the run at the moment it was called; the clock does not move on to another tick.
    EXPECT_DOUBLE_EQ(Scheduler::Current().NowSeconds(), 30.0);
}

// A red picture over the whole screen that turns blue at 1 s.
void BuildRedThenBlue(Scene& s) {
    // The texture is white because the tint multiplies it: white times red gives pure red, and
    // later pure blue.
    Picture* p = s.Add<Picture>("bg", "fx/white");
    p->StretchToParent();
    p->SetColor(Color(1, 0, 0, 1));
    Scheduler::Current().After(1.0, [p] { p->SetColor(Color(0, 0, 1, 1)); }, p);
}

// Checks the size, the centre and a point close to the top-left corner, so a picture that covers
// just the middle fails. The ASSERT leaves this helper only; the calling test carries on.
void ExpectPng(const fs::path& file, int w, int h, Rgb centre) {
    SDL_Surface* img = IMG_Load(file.string().c_str());
    ASSERT_NE(img, nullptr) << file;
    // Pixels takes over the surface and frees it when this function ends.
    Pixels px(img);
    EXPECT_EQ(px.W(), w);
    EXPECT_EQ(px.H(), h);
    EXPECT_TRUE(Near(px.At(w / 2, h / 2), centre.r, centre.g, centre.b)) << Str(px.At(w / 2, h / 2));
    EXPECT_TRUE(Near(px.At(2, 2), centre.r, centre.g, centre.b)) << Str(px.At(2, 2));
}

TEST_F(AppTest, ScreenshotAtAVirtualTimeShowsThatMoment) {
    // The colour changes at 1 s, so both modes are sampled once before and once after it: 0.5 and
    // 1.5 s headless, 0.2 and 1.1 s in a window.
    struct Case {
        bool headless;
        double at;
        Rgb expected;
    } cases[] = {{true, 0.5, {255, 0, 0}}, {true, 1.5, {0, 0, 255}}, {false, 0.2, {255, 0, 0}},
                 {false, 1.1, {0, 0, 255}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.headless ? "headless" : "window") + " at " + std::to_string(c.at));
        // Puts the clock back to zero; the previous case left it at its own screenshot time.
        SetUp();
        g_build = BuildRedThenBlue;
        AppOptions o = Options(c.headless, 320, 200);
        o.screenshot = dir_.Path() / "shot.png";
        o.screenshotAt = c.at;
        // All cases write to the same path. Without this, a case that wrote nothing could pass on
        // the previous picture.
        fs::remove(*o.screenshot);
        EXPECT_EQ(Run(o), 0);
        ExpectPng(*o.screenshot, 320, 200, c.expected);
        // No runFor is set, so taking the screenshot is what ends the run, with the clock at the
        // requested time.
        EXPECT_NEAR(Scheduler::Current().NowSeconds(), c.at, 1e-6);
    }
}

// Counts how often the window drew it.
class DrawCounter : public Node {
public:
    explicit DrawCounter(int* n) : n_(n) {}
    // Draw is const, so the count goes through a pointer to an int owned by the test, which must
    // outlive the node.
    void Draw(RenderTarget&, const Affine&, const Color&) const override { ++*n_; }

private:
    int* n_;
};

TEST_F(AppTest, IdleWindowDrawsOnlyWhenSomethingChanges) {
    // The upper bound catches a window that redraws while idle, the lower bound one that misses
    // changes. Eight draws in 0.6 s is only about 13 frames a second, which a slow machine should
    // still reach.
    struct Case {
        const char* name;
        bool tween;
        int minDraws, maxDraws;
    } cases[] = {
        // Still for 0.6 s apart from one timer at 0.3 s: the first frame and the timer's frame.
        {"still", false, 1, 3},
        // A tween runs the whole time: frames at the frame rate (loosely, the machine may be busy).
        {"tweening", true, 8, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        int draws = 0;
        g_build = [&](Scene& s) {
            Node* n = s.Add<DrawCounter>(&draws);
            // Moving the node by a single unit is enough of a change to call for a new frame.
            Scheduler::Current().After(0.3, [n] { n->SetPosition(1, 0); }, &s);
            // The tween lasts 5 s, far longer than the 0.6 s run, so something is moving until the
            // end.
            if (c.tween) DOLocalMoveX(n, 100, 5.0);
        };
        AppOptions o = Options(false);
        o.runFor = 0.6;
        EXPECT_EQ(Run(o), 0);
        EXPECT_GE(draws, c.minDraws);
        EXPECT_LE(draws, c.maxDraws);
    }
}

// ---- the window's mouse and keys ----

// Records every pointer event a node hears, with positions.
void Record(Node* n, const std::string& tag) {
    // The tag is copied into each handler because the handlers outlive this call and its reference
    // parameter. Keeping just the pointer for what is fine, as it points to a string literal.
    auto rec = [tag](const char* what) {
        return [tag, what](const PointerEvent& e) {
            g_seen.push_back(tag + " " + what + " " + std::to_string(static_cast<int>(e.position.x)) + "," +
                             std::to_string(static_cast<int>(e.position.y)) + " px " +
                             std::to_string(static_cast<int>(e.screenPosition.x)) + "," +
                             std::to_string(static_cast<int>(e.screenPosition.y)));
        };
    };
    n->onPointerDown = rec("down");
    n->onPointerUp = rec("up");
    n->onClick = rec("click");
}

// Puts the event into SDL's own queue, so it takes the same way through the app's event loop as
// real input. Coordinates are window pixels from the top-left.
void PushMouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
        // For motion events this field is a mask of held buttons, so the movement counts as a drag
        // with the left button. For button events below it means pressed or released.
        e.motion.state = SDL_BUTTON_LMASK;
    } else {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
    }
    SDL_PushEvent(&e);
}

void PushKey(SDL_Keycode key) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    e.key.state = SDL_PRESSED;
    SDL_PushEvent(&e);
}

// Window 640 x 360 shows the 1280 x 720 canvas at half size: canvas (200, 100) is pixel (420, 130).
TEST_F(AppTest, MouseInTheWindowReachesTheNodeTree) {
    g_build = [](Scene& s) {
        Node* target = s.Add<Node>("target");
        // The target is centred here, so its 100 x 100 units cover pixels 395..445 by 105..155.
        // Both the press and the release fall inside, which a click needs.
        target->SetPosition(200, 100);
        target->SetSize(100, 100);
        target->SetRaycastTarget(true);
        Record(target, "target");
        auto& sch = Scheduler::Current();
        sch.After(0.05, [] { PushMouse(SDL_MOUSEBUTTONDOWN, 420, 130); }, &s);
        // Released two pixels away from the press: x is (422 - 320) * 2 = 204 and y is (180 - 132)
        // * 2 = 96 on the canvas, because canvas y points up.
        sch.After(0.10, [] { PushMouse(SDL_MOUSEBUTTONUP, 422, 132); }, &s);
        sch.After(0.15, [] { PushKey(SDLK_ESCAPE); }, &s);
        // Outside the target: nothing hears it.
        sch.After(0.20, [] { PushMouse(SDL_MOUSEBUTTONDOWN, 10, 10); }, &s);
        sch.After(0.25, [] { PushMouse(SDL_MOUSEBUTTONUP, 10, 10); }, &s);
    };
    AppOptions o = Options(false, 640, 360);
    o.runFor = 0.4;
    EXPECT_EQ(Run(o), 0);
    EXPECT_EQ(g_seen, (std::vector<std::string>{"target down 200,100 px 420,130", "target up 204,96 px 422,132",
                                                "target click 204,96 px 422,132"}));
    // Escape reaches the scene as its back key, once for one key press.
    EXPECT_EQ(g_backKeys, 1);
}

TEST_F(AppTest, F11TogglesFullScreenAndTheCanvasFollows) {
    // SDL video is started briefly just to ask for the desktop size, then shut down again before
    // the App runs.
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    SDL_DisplayMode desktop;
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // Full screen would then have the same size as the window, and the test could not tell the two
    // apart.
    if (desktop.w == 640 && desktop.h == 360) GTEST_SKIP() << "the desktop is the window's size";
    std::vector<Vec2> sizes;
    g_build = [&](Scene& s) {
        auto& sch = Scheduler::Current();
        // Each size is read 0.1 s after its key press, which gives the window time to change
        // before it is measured.
        sch.After(0.05, [] { PushKey(SDLK_F11); }, &s);
        sch.After(0.15, [&] { sizes.push_back(SceneManager::Instance().ScreenSize()); }, &s);
        sch.After(0.20, [] { PushKey(SDLK_F11); }, &s);
        sch.After(0.30, [&] { sizes.push_back(SceneManager::Instance().ScreenSize()); }, &s);
    };
    AppOptions o = Options(false, 640, 360);
    o.runFor = 0.35;
    EXPECT_EQ(Run(o), 0);
    // Stops the test here if a sample is missing, since both elements are indexed below.
    ASSERT_EQ(sizes.size(), 2u);
    EXPECT_EQ(sizes[0], Vec2(static_cast<float>(desktop.w), static_cast<float>(desktop.h)));
    EXPECT_EQ(sizes[1], Vec2(640, 360));
    // The canvas stays 1280 wide whatever the screen.
    EXPECT_FLOAT_EQ(SceneManager::Instance().CanvasSize().x, 1280);
}

TEST_F(AppTest, DragInTheWindowGoesToTheDragHandler) {
    g_build = [](Scene& s) {
        Node* target = s.Add<Node>("target");
        // Centred on the canvas, this covers pixels 220..420 by 80..280, so the whole drag stays
        // on the target.
        target->SetSize(400, 400);
        target->SetRaycastTarget(true);
        auto rec = [](const char* what) { return [what](const PointerEvent&) { g_seen.push_back(what); }; };
        target->onPointerDown = rec("down");
        target->onBeginDrag = rec("begin");
        target->onDrag = [](const PointerEvent& e) {
            g_seen.push_back("drag " + std::to_string(static_cast<int>(e.delta.x)));
        };
        target->onEndDrag = rec("end");
        target->onPointerUp = rec("up");
        auto& sch = Scheduler::Current();
        sch.After(0.05, [] { PushMouse(SDL_MOUSEBUTTONDOWN, 320, 180); }, &s);
        sch.After(0.10, [] { PushMouse(SDL_MOUSEMOTION, 340, 180); }, &s);
        sch.After(0.15, [] { PushMouse(SDL_MOUSEMOTION, 350, 180); }, &s);
        sch.After(0.20, [] { PushMouse(SDL_MOUSEBUTTONUP, 350, 180); }, &s);
    };
    AppOptions o = Options(false, 640, 360);
    o.runFor = 0.3;
    EXPECT_EQ(Run(o), 0);
    // Canvas deltas are twice the pixel movement in a half-size window.
    EXPECT_EQ(g_seen, (std::vector<std::string>{"down", "begin", "drag 40", "drag 20", "up", "end"}));
}

// Taps through the window: what lies on top decides who hears them.
TEST_F(AppTest, WhatLiesOnTopDecidesWhoHearsATap) {
    struct Case {
        const char* name;
        bool panel;       // a full-screen raycast panel over the button
        bool alphaHit;    // the button is a half-transparent picture with an alpha threshold
        int tapX;         // pixel x of the tap (the button spans 370..470, its opaque half 370..420)
        bool clicked;
    } cases[] = {
        {"plain button", false, false, 450, true},
        {"under a panel", true, false, 400, false},
        {"opaque half", false, true, 390, true},
        {"transparent half", false, true, 450, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        int clicks = 0;
        g_build = [&](Scene& s) {
            // The second picture is opaque on its left half only, so the same rectangle has a part
            // that can be tapped and a part that cannot.
            Button* b = s.Add<Button>("button", c.alphaHit ? "fx/lefthalf" : "fx/red");
            b->SetPosition(200, 100);
            b->SetSize(200, 200);
            if (c.alphaHit) b->SetAlphaHitThreshold(0.1f);
            b->AddListener([&] { ++clicks; });
            if (c.panel) {
                // Added after the button, so it lies on top. It has no handlers, yet as a raycast
                // target it still keeps the tap from the button.
                Node* panel = s.Add<Node>("panel");
                panel->StretchToParent();
                panel->SetRaycastTarget(true);
            }
            int x = c.tapX;
            // Pixel row 130 is canvas y = (180 - 130) * 2 = 100, the middle of the button, so only
            // x decides between the cases.
            Scheduler::Current().After(0.05, [x] { PushMouse(SDL_MOUSEBUTTONDOWN, x, 130); }, &s);
            Scheduler::Current().After(0.10, [x] { PushMouse(SDL_MOUSEBUTTONUP, x, 130); }, &s);
        };
        AppOptions o = Options(false, 640, 360);
        o.runFor = 0.2;
        EXPECT_EQ(Run(o), 0);
        EXPECT_EQ(clicks, c.clicked ? 1 : 0);
    }
}

TEST_F(AppTest, HeadlessAutomationInjectsTheSamePointerEvents) {
    int clicks = 0;
    g_build = [&](Scene& s) {
        Button* b = s.Add<Button>("button", "fx/red");
        // The canvas is 1280 wide on a 320 pixel screen, so 200 units are 50 pixels and the button
        // spans x 135..185.
        b->SetSize(200, 200);
        b->AddListener([&] { ++clicks; });
        Scheduler::Current().After(1.0, [] {
            // The headless screen is 320 x 180: its centre is the canvas origin.
            App::Current()->Pointer().Down({160, 90});
            // Press and release happen in one callback with no time between them, and still make a
            // click.
            App::Current()->Pointer().Up({160, 90});
        }, &s);
    };
    // No runFor is needed: once the one-shot call has run, nothing is pending and the run ends by
    // itself.
    EXPECT_EQ(Run(Options(true)), 0);
    EXPECT_EQ(clicks, 1);
}

}  // namespace
