/*
 * Checks calendar arithmetic and screen geometry as plain calculations, then animations, toasts
 * and screenshots on a live scene. The scene tests move virtual time with Run and read node values
 * at chosen moments, so no test waits for a real clock. Scheduler, tweens, scene manager and the
 * toast flag are shared by the whole process, which is why the fixture resets them before and
 * after each test.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "engine/res/Resources.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Widgets.h"
#include "engine/store/DataDir.h"
#include "engine/time/Scheduler.h"
#include "engine/tween/Tween.h"
#include "engine/util/Log.h"
#include "shell/ProcessState.h"
#include "shell/Utils.h"
#include "tests/support/TempDir.h"

namespace {

// The result is positive when the first date is the later one: 30 December to 13 January is 1 day
// to the 31st plus 13, so 14. One second before midnight on the 29th already counts as -1.
TEST(Utils, ContnueTimeCountsCalendarDays) {
    struct Case {
        LocalDateTime when;
        int y, m, d;
        int days;
    };
    const Case cases[] = {
        {{2022, 1, 13, 15, 0, 0}, 2021, 12, 30, 14},  // across the new year, the hour ignored
        {{2021, 12, 30, 0, 0, 0}, 2021, 12, 30, 0},  {{2021, 12, 29, 23, 59, 59}, 2021, 12, 30, -1},
        {{2024, 3, 1, 8, 0, 0}, 2024, 2, 28, 2},  // leap day
        {{2023, 3, 1, 8, 0, 0}, 2023, 2, 28, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utils::ContnueTime(c.when, c.y, c.m, c.d), c.days)
            << c.when.year << "-" << c.when.month << "-" << c.when.day;
    }
}

TEST(Utils, LocalSecondsAreTicksSinceYearOne) {
    // The .NET tick count of 2022-01-13 15:00 divided by ten million.
    EXPECT_EQ(ToLocalSeconds({2022, 1, 13, 15, 0, 0}), 63777682800LL);
    // Ties the day count to the same origin: 63777682800 less the 1642086000 Unix seconds of that
    // clock reading leaves 62135596800, which is 719162 days of 86400 seconds.
    EXPECT_EQ(DaysFromCivil(1970, 1, 1) * 86400, kSecondsTo1970);
    // The last second of a leap year, so an error of one second or one leap day would show as
    // another year or day.
    const LocalDateTime t = FromLocalSeconds(63871286399LL);
    EXPECT_EQ((std::array<int, 6>{t.year, t.month, t.day, t.hour, t.minute, t.second}),
              (std::array<int, 6>{2024, 12, 31, 23, 59, 59}));
    EXPECT_EQ(DayOfYear(t), 366);
    const int64_t now = LocalSecondsNow();
    std::time_t unix = std::time(nullptr);
    std::tm local{};
    localtime_r(&unix, &local);
    // The clock is read twice, so the values may differ slightly; tm_gmtoff turns the UTC count
    // into local wall time.
    EXPECT_NEAR(static_cast<double>(now), static_cast<double>(unix + local.tm_gmtoff + kSecondsTo1970), 2.0);
}

TEST(Utils, ScreenFactorAndScreenshotCut) {
    auto& sm = engine::SceneManager::Instance();
    sm.SetScreenSize(2340, 1080);
    // The factor is the 16:9 width-to-height ratio divided by the screen's own: 1.778 / 2.167 is
    // about 0.82.
    EXPECT_NEAR(Utils::ScreenFactor(), 1080.0 * 1280 / (2340.0 * 720), 1e-6);
    EXPECT_NEAR(Utils::ScreenFactor(), 0.82, 0.005);
    sm.SetScreenSize(1280, 720);
    EXPECT_FLOAT_EQ(Utils::ScreenFactor(), 1.0f);
    // A 4:3 screen would give 1.33 by the same formula, so this shows the cap at 1.
    sm.SetScreenSize(1024, 768);
    EXPECT_FLOAT_EQ(Utils::ScreenFactor(), 1.0f);

    struct Cut {
        int w, h, x, y, cw, ch;
    };
    // The cut is the largest centred 2:1 area. 2340x1080 keeps 2 x 1080 = 2160 columns and starts
    // at (2340 - 2160) / 2 = 90; 1280x720 is too tall, so it keeps 640 rows from 40. The odd width
    // 1025 halves to 512, rounded down.
    for (const Cut c : {Cut{2340, 1080, 90, 0, 2160, 1080}, Cut{1280, 720, 0, 40, 1280, 640},
                        Cut{1025, 768, 0, 128, 1025, 512}, Cut{2000, 1000, 0, 0, 2000, 1000}}) {
        const ScreenshotCut cut = Utils::CutFor(c.w, c.h);
        EXPECT_EQ((std::array<int, 4>{cut.x, cut.y, cut.width, cut.height}),
                  (std::array<int, 4>{c.x, c.y, c.cw, c.ch}))
            << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(cut.pivot.x, 0.5f);
    }
}

class UtilsSceneTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetProcessState();
        engine::Scheduler::Current().Reset();
        engine::Tweens::KillAll();
        engine::SetDataDir(dir_.Path());
        engine::Resources::SetRoot(std::string(SWAPNEST_SOURCE_DIR) + "/resources");
        engine::SceneManager::Register("UtilsTest",
                                       [] { return std::make_unique<engine::Scene>("UtilsTest"); });
        engine::SceneManager::Instance().SetScreenSize(1280, 720);
        // Loading takes effect in ApplyPending, so the current scene is read after it.
        engine::SceneManager::Instance().LoadScene("UtilsTest");
        ASSERT_TRUE(engine::SceneManager::Instance().ApplyPending());
        canvas_ = engine::SceneManager::Instance().Current();
    }
    void TearDown() override {
        engine::SceneManager::Instance().Clear();
        engine::Tweens::KillAll();
        engine::Scheduler::Current().Reset();
        // The capture function is set through a static call and would otherwise carry over into
        // the next test.
        Utils::SetScreenCapture(nullptr);
        ResetProcessState();
    }
    std::vector<engine::Node*> Toasts() const {
        std::vector<engine::Node*> out;
        for (const auto& c : canvas_->Children()) {
            // A destroyed node can stay among the children until it is flushed, so it is skipped
            // here.
            if (c->Name() == "noadtxt" && !c->IsDestroyed()) out.push_back(c.get());
        }
        return out;
    }
    void Run(double s) {
        engine::Scheduler::Current().RunFor(s);
        // Frees the nodes destroyed during the run; a toast pointer taken earlier must not be used
        // once its toast has ended.
        engine::Node::FlushDestroyed();
    }
    fixtures::TempDir dir_;
    // Borrowed from the scene manager, so it must be read again after a scene change.
    engine::Node* canvas_ = nullptr;
};

TEST_F(UtilsSceneTest, PopAndHideScaleFollowTheirTimings) {
    auto* panel = canvas_->Add<engine::Node>("bg");
    panel->SetActive(false);
    // The panel drops to scale 0 at once, waits 0.5 s, overshoots to 1.1 x 0.8 = 0.88 by 0.7 s and
    // settles at 0.8 by 0.9 s.
    Utils::popScale(panel, 0.5, 0.8f);
    EXPECT_TRUE(panel->ActiveSelf());
    EXPECT_FLOAT_EQ(panel->Scale().x, 0.0f);
    Run(0.5 + 0.2);
    EXPECT_NEAR(panel->Scale().x, 0.88f, 1e-5) << "1.1 x the final scale";
    Run(0.2);
    EXPECT_NEAR(panel->Scale().x, 0.8f, 1e-5);

    // The peak here is a plain 1.1, not 1.1 times the panel's 0.8, and the scale reaches 0 at 0.5
    // s.
    Utils::hideScale(panel, 0.1);
    Run(0.3);
    EXPECT_NEAR(panel->Scale().x, 1.1f, 1e-5);
    Run(0.2);
    EXPECT_NEAR(panel->Scale().x, 0.0f, 1e-5);
    EXPECT_TRUE(panel->ActiveSelf()) << "stays, invisible";
}

TEST_F(UtilsSceneTest, AdaptPanelPopsInToTheScreenFactor) {
    engine::SceneManager::Instance().SetScreenSize(2340, 1080);
    const float factor = Utils::ScreenFactor();
    ASSERT_LT(factor, 0.9f);
    // The factor replaces the laid-out scale instead of multiplying it: a panel at 0.8 still ends
    // near 0.82, not 0.66.
    for (float laidOut : {1.0f, 0.8f}) {
        auto* panel = canvas_->Add<engine::Node>("bg");
        panel->SetScale(laidOut);
        Utils::AdaptPanel(panel);
        EXPECT_FLOAT_EQ(panel->Scale().x, 0.0f) << "pops from nothing";
        Run(0.2);
        EXPECT_NEAR(panel->Scale().x, 1.1f * factor, 1e-5);
        Run(0.2);
        EXPECT_NEAR(panel->Scale().x, factor, 1e-5) << "laid out at " << laidOut;
    }
}

TEST_F(UtilsSceneTest, FadesStartTransparentWhite) {
    auto* image = canvas_->Add<engine::Picture>("hint");
    // A colour other than white, so that red reading 1 below proves the fade overwrote it.
    image->SetColor(engine::Color{0.2f, 0.3f, 0.4f, 1});
    Utils::popTrans(image, 0.4);
    EXPECT_FLOAT_EQ(image->GetColor().a, 0.0f);
    EXPECT_FLOAT_EQ(image->GetColor().r, 1.0f);
    Run(0.4 + 0.3);
    EXPECT_FLOAT_EQ(image->GetColor().a, 1.0f);
    Utils::hideTrans(image, 0.5, 0.2);
    Run(0.6);
    EXPECT_GT(image->GetColor().a, 0.0f);
    Run(0.1);
    EXPECT_FLOAT_EQ(image->GetColor().a, 0.0f);
}

TEST_F(UtilsSceneTest, OneToastAtATime) {
    Utils::showTxt("Not enough gold");
    // A second text is dropped, not queued, while isLoadAding is set.
    Utils::showTxt("dropped");
    ASSERT_EQ(Toasts().size(), 1u);
    engine::Node* toast = Toasts()[0];
    EXPECT_EQ(toast->FindAs<engine::Label>("Text")->Text(), "Not enough gold");
    EXPECT_FLOAT_EQ(toast->Position().y, 160.0f);
    EXPECT_TRUE(Utils::isLoadAding);
    Run(0.3);
    EXPECT_NEAR(toast->Scale().x, 1.0f, 1e-5);
    // With the 0.3 s above this makes 1.45 s, by which time the toast is gone and the flag is
    // released.
    Run(1.0 + 0.15);
    EXPECT_TRUE(Toasts().empty());
    EXPECT_FALSE(Utils::isLoadAding);

    Utils::showNoVideo();
    ASSERT_EQ(Toasts().size(), 1u);
    EXPECT_EQ(Toasts()[0]->FindAs<engine::Label>("Text")->Text(),
              "No video is ready yet. Please try again later.");
    EXPECT_FLOAT_EQ(Toasts()[0]->Position().y, -120.0f) << "the template's own place";
    // The notice holds the same flag as a text toast, so it blocks this one too.
    Utils::showTxt("dropped while the notice shows");
    EXPECT_EQ(Toasts().size(), 1u);

    // A scene change that takes the toast away early does not silence later toasts.
    engine::SceneManager::Instance().LoadScene("UtilsTest");
    ASSERT_TRUE(engine::SceneManager::Instance().ApplyPending());
    canvas_ = engine::SceneManager::Instance().Current();
    // Longer than a toast's whole life, so the flag has to clear although its node went with the
    // old scene.
    Run(2.0);
    EXPECT_FALSE(Utils::isLoadAding);
    Utils::showTxt("again");
    EXPECT_EQ(Toasts().size(), 1u);
}

TEST_F(UtilsSceneTest, CaptureScreenshotWritesTheFileAndCutsTheMiddle) {
    std::vector<std::string> lines;
    engine::SetLogHook([](engine::LogLevel, std::string_view l,
                          void* u) { static_cast<std::vector<std::string>*>(u)->emplace_back(l); },
                       &lines);
    engine::SetLogQuiet(true);
    EXPECT_FALSE(Utils::CaptureScreenshot().ok) << "no capture installed";
    // Writes three bytes that are no picture, so the cut checked below can come just from the
    // screen size: (2400 - 2160) / 2 = 120.
    Utils::SetScreenCapture([](const std::filesystem::path& p) {
        std::ofstream(p, std::ios::binary) << "png";
        return true;
    });
    engine::SceneManager::Instance().SetScreenSize(2400, 1080);
    const ScreenshotCut cut = Utils::CaptureScreenshot();
    // The hook holds a pointer to the local lines, so it is removed before an ASSERT can leave the
    // test.
    engine::SetLogHook(nullptr, nullptr);
    engine::SetLogQuiet(false);
    ASSERT_TRUE(cut.ok);
    EXPECT_EQ(cut.file, dir_.Path() / "Screenshot.png");
    EXPECT_TRUE(std::filesystem::exists(cut.file));
    EXPECT_EQ((std::array<int, 4>{cut.x, cut.y, cut.width, cut.height}),
              (std::array<int, 4>{120, 0, 2160, 1080}));
    EXPECT_EQ(lines.back(), "截屏了一张图片: " + cut.file.string());
}

}  // namespace
