#pragma once
// The controller of one level: the grid as parallel layers indexed [r][c] (r from the left edge, c from the
// bottom row), the counters and flags of the turn cycle, and the eight rule helpers that change them.
// Everything the rules decide lives in these layers; pieces and blockers are nodes whose pictures only show
// it.
//
// One controller is live per thread (the simulator runs one board per thread); rules reach it through
// GameControl::gameControl. A test or tool can make one without a window: construct it, give it a level (a
// number or a MapData record), call Start(), then drive it with the scheduler.
#include <any>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/BoardTypes.h"
#include "board/MapData.h"
#include "engine/scene/Math.h"
#include "engine/scene/Node.h"
#include "engine/scene/Widgets.h"

class BaseBox;
class Obstacle;
class BigObstacle;
class Cage;
class PaoPao;
class Floor;
class Board;
class MapGround;
class GameMatch;
class GameDown;
class GameClear;
class GameDoObj;
class GameAction;
class GameFinish;
class GameTool;
class GameGuide;
class PassCells;
class TargetLayer;
class ToolPanelCtrl;
class VideoTool;

class GameControl : public engine::Node {
  public:
    GameControl();
    ~GameControl() override;

    // The live controller of this thread, or nullptr outside a level.
    static thread_local GameControl* gameControl;

    // ---- board codes (ChessBoard_Arr); 0 is a playable cell ----
    static constexpr int __Can_Fill_ = -1;    // no cell; falling pieces pass through to the cell below
    static constexpr int __Can_Create_ = -2;  // no cell; the cell below receives new pieces like a top cell
    static constexpr int __Not_Fill_Create_ = -3;  // no cell; a wall that nothing passes

    // ---- cell states (Status_Arr) during a resolve pass ----
    static constexpr int _Disabled_ = 0;                 // takes no part in this pass
    static constexpr int _Available_ = 1;                // normal; only these cells can be newly marked
    static constexpr int _Build_Special_ = 2;            // a special forms here; a first hit only resets it
    static constexpr int _Prepare_To_Clear_ = 3;         // the piece here is cleared this pass
    static constexpr int __Create_Fly_Clear = 4;         // seed of a square: becomes a Fly_Clear
    static constexpr int __Create_Row_Clear_ = 5;        // seed of a horizontal four: becomes a Col_Clear
    static constexpr int __Create_Col_Clear_ = 6;        // seed of a vertical four: becomes a Row_Clear
    static constexpr int __Create_Area_Clear_ = 7;       // seed of crossing lines: becomes an Area_Clear
    static constexpr int __Create_Color_Row_Clear_ = 8;  // seed of a horizontal five: becomes a Color_Clear
    static constexpr int __Create_Color_Col_Clear_ = 9;  // seed of a vertical five: becomes a Color_Clear
    static constexpr int __Create_Qiu_Clear_ = 10;       // seed of three balloons: the balloon pops

    // Hit mark in ObsStatus_Arr: the blocker of the cell takes a hit this pass.
    static constexpr int _Obs_Hit_ = 3;

    // ---- coordinates ----
    int Row_InMap = 9;  // board width: number of columns
    int Col_InMap = 9;  // board height: number of rows

    // Centre of cell (r, c) in board units (80 per cell, board centred on its origin, y up); any r, c.
    engine::Vec3 GetPoint(int r, int c) const;
    // Whether (r, c) lies inside the level's board.
    bool InBoard(int r, int c) const { return r >= 0 && c >= 0 && r < Row_InMap && c < Col_InMap; }

    // ---- layers, all [r][c] at the full capacity ----
    Layer<int> ChessBoard_Arr{};      // board code of the cell
    Layer<int> Status_Arr{};          // state of the cell in the current pass
    Layer<int> ElementType_Arr{};     // colour plan while building: -1 no piece, 0 to choose, else the type
    Layer<BaseBox*> Box_Arr{};        // the piece in the cell
    Layer<Obstacle*> Obstacle_Arr{};  // the blocker filling the cell (a 2 x 2 one from four cells)
    Layer<Cage*> Cage_Arr{};          // the cage over the cell's piece
    Layer<PaoPao*> PaoPao_Arr{};      // the bubble blocker over the cell
    Layer<Floor*> Floor_Arr{};        // the floor tile under the cell
    Layer<int> ObsStatus_Arr{};       // 3 = the cell's blocker takes a hit this pass
    Layer<bool> GrassBg_Arr{};        // the cell is covered by grass
    Layer<bool> GrassSp_Arr{};        // this cell's grass was already counted
    Layer<bool> OilBg_Arr{};          // the cell is covered by oil
    Layer<int> Tp_Up_Arr{};           // entrance portal id (> 0): a piece here leaves through it
    Layer<int> Tp_Down_Arr{};         // exit portal id (> 0): pieces arrive here from that entrance
    Layer<int> NutEnd_Arr{};          // 1 where a duck exit lies
    Layer<int> FlySearch_Arr{};       // flying specials heading for the cell
    Layer<int> Guide_Arr{};           // 1 where the tutorial step allows a swap
    engine::Vec2 Tp_Down_Vec_Arr[20]{};  // exit cell of each portal id (1..19)

    // ---- controller state ----
    bool ControlTouch = false;   // the player's input is accepted
    bool fillDownEnd = true;     // no refill is running
    bool fillWaiting = true;     // one more refill follows the running one (and the first one at start)
    bool doingColor = false;     // a colour-clear effect still plays; refill waits
    bool GuideSwitch = false;    // a tutorial step limits swaps to Guide_Arr
    int ShowTipTime = 0;         // idle seconds for the hint; 100 keeps the hint away
    int m_combo = 1;             // cascade counter of the move
    int m_moveNum = 0;           // moves left
    int m_energy = 0;            // energy bar points (bar shows m_energy / 1000)
    bool m_energyFull = false;   // energy bar full, its reward running
    bool m_energyFull2 = false;  // second stage of the energy reward
    float m_clearTime = -1;      // extra wait a blocker asked for this pass; -1 = none
    bool m_restHeld = false;     // a refill ended while passes still ran; the chain's last pass refills
    float m_superTime = 0;       // wait before a swap of two specials resolves; -1 = none pending
    int m_flyCount = 0;          // flying specials in the air
    int m_curNutNums = 0;        // duck sources placed (ducks and toy boxes)
    int m_existNutNums = 0;      // ducks now on the board
    int m_remainNutNums = 0;     // ducks the target still wants
    bool isExtendOil = false;    // oil spreads at the end of this move
    bool m_hasTimeBombs = false;  // a time bomb was placed (only a level places them): clears look for one
    int m_targetNum = 0;         // number of targets
    std::vector<Target> m_collectTargets;  // the level's targets
    int m_targetCounts[2] = {0, 0};        // what remains of each target
    int m_targetCounts2[2] = {0, 0};       // what remains once flying icons land
    int m_bearNum = 0;                     // festival bears collected
    int m_coinNum = 0;                     // gold won in this level
    int m_toolIndex = -1;                  // selected booster, -1 = none
    int m_clickToolIndex = 0;              // booster button last clicked
    float m_winScale = 0.95f;              // board scale for the screen shape
    std::vector<Creator> m_creators;       // spawn weights of the level
    std::vector<int> m_showList;           // the colour bag new pieces draw from
    std::vector<int> elementSet;           // working copy of the bag while the first colours are chosen

    // ---- helpers, created at scene start in this order ----
    std::unique_ptr<GameMatch> gameMatch;    // match detection and special forming
    std::unique_ptr<GameDown> gameDown;      // gravity, portals and refill
    std::unique_ptr<GameClear> gameClear;    // clearing and special effects
    std::unique_ptr<GameDoObj> gameDoObj;    // blocker reactions
    std::unique_ptr<GameAction> gameAction;  // effect animations, target collection, combination effects
    std::unique_ptr<GameFinish> gameFinish;  // level end, hints and reshuffle
    std::unique_ptr<GameTool> gameTool;      // boosters
    std::unique_ptr<GameGuide> gameGuide;    // in-level tutorial

    // ---- scene objects (made by the controller; the scene layout may restyle them) ----
    engine::Node* m_board = nullptr;        // the board, scaled for the screen; holds the layers below
    MapGround* m_ground = nullptr;          // the board's border tiles
    engine::Node* m_floorLayer = nullptr;   // floor tiles and portal pictures, under the pieces
    engine::Node* m_boxLayer = nullptr;     // pieces
    engine::Node* m_obsLayer = nullptr;     // the blocker layer (obstacles, cages, bubble blockers)
    MapGround* m_grassGround = nullptr;     // the grass or oil overlay, above the board
    engine::Node* m_touchLayer = nullptr;   // touch cells
    engine::Node* m_effectLayer = nullptr;  // transient effects
    engine::Node* m_targetBg = nullptr;     // the target panel
    engine::Node* m_toolBg = nullptr;       // the booster bar
    engine::Label* m_moveText = nullptr;    // moves left
    engine::Label* m_levelText = nullptr;   // "lv " + level number
    std::vector<Board*> m_boards;           // touch cells of the level's rectangle

    // ---- level and start ----
    int m_level = 1;                   // the level this board plays (taken from the save data at scene start)
    std::optional<MapData> m_mapData;  // the record being played; set beforehand to play a record directly
    std::string m_loadError;           // why the level could not be built, empty when it was
    engine::Vec2 m_screenSize{1280, 720};  // screen size for the layout adaptation
    // Whether the board talks to the process-wide shell (event bus, Global); off for simulator threads, which
    // must share nothing with each other.
    bool m_useShell = true;
    // Whether the level build makes the touch cells of its rectangle; off for a simulator thread, which feeds
    // its moves through cells of its own kept for all its plays (nothing but input reads the cells).
    bool m_buildTouchCells = true;

    // Scene start: layout, helpers, flags, the level build, the idle timer. False (with m_loadError) when the
    // level could not be read; nothing is built then.
    bool Start();
    // Scene end: stops the scene's animations and timers and leaves the event bus.
    void End();
    // Plays this record instead of reading the level resource; `checked`: the caller has had its Validate
    // pass already (the simulator checks its level once for all its plays), so the build does not repeat it.
    void SetMapData(MapData data, bool checked = false) {
        m_mapData = std::move(data);
        m_mapDataChecked = checked;
    }

    // Builds the whole board from the level record. False (with m_loadError) when the record cannot be read.
    bool InitMap();
    // Scales the board and panels for wide screens and starts their entry animations.
    void AdaptScreen(float width, float height);
    // Board scale for a screen: 0.95 on the reference shape, smaller on wider screens.
    static float WinScaleFor(float width, float height);

    // ---- colour bag ----
    // Refills the bag from the creators (3 x weight entries per type).
    void SetShowList();
    // Draws one type from the bag (refilling it first when empty or down to one of several spawned types).
    int GetBoxType();
    // Returns a type to the bag (types <= 0 are ignored).
    void RecoverBoxType(int type);
    // True when the bag is not empty and every entry is the same type.
    bool BagHoldsOneType() const;
    // How many distinct types the creators spawn with a weight above 0.
    int CreatorTypes() const;

    // ---- colour plan (no ready-made lines or squares on the first board) ----
    void InitElementObs();
    // Copies the bag into the working set.
    void InitElementSet();
    // Draws a candidate from the working set and removes every copy of it; -1 when the set is empty.
    int GetElementType();
    // Whether type t at (r, c) would make a line of three or a square with the planned neighbours.
    bool MatchElement(int r, int c, int t) const;
    // Horizontal run through (r, c) if it had type t.
    int MatchElementX(int r, int c, int t) const;
    // Vertical run through (r, c) if it had type t.
    int MatchElementY(int r, int c, int t) const;
    // Whether type t at (r, c) completes a 2 x 2 square of planned t.
    bool MatchElementSq(int r, int c, int t) const;

    // ---- building blocks ----
    // A new piece under the piece layer at cell (r, c) (no type yet); the caller initialises it.
    BaseBox* CreateBox(int r, int c);
    // CreateBox placed at `at` instead of on its cell (a refill's new piece waits above it).
    BaseBox* CreateBox(int r, int c, engine::Vec2 at);
    // Removes a blocker from every cell that references it and destroys it.
    void RemoveObstacle(Obstacle* obs);
    // The touch cells of the full rectangle (none where m_buildTouchCells is off).
    void InitBoard();

    // ---- swap input (defined with the touch cells) ----
    // The cell that a piece would swap with in that direction, or (-1, -1) when it cannot take part.
    engine::Vec2 GetBox2ByDirection(BaseBox* box1, Direction direction);
    // Tries the swap of box1 with cell (r2, c2).
    void SwapCenter(BaseBox* box1, int r2, int c2);
    // The refusal nudge towards a direction.
    void NotSwapAction(BaseBox* box1, Direction direction);
    // Exchanges box1 with whatever is at (row2, col2) in the grid and in both pieces' cells.
    void ChangeBoxWithBox(BaseBox* box1, int row2, int col2);
    // Exchanges the cells of two pieces.
    void ChangeBoxWithBox(BaseBox* box1, BaseBox* box2);
    // Keeps the hint away.
    void StopTipAction();
    // Restarts the hint count.
    void StartTipAction();

    // ---- turn cycle (defined with the resolve pass) ----
    // One resolve pass; flag: the pass may end in a refill.
    void DoClear(bool flag);
    // DoClear of a pass whose marked cells the caller has just taken (they must be the board's marks now).
    void DoClear(bool flag, const PassCells& marked);
    // Every cell's state and hit mark back to 1.
    void ResetStatus();
    // The idle timer, every second.
    void OnTimer();
    // End of a refill, once its falls have landed: cascades, deferred refills, then the board comes to rest.
    void FillBoxEnd();
    // Debug hook told after every resolve pass ("pass"), settled refill grid ("refill"), shuffle ("shuffle")
    // and rest ("rest"); tests and the simulator check the board there.
    std::function<void(std::string_view step)> onTurnStep;

    // ---- filled by later work on targets, boosters and the level end ----
    // Shows the moves left.
    void SetMove();
    // Shows the energy bar.
    void SetEnergy();
    // Empties the energy bar once its fly piece is on its way.
    void ResetEnergy();
    // Sets up and presents the level's targets.
    void InitTarget();
    // Shows the target presentation panel (1 s after InitTarget).
    void ShowTarget();
    // The presentation has gone: the tutorial's first step or the start-of-level gifts hand input over.
    void TargetCallBack();
    // Turns the first target box into the gold counter of the bonus round.
    void ChangeCoinTarget();
    std::array<engine::Picture*, 2> m_targetBox{};   // the target boxes of the board's panel
    std::array<engine::Label*, 2> m_targeText{};     // their count labels
    TargetLayer* m_targetLayer = nullptr;            // the target presentation panel while it exists
    engine::Node* m_5MoveLeft = nullptr;             // the banner that warns of five moves left
    engine::Picture* m_energyImage = nullptr;        // the energy bar's fill (0 to 1)
    engine::Picture* m_timeFlyObj = nullptr;         // the energy bar's icon
    std::string twoFlySp = "m3game/ui/energy_icon2";  // its picture when a full bar releases two fly pieces
    engine::Label* m_bearText = nullptr;             // the festival bear counter
    engine::Node* m_skipPanel = nullptr;             // the full-screen panel whose tap skips the bonus round
    // Uses the selected booster on cell (r, c).
    void UseTool(int r, int c);
    // The player pressed slot `index` of the booster bar.
    void OnToolClick(int index);
    // The purchase popup bought the booster of m_clickToolIndex: show the counts and select it.
    void BuyCallBack();
    ToolPanelCtrl* m_toolPanel = nullptr;  // the booster information panel (made on first use)
    VideoTool* m_videoTool = nullptr;      // the video booster button's behaviour
    // Looks of a slot button (index 1: locked) and of its count badge (index 0: buy, 1: count).
    std::array<std::string, 2> toolBgSp{"m3game/ui/tool_slot", "m3game/ui/tool_slot_lock"};
    std::array<std::string, 2> addSp{"m3game/ui/add_bg", "m3game/ui/num_bg"};
    // The booster counters after a reward (ON_GET_REWARD).
    void OnGetReward(const std::any& info);
    // Season-pass badge at start.
    void ShowPassJp();
    // Festival bear counter at start.
    void InitBearUi();
    // Loads the level editor.
    void OnEditerScene();

  private:
    void CreateSceneObjects();
    void CreateHelpers();
    void ClearBoard();
    void PlacePortals(const MapData& d);
    void PlaceGround(const MapData& d);
    void PlaceGrass(const MapData& d);
    void PlaceFloors(const MapData& d);
    void PlaceObstacles(const MapData& d);
    void PlaceBoxes(const MapData& d);
    void PlaceEmptyCells(const MapData& d);
    void PlaceRandomBoxes();
    void PlaceCagesAndBubbles(const MapData& d);
    void PlaceCoats(const MapData& d);
    void SetObstacleAt(int r, int c, Obstacle* obs);
    // Grows a cleared piece to 1.2 and shrinks it away (0.1 s each), after `delay`; the piece is destroyed at
    // the end.
    void PopAway(BaseBox* box, double delay);
    // Destroys the pieces of one pop call, in the order they were popped.
    void RunPops(size_t slot);
    // Drops every pop call still to come, with its pieces (the board is rebuilt under them).
    void CancelPops();
    // Pieces popped for one instant with nothing scheduled between them, destroyed by one call.
    struct PopCall {
        uint64_t timer = 0;  // the call, 0 when the slot is free
        std::vector<BaseBox*> boxes;
    };
    // Seeds a pass drew pieces into whose gathering mark may still be set (freed pieces are renewed as
    // spares, never deleted, while the board lives).
    std::vector<BaseBox*> m_contracted;
    std::vector<PopCall> m_popCalls;  // slots reused once their call has run
    std::vector<BaseBox*> m_popping;  // the pieces of the call running, kept for its buffer
    int m_openPop = -1;               // the call the next pop may join, -1 for none
    int64_t m_openPopDue = 0;         // its due time in micros
    uint64_t m_openPopOrder = 0;      // the place among same-time calls its last piece took
    bool m_started = false;
    bool m_listening = false;       // subscribed to ON_GET_REWARD
    bool m_mapDataChecked = false;  // m_mapData passed its Validate before it was handed over
};
