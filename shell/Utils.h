#pragma once
// Small operations every screen shares: the pop-in and pop-out of popups and their parts, fades, the toast,
// the no-video notice, day differences for dated events, the screen fit factor and the room screenshot.
#include <filesystem>
#include <functional>
#include <string>

#include "engine/scene/Math.h"
#include "shell/LocalTime.h"

namespace engine {
class Node;
}

// The centred 2 : 1 cut of a screenshot, in pixels from the top-left, and where the whole shot was written.
struct ScreenshotCut {
    bool ok = false;
    std::filesystem::path file;
    int x = 0, y = 0, width = 0, height = 0;
    engine::Vec2 pivot{0.5f, 0.5f};  // the cut is shown centred on its middle
};

class Utils {
  public:
    // A toast or the no-video notice is on screen: one message at a time.
    static inline bool isLoadAding = false;

    // Shows `node` at scale 0, then after `tt` s grows it to 1.1 x `scale` in 0.2 s and settles to `scale` in
    // 0.2 s.
    static void popScale(engine::Node* node, double tt, float scale = 1.0f);
    // After `tt` s grows `node` to 1.1 in 0.2 s, then shrinks it to 0 in 0.2 s (it stays, invisible).
    static void hideScale(engine::Node* node, double tt);
    // Shows a picture fully transparent white, then after `tt` s fades it in over 0.3 s.
    static void popTrans(engine::Node* image, double tt);
    // After `tt` s fades a picture out over `fadeTime` s.
    static void hideTrans(engine::Node* image, double fadeTime, double tt);
    // A toast with `txt` ("Prefabs/noadtxt" at (0, 160)); dropped while another message shows.
    static void showTxt(const std::string& txt);
    // The no-video notice: the toast template with its own text and place.
    static void showNoVideo();
    // Whole days from year-month-day (at 00:00) to the date of `dateTime`; negative when earlier.
    static int ContnueTime(const LocalDateTime& dateTime, int year, int month, int day);

    // The fit factor of the current screen (1 up to the 1280 x 720 ratio, below 1 on wider screens).
    static float ScreenFactor();
    // Fits a popup's panel to the screen and pops it in; the pop ends at the factor itself, so a panel laid out
    // at a scale other than 1 does not keep it.
    static void AdaptPanel(engine::Node* panel);

    // Writes the screen as "/Screenshot.png" in the data folder and returns its centred 2 : 1 cut.
    static ScreenshotCut CaptureScreenshot();
    // The centred 2 : 1 cut of a screen of this size.
    static ScreenshotCut CutFor(int screenWidth, int screenHeight);
    // How the screen is captured: writes a PNG of the current screen to the path and reports success. The
    // app installs its renderer's capture; without one nothing is captured.
    using ScreenCapture = std::function<bool(const std::filesystem::path&)>;
    static void SetScreenCapture(ScreenCapture capture);

  private:
    static void Toast(const std::string* txt);
};
