#pragma once
// The in-level tutorial. Fixed levels show one or more steps when the level starts and after the player's
// moves; a board step darkens all but a few cells and lets only the guided swap or tap through, a screen step
// points at a part of the screen and closes on a tap, a booster step lifts a booster button for the player to
// pick up. Nothing about it is saved: every attempt of such a level plays its tutorial again. One per board,
// owned by GameControl.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Math.h"

class GameControl;
class Guide;

// A board cell of a tutorial file, as (r, c).
struct GuidePoint {
    int x = 0;  // r
    int y = 0;  // c
};

// One step of a level's tutorial ("m3game/guide/level" + N).
struct GuideStep {
    int step = 0;                        // number of the step (design data)
    std::string guideSprite;             // a picture key (design data)
    std::string guideText;               // the text, when the language table has none for the step
    std::vector<GuidePoint> showPoints;  // cells that get a hole in the dark layer
    std::vector<GuidePoint> swapPoints;  // the guided swap (two cells) or tap (one cell)
    bool isShowTap = false;              // a tap anywhere closes the step
    engine::Vec2 maskPos;                // board steps: the text box; screen steps: the hole's centre
    engine::Vec2 maskRect;               // screen steps: the hole's size
};

// The tutorial of one level.
struct GuideConfig {
    int level = 0;                    // the level it belongs to
    std::vector<GuideStep> stepList;  // its steps in order

    // Reads a tutorial file's text; nullopt (with `error`) when it is not one.
    static std::optional<GuideConfig> Parse(std::string_view text, std::string_view name, std::string* error);
    // The resource key of level n's tutorial.
    static std::string Key(int level) { return "m3game/guide/level" + std::to_string(level); }
};

class GameGuide {
  public:
    explicit GameGuide(GameControl* control);
    ~GameGuide();
    GameGuide(const GameGuide&) = delete;
    GameGuide& operator=(const GameGuide&) = delete;

    GameControl* gameControl;           // the board this helper works on
    Guide* gradeTip = nullptr;          // the overlay, made on first use
    int curLevel = 0;                   // the board's level when it started
    int stepNum = 0;                    // progress through the level's tutorial
    std::optional<GuideConfig> config;  // the level's tutorial, loaded once (tests may set it beforehand)

    // Shows the next step if the level has one at this point; true when a step was shown. Runs when the
    // target presentation ends and whenever the board comes back to rest.
    bool ShowGuide();
    // Removes the holes and hides the overlay once the guided action was done.
    void HideGuide();

    // The level's tutorial, loaded on first use; nullptr when the level has none that can be read.
    const GuideConfig* getConfig();
    // The overlay, made under the board's parent at the board's scale when there is none.
    Guide* creteGrade();
    // A board step: the switch on, holes over cells, the guided cells marked, the hand on them.
    void ShowGrade_1();
    // A screen step: a framed hole over part of the screen; a tap runs `action` and closes it.
    void ShowGrade_2(std::function<void()> action);
    // A booster step: booster button `index` lifted above the dark layer with the hand tapping it.
    void ShowGrade_Tool(int index);
    // Shows board step `guideStep`.
    void GuideTip1(const GuideStep& guideStep);
    // Shows screen step `guideStep` with its closing action.
    void GuideTip2(const GuideStep& guideStep, std::function<void()> action);
    // Shows booster step `guideStep` for button `index`.
    void GuideTip3(const GuideStep& guideStep, int index);
    // A screen point (reference screen, origin in the middle) as the overlay places it, for the board's
    // scale.
    engine::Vec2 GetActualPoint(engine::Vec2 pos) const;
    // The same for the screen steps' holes, by the screen's shape.
    engine::Vec2 GetActualPoint2(engine::Vec2 pos) const;

    // Whether the tutorial, still running, hands the player booster button `index` (its booster step lifted
    // it).
    bool OffersTool(int index) const;
    // The overlay while it exists, else nullptr.
    Guide* Tip() const;

    // The text of step n (from 1) of this level.
    std::string StepText(const GuideStep& guideStep, int n) const;

  private:
    // The step at stepNum, or nullptr (logged) when the tutorial has no such step.
    const GuideStep* CurrentStep();
    // Player input off, then the pre-level boosters; the tutorial goes on at step `next`.
    bool BoosterStart(int next);
    // A board point as the overlay's own units.
    engine::Vec2 OverlayPoint(engine::Vec2 boardPoint) const;
    bool m_levelFile = true;  // the board plays a level file (not a record handed over in code)
    int m_offeredTool = -1;   // the booster button the tutorial handed over, -1 when none
    bool m_configTried = false;
    std::weak_ptr<const bool> m_tipAlive;
};
