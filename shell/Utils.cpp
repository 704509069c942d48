/*
 * Starts scale and fade tweens on scene nodes, shows short messages, and works out day
 * differences, screen fit and screenshot cuts. Two pieces of state last for the whole process: the
 * message flag, which Toast sets and its timer clears, and the capture function, which must be
 * installed before CaptureScreenshot can succeed.
 */
#include "shell/Utils.h"

#include "engine/scene/Node.h"
#include "engine/scene/Prefab.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/ScreenFit.h"
#include "engine/scene/Widgets.h"
#include "engine/store/DataDir.h"
#include "engine/time/Scheduler.h"
#include "engine/tween/Tween.h"
#include "engine/util/Log.h"

namespace {
Utils::ScreenCapture& Capture() {
    static Utils::ScreenCapture capture;
    return capture;
}
}  // namespace

void Utils::popScale(engine::Node* node, double tt, float scale) {
    if (!node) return;
    node->SetActive(true);
    // Set before the sequence starts, so the node just activated stays unseen through the tt
    // delay.
    node->SetScale(0.0f);
    engine::Sequence(node)
        .AppendInterval(tt)
        .Append(engine::DOScale(node, 1.1f * scale, 0.2))
        .Append(engine::DOScale(node, scale, 0.2));
}

void Utils::hideScale(engine::Node* node, double tt) {
    if (!node) return;
    engine::Sequence(node)
        .AppendInterval(tt)
        .Append(engine::DOScale(node, 1.1f, 0.2))
        .Append(engine::DOScale(node, 0.0f, 0.2));
}

void Utils::popTrans(engine::Node* image, double tt) {
    if (!image) return;
    image->SetActive(true);
    image->SetColor(engine::Color{1, 1, 1, 0});
    engine::DOFade(image, 1.0f, 0.3).SetDelay(tt);
}

void Utils::hideTrans(engine::Node* image, double fadeTime, double tt) {
    if (!image) return;
    engine::DOFade(image, 0.0f, fadeTime).SetDelay(tt);
}

void Utils::showTxt(const std::string& txt) {
    Toast(&txt);
}

void Utils::showNoVideo() {
    Toast(nullptr);
}

void Utils::Toast(const std::string* txt) {
    if (isLoadAding) return;
    engine::Node* canvas = engine::SceneManager::Instance().Current();
    if (!canvas) return;
    engine::Node* toast = engine::Prefabs::Instantiate("Prefabs/noadtxt", canvas);
    if (!toast) return;  // the builder has logged why
    // Raised only once the toast exists: the early returns above start no timer, so a flag set
    // before them would block later messages for good.
    isLoadAding = true;
    if (txt) {
        if (auto* label = toast->FindAs<engine::Label>("Text")) label->SetText(*txt);
        toast->SetPosition(0, 160);
    }
    toast->SetScale(0.0f);
    engine::Sequence(toast)
        .Append(engine::DOScale(toast, 1.1f, 0.2))
        .Append(engine::DOScale(toast, 1.0f, 0.1))
        .AppendInterval(1.0)
        .Append(engine::DOScale(toast, 0.0f, 0.15));
    // The flag is cleared by a timer of no scene, so a scene change that destroys the toast early cannot
    // leave it set for the rest of the process.
    std::weak_ptr<const bool> alive = toast->AliveToken();
    // The delay is the sum of the four steps above, 1.45 s. Change both together, or the toast is
    // destroyed mid-shrink or blocks messages after it has vanished. The raw pointer is used only
    // while its token holds true.
    engine::Scheduler::Current().After(0.2 + 0.1 + 1.0 + 0.15, [toast, alive] {
        isLoadAding = false;
        auto a = alive.lock();
        if (a && *a) toast->Destroy();
    });
}

// The time of day plays no part: 2024-03-01 at 23:59 against 2024-02-28 gives 2, the leap day
// included.
int Utils::ContnueTime(const LocalDateTime& dateTime, int year, int month, int day) {
    return static_cast<int>(DaysFromCivil(dateTime.year, dateTime.month, dateTime.day) -
                            DaysFromCivil(year, month, day));
}

float Utils::ScreenFactor() {
    return engine::ScreenFitFactor(engine::SceneManager::Instance().ScreenSize());
}

void Utils::AdaptPanel(engine::Node* panel) {
    if (!panel) return;
    const float factor = ScreenFactor();
    panel->SetScale(panel->Scale() * factor);
    popScale(panel, 0, factor);
}

ScreenshotCut Utils::CutFor(int w, int h) {
    ScreenshotCut cut;
    if (w <= 0 || h <= 0) return cut;
    // 1600 x 720 is wider than 1440, so the cut is 1440 x 720 at x = 80; 1280 x 720 is not, so it
    // is 1280 x 640 at y = 40.
    if (w > 2 * h) {
        cut.width = 2 * h;
        cut.height = h;
        cut.x = (w - cut.width) / 2;
    } else {
        cut.width = w;
        cut.height = w / 2;
        cut.y = (h - cut.height) / 2;
    }
    cut.ok = true;
    return cut;
}

void Utils::SetScreenCapture(ScreenCapture capture) {
    Capture() = std::move(capture);
}

ScreenshotCut Utils::CaptureScreenshot() {
    const engine::Vec2 screen = engine::SceneManager::Instance().ScreenSize();
    ScreenshotCut cut = CutFor(static_cast<int>(screen.x), static_cast<int>(screen.y));
    cut.file = engine::DataDir().string() + "/Screenshot.png";
    // The installed function is tested first, since calling an empty std::function throws. On
    // failure the path and rectangle stay filled in, so callers must look at ok.
    if (!Capture() || !Capture()(cut.file)) {
        engine::LogError("cannot capture the screen to " + cut.file.string());
        cut.ok = false;
        return cut;
    }
    engine::LogInfo("截屏了一张图片: " + cut.file.string());
    return cut;
}
