// Swap input: drags become directions, which neighbours can be swapped with, valid and refused swaps with their
// timings, double taps on specials, the tutorial restriction and booster taps.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "board/BaseBox.h"
#include "board/Board.h"
#include "board/GameControl.h"
#include "board/rules/GameAction.h"
#include "engine/scene/PointerInput.h"
#include "engine/scene/SceneManager.h"
#include "tests/board/BoardFixture.h"

using boardtest::BoardFixture;
using boardtest::Obj;
using Pic = std::vector<std::string>;

namespace {

// Puts one board row on a line, top row first, so a failed comparison prints both boards as
// pictures.
std::string Join(const Pic& p) {
    std::string s;
    for (const auto& row : p) s += row + "\n";
    return s;
}

// Where the pointer goes down in these tests; any screen point does, only the difference counts.
constexpr engine::Vec2 kPress{400, 300};

// Fills in the screen position alone; the other fields of the event keep their defaults.
engine::PointerEvent At(engine::Vec2 screen) {
    engine::PointerEvent e;
    e.screenPosition = screen;
    return e;
}

// Presses the touch cell of (r, c) and drags it by (dx, dy) screen pixels, dy counted upwards.
void Drag(BoardFixture& b, int r, int c, float dx, float dy) {
    // Cells are named (column from the left, row from the bottom), while a Pic lists its top row
    // first: in a board three rows high, (1, 0) is the middle character of the last string. The
    // assert below leaves this helper only, not the test that called it.
    Board* t = b.Touch(r, c);
    ASSERT_NE(t, nullptr);
    t->OnPointerDown(At(kPress));
    // Screen y grows downwards, so an upward drag is subtracted: dy = 20 moves the pointer from y
    // 300 to y 280.
    t->OnDrag(At({kPress.x + dx, kPress.y - dy}));
}

// A press with no drag after it. The cell must have a touch cell, because the pointer is used
// unchecked.
void Tap(BoardFixture& b, int r, int c) { b.Touch(r, c)->OnPointerDown(At(kPress)); }

// Every sound the board plays during a test.
struct Sounds {
    // Name and volume in the order played, so a test can tell a valid swap from a refused one, or
    // check that there was silence.
    std::vector<std::pair<std::string, float>> heard;
    // Replaces whatever sound hook the board had. The hook keeps a pointer to this object, so the
    // object has to stay where it is while the board runs.
    explicit Sounds(BoardFixture& b) {
        b.gc().gameAction->onSound = [this](std::string_view name, float volume) {
            heard.emplace_back(std::string(name), volume);
        };
    }
};

// ---------------------------------------------------------------------------------------------------------------

TEST(SwapDrag, ThresholdAndDirectionInScreenPixels) {
    // A row clearer in the middle swaps validly with any plain neighbour, so the grid shows where it went.
    const Pic board = {"234", "5R6", "243"};
    // The drag in pixels, dy upwards, and the board expected straight after it, with no time run.
    struct Case {
        float dx, dy;
        Pic after;
    };
    const Pic still = board;
    const Pic right = {"234", "56R", "243"}, left = {"234", "R56", "243"};
    const Pic up = {"2R4", "536", "243"}, down = {"234", "546", "2R3"};
    // The threshold is 5 pixels on one axis, not on the length of the drag: (4, 4) is about 5.7
    // long and still does nothing. The larger axis gives the direction, so (6, 5) goes right and
    // (5, 6) goes up; on a tie such as (-5, 5) the vertical axis wins.
    const std::vector<Case> cases = {
        {4, 0, still},   {0, 4, still},    {-4, -4, still}, {4, 4, still},
        {5, 0, right},   {-5, 0, left},    {0, 5, up},      {0, -5, down},
        {-5, 5, up},     {5, -5, down},    {6, 5, right},   {-6, -5, left},
        {5, 6, up},      {30, 2, right},
    };
    // A new board for each drag, since a swap that goes through switches input off and uses up the
    // touch.
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "drag (" << k.dx << ", " << k.dy << ")");
        BoardFixture b(board);
        ASSERT_TRUE(b.Built());
        Drag(b, 1, 1, k.dx, k.dy);
        EXPECT_EQ(Join(b.Pieces()), Join(k.after));
        const bool moved = k.after != still;
        EXPECT_EQ(b.gc().ControlTouch, !moved);
        EXPECT_EQ(b.Touch(1, 1)->MoveTouch, !moved) << "one swap per touch";
    }
}

// MoveTouch is the flag of one touch: while it is false drags are ignored, and OnEndDrag sets it
// again. It is cleared by hand here, with ControlTouch on, so that nothing else can be what stops
// the drag.
TEST(SwapDrag, OneSwapPerTouchUntilThePointerIsLifted) {
    BoardFixture b({"234", "5R6", "243"});
    ASSERT_TRUE(b.Built());
    b.gc().ControlTouch = true;
    Board* t = b.Touch(1, 1);
    t->OnPointerDown(At(kPress));
    t->MoveTouch = false;  // as after a refusal on this touch
    t->OnDrag(At({kPress.x + 20, kPress.y}));
    EXPECT_EQ(b.Pieces()[1], "5R6");
    t->OnEndDrag(At({kPress.x + 20, kPress.y}));
    EXPECT_TRUE(t->MoveTouch);
}

// ControlTouch is the switch for the whole board. The same 20 pixel drag to the right would swap
// if it were on.
TEST(SwapDrag, NothingMovesWhileTheBoardIsBusy) {
    BoardFixture b({"234", "5R6", "243"});
    ASSERT_TRUE(b.Built());
    b.gc().ControlTouch = false;
    Drag(b, 1, 1, 20, 0);
    EXPECT_EQ(b.Pieces()[1], "5R6");
}

// ---------------------------------------------------------------------------------------------------------------
// Refusals: the piece nudges towards the blocked side and comes back; no move is spent, input stays on.

struct BlockCase {
    const char* what;
    Pic board;  // the row clearer at (1, 1) is dragged right
    // Changes the map data the board is built from, for blockers that belong to the level.
    std::function<void(MapData&)> edit = {};
    // Runs on the finished board, for states set directly on a piece such as ice or rubber.
    std::function<void(BoardFixture&)> poke = {};
};

// The dragged piece is a row clearer, which needs no line to swap with a plain piece, so a refusal
// can only come from what lies to its right.
TEST(SwapRefused, BlockedTargetsNudgeWithoutSpendingAMove) {
    const std::vector<BlockCase> cases = {
        {"wall", {"...", ".R#", "..."}},
        {"hole", {"...", ".R_", "..."}},
        {"edge of the board", {"..", ".R", ".."}},
        {"stone", {"...", ".Rs", "..."}},
        {"iced piece", {"...", ".R2", "..."}, {}, [](BoardFixture& b) { b.At(2, 1)->iceLv = 1; }},
        {"piece in rubber", {"...", ".R2", "..."}, {}, [](BoardFixture& b) { b.At(2, 1)->rubberLv = 1; }},
        {"cage", {"...", ".R2", "..."}, [](MapData& d) { d.objCage.push_back(Obj(0, 1, 1, 2, 1)); }},
        {"bubble blocker", {"...", ".R.", "..."}, [](MapData& d) { d.objPaoPao.push_back(Obj(0, 1, 1, 2, 1)); }},
        {"carton box", {"...", ".R.", "..."}, [](MapData& d) { d.objObstacles.push_back(Obj(0, 1, 2, 2, 1)); }},
    };
    for (const BlockCase& k : cases) {
        SCOPED_TRACE(k.what);
        BoardFixture b(k.board, k.edit);
        ASSERT_TRUE(b.Built());
        if (k.poke) k.poke(b);
        Sounds sounds(b);
        const Pic before = b.Pieces();
        // (-1, -1) stands for "no cell to swap with". It is asked before the drag, while the piece
        // is still at rest.
        EXPECT_EQ(b.gc().GetBox2ByDirection(b.At(1, 1), Direction::Right), engine::Vec2(-1, -1));
        Drag(b, 1, 1, 20, 0);
        EXPECT_EQ(Join(b.Pieces()), Join(before));
        EXPECT_TRUE(b.gc().ControlTouch);
        EXPECT_FALSE(b.Touch(1, 1)->MoveTouch) << "the nudge used up this touch";
        // Gives the nudge time to play out; the move counter, which starts at 20, must not have
        // changed by then.
        b.Run(0.5);
        EXPECT_EQ(b.gc().m_moveNum, 20);
        EXPECT_TRUE(b.gc().ControlTouch);
        // A blocked drag is silent, unlike a swap that is refused for want of a line, which plays
        // "m_swap".
        EXPECT_TRUE(sounds.heard.empty());
    }
}

// Here the dragged piece itself is held, not its target. Nothing moves at all, so MoveTouch stays
// true, whereas a blocked target costs the touch its nudge. The last case shows that a cell
// without a piece still has a touch cell that takes the drag.
TEST(SwapRefused, PiecesThatCannotBeDraggedIgnoreTheDrag) {
    const std::vector<BlockCase> cases = {
        {"stone", {"s2"}},
        {"iced", {"R2"}, {}, [](BoardFixture& b) { b.At(0, 0)->iceLv = 1; }},
        {"rubber", {"R2"}, {}, [](BoardFixture& b) { b.At(0, 0)->rubberLv = 2; }},
        {"caged", {"R2"}, [](MapData& d) { d.objCage.push_back(Obj(0, 1, 1, 0, 0)); }},
        {"under a bubble blocker", {"R2"}, [](MapData& d) { d.objPaoPao.push_back(Obj(0, 1, 1, 0, 0)); }},
        {"empty cell", {".2"}},
    };
    for (const BlockCase& k : cases) {
        SCOPED_TRACE(k.what);
        BoardFixture b(k.board, k.edit);
        ASSERT_TRUE(b.Built());
        if (k.poke) k.poke(b);
        const Pic before = b.Pieces();
        Drag(b, 0, 0, 20, 0);
        EXPECT_EQ(Join(b.Pieces()), Join(before));
        EXPECT_TRUE(b.gc().ControlTouch);
        EXPECT_TRUE(b.Touch(0, 0)->MoveTouch) << "no swap and no nudge happened";
    }
}

// The result holds the column in x and the row in y, counted from the bottom left. From the 1 in
// the middle, Up gives (1, 2). An empty playable cell counts as a neighbour, while a wall, a stone
// and the outside of the board all give (-1, -1).
TEST(GetBox2ByDirection, NamesTheNeighbourCellOrNone) {
    BoardFixture b({"2.3", "415", "#6s"});
    ASSERT_TRUE(b.Built());
    GameControl& g = b.gc();
    BaseBox* centre = b.At(1, 1);
    EXPECT_EQ(g.GetBox2ByDirection(centre, Direction::Left), engine::Vec2(0, 1));
    EXPECT_EQ(g.GetBox2ByDirection(centre, Direction::Right), engine::Vec2(2, 1));
    EXPECT_EQ(g.GetBox2ByDirection(centre, Direction::Up), engine::Vec2(1, 2)) << "an empty playable cell";
    EXPECT_EQ(g.GetBox2ByDirection(centre, Direction::Down), engine::Vec2(1, 0));
    EXPECT_EQ(g.GetBox2ByDirection(b.At(1, 0), Direction::Left), engine::Vec2(-1, -1)) << "wall";
    EXPECT_EQ(g.GetBox2ByDirection(b.At(1, 0), Direction::Right), engine::Vec2(-1, -1)) << "stone";
    EXPECT_EQ(g.GetBox2ByDirection(b.At(1, 0), Direction::Down), engine::Vec2(-1, -1)) << "below the board";
}

// ---------------------------------------------------------------------------------------------------------------
// Valid and refused swaps over time.

TEST(SwapCenter, ValidSwapSpendsTheMoveWhenThePiecesArrive) {
    // Moving the 1 at (1, 0) up completes the middle row.
    BoardFixture b({"232", "141", "313"});
    ASSERT_TRUE(b.Built());
    Sounds sounds(b);
    Drag(b, 1, 0, 0, 20);
    // Only the grid has changed so far. The move counter and isExtendOil follow when the pieces
    // arrive 0.2 s later, which the steps of 0.19 and 0.01 s below pin down.
    EXPECT_EQ(Join(b.Pieces()), Join({"232", "111", "343"})) << "the grid changes at once";
    EXPECT_FALSE(b.gc().ControlTouch);
    ASSERT_EQ(sounds.heard.size(), 1u);
    EXPECT_EQ(sounds.heard[0].first, "swap");
    EXPECT_FALSE(b.gc().isExtendOil);
    b.Run(0.19);
    EXPECT_EQ(b.gc().m_moveNum, 20);
    b.Run(0.01);
    EXPECT_EQ(b.gc().m_moveNum, 19);
    EXPECT_TRUE(b.gc().isExtendOil);
    // The middle row was marked for clearing (or, once the resolve pass runs, already cleared); nothing else.
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        // The comparison relies on the order of the state constants: _Prepare_To_Clear_ and those
        // after it count as marked. An empty cell is accepted too, as the pass may already have
        // taken the piece.
        EXPECT_TRUE(b.At(r, 1) == nullptr || b.State(r, 1) >= GameControl::_Prepare_To_Clear_);
        EXPECT_NE(b.At(r, 0), nullptr);
        EXPECT_NE(b.At(r, 2), nullptr);
    }
    EXPECT_FALSE(b.gc().ControlTouch) << "the move is resolving";
}

TEST(SwapCenter, AFourMadeBySwapBecomesAColumnClearerOnTheSwappedCell) {
    // Moving the 1 at (2, 0) up completes a four in the middle row; the pass gathers the line into the swapped
    // cell and the special appears there 0.2 s later, before the refill starts.
    BoardFixture b({"2323", "1121", "3414"});
    // The swap turns the middle row from 1121 into 1111, with the dragged 1 as its third piece.
    ASSERT_TRUE(b.Built());
    Drag(b, 2, 0, 0, 20);
    // The pieces land at 0.2 s, and by that same moment the line has been gathered in.
    b.Run(0.2);
    EXPECT_EQ(b.State(2, 1), GameControl::_Build_Special_);
    EXPECT_EQ(b.Pieces()[1], "..1.") << "the rest of the line flew into the seed";
    b.Run(0.2);
    ASSERT_NE(b.At(2, 1), nullptr);
    EXPECT_EQ(b.At(2, 1)->m_specialType, SpecialType::Col_Clear);
    EXPECT_EQ(b.gc().m_moveNum, 19);
}

// Swapping the 4 and the 5 makes no line. The grid is put back within the drag call while the
// pieces are still moving on screen, so input stays off for 0.4 s, twice the time a valid swap
// needs to land.
TEST(SwapCenter, RefusedSwapComesBackAfterFourTenthsWithInputOn) {
    BoardFixture b({"123", "456", "123"});
    ASSERT_TRUE(b.Built());
    Sounds sounds(b);
    // Kept so that the checks follow this very piece, not whatever stands in the cell later.
    BaseBox* moved = b.At(0, 1);
    Drag(b, 0, 1, 20, 0);
    EXPECT_EQ(Join(b.Pieces()), Join({"123", "456", "123"})) << "undone in the grid at once";
    EXPECT_EQ(moved->m_row, 0);
    EXPECT_FALSE(b.gc().ControlTouch);
    ASSERT_EQ(sounds.heard.size(), 1u);
    EXPECT_EQ(sounds.heard[0].first, "m_swap");
    EXPECT_EQ(sounds.heard[0].second, 2.0f);
    b.Run(0.39);
    EXPECT_FALSE(b.gc().ControlTouch);
    b.Run(0.01);
    EXPECT_TRUE(b.gc().ControlTouch);
    EXPECT_EQ(b.gc().m_moveNum, 20);
    // Both pieces must end exactly on their cell points, not just near them.
    EXPECT_EQ(moved->Position(), b.gc().GetPoint(0, 1).xy());
    EXPECT_EQ(b.At(1, 1)->Position(), b.gc().GetPoint(1, 1).xy());
}

// Dragging the middle 1 up gives 111 in the first board, which is a line and costs a move. In the
// second it gives 112, so the piece returns and the move is kept.
TEST(SwapCenter, IntoAnEmptyCellOnlyWhenItMakesALineThere) {
    {
        SCOPED_TRACE("makes a line");
        BoardFixture b({"1.1", "313"});
        ASSERT_TRUE(b.Built());
        Drag(b, 1, 0, 0, 20);
        EXPECT_EQ(b.Pieces()[1], "3.3");
        b.Run(0.2);
        EXPECT_EQ(b.gc().m_moveNum, 19);
    }
    {
        SCOPED_TRACE("no line: it comes back");
        BoardFixture b({"1.2", "313"});
        ASSERT_TRUE(b.Built());
        Drag(b, 1, 0, 0, 20);
        EXPECT_EQ(Join(b.Pieces()), Join({"1.2", "313"}));
        b.Run(0.4);
        EXPECT_TRUE(b.gc().ControlTouch);
        EXPECT_EQ(b.gc().m_moveNum, 20);
    }
}

// The row clearer and the 5 form no line and still swap. The colour piece is turned back by a
// bottle, which costs no move after the full 0.4 s, but it does swap with a balloon.
TEST(SwapCenter, ASpecialSwapsWithAnyPieceButAColourClearNotWithABottle) {
    {
        BoardFixture b({"R5", "34"});
        Drag(b, 0, 1, 20, 0);
        EXPECT_EQ(b.Pieces()[0], "5R") << "no line needed";
    }
    {
        BoardFixture b({"Xb", "34"});
        Drag(b, 0, 1, 20, 0);
        EXPECT_EQ(b.Pieces()[0], "Xb");
        b.Run(0.4);
        EXPECT_EQ(b.gc().m_moveNum, 20);
    }
    {
        BoardFixture b({"Xq", "34"});
        Drag(b, 0, 1, 20, 0);
        EXPECT_EQ(b.Pieces()[0], "qX");
    }
}

// The grass is set by hand under the row clearer at (0, 1). Its new cell (1, 1) must be grassed as
// soon as the drag returns, with no time run in between.
TEST(SwapCenter, ASpecialFiringFromAGrassedCellTakesTheGrassAlong) {
    BoardFixture b({"R5", "34"});
    ASSERT_TRUE(b.Built());
    b.gc().GrassBg_Arr[0][1] = true;
    Drag(b, 0, 1, 20, 0);
    EXPECT_TRUE(b.gc().GrassBg_Arr[1][1]);
}

// ---------------------------------------------------------------------------------------------------------------

TEST(DoubleTap, FiresSpecialsOtherThanColourClearWithinHalfASecond) {
    struct Case {
        char piece;
        double gap;
        bool fires;
    };
    // The gap has to be shorter than half a second: 0.49 s fires and 0.5 s does not. The colour
    // piece and the plain piece do not fire even at short gaps.
    const std::vector<Case> cases = {
        {'R', 0.4, true},  {'R', 0.6, false}, {'R', 0.5, false}, {'C', 0.1, true},
        {'A', 0.49, true}, {'F', 0.3, true},  {'X', 0.4, false}, {'X', 0.1, false},
        {'1', 0.2, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.piece << " tapped twice " << k.gap << " s apart");
        BoardFixture b({"234", std::string("5") + k.piece + "6", "243"});
        ASSERT_TRUE(b.Built());
        Tap(b, 1, 1);
        // The first tap on its own leaves input on, so a slow second tap finds the board still
        // usable.
        EXPECT_TRUE(b.gc().ControlTouch);
        b.Run(k.gap);
        Tap(b, 1, 1);
        // The move is spent within the second tap itself, unlike a swap, which spends it on
        // landing.
        EXPECT_EQ(b.gc().m_moveNum, k.fires ? 19 : 20);
        EXPECT_EQ(b.gc().ControlTouch, !k.fires);
        EXPECT_EQ(b.Touch(1, 1)->MoveTouch, !k.fires);
    }
}

// The guide marks are set by hand, as a running tutorial would have them. Firing the special
// switches the guide off and clears the mark of the tapped cell.
TEST(DoubleTap, LiftsATutorialRestriction) {
    BoardFixture b({"234", "5R6", "243"});
    ASSERT_TRUE(b.Built());
    GameControl& g = b.gc();
    g.GuideSwitch = true;
    g.Guide_Arr[1][1] = 1;
    g.Guide_Arr[2][1] = 1;
    Tap(b, 1, 1);
    b.Run(0.2);
    Tap(b, 1, 1);
    EXPECT_FALSE(g.GuideSwitch);
    EXPECT_EQ(g.Guide_Arr[1][1], 0);
    EXPECT_EQ(g.m_moveNum, 19);
}

// ---------------------------------------------------------------------------------------------------------------

TEST(Tutorial, OnlyTheShownSwapIsAllowed) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> marked;
        bool allowed;
    };
    // The drag is the same in all four cases, from (1, 0) up to (1, 1), and would complete the
    // middle row. Only the marks decide, and both cells of the swap must carry one.
    const std::vector<Case> cases = {
        {"neither cell marked", {{0, 2}, {1, 2}}, false},
        {"only the dragged cell marked", {{1, 0}}, false},
        {"only the target marked", {{1, 1}}, false},
        {"both marked", {{1, 0}, {1, 1}}, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        BoardFixture b({"232", "141", "313"});
        ASSERT_TRUE(b.Built());
        GameControl& g = b.gc();
        Sounds sounds(b);
        g.GuideSwitch = true;
        for (auto [r, c] : k.marked) g.Guide_Arr[r][c] = 1;
        Drag(b, 1, 0, 0, 20);
        // Long enough for an allowed swap to land and spend its move. It also tells the two kinds
        // of refusal apart: after a swap without a line, input would still be off at this point.
        b.Run(0.2);
        if (k.allowed) {
            // Doing the shown swap ends the restriction: the switch goes off and both marks are
            // cleared.
            EXPECT_FALSE(g.GuideSwitch);
            EXPECT_EQ(g.Guide_Arr[1][0], 0);
            EXPECT_EQ(g.Guide_Arr[1][1], 0);
            EXPECT_EQ(g.m_moveNum, 19);
        } else {
            EXPECT_EQ(Join(b.Pieces()), Join({"232", "141", "313"}));
            EXPECT_TRUE(g.ControlTouch) << "refused silently, input stays on";
            EXPECT_TRUE(g.GuideSwitch);
            EXPECT_EQ(g.m_moveNum, 20);
            EXPECT_TRUE(sounds.heard.empty());
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------

TEST(BoosterTap, ACellTapGoesToTheBoosterOnlyOnPlayableCells) {
    // (0, 1) is the row clearer and (1, 1), on its right, is a hole.
    BoardFixture b({"R_", "12"});
    ASSERT_TRUE(b.Built());
    GameControl& g = b.gc();
    g.m_toolIndex = 2;
    Tap(b, 0, 1);
    EXPECT_FALSE(b.Touch(0, 1)->MoveTouch) << "the booster took this touch";
    EXPECT_FALSE(b.Touch(0, 1)->m_dbClick) << "and it is no first tap of a double tap";
    // Long enough to count as a swap, but ignored because the booster tap has already cleared
    // MoveTouch.
    b.Touch(0, 1)->OnDrag(At({kPress.x + 20, kPress.y}));
    EXPECT_EQ(b.Pieces()[0], "R_");
    Tap(b, 1, 1);
    EXPECT_TRUE(b.Touch(1, 1)->MoveTouch) << "a non-cell falls through to the ordinary tap";
}

// ---------------------------------------------------------------------------------------------------------------

TEST(ChangeBoxWithBox, ExchangesCellsInTheGridAndInThePieces) {
    BoardFixture b({"12.", "345"});
    ASSERT_TRUE(b.Built());
    GameControl& g = b.gc();
    BaseBox* one = b.At(0, 1);
    BaseBox* two = b.At(1, 1);
    // Only the cells change, so both pointers stay good for the checks that follow: the 1 goes to
    // (2, 1), then trades places with the 2 at (1, 1), and the 2 ends up at (2, 1).
    g.ChangeBoxWithBox(one, 2, 1);
    EXPECT_EQ(b.Pieces()[0], ".21") << "into an empty cell, the old cell empties";
    EXPECT_EQ(one->m_row, 2);
    g.ChangeBoxWithBox(one, 1, 1);
    EXPECT_EQ(b.Pieces()[0], ".12");
    EXPECT_EQ(two->m_row, 2);
    EXPECT_EQ(two->m_col, 1);
    // The form that takes a piece instead of a cell: the 2 at (2, 1) trades with the 3 at (0, 0).
    g.ChangeBoxWithBox(two, b.At(0, 0));
    EXPECT_EQ(Join(b.Pieces()), Join({".13", "245"}));
    EXPECT_EQ(two->m_row, 0);
    EXPECT_EQ(two->m_col, 0);
    // Source and target are the same cell here, so the piece must not be lost by emptying the old
    // cell.
    g.ChangeBoxWithBox(two, 0, 0);
    EXPECT_EQ(Join(b.Pieces()), Join({".13", "245"})) << "with its own cell nothing changes";
}

// ---------------------------------------------------------------------------------------------------------------

TEST(SwapInput, AMouseDragOverTheBoardSwaps) {
    BoardFixture b({"232", "141", "313"});
    ASSERT_TRUE(b.Built());
    engine::PointerInput& in = engine::PointerInput::Instance();
    // Events now go through the scene from the board downwards, instead of straight to a touch
    // cell as in the other tests.
    in.SetRoot(&b.gc());
    const engine::SceneManager& sm = engine::SceneManager::Instance();
    // The cell point is local to the touch layer, so it is taken to the canvas first and then to
    // the screen, where the pointer input expects it.
    const engine::Vec2 from = sm.CanvasToScreen(b.gc().m_touchLayer->LocalToWorld(b.gc().GetPoint(1, 0).xy()));
    in.Down(from);
    in.Move({from.x, from.y - 30});  // up the screen
    EXPECT_EQ(Join(b.Pieces()), Join({"232", "111", "343"}));
    // Lifting the pointer ends the drag, and that is what gives the cell its MoveTouch back.
    in.Up({from.x, from.y - 30});
    EXPECT_TRUE(b.Touch(1, 0)->MoveTouch);
    // The pointer input is shared and outlives this board, so it must not keep the board as its
    // root.
    in.SetRoot(nullptr);
}

// GameControl::gameControl points to the board built last. The older board is dragged first, while
// the newer one is live, so a touch cell that went through that pointer would move the wrong grid.
// The second drag checks the other way round.
TEST(SwapInput, ACellDrivesTheBoardItBelongsToNotTheLiveOne) {
    const Pic board = {"234", "5R6", "243"};
    BoardFixture first(board);
    ASSERT_TRUE(first.Built());
    BoardFixture second(board);
    ASSERT_TRUE(second.Built());
    ASSERT_EQ(GameControl::gameControl, &second.gc()) << "the board built last is the live one";
    Drag(first, 1, 1, 20, 0);
    EXPECT_EQ(first.Pieces()[1], "56R");
    EXPECT_EQ(second.Pieces()[1], "5R6");
    Drag(second, 1, 1, -20, 0);
    EXPECT_EQ(second.Pieces()[1], "R56");
    EXPECT_EQ(first.Pieces()[1], "56R");
}

}  // namespace
