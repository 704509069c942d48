#pragma once
// The "game" scene: the screen of one board level. It builds the layout "Prefabs/GameScene" (background, target
// panel with moves, level and energy bar, booster bar, settings button, five-moves banner, skip panel), makes the
// level controller in the layout's "control" node and hands it the panels, then starts the level. Everything a
// later rule fills (target boxes, booster slots, the energy fill, the skip panel) is reachable from the fields
// below, and by the same path from the scene root (e.g. "GameScene/leftDock/targetBg/targets/box0/Text").
#include <array>
#include <string>

#include "engine/scene/SceneManager.h"
#include "engine/scene/Widgets.h"

class GameControl;
class MapGround;

class GameScene : public engine::Scene {
public:
    GameScene() : Scene("game") {}

    // Builds the screen and starts the level; a level that cannot be read leaves a message on the screen.
    void Start() override;
    // Leaving the scene ends the level (its timers and animations stop).
    void OnDestroy() override;

    // The level to play: the --level flag when given, else the wallet's next level.
    static int LevelToPlay();
    // The layout's path.
    static constexpr const char* kLayout = "Prefabs/GameScene";
    // Paths of the named nodes below the layout root.
    static constexpr const char* kTargetPanel = "leftDock/targetBg";
    static constexpr const char* kToolBar = "rightDock/toolBg";

    // ---- the level ----
    GameControl* gameControl = nullptr;  // the level controller (nullptr until Start)
    bool levelLoaded = false;            // the level was read and built
    engine::Node* layout = nullptr;      // the layout root
    MapGround* boardShadow = nullptr;    // the board's shadow: its border tiles darkened, first child of the board

    // ---- target panel ----
    engine::Node* targetBg = nullptr;                     // the panel (slides in at start)
    std::array<engine::Picture*, 2> targetBoxes{};        // the two target boxes ("targets/box0", "box1")
    std::array<engine::Picture*, 2> targetIcons{};        // each box's "icon"
    std::array<engine::Label*, 2> targetTexts{};          // each box's count label "Text"
    std::array<engine::Picture*, 2> targetTicks{};        // each box's completion tick "gou" (hidden)
    engine::Label* moveText = nullptr;                    // moves left ("moves/movesBg/moveText")
    engine::Label* levelText = nullptr;                   // "lv " + level ("lvBg/levelText")
    engine::Picture* energyBar = nullptr;                 // the energy bar frame "juduBg"
    engine::Picture* energyFill = nullptr;                // its fill ("juduBg/fill", fill amount 0..1)
    engine::Picture* energyIcon = nullptr;                // its badge ("juduBg/icon")
    engine::Picture* energyLock = nullptr;                // the locked bar "lock" (hidden)

    // ---- booster bar ----
    engine::Node* toolBg = nullptr;                       // the bar (slides in at start)
    std::array<engine::Button*, 4> toolBtns{};            // slots "tool0".."tool3": hammer, cross, bomb, windmill
    std::array<engine::Picture*, 4> toolIcons{};          // each slot's "icon"
    std::array<engine::Picture*, 4> toolNumBgs{};         // each slot's count badge "numBg"
    std::array<engine::Label*, 4> toolTexts{};            // each slot's count "Text"
    engine::Button* videoTool = nullptr;                  // the video booster "rightDock/videoTool" (hidden)

    // ---- the rest of the screen ----
    engine::Button* settingsBtn = nullptr;                // "settings", top right
    engine::Picture* fiveMoveLeft = nullptr;              // the five-moves banner "m_5MoveLeft", above the top
    engine::Picture* skipPanel = nullptr;                 // the full-screen skip panel "skipPanel" (hidden)
    engine::Picture* skipTip = nullptr;                   // its prompt "skipPanel/tip"

    // Shows the level's targets in the panel: icon and count per target, a lone target's box in the middle.
    void ShowTargets();
    // Shows the booster counts (slot i counts wallet element i + 3); empty counts show the buy badge.
    void ShowToolCounts(const std::array<int, 4>& counts);

private:
    void FindNodes();
    void AddBoardShadow();
    void FitBackground();
    void ShowProblem(const std::string& text);
};
