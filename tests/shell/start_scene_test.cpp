// The title screen in a headless app: the back key quits only when pressed twice within a second.
#include <gtest/gtest.h>

#include <vector>

#include "engine/app/App.h"
#include "engine/scene/SceneManager.h"
#include "engine/time/Scheduler.h"
#include "engine/tween/Tween.h"
#include "shell/ProcessState.h"
#include "tests/support/LogCapture.h"

namespace {

// Runs the title for up to 10 virtual seconds, pressing back at the given times; returns when the run ended.
double RunWithBackAt(const std::vector<double>& presses, int& exitCode) {
    ResetProcessState();
    engine::Scheduler::Current().Reset();
    engine::Tweens::KillAll();
    engine::AppConfig config;
    config.firstScene = "Start";
    config.onStart = [presses](engine::App&) {
        for (double t : presses) engine::Scheduler::Current().After(t, [] { engine::App::Current()->BackKey(); });
    };
    engine::AppOptions options;
    options.headless = true;
    options.runFor = 10;
    fixtures::LogCapture quiet;  // the title's pictures are not looked up headless, but keep stray lines out
    engine::App app(config, options);
    exitCode = app.Run();
    const double ended = engine::Scheduler::Current().NowSeconds();
    engine::Scheduler::Current().Reset();
    return ended;
}

TEST(StartScene, BackTwiceWithinASecondQuits) {
    int code = -1;
    EXPECT_DOUBLE_EQ(RunWithBackAt({2.0, 2.6}, code), 2.6);
    EXPECT_EQ(code, 0);
    EXPECT_DOUBLE_EQ(RunWithBackAt({2.0, 3.5, 5.0}, code), 10.0) << "presses 1.5 s apart never quit";
    EXPECT_EQ(code, 0);
    EXPECT_DOUBLE_EQ(RunWithBackAt({2.0, 3.5, 4.2}, code), 4.2) << "the window restarts at each press";
}

}  // namespace
