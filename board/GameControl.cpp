#include "board/GameControl.h"

#include <algorithm>
#include <vector>

#include "board/BaseBox.h"
#include "board/Board.h"
#include "board/GameDown.h"
#include "board/GameFinish.h"
#include "board/GameGuide.h"
#include "board/GameMatch.h"
#include "board/MapGround.h"
#include "board/rules/BigObstacle.h"
#include "board/rules/Cage.h"
#include "board/rules/EffectKit.h"
#include "board/rules/Floor.h"
#include "board/rules/GameAction.h"
#include "board/rules/GameClear.h"
#include "board/rules/GameDoObj.h"
#include "board/rules/GameTool.h"
#include "board/rules/Obstacle.h"
#include "board/rules/PaoPao.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/ScreenFit.h"
#include "engine/time/Scheduler.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenHooks.h"
#include "engine/util/Log.h"
#include "engine/util/Random.h"
#include "shell/EventMgr.h"
#include "shell/Global.h"

thread_local GameControl* GameControl::gameControl = nullptr;

namespace {
constexpr float kCell = 80;

// Stops every timer and animation of a subtree (the scene's running animations end with the level).
void StopAnimations(engine::Node* n) {
    engine::Scheduler::Current().CancelOwner(n);
    engine::KillTweensOfOwner(n);
    for (const auto& c : n->Children()) StopAnimations(c.get());
}
}  // namespace

GameControl::GameControl() : engine::Node("GameControl") {
    for (auto& col : Status_Arr) col.fill(_Available_);
    CreateSceneObjects();
}

GameControl::~GameControl() {
    if (m_listening)
        EventMgr::Instance().RemoveEventListener(EventType::ON_GET_REWARD, this, &GameControl::OnGetReward);
    if (gameControl == this) gameControl = nullptr;
}

void GameControl::CreateSceneObjects() {
    // Drawing order, back to front: border tiles, floors and portals, the grass or oil overlay, touch cells
    // (invisible), pieces, blockers, effects.
    m_board = Add<engine::Node>("board");
    m_ground = m_board->Add<MapGround>("m3game/map/ground");
    m_ground->SetName("ground");
    m_floorLayer = m_board->Add<engine::Node>("floor");
    m_grassGround = m_board->Add<MapGround>("m3game/map/grass");
    m_grassGround->SetName("grass");
    m_touchLayer = m_board->Add<engine::Node>("touch");
    m_boxLayer = m_board->Add<engine::Node>("boxes");
    m_obsLayer = m_board->Add<engine::Node>("obstacles");
    m_effectLayer = m_board->Add<engine::Node>("effects");
    m_targetBg = Add<engine::Node>("targetBg");
    m_toolBg = Add<engine::Node>("toolBg");
    m_moveText = m_targetBg->Add<engine::Label>("moveText");
    m_levelText = m_targetBg->Add<engine::Label>("levelText");
}

void GameControl::CreateHelpers() {
    gameMatch = std::make_unique<GameMatch>(this);
    gameDown = std::make_unique<GameDown>(this);
    gameClear = std::make_unique<GameClear>(this);
    gameDoObj = std::make_unique<GameDoObj>(this);
    gameAction = std::make_unique<GameAction>(this);
    gameFinish = std::make_unique<GameFinish>(this);
    gameTool = std::make_unique<GameTool>(this);
    gameGuide = std::make_unique<GameGuide>(this);
}

engine::Vec3 GameControl::GetPoint(int r, int c) const {
    return {(r - Row_InMap * 0.5f) * kCell + kCell / 2, (c - Col_InMap * 0.5f) * kCell + kCell / 2, 0};
}

// ---------------------------------------------------------------------------------------------------------------
// Scene start and end

bool GameControl::Start() {
    // The loading overlay ("Prefabs/Loading") is created here and hides itself once the scene loader exists.
    // The "game" scene sets Global.curLevel from the wallet and hands it over in m_level.
    AdaptScreen(m_screenSize.x, m_screenSize.y);
    CreateHelpers();
    ControlTouch = false;
    gameControl = this;
    fillDownEnd = true;
    fillWaiting = true;
    doingColor = false;
    if (!InitMap()) {
        engine::LogError(m_loadError);
        return false;
    }
    if (m_useShell && !m_listening) {
        EventMgr::Instance().AddEventListener(EventType::ON_GET_REWARD, this, &GameControl::OnGetReward);
        m_listening = true;
    }
    engine::Scheduler::Current().InvokeRepeating(this, "OnTimer", 1.0, 1.0, [this] { OnTimer(); });
    // The start of level m_level is reported to analytics here once the outside services exist.
    ShowPassJp();
    InitBearUi();
    m_started = true;
    return true;
}

void GameControl::End() {
    // With no call pending and no tween running anywhere (the simulator empties both before its board goes)
    // the walk would find nothing to stop.
    if (engine::Scheduler::Current().PendingCount() > 0 || engine::Tweens::ActiveCount() > 0)
        StopAnimations(this);
    if (m_listening) {
        EventMgr::Instance().RemoveEventListener(EventType::ON_GET_REWARD, this, &GameControl::OnGetReward);
        m_listening = false;
    }
    if (m_useShell) Global::backToMain = true;
    m_started = false;
    if (gameControl == this) gameControl = nullptr;
}

float GameControl::WinScaleFor(float width, float height) {
    // The board keeps a little margin beyond what popups use on the same screen.
    return 0.95f * engine::ScreenFitFactor(engine::Vec2(width, height));
}

void GameControl::AdaptScreen(float width, float height) {
    m_winScale = 0.95f;
    if (height > 0 && width / height > engine::kWideScreenRatio) {
        const float a = WinScaleFor(width, height);
        m_board->SetScale(a);
        m_targetBg->SetScale(a);
        m_toolBg->SetScale(a);
        m_winScale = a;
    }
    m_board->SetGroupAlpha(0);
    // The entry animations only fade and slide what is seen, and call nothing back.
    if (!fx::Shown()) return;
    engine::DOGroupFade(m_board, 1, 0.5).SetOwner(this);
    // The panels come in from their own sides of the screen.
    engine::DOAnchorPosX(m_targetBg, m_targetBg->Position().x - 400, 0.5).From().SetDelay(0.3).SetOwner(this);
    engine::DOAnchorPosX(m_toolBg, m_toolBg->Position().x + 400, 0.5).From().SetDelay(0.3).SetOwner(this);
}

// ---------------------------------------------------------------------------------------------------------------
// Colour bag

void GameControl::SetShowList() {
    // The bag is made in one allocation rather than grown entry by entry.
    size_t entries = m_showList.size();
    for (const Creator& c : m_creators) entries += static_cast<size_t>(std::max(0, 3 * c.v));
    m_showList.reserve(entries);
    for (const Creator& c : m_creators)
        m_showList.insert(m_showList.end(), static_cast<size_t>(std::max(0, 3 * c.v)), c.k);
}

int GameControl::GetBoxType() {
    // A bag run down to one colour while the level spawns several would hand that colour to every new piece,
    // and a line of it refilled into the top row comes back as the same line for ever; the bag gets its full
    // set again as if it had run empty, a few draws early.
    // Differing ends, the common case, tell at once that the bag holds more than one type.
    if (m_showList.empty() ||
        (m_showList.front() == m_showList.back() && BagHoldsOneType() && CreatorTypes() > 1))
        SetShowList();
    if (m_showList.empty()) {
        // A level without spawn weights still has to give pieces a colour: the six colours evenly.
        return engine::Random::Global().Range(1, 7);
    }
    const int i = engine::Random::Global().Range(0, static_cast<int>(m_showList.size()));
    const int t = m_showList[i];
    m_showList.erase(m_showList.begin() + i);
    return t;
}

void GameControl::RecoverBoxType(int type) {
    if (type > 0) m_showList.push_back(type);
}

bool GameControl::BagHoldsOneType() const {
    // A bag of one type has equal ends; differing ends, the common case, settle it without a walk.
    return !m_showList.empty() && m_showList.front() == m_showList.back() &&
           std::all_of(m_showList.begin(), m_showList.end(), [&](int t) { return t == m_showList.front(); });
}

int GameControl::CreatorTypes() const {
    std::vector<int> kinds;
    for (const Creator& c : m_creators)
        if (c.v > 0 && std::find(kinds.begin(), kinds.end(), c.k) == kinds.end()) kinds.push_back(c.k);
    return static_cast<int>(kinds.size());
}

// ---------------------------------------------------------------------------------------------------------------
// Colour plan

void GameControl::InitElementSet() {
    elementSet = m_showList;
}

int GameControl::GetElementType() {
    if (elementSet.empty()) return -1;
    const int t = elementSet[engine::Random::Global().Range(0, static_cast<int>(elementSet.size()))];
    elementSet.erase(std::remove(elementSet.begin(), elementSet.end(), t), elementSet.end());
    return t;
}

int GameControl::MatchElementX(int r, int c, int t) const {
    int n = 1;
    for (int i = r - 1; i >= 0 && ElementType_Arr[i][c] == t; --i) ++n;
    for (int i = r + 1; i < Row_InMap && ElementType_Arr[i][c] == t; ++i) ++n;
    return n;
}

int GameControl::MatchElementY(int r, int c, int t) const {
    int n = 1;
    for (int i = c - 1; i >= 0 && ElementType_Arr[r][i] == t; --i) ++n;
    for (int i = c + 1; i < Col_InMap && ElementType_Arr[r][i] == t; ++i) ++n;
    return n;
}

bool GameControl::MatchElementSq(int r, int c, int t) const {
    auto is = [&](int rr, int cc) { return InBoard(rr, cc) && ElementType_Arr[rr][cc] == t; };
    // The four squares share their side cells: each side is read once, a corner only past both its sides.
    const bool left = is(r - 1, c), right = is(r + 1, c), down = is(r, c - 1), up = is(r, c + 1);
    return (left && ((down && is(r - 1, c - 1)) || (up && is(r - 1, c + 1)))) ||
           (right && ((down && is(r + 1, c - 1)) || (up && is(r + 1, c + 1))));
}

bool GameControl::MatchElement(int r, int c, int t) const {
    // The answer of MatchElementX, MatchElementY and MatchElementSq without counting the runs: a line of
    // three needs a planned t on each side or two on one side, so a far cell is read only past a near one.
    // The bounds as unsigned, so a cell off either edge fails one compare per axis.
    const unsigned rows = static_cast<unsigned>(std::max(Row_InMap, 0));
    const unsigned cols = static_cast<unsigned>(std::max(Col_InMap, 0));
    auto is = [&](int rr, int cc) {
        return static_cast<unsigned>(rr) < rows && static_cast<unsigned>(cc) < cols &&
               ElementType_Arr[rr][cc] == t;
    };
    const bool left = is(r - 1, c), right = is(r + 1, c);
    if ((left && (right || is(r - 2, c))) || (right && is(r + 2, c))) return true;
    const bool down = is(r, c - 1), up = is(r, c + 1);
    if ((down && (up || is(r, c - 2))) || (up && is(r, c + 2))) return true;
    return (left && ((down && is(r - 1, c - 1)) || (up && is(r - 1, c + 1)))) ||
           (right && ((down && is(r + 1, c - 1)) || (up && is(r + 1, c + 1))));
}

void GameControl::InitElementObs() {
    for (int r = 0; r < Row_InMap; ++r) {
        for (int c = 0; c < Col_InMap; ++c) {
            if (ChessBoard_Arr[r][c] < 0 || Obstacle_Arr[r][c])
                ElementType_Arr[r][c] = -1;
            else if (Box_Arr[r][c])
                ElementType_Arr[r][c] = Box_Arr[r][c]->m_type;
            else
                ElementType_Arr[r][c] = 0;
        }
    }
    // The bag only loses entries here, each the first of its colour: meanwhile it is kept as runs of one
    // colour, so a draw by index and a removal walk a few runs instead of moving every later entry, and it is
    // laid out as entries again at the end.
    struct Run {
        int type = 0;
        int count = 0;
    };
    std::vector<Run> runs;
    for (int t : m_showList) {
        if (!runs.empty() && runs.back().type == t)
            ++runs.back().count;
        else
            runs.push_back({t, 1});
    }
    int left = static_cast<int>(m_showList.size());
    auto entry = [&runs](int i) {
        for (const Run& run : runs) {
            if (i < run.count) return run.type;
            i -= run.count;
        }
        return -1;
    };
    bool took = false;
    for (int c = 0; c < Col_InMap; ++c) {
        for (int r = 0; r < Row_InMap; ++r) {
            if (ElementType_Arr[r][c] != 0) continue;
            // The first candidate is drawn from the bag itself, as GetElementType would draw it from a fresh
            // copy: most cells take it, and only a refused one needs the working set without that colour.
            int t = -1;
            if (left > 0) {
                t = entry(engine::Random::Global().Range(0, left));
                if (MatchElement(r, c, t)) {
                    // The working set: the bag's entries in their order, less that colour.
                    elementSet.clear();
                    for (const Run& run : runs)
                        if (run.type != t) elementSet.insert(elementSet.end(), run.count, run.type);
                    t = GetElementType();
                    while (t != -1 && MatchElement(r, c, t)) t = GetElementType();
                }
            }
            ElementType_Arr[r][c] = t;
            if (t == -1) continue;
            for (Run& run : runs)
                if (run.type == t && run.count > 0) {
                    --run.count;
                    --left;
                    took = true;
                    break;
                }
        }
    }
    if (!took) return;
    m_showList.clear();
    for (const Run& run : runs) m_showList.insert(m_showList.end(), run.count, run.type);
}

// ---------------------------------------------------------------------------------------------------------------
// Board construction

BaseBox* GameControl::CreateBox(int r, int c) {
    return CreateBox(r, c, GetPoint(r, c).xy());
}

BaseBox* GameControl::CreateBox(int r, int c, engine::Vec2 at) {
    if (BaseBox* old = Box_Arr[r][c]) {
        // A second entry for the same cell replaces the first; the old piece must not linger
        // undrawn-but-alive.
        old->m_canRecover = false;
        old->Destroy();
    }
    BaseBox* box = BaseBox::Make(m_boxLayer);
    box->m_row = r;
    box->m_col = c;
    box->SetPosition(at);
    Box_Arr[r][c] = box;
    return box;
}

void GameControl::RemoveObstacle(Obstacle* obs) {
    if (!obs) return;
    for (int r = 0; r < kMapCapacity; ++r)
        for (auto& cell : Obstacle_Arr[r])
            if (cell == obs) {
                cell = nullptr;
                if (gameDown) gameDown->FixedCellsChanged(r);
            }
    obs->Destroy();
}

void GameControl::SetObstacleAt(int r, int c, Obstacle* obs) {
    if (Obstacle* old = Obstacle_Arr[r][c]; old && old != obs) RemoveObstacle(old);
    Obstacle_Arr[r][c] = obs;
    if (gameDown) gameDown->FixedCellsChanged(r);
}

void GameControl::ClearBoard() {
    // The pieces still popping go with the rest: their call must not reach the spares that replace them.
    CancelPops();
    m_contracted.clear();
    for (engine::Node* layer : {m_floorLayer, m_touchLayer, m_boxLayer, m_obsLayer, m_effectLayer})
        layer->DestroyChildren();
    ChessBoard_Arr = {};
    for (auto& col : Status_Arr) col.fill(_Available_);
    ElementType_Arr = {};
    Box_Arr = {};
    Obstacle_Arr = {};
    Cage_Arr = {};
    PaoPao_Arr = {};
    Floor_Arr = {};
    ObsStatus_Arr = {};
    GrassBg_Arr = {};
    GrassSp_Arr = {};
    OilBg_Arr = {};
    Tp_Up_Arr = {};
    Tp_Down_Arr = {};
    NutEnd_Arr = {};
    FlySearch_Arr = {};
    Guide_Arr = {};
    for (auto& v : Tp_Down_Vec_Arr) v = {};
    // The next refill takes its picture of the fixed cells anew, whatever the new board's size.
    if (gameDown) gameDown->FixedCellsChanged();
    m_boards.clear();
    m_showList.clear();
    elementSet.clear();
    m_curNutNums = m_existNutNums = m_remainNutNums = 0;
}

bool GameControl::InitMap() {
    m_loadError.clear();
    if (m_mapData) {
        // A record handed over in code gets the same checks as a file, unless it had them before.
        if (std::string problem = m_mapDataChecked ? std::string() : m_mapData->Validate();
            !problem.empty()) {
            m_loadError = "level " + std::to_string(m_level) + ": " + problem;
            return false;
        }
    } else {
        m_mapData = MapData::Load(m_level, &m_loadError);
        if (!m_mapData) return false;
    }
    const MapData& d = *m_mapData;
    ClearBoard();
    if (!gameMatch) CreateHelpers();
    gameControl = this;  // pieces draw from this board's bag while it is built

    m_creators = d.creators;
    SetShowList();
    m_moveNum = d.move;
    SetMove();
    m_levelText->SetText("lv " + std::to_string(m_level));
    Col_InMap = d.height;
    Row_InMap = d.width;

    PlacePortals(d);
    PlaceGround(d);
    PlaceGrass(d);
    PlaceFloors(d);
    PlaceObstacles(d);
    PlaceBoxes(d);
    PlaceEmptyCells(d);
    for (int r = 0; r < Row_InMap; ++r)
        for (int c = 0; c < Col_InMap; ++c) ChessBoard_Arr[r][c] = d.BoardCode(r, c);
    InitElementObs();
    PlaceRandomBoxes();
    PlaceCagesAndBubbles(d);
    PlaceCoats(d);
    InitBoard();
    InitTarget();
    return true;
}

void GameControl::PlacePortals(const MapData& d) {
    for (auto& v : Tp_Down_Vec_Arr) v = {};
    for (const ObjElement& o : d.objTp) {
        const char* key = nullptr;
        engine::Vec2 at = GetPoint(o.x, o.y).xy();
        if (o.type == 0) {
            Tp_Up_Arr[o.x][o.y] = o.level;
            key = "m3game/hole/tp_down";
        } else if (o.type == 1) {
            Tp_Down_Arr[o.x][o.y] = o.level;
            Tp_Down_Vec_Arr[o.level] = engine::Vec2(static_cast<float>(o.x), static_cast<float>(o.y));
            key = "m3game/hole/tp_up";
        } else if (o.type == 2) {
            NutEnd_Arr[o.x][o.y] = 1;
            key = "m3game/hole/duck_end";
            at.y -= 50;
        }
        if (!key) continue;
        auto* p = m_floorLayer->Add<engine::Picture>("tp", key);
        p->SetNativeSize();
        p->SetPosition(at);
    }
}

void GameControl::PlaceGround(const MapData& d) {
    MapGround::VertexGrid grid{};
    for (int j = 0; j <= d.width; ++j)
        for (int i = 0; i <= d.height; ++i) grid[j][i] = d.GroundCode(j, i);
    m_ground->setData(d.width, d.height, grid);
}

void GameControl::PlaceGrass(const MapData& d) {
    m_grassGround->SetTileSet("m3game/map/grass");
    m_grassGround->InitGrassData(d.width, d.height);
    for (const ObjElement& o : d.objGrass) {
        GrassBg_Arr[o.x][o.y] = true;
        GrassSp_Arr[o.x][o.y] = true;
    }
    if (!d.objGrass.empty()) gameDoObj->JihuoBorad();
}

void GameControl::PlaceFloors(const MapData& d) {
    bool oil = false;
    for (const ObjElement& o : d.objFloor) {
        if (o.type == 1) {
            if (Floor* old = Floor_Arr[o.x][o.y]) old->Destroy();
            Floor* f = Floor::Make(m_floorLayer);
            f->SetPosition(GetPoint(o.x, o.y).xy());
            f->Init(1, o.level);
            Floor_Arr[o.x][o.y] = f;
        } else {
            OilBg_Arr[o.x][o.y] = true;
            oil = true;
        }
    }
    if (oil) gameDoObj->JihuoOilBorad();
}

void GameControl::PlaceObstacles(const MapData& d) {
    for (const ObjElement& o : d.objObstacles) {
        const engine::Vec2 at = GetPoint(o.x, o.y).xy();
        if (o.kind == 1) {
            if (o.type < 1 || o.type > 3) continue;
            BigObstacle* big = m_obsLayer->Add<BigObstacle>();
            big->SetName(o.type == 1   ? "m3game/big_obstacle1"
                         : o.type == 2 ? "m3game/big_obstacle2"
                                       : "m3game/big_obstacle3");
            // Drawn over the middle of its four cells; the rules only use the four references.
            big->SetPosition(at + engine::Vec2(kCell / 2, -kCell / 2));
            if (o.type == 1)
                big->InitPoint(o.x, o.y, o.level);
            else if (o.type == 2)
                big->InitCloth(o.x, o.y);
            else
                big->InitBubbleMachine(o.x, o.y);
            for (int dr = 0; dr < 2; ++dr)
                for (int dc = 0; dc < 2; ++dc) SetObstacleAt(o.x + dr, o.y - dc, big);
            continue;
        }
        Obstacle* obs = Obstacle::Make(m_obsLayer);
        obs->SetPosition(at);
        switch (o.kind) {
            case 2:
                obs->InitBreadMachine();
                break;
            case 3:
                obs->InitToyBox(o.level);
                ++m_curNutNums;
                ++m_existNutNums;
                break;
            case 4:
                obs->InitGiftBox(o.level);
                break;
            case 5:
                obs->InitIceMachine();
                break;
            case 6:
                obs->InitJewelry(o.level, 6);
                break;
            case 7:
                obs->InitColorCorton(o.type, o.level);
                break;
            case 8:
                obs->InitFlowerpot(o.level);
                break;
            default:
                obs->Init(o.type, o.level);
                break;
        }
        SetObstacleAt(o.x, o.y, obs);
    }
}

void GameControl::PlaceBoxes(const MapData& d) {
    for (const ObjElement& o : d.objBoxes) {
        BaseBox* box = CreateBox(o.x, o.y);
        switch (o.kind) {
            case 0:
                box->InitType(o.x, o.y, o.type, o.level);
                break;
            case 1:
                box->InitQiu(o.x, o.y);
                break;
            case 2:
                box->InitJelly(o.x, o.y, o.level);
                break;
            case 3:
                box->InitSoup(o.x, o.y);
                break;
            case 4:
                box->InitGrassBag(o.x, o.y, o.level);
                break;
            case 5:
                box->InitTimeBomb(o.x, o.y, o.type);
                break;
            case 6:
                box->InitDuck(o.x, o.y);
                ++m_curNutNums;
                ++m_existNutNums;
                break;
            case 7:
                box->InitStone(o.x, o.y, o.type, o.level);
                break;
            case 8:
                box->InitGuojiang(o.x, o.y, o.level);
                break;
            default:
                box->InitRandom(o.x, o.y);
                break;
        }
    }
}

void GameControl::PlaceEmptyCells(const MapData& d) {
    for (const ObjElement& o : d.objIce)
        if (o.kind == 1) Status_Arr[o.x][o.y] = _Disabled_;
}

void GameControl::PlaceRandomBoxes() {
    for (int c = 0; c < Col_InMap; ++c) {
        for (int r = 0; r < Row_InMap; ++r) {
            if (ChessBoard_Arr[r][c] < 0 || Status_Arr[r][c] == _Disabled_ || Obstacle_Arr[r][c] ||
                Box_Arr[r][c])
                continue;
            BaseBox* box = CreateBox(r, c);
            const int t = ElementType_Arr[r][c];
            if (t == -1)
                box->InitType(r, c, -1, static_cast<int>(SpecialType::Fly_Clear));
            else
                box->InitType(r, c, t, 0);
        }
    }
}

void GameControl::PlaceCagesAndBubbles(const MapData& d) {
    for (const ObjElement& o : d.objCage) {
        if (Cage* old = Cage_Arr[o.x][o.y]) old->Destroy();
        Cage* cage = Cage::Make(m_obsLayer);
        cage->SetPosition(GetPoint(o.x, o.y).xy());
        cage->Init(o.type, o.level);
        Cage_Arr[o.x][o.y] = cage;
    }
    for (const ObjElement& o : d.objPaoPao) {
        if (PaoPao* old = PaoPao_Arr[o.x][o.y]) old->Destroy();
        PaoPao* pao = m_obsLayer->Add<PaoPao>();
        pao->SetPosition(GetPoint(o.x, o.y).xy());
        pao->Init(o.type, o.level);
        PaoPao_Arr[o.x][o.y] = pao;
        gameDoObj->m_hasBubbles = true;
    }
}

void GameControl::PlaceCoats(const MapData& d) {
    for (const ObjElement& o : d.objRubber) {
        BaseBox* box = Box_Arr[o.x][o.y];
        if (!box) continue;
        if (o.kind == 1)
            box->SetBubble();
        else
            box->SetRubber(o.level);
    }
    for (const ObjElement& o : d.objIce) {
        BaseBox* box = Box_Arr[o.x][o.y];
        if (!box) continue;
        if (o.kind == 0)
            box->SetIce(o.level);
        else if (o.kind == 2)
            box->SetBubble();
    }
}

void GameControl::InitBoard() {
    m_boards.clear();
    if (!m_buildTouchCells) return;
    m_boards.reserve(static_cast<size_t>(Row_InMap * Col_InMap));
    for (int r = 0; r < Row_InMap; ++r) {
        for (int c = 0; c < Col_InMap; ++c) {
            Board* b = Board::Make(m_touchLayer);
            b->SetSize(kCell, kCell);
            b->SetPosition(GetPoint(r, c).xy());
            b->row = r;
            b->col = c;
            m_boards.push_back(b);
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Placeholders that later work on moves, targets, boosters and the level end fills

void GameControl::OnEditerScene() {
    // The loading overlay of scene changes goes in front of this once the scene loader has it.
    engine::SceneManager::Instance().LoadScene("Editer");
}
