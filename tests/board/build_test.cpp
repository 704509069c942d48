// Building a board from a level record: coordinates, the scene start, the colour bag and plan, blockers,
// portals, overlays, coats and touch cells, and the board check.
#include <set>
#include <sstream>
#include <type_traits>

#include <gtest/gtest.h>

#include "LevelFixture.h"
#include "board/BaseBox.h"
#include "board/Board.h"
#include "board/BoardCheck.h"
#include "board/GameControl.h"
#include "board/GameDown.h"
#include "board/GameFinish.h"
#include "board/GameGuide.h"
#include "board/GameMatch.h"
#include "board/MapGround.h"
#include "board/rules/BigObstacle.h"
#include "board/rules/Cage.h"
#include "board/rules/Floor.h"
#include "board/rules/GameAction.h"
#include "board/rules/GameClear.h"
#include "board/rules/GameDoObj.h"
#include "board/rules/GameTool.h"
#include "board/rules/Obstacle.h"
#include "board/rules/PaoPao.h"
#include "engine/time/Scheduler.h"
#include "engine/util/Log.h"
#include "shell/EventMgr.h"
#include "shell/Global.h"

using boardfx::BoardTest;
using boardfx::Obj;
using boardfx::PlainLevel;
using nlohmann::json;

using BoardBuild = BoardTest;

// The first index runs along x and the second up y, in steps of 80 around the middle: x = (r - (w
// - 1) / 2) * 80, and y likewise from c and h. On an 8 x 8 board cell (0, 0) gives -3.5 * 80 =
// -280. Indices outside the board follow the same sum, which new pieces above the top row depend
// on.
TEST_F(BoardBuild, GetPointCentresCellsOnTheBoardOrigin) {
    GameControl g;
    struct Case {
        int w, h, r, c;
        float x, y;
    };
    const Case cases[] = {
        {9, 9, 0, 0, -320, -320},  {8, 8, 0, 0, -280, -280}, {9, 9, 8, 8, 320, 320},
        {9, 9, 4, 9, 0, 400},  // one cell above the top row, where new pieces start
        {7, 5, -1, 0, -320, -160},
    };
    for (const Case& k : cases) {
        // Row_InMap is the width and Col_InMap the height, so r has to stay below the first and c
        // below the second throughout these tests.
        g.Row_InMap = k.w;
        g.Col_InMap = k.h;
        EXPECT_EQ(g.GetPoint(k.r, k.c), engine::Vec3(k.x, k.y, 0))
            << k.w << "x" << k.h << " (" << k.r << ", " << k.c << ")";
    }
}

// Follows one board from start to End. End has to undo what the start registered outside the
// board: the idle timer, the event listener and the static pointer, each of which would otherwise
// lead to a board that is no longer in play.
TEST_F(BoardBuild, SceneStartCreatesTheHelpersSetsTheFlagsAndStartsTheIdleTimer) {
    GameControl& g = Build(PlainLevel(6, 5));
    EXPECT_EQ(GameControl::gameControl, &g);
    ASSERT_TRUE(g.gameMatch && g.gameDown && g.gameClear && g.gameDoObj && g.gameAction && g.gameFinish &&
                g.gameTool && g.gameGuide);
    EXPECT_EQ(g.gameMatch->gameControl, &g);
    EXPECT_EQ(g.gameGuide->gameControl, &g);
    EXPECT_FALSE(g.ControlTouch);
    EXPECT_TRUE(g.fillDownEnd);
    EXPECT_TRUE(g.fillWaiting);
    EXPECT_FALSE(g.doingColor);
    EXPECT_EQ(g.m_combo, 1);
    EXPECT_EQ(g.m_toolIndex, -1);
    EXPECT_FLOAT_EQ(g.m_clearTime, -1);
    EXPECT_EQ(g.m_moveNum, 25);
    EXPECT_EQ(g.m_moveText->Text(), "25");
    EXPECT_EQ(g.Row_InMap, 6);
    EXPECT_EQ(g.Col_InMap, 5);
    EXPECT_TRUE(engine::Scheduler::Current().IsInvoking(&g, "OnTimer"));
    // The count is taken while the board is running and compared after End, so listeners that
    // belong to others do not matter; exactly one has to go.
    const size_t listeners = EventMgr::Instance().ListenerCount(EventType::ON_GET_REWARD);
    EXPECT_GE(listeners, 1u);
    // Cleared first, so that finding it true below proves that End set it.
    Global::backToMain = false;
    g.End();
    EXPECT_FALSE(engine::Scheduler::Current().IsInvoking(&g, "OnTimer"));
    EXPECT_EQ(GameControl::gameControl, nullptr);
    EXPECT_EQ(EventMgr::Instance().ListenerCount(EventType::ON_GET_REWARD), listeners - 1);
    EXPECT_TRUE(Global::backToMain);
}

TEST_F(BoardBuild, ScreenAdaptationScalesOnlyWideScreens) {
    GameControl g;
    // At 16:9 m_winScale already holds the 0.95 factor, yet the board stays at scale 1. The two
    // values agree only once the screen is wider and the scale is applied.
    g.AdaptScreen(1280, 720);
    EXPECT_FLOAT_EQ(g.m_winScale, 0.95f);
    EXPECT_FLOAT_EQ(g.m_board->Scale().x, 1);
    g.AdaptScreen(2400, 1080);  // 20:9
    // The height-to-width ratio relative to 720:1280, times 0.95: 0.45 * 1.7778 * 0.95 is about
    // 0.76. Board, target panel and tool panel must all take the same value to keep their
    // proportions to each other.
    const float a = 1080.0f * 1280 * 0.95f / (2400.0f * 720);
    EXPECT_FLOAT_EQ(g.m_winScale, a);
    EXPECT_FLOAT_EQ(g.m_board->Scale().x, a);
    EXPECT_FLOAT_EQ(g.m_targetBg->Scale().y, a);
    EXPECT_FLOAT_EQ(g.m_toolBg->Scale().x, a);
}

TEST_F(BoardBuild, ARefusedLevelBuildsNothingAndReportsWhy) {
    MapData d;  // no board codes at all
    gc = std::make_unique<GameControl>();
    gc->m_level = 17;
    // The data is handed over before Start, which then has to refuse it. The number 17 serves only
    // to be found in the error text, next to the name of the field at fault.
    gc->SetMapData(d);
    // The refusal is expected, so logging is silenced just around the call and switched back on at
    // once for whatever follows.
    engine::SetLogQuiet(true);
    EXPECT_FALSE(gc->Start());
    engine::SetLogQuiet(false);
    EXPECT_NE(gc->m_loadError.find("level 17"), std::string::npos) << gc->m_loadError;
    EXPECT_NE(gc->m_loadError.find("boradData"), std::string::npos) << gc->m_loadError;
    EXPECT_EQ(gc->m_boxLayer->ChildCount(), 0u);
    EXPECT_FALSE(engine::Scheduler::Current().IsInvoking(gc.get(), "OnTimer"));

    // A level number without a resource is refused the same way.
    auto g2 = std::make_unique<GameControl>();
    g2->m_level = 999999;
    engine::SetLogQuiet(true);
    EXPECT_FALSE(g2->Start());
    engine::SetLogQuiet(false);
    EXPECT_NE(g2->m_loadError.find("999999"), std::string::npos);
}

TEST_F(BoardBuild, TheWallOfTheFirstNineEntriesRunsAlongTheTopRow) {
    json j = PlainLevel(9, 9);
    // The entries begin with the top row while c counts up from the bottom, so entry i of these
    // nine is cell (i, 8). In a 5 x 5 level entry 0 is (0, 4) for the same reason.
    for (int i = 0; i < 9; ++i) j["boradData"][i] = -3;
    GameControl& g = Build(j);
    for (int r = 0; r < 9; ++r) {
        EXPECT_EQ(g.ChessBoard_Arr[r][8], GameControl::__Not_Fill_Create_);
        // The bottom row is checked as well, so that a board read upside down would fail.
        EXPECT_EQ(g.ChessBoard_Arr[r][0], 0);
        EXPECT_EQ(g.Box_Arr[r][8], nullptr) << "no piece on a wall";
        EXPECT_NE(g.Box_Arr[r][7], nullptr);
    }
    EXPECT_TRUE(CheckInvariants(g).empty());
}

// Each creator is a pair of type and weight, and puts three entries per unit of weight into the
// bag. A weight of 2 gives six entries, and a weight of 0 gives none.
TEST_F(BoardBuild, TheColourBagHoldsThreeEntriesPerWeightAndNothingOfWeightZero) {
    GameControl g;
    g.m_creators = {{1, 1}, {2, 1}};
    g.SetShowList();
    EXPECT_EQ(g.m_showList, (std::vector<int>{1, 1, 1, 2, 2, 2}));
    g.m_showList.clear();
    g.m_creators = {{4, 2}, {5, 0}, {7, 1}};
    g.SetShowList();
    EXPECT_EQ(std::count(g.m_showList.begin(), g.m_showList.end(), 4), 6);
    EXPECT_EQ(std::count(g.m_showList.begin(), g.m_showList.end(), 5), 0);
    EXPECT_EQ(std::count(g.m_showList.begin(), g.m_showList.end(), 7), 3);

    // Drawing removes one entry at a time; a bag of one type is refilled only when it has run empty.
    g.m_creators = {{4, 1}};
    g.m_showList.clear();
    g.SetShowList();
    // A multiset, because the same type drawn three times has to count as three.
    std::multiset<int> drawn;
    for (int i = 0; i < 3; ++i) drawn.insert(g.GetBoxType());
    EXPECT_TRUE(g.m_showList.empty());
    EXPECT_EQ(drawn.count(4), 3u);
    // The fourth draw finds the bag empty, refills it with three entries and takes one of them,
    // which leaves two.
    const int t = g.GetBoxType();
    EXPECT_EQ(g.m_showList.size(), 2u);
    EXPECT_EQ(t, 4);
    g.m_showList.resize(8, 4);

    // -1 and 0 are not colours, so handing them back must not put them in the bag, where a later
    // draw would bring them out as pieces. Type 3 is accepted even though the current creators do
    // not list it.
    g.RecoverBoxType(-1);
    g.RecoverBoxType(0);
    EXPECT_EQ(g.m_showList.size(), 8u);
    g.RecoverBoxType(3);
    EXPECT_EQ(g.m_showList.back(), 3);
}

TEST_F(BoardBuild, TheBagHoldsOneTypeOnlyWhenEveryEntryIsTheSame) {
    // An empty bag counts as not holding one type. The odd entry is tried in the middle, at the
    // end and at the front, so a check that compares only some of the entries would fail on one of
    // them.
    const std::vector<std::pair<std::vector<int>, bool>> cases = {
        {{}, false},        {{4}, true},        {{4, 4, 4}, true},
        {{4, 5, 4}, false}, {{4, 4, 5}, false}, {{5, 4, 4}, false},
    };
    GameControl g;
    for (const auto& [bag, one] : cases) {
        g.m_showList = bag;
        EXPECT_EQ(g.BagHoldsOneType(), one) << ::testing::PrintToString(bag);
    }
}

TEST_F(BoardBuild, ThePlanTestAgreesWithItsRunsAndSquaresOnEveryCell) {
    // Random plans of a few types on a board wider than it is high, so a swapped bound or a far cell read
    // without its near one shows; the cell itself holds anything, as it does while the plan chooses.
    GameControl g;
    g.Row_InMap = 6;
    g.Col_InMap = 4;
    // The bounds are tested before the array is read, so a neighbour outside the board never
    // matches, not even when the type asked for is -1.
    auto planned = [&](int r, int c, int t) { return g.InBoard(r, c) && g.ElementType_Arr[r][c] == t; };
    // An independent version of the square test. For each of the four diagonal directions the
    // other three cells must hold t; the cell itself is left out, since its type is still being
    // chosen.
    auto square = [&](int r, int c, int t) {
        for (int dr : {-1, 1})
            for (int dc : {-1, 1})
                if (planned(r + dr, c, t) && planned(r, c + dc, t) && planned(r + dr, c + dc, t)) return true;
        return false;
    };
    // A fixed seed keeps the 200 plans the same in each run, so a failure can be repeated from the
    // plan number in its trace.
    engine::Random rnd(11);
    int lines = 0, squares = 0;
    for (int plan = 0; plan < 200; ++plan) {
        for (int r = 0; r < g.Row_InMap; ++r)
            for (int c = 0; c < g.Col_InMap; ++c) g.ElementType_Arr[r][c] = rnd.Range(-1, 3);
        for (int r = 0; r < g.Row_InMap; ++r)
            for (int c = 0; c < g.Col_InMap; ++c)
                for (int t = -1; t < 3; ++t) {
                    SCOPED_TRACE("plan " + std::to_string(plan) + " at " + std::to_string(r) + "," +
                                 std::to_string(c) + " type " + std::to_string(t));
                    // A run of three or more along either axis is a line. MatchElement must be
                    // true for a line or a square and for nothing else, so a square alone has to
                    // be enough.
                    const bool line = g.MatchElementX(r, c, t) >= 3 || g.MatchElementY(r, c, t) >= 3;
                    ASSERT_EQ(g.MatchElementSq(r, c, t), square(r, c, t));
                    ASSERT_EQ(g.MatchElement(r, c, t), line || square(r, c, t));
                    lines += line;
                    // Counts only squares without a line, the cases in which the square test alone
                    // decides the answer. The two checks after the loops make sure that both sorts
                    // really came up.
                    squares += square(r, c, t) && !line;
                }
    }
    EXPECT_GT(lines, 0);
    EXPECT_GT(squares, 0);
}

namespace {
// Every line of three and every 2 x 2 square of equal plain types on a built board.
std::vector<std::string> ReadyMadeMatches(const GameControl& g) {
    // Gives a cell's colour, or a number of its own if it has none. (0, 1) becomes -101 and (1, 0)
    // becomes -120, so missing cells, blockers and colourless pieces never pair up. The factor 20
    // must stay above the largest c asked for, which is 10 on a board nine high.
    auto type = [&](int r, int c) -> int {
        if (!g.InBoard(r, c) || !g.Box_Arr[r][c]) return -100 - r * 20 - c;  // unique, never equal
        const BaseBox* b = g.Box_Arr[r][c];
        return b->m_type >= 1 ? b->m_type : -100 - r * 20 - c;
    };
    std::vector<std::string> out;
    // Looking only towards higher r and c is enough, because each match is found from its lowest
    // cell. A line of four is reported twice, which does no harm as the list has to be empty.
    for (int r = 0; r < g.Row_InMap; ++r) {
        for (int c = 0; c < g.Col_InMap; ++c) {
            const int t = type(r, c);
            if (t == type(r + 1, c) && t == type(r + 2, c))
                out.push_back("row at " + std::to_string(r) + "," + std::to_string(c));
            if (t == type(r, c + 1) && t == type(r, c + 2))
                out.push_back("column at " + std::to_string(r) + "," + std::to_string(c));
            if (t == type(r + 1, c) && t == type(r, c + 1) && t == type(r + 1, c + 1))
                out.push_back("square at " + std::to_string(r) + "," + std::to_string(c));
        }
    }
    return out;
}
}  // namespace

// Builds 150 random boards and searches each for matches the player did not make. Fliers are
// counted to show that the seeds also reach the case in which no colour fits a cell.
TEST_F(BoardBuild, TheFirstBoardHasNoReadyMadeLinesOrSquaresOverManySeeds) {
    int fliers = 0;
    for (uint64_t seed = 1; seed <= 150; ++seed) {
        // Seeded before the build, so the seed printed in a message is enough to get the same
        // board again.
        engine::Random::Global().Seed(seed);
        json j = PlainLevel(9, 9);
        // Fewer colours make refusals common; pre-placed pieces and holes take part in the plan.
        const int colours = 3 + static_cast<int>(seed % 4);
        j["creators"] = json::array();
        for (int k = 1; k <= colours; ++k)
            j["creators"].push_back({{"k", k}, {"v", 1 + static_cast<int>(seed % 3)}});
        j["boradData"][40] = -1;
        // Two pieces of type 1 at (2, 2) and (4, 2), with (3, 2) free between them. The plan has
        // to know of both before it picks a colour for the gap, or it would complete a line.
        j["objBoxes"] = {Obj(0, 1, 0, 2, 2), Obj(0, 1, 0, 4, 2)};
        j["objObstacles"] = {Obj(0, 1, 1, 6, 6)};
        // The previous seed's board goes before the next one is built, so no reference from an
        // earlier round may be kept.
        gc.reset();
        GameControl& g = Build(j);
        auto found = ReadyMadeMatches(g);
        // gtest evaluates the message only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(found.empty()) << "seed " << seed << ": " << found.front();
        EXPECT_NE(g.Box_Arr[3][2]->m_type, 1)
            << "a cell between two planned reds never gets red (seed " << seed << ")";
        EXPECT_TRUE(CheckInvariants(g).empty()) << "seed " << seed;
        for (int r = 0; r < 9; ++r)
            for (int c = 0; c < 9; ++c)
                if (g.Box_Arr[r][c] && g.Box_Arr[r][c]->m_specialType == SpecialType::Fly_Clear) ++fliers;
    }
    // Three colours on a 9 x 9 board run out of choices now and then.
    EXPECT_GT(fliers, 0);
}

// With a single colour on a 3 x 1 board, the first two cells take type 1 and the third would
// finish a line of three. No other colour is left to try, so the cell gets a flier of type -1.
TEST_F(BoardBuild, ACellThatNoColourFitsGetsAColourlessFlier) {
    json j = PlainLevel(3, 1);
    j["creators"] = {{{"k", 1}, {"v", 1}}};
    j["groundData"] = std::vector<int>(8, 1);
    GameControl& g = Build(j);
    EXPECT_EQ(g.Box_Arr[0][0]->m_type, 1);
    EXPECT_EQ(g.Box_Arr[1][0]->m_type, 1);
    BaseBox* b = g.Box_Arr[2][0];
    EXPECT_EQ(b->m_type, -1);
    EXPECT_EQ(b->m_specialType, SpecialType::Fly_Clear);
    EXPECT_EQ(g.ElementType_Arr[2][0], -1);
    // The plan took one bag entry for each of the two reds.
    EXPECT_EQ(g.m_showList, (std::vector<int>{1}));
    // The flier took nothing from the bag, so it must not give anything back when it goes. The bag
    // began with three entries and still has the one the two reds left.
    EXPECT_FALSE(b->m_canRecover);
}

TEST_F(BoardBuild, PrePlacedPiecesEmptyStartCellsAndHoles) {
    json j = PlainLevel(5, 5);
    // -1 leaves a hole: it holds no piece at the start but stays a fillable cell, unlike the -3
    // walls, which can never hold one.
    j["boradData"][0] = -1;  // (0, 4)
    // The numbers are kind, type, a value whose meaning depends on the kind, and the cell. Obj(0,
    // 4, 1, 1, 1) puts a row clearer of type 4 on (1, 1), while Obj(2, 0, 3, 3, 1) puts kind 2
    // with level 3 on (3, 1). Kind 9 is not known.
    j["objBoxes"] = {Obj(0, 4, 1, 1, 1), Obj(1, 0, 0, 2, 1), Obj(2, 0, 3, 3, 1), Obj(3, 0, 0, 4, 1),
                     Obj(5, 2, 0, 0, 0), Obj(6, 0, 0, 1, 0), Obj(7, 2, 3, 2, 0), Obj(8, 0, 2, 3, 0),
                     Obj(4, 0, 2, 4, 0), Obj(9, 0, 0, 0, 2)};
    // Kind 1 in this list is not ice but marks (2, 3) as a cell that starts empty.
    j["objIce"] = {Obj(1, 0, 0, 2, 3)};
    GameControl& g = Build(j);
    EXPECT_EQ(g.Box_Arr[1][1]->m_specialType, SpecialType::Row_Clear);
    EXPECT_EQ(g.Box_Arr[2][1]->m_kind, 1);
    EXPECT_EQ(g.Box_Arr[3][1]->m_kind, 2);
    EXPECT_EQ(g.Box_Arr[3][1]->m_level, 3);
    EXPECT_EQ(g.Box_Arr[4][1]->m_kind, 3);
    EXPECT_EQ(g.Box_Arr[0][0]->m_kind, 5);
    EXPECT_EQ(g.Box_Arr[0][0]->m_type, 2);
    EXPECT_EQ(g.Box_Arr[1][0]->m_kind, 6);
    EXPECT_EQ(g.Box_Arr[2][0]->m_kind, 7);
    EXPECT_EQ(g.Box_Arr[2][0]->m_type, 2);
    EXPECT_EQ(g.Box_Arr[3][0]->m_kind, 8);
    EXPECT_EQ(g.Box_Arr[4][0]->m_kind, 4);
    EXPECT_TRUE(g.Box_Arr[0][2]->m_canRecover) << "an entry of unknown kind draws from the bag";
    EXPECT_EQ(g.m_curNutNums, 1);
    EXPECT_EQ(g.m_existNutNums, 1);
    // The empty-start cell waits for the first refill.
    EXPECT_EQ(g.Box_Arr[2][3], nullptr);
    // The cell is empty but also disabled, which sets it apart from the hole at (0, 4), where only
    // the piece is absent.
    EXPECT_EQ(g.Status_Arr[2][3], GameControl::_Disabled_);
    EXPECT_EQ(g.Box_Arr[0][4], nullptr);
    EXPECT_EQ(g.ChessBoard_Arr[0][4], GameControl::__Can_Fill_);
    EXPECT_NE(g.Box_Arr[1][4], nullptr);
    EXPECT_TRUE(CheckInvariants(g).empty());
}

TEST_F(BoardBuild, ObstaclesFillTheirCellsAndA2x2OneAllFour) {
    json j = PlainLevel(9, 9);
    // A first value of 1 marks a 2 x 2 blocker, anchored at its top left cell. One at (3, 5)
    // therefore also covers (4, 5), (3, 4) and (4, 4), since the lower row has the smaller c.
    j["objObstacles"] = {Obj(1, 1, 5, 3, 5), Obj(3, 0, 2, 0, 0), Obj(7, 4, 2, 8, 8),
                         Obj(0, 2, 1, 8, 0), Obj(1, 2, 0, 6, 2), Obj(1, 9, 0, 0, 8)};
    GameControl& g = Build(j);
    Obstacle* big = g.Obstacle_Arr[3][5];
    ASSERT_NE(big, nullptr);
    EXPECT_TRUE(big->IsBig());
    for (auto [r, c] : {std::pair{3, 5}, {4, 5}, {3, 4}, {4, 4}}) {
        EXPECT_EQ(g.Obstacle_Arr[r][c], big);
        EXPECT_EQ(g.Box_Arr[r][c], nullptr);
    }
    // The cells just above, to the right and below must stay free, which catches a blocker spread
    // in the wrong direction.
    EXPECT_EQ(g.Obstacle_Arr[3][6], nullptr);
    EXPECT_EQ(g.Obstacle_Arr[5][5], nullptr);
    EXPECT_EQ(g.Obstacle_Arr[3][3], nullptr);
    EXPECT_EQ(big->m_level, 5);
    EXPECT_EQ(g.Obstacle_Arr[0][0]->m_kind, 3);
    EXPECT_EQ(g.m_curNutNums, 1);
    EXPECT_EQ(g.Obstacle_Arr[8][8]->m_kind, 7);
    EXPECT_EQ(g.Obstacle_Arr[8][8]->m_type, 4);
    EXPECT_EQ(g.Obstacle_Arr[8][0]->m_type, 2);
    // (7, 1) is the far corner of the cloth anchored at (6, 2). The cast is valid because all four
    // cells point at the same BigObstacle.
    EXPECT_EQ(static_cast<BigObstacle*>(g.Obstacle_Arr[7][1])->m_clothTypes.size(), 5u);
    EXPECT_EQ(g.Obstacle_Arr[0][8], nullptr) << "an unknown 2 x 2 variant places nothing";
    EXPECT_NE(g.Box_Arr[0][8], nullptr);
    EXPECT_TRUE(CheckInvariants(g).empty());

    // All four references have to be cleared together; one left behind would point at a blocker
    // that has been removed.
    g.RemoveObstacle(big);
    for (auto [r, c] : {std::pair{3, 5}, {4, 5}, {3, 4}, {4, 4}}) EXPECT_EQ(g.Obstacle_Arr[r][c], nullptr);
}

TEST_F(BoardBuild, ALaterEntryOnTheSameCellReplacesTheEarlierBlockerWhole) {
    json j = PlainLevel(9, 9);
    // The 2 x 2 at (3, 5) reaches (4, 4), where the next entry puts a plain blocker.
    j["objObstacles"] = {Obj(1, 1, 8, 3, 5), Obj(0, 1, 2, 4, 4)};
    j["objCage"] = {Obj(0, 1, 1, 0, 0), Obj(0, 1, 2, 0, 0)};
    GameControl& g = Build(j);
    // The 2 x 2 lost a cell to the plain blocker: it is gone from all four, not left half-referenced.
    EXPECT_EQ(g.Obstacle_Arr[3][5], nullptr);
    EXPECT_EQ(g.Obstacle_Arr[4][5], nullptr);
    ASSERT_NE(g.Obstacle_Arr[4][4], nullptr);
    EXPECT_FALSE(g.Obstacle_Arr[4][4]->IsBig());
    EXPECT_EQ(g.Cage_Arr[0][0]->m_level, 2);
    // Destroyed nodes leave their parent only at the flush, so counting children earlier could
    // include the replaced ones. The two that remain are the plain blocker and the second cage,
    // which share this layer.
    engine::Node::FlushDestroyed();
    EXPECT_EQ(g.m_obsLayer->ChildCount(), 2u);
    // The freed cells were planned and filled like any other.
    EXPECT_NE(g.Box_Arr[3][5], nullptr);
    EXPECT_TRUE(CheckInvariants(g).empty());
}

TEST_F(BoardBuild, PortalsDuckExitsCagesBubblesFloorsAndCoats) {
    json j = PlainLevel(6, 6);
    // The second value chooses the sort: 0 sets Tp_Up_Arr, 1 sets Tp_Down_Arr and 2 marks a duck
    // exit. The third is the number that ties the two ends of a portal together, here 3 for (1, 0)
    // and (4, 5).
    j["objTp"] = {Obj(0, 0, 3, 1, 0), Obj(0, 1, 3, 4, 5), Obj(0, 2, 0, 2, 0), Obj(0, 0, 19, 5, 0)};
    j["objCage"] = {Obj(0, 1, 2, 0, 1)};
    j["objPaoPao"] = {Obj(0, 1, 3, 1, 1)};
    j["objFloor"] = {Obj(0, 1, 2, 2, 2)};
    j["objRubber"] = {Obj(0, 0, 2, 3, 3), Obj(1, 0, 0, 4, 3)};
    // The first value decides what is done: 0 sets the ice level, 1 makes an empty start cell and
    // 2 turns the piece into a bubble. (5, 5) is listed twice on purpose, as an empty start and
    // then as iced.
    j["objIce"] = {Obj(0, 0, 3, 0, 4), Obj(2, 0, 0, 1, 4), Obj(1, 0, 0, 5, 5), Obj(0, 0, 2, 5, 5)};
    GameControl& g = Build(j);
    EXPECT_EQ(g.Tp_Up_Arr[1][0], 3);
    EXPECT_EQ(g.Tp_Down_Arr[4][5], 3);
    // Indexed by portal number, so the cell of a Down end is found without searching the board.
    EXPECT_EQ(g.Tp_Down_Vec_Arr[3], engine::Vec2(4, 5));
    EXPECT_EQ(g.Tp_Up_Arr[5][0], 19);
    EXPECT_EQ(g.NutEnd_Arr[2][0], 1);
    EXPECT_EQ(g.Cage_Arr[0][1]->m_level, 2);
    EXPECT_EQ(g.PaoPao_Arr[1][1]->m_level, 3);
    EXPECT_EQ(g.Floor_Arr[2][2]->m_level, 2);
    EXPECT_EQ(g.Box_Arr[3][3]->rubberLv, 2);
    EXPECT_TRUE(g.Box_Arr[4][3]->m_isBubble);
    EXPECT_EQ(g.Box_Arr[0][4]->iceLv, 3);
    EXPECT_TRUE(g.Box_Arr[1][4]->m_isBubble);
    // Ice on an empty-start cell finds no piece and does nothing.
    EXPECT_EQ(g.Box_Arr[5][5], nullptr);
    EXPECT_TRUE(CheckInvariants(g).empty());
}

TEST_F(BoardBuild, GrassIsCountedAtStartAndOilTurnsTheOverlayIntoOil) {
    json j = PlainLevel(4, 4);
    j["objGrass"] = {Obj(0, 0, 0, 0, 0), Obj(0, 0, 0, 1, 0)};
    GameControl& g = Build(j);
    EXPECT_TRUE(g.GrassBg_Arr[0][0] && g.GrassSp_Arr[0][0] && g.GrassBg_Arr[1][0]);
    EXPECT_FALSE(g.GrassBg_Arr[2][0]);
    EXPECT_EQ(g.m_grassGround->m_tileSet, "m3game/map/grass");
    ASSERT_NE(g.m_grassGround->m_tiles[0][4], nullptr);
    // rfind with start 0 can match only at the very beginning, so a result of 0 means that the key
    // has this prefix.
    EXPECT_EQ(g.m_grassGround->m_tiles[0][4]->m_texture->Key().rfind("m3game/map/grass", 0), 0u);

    j["objFloor"] = {Obj(0, 0, 0, 3, 3)};
    // This frees the first board, so g must not be used from here on.
    gc.reset();
    GameControl& h = Build(j);
    EXPECT_TRUE(h.OilBg_Arr[3][3]);
    // Grass stays recorded in its own array although the overlay now draws oil, so clearing rules
    // can still tell the two apart.
    EXPECT_TRUE(h.GrassBg_Arr[0][0]);
    EXPECT_EQ(h.Floor_Arr[3][3], nullptr);
    EXPECT_EQ(h.m_grassGround->m_tileSet, "m3game/map/oil");
    // The overlay now shows the oil cell: its top-right vertex is no longer empty.
    EXPECT_NE(h.m_grassGround->Code(4, 0), 8);
    EXPECT_EQ(h.m_grassGround->Code(0, 4), 8) << "the grass corner is not drawn in oil";
}

TEST_F(BoardBuild, TouchCellsCoverTheWholeRectangle) {
    json j = PlainLevel(7, 4);
    j["boradData"][0] = -3;
    GameControl& g = Build(j);
    ASSERT_EQ(g.m_boards.size(), 28u);
    std::set<std::pair<int, int>> cells;
    // Collecting the cells in a set shows that none is covered twice: 28 touch cells with 28
    // different positions must fill the 7 x 4 rectangle.
    for (Board* b : g.m_boards) {
        cells.insert({b->row, b->col});
        EXPECT_EQ(b->Position(), g.GetPoint(b->row, b->col).xy());
        EXPECT_TRUE(b->MoveTouch);
    }
    EXPECT_EQ(cells.size(), 28u);
    EXPECT_TRUE(cells.count({0, 3})) << "non-cells get a touch cell too";
}

TEST_F(BoardBuild, AFreedTouchCellComesBackAsANewOne) {
    // A cell that has been through a tap on a special (its double-tap reset pending) and had its node
    // changed and something hung on it.
    GameControl& g = Build(PlainLevel(5, 5));
    Board* used = g.m_boards[7];
    ASSERT_TRUE(g.Box_Arr[used->row][used->col]);
    // The double-tap wait starts only on a special piece, so the cell gets one before it is
    // tapped.
    g.Box_Arr[used->row][used->col]->SetSpecial(SpecialType::Area_Clear);
    used->BeginPoint = {3, 4};
    // The first tap is not yet a double one, but it sets m_dbClick and leaves a timed reset
    // pending. That reset is what must not survive the reuse.
    EXPECT_FALSE(used->IsDbClick());
    ASSERT_TRUE(used->m_dbClick);
    used->MoveTouch = false;
    used->SetScale(0.5f);
    used->SetActive(false);
    used->SetRaycastTarget(false);
    used->Add<engine::Node>("extra");
    used->Destroy();
    // A destroyed cell becomes a spare only when it is flushed, so this has to come before Make.
    engine::Node::FlushDestroyed();

    Board* again = Board::Make(g.m_touchLayer);
    ASSERT_EQ(again, used) << "the freed cell is the spare taken";
    EXPECT_EQ(again->Parent(), g.m_touchLayer);
    const Board made;
    // Puts everything that a reused cell could carry over into one string, so a difference shows
    // which value was not reset. A field added to Board belongs here too.
    auto values = [](const Board& b) {
        std::ostringstream s;
        s << b.Name() << " " << b.row << " " << b.col << " " << b.MoveTouch << " " << b.m_dbClick << " "
          << b.BeginPoint.x << "," << b.BeginPoint.y << " " << b.ChildCount() << " " << b.RaycastTarget() << " "
          << b.ActiveSelf() << " " << b.Scale().x << " " << b.Position().x << "," << b.Position().y << " "
          << b.IsDestroyed();
        return s.str();
    };
    EXPECT_EQ(values(*again), values(made));
    // The reused cell has the same address as the old one, so a call left pending for it would
    // fire into the new cell and change its state.
    EXPECT_FALSE(engine::Scheduler::Current().IsInvoking(again, "")) << "the old cell's reset is gone";
}

// The values of a floor tile or a cage as a new one has them, with its picture's.
template <class T>
std::string TileValues(const T& t) {
    std::ostringstream s;
    s << t.Name() << " " << t.m_type << " " << t.m_level << " " << t.ChildCount() << " " << t.ActiveSelf() << " "
      << t.Scale().x << " " << t.Position().x << "," << t.Position().y << " " << t.Size().x << " "
      << t.IsDestroyed() << " | " << t.m_texture->Name() << " " << t.m_texture->Key() << " "
      << t.m_texture->Size().x << "," << t.m_texture->Size().y << " " << t.m_texture->ActiveSelf() << " "
      << (t.ChildCount() == 1 && t.Child(0) == t.m_texture);
    // This has to be if constexpr, because the fields exist on Obstacle and the discarded branch
    // is not compiled for the other types.
    if constexpr (std::is_same_v<T, Obstacle>)
        s << " | " << t.m_kind << " " << t.m_can << " " << t.m_row << " " << t.m_col;
    return s.str();
}

// A worn tile, cage or blocker, moved, shrinking, with something hung on it and its picture changed, once
// destroyed and freed comes back from Make with the values of a new one.
template <class T>
void ExpectFreedComesBackNew(T* used, engine::Node* layer) {
    // A failed ASSERT leaves only this helper, and the calling test goes on with its next block.
    ASSERT_TRUE(used);
    used->m_level = 1;
    used->m_texture->SetKey("m3game/box/SPREAD_SAND");
    used->m_texture->SetSize(33, 44);
    used->SetPosition(30, 40);
    used->SetScale(0.5f);
    used->SetActive(false);
    // The word template is needed because T is a parameter, and the compiler could not otherwise
    // tell that Add takes a type argument.
    used->template Add<engine::Node>("extra");
    if constexpr (std::is_same_v<T, Obstacle>) {
        used->m_kind = 6;
        used->m_can = true;
        used->m_row = 2;
        used->m_col = 3;
    }
    engine::Scheduler::Current().Invoke(used, "Shrink", 1.0, [] {});
    used->Destroy();
    engine::Node::FlushDestroyed();

    T* again = T::Make(layer);
    ASSERT_EQ(again, used) << "the freed one is the spare taken";
    EXPECT_EQ(again->Parent(), layer);
    T made;
    EXPECT_EQ(TileValues(*again), TileValues(made));
    EXPECT_FALSE(engine::Scheduler::Current().IsInvoking(again, "")) << "the old one's call is gone";
    // Taken up again, it shows its layer as a new one does.
    again->Init(1, 3);
    made.Init(1, 3);
    EXPECT_EQ(TileValues(*again), TileValues(made));
    EXPECT_FALSE(again->m_texture->Key().empty());
}

TEST_F(BoardBuild, AFreedFloorTileCageOrBlockerComesBackAsANewOne) {
    json j = PlainLevel(5, 5);
    j["objFloor"] = {Obj(0, 1, 2, 2, 2)};
    j["objCage"] = {Obj(0, 1, 2, 3, 3)};
    j["objObstacles"] = {Obj(0, 1, 2, 1, 1)};
    GameControl& g = Build(j);
    {
        SCOPED_TRACE("blocker");
        Obstacle* used = g.Obstacle_Arr[1][1];
        ASSERT_TRUE(used);
        ASSERT_FALSE(used->IsBig());
        ExpectFreedComesBackNew(used, g.m_obsLayer);
        // The board's array still points at the reused record, which is no longer the blocker it
        // placed, so the test clears the slot itself.
        g.Obstacle_Arr[1][1] = nullptr;
    }
    {
        SCOPED_TRACE("floor");
        ExpectFreedComesBackNew(g.Floor_Arr[2][2], g.m_floorLayer);
        g.Floor_Arr[2][2] = nullptr;
    }
    {
        SCOPED_TRACE("cage");
        ExpectFreedComesBackNew(g.Cage_Arr[3][3], g.m_obsLayer);
        g.Cage_Arr[3][3] = nullptr;
    }
}

TEST_F(BoardBuild, TargetsAreTakenFromTheLevel) {
    json j = PlainLevel(5, 5);
    // The counts go to two arrays: type 2 is stored at index 1 of m_targetCounts and type 13 at
    // index 0 of m_targetCounts2. The 4 asked for type 13 is also the number of nuts still to
    // come.
    j["targets"] = {{{"type", 13}, {"num", 4}}, {{"type", 2}, {"num", 30}}};
    GameControl& g = Build(j);
    EXPECT_EQ(g.m_targetNum, 2);
    EXPECT_EQ(g.m_targetCounts[1], 30);
    EXPECT_EQ(g.m_targetCounts2[0], 4);
    EXPECT_EQ(g.m_remainNutNums, 4);
}

TEST_F(BoardBuild, TheBoardCheckNamesEveryBrokenInvariant) {
    json j = PlainLevel(5, 5);
    j["boradData"][0] = -3;  // (0, 4)
    j["objObstacles"] = {Obj(1, 1, 8, 2, 4), Obj(0, 1, 1, 0, 0)};
    GameControl& g = Build(j);
    // The board has to pass before it is damaged, so that whatever is reported below comes from
    // the changes made here.
    ASSERT_TRUE(CheckInvariants(g).empty());

    BaseBox* moved = g.Box_Arr[4][1];
    moved->m_col = 2;                   // believes it is elsewhere
    // The piece also stays in its own cell (1, 1), so this one change breaks two rules. The same
    // holds for the next line with (2, 2).
    g.Box_Arr[0][4] = g.Box_Arr[1][1];  // on a wall (and in two cells)
    g.Box_Arr[0][0] = g.Box_Arr[2][2];  // under a blocker (and in two cells)
    // The blocker anchored at (2, 4) covers (3, 3) as its far corner, so the check has to look at
    // all four cells and not just at the anchor.
    g.Obstacle_Arr[3][3] = nullptr;     // the 2 x 2 lost one reference
    g.m_showList.push_back(0);
    // All the damage is done before a single call, so the check must collect every problem and not
    // stop at the first.
    const auto problems = CheckInvariants(g);
    // Looks for a part of each message, so the wording around it and the order of the list are
    // free to change.
    auto has = [&](const std::string& s) {
        return std::any_of(problems.begin(), problems.end(),
                           [&](const std::string& p) { return p.find(s) != std::string::npos; });
    };
    EXPECT_TRUE(has("believes it is at (4, 2)"));
    EXPECT_TRUE(has("non-cell (0, 4)"));
    EXPECT_TRUE(has("under the blocker at (0, 0)"));
    EXPECT_TRUE(has("two cells"));
    EXPECT_TRUE(has("anchored at (2, 4)"));
    EXPECT_TRUE(has("colour bag holds type 0"));
}
