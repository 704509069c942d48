// Faults the simulator's soak found in the turn cycle and the refill, each replayed on a small board.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "board/GameControl.h"
#include "board/GameDown.h"
#include "engine/time/Scheduler.h"
#include "engine/util/Random.h"
#include "tests/board/BoardFixture.h"

namespace {

// A top row of three cleared while the bag held only their colour came back as the same three, for ever: the
// three returned entries were all the bag had to draw from.
TEST(SoakFaults, ABagDownToOneOfSeveralSpawnedColoursGetsItsFullSetBack) {
    engine::Random::Global().Seed(111);
    GameControl g;
    g.m_creators = {{1, 1}, {2, 1}, {3, 0}};
    bool otherColour = false;
    for (int round = 0; round < 20; ++round) {
        g.m_showList = {1, 1, 1};
        std::vector<int> row;
        for (int i = 0; i < 3; ++i) row.push_back(g.GetBoxType());
        if (std::any_of(row.begin(), row.end(), [](int t) { return t != 1; })) otherColour = true;
        // The three leftover reds and the fresh set of three reds and three blues, less the three drawn.
        EXPECT_EQ(g.m_showList.size(), 6u);
        EXPECT_EQ(std::count(g.m_showList.begin(), g.m_showList.end(), 3), 0) << "weight 0 stays out";
    }
    EXPECT_TRUE(otherColour) << "a refilled top row must not be held to the one colour left in the bag";
}

TEST(SoakFaults, ABagOfALevelsOnlyColourIsDrawnDownAsBefore) {
    GameControl g;
    g.m_creators = {{4, 1}, {5, 0}};
    g.m_showList = {4, 4};
    EXPECT_EQ(g.GetBoxType(), 4);
    EXPECT_EQ(g.m_showList, (std::vector<int>{4}));
    // Several colours with more than one left: no early refill either.
    g.m_creators = {{1, 1}, {2, 1}};
    g.m_showList = {1, 2, 2};
    g.GetBoxType();
    EXPECT_EQ(g.m_showList.size(), 2u);
}

// A pass that asked for its refill while a colour-clear still played, with no refill running, put it off for a
// refill that was never coming: the board stood with fillWaiting and fillDownEnd both set (soak: level 54
// seed 78 random).
TEST(SoakFaults, ARefillPutOffForAColourClearStartsWhenTheColourClearIsOver) {
    engine::Random::Global().Seed(78);
    // Whatever colour refills the gap, it makes no line; the bottom row's 1 1 2 is a move, so the board rests.
    boardtest::BoardFixture b({"1.34",
                               "2341",
                               "3412",
                               "1123"});
    GameControl& g = b.gc();
    g.fillWaiting = false;
    g.fillDownEnd = true;
    g.ControlTouch = false;
    g.doingColor = true;
    engine::Scheduler::Current().After(
        0.6, [&g] { g.doingColor = false; }, &g);
    g.DoClear(true);

    b.Run(0.4);
    EXPECT_EQ(b.At(1, 3), nullptr) << "no refill while the colour-clear plays";
    EXPECT_TRUE(g.fillWaiting);

    b.Run(5);
    EXPECT_NE(b.At(1, 3), nullptr) << "the put-off refill ran once the colour-clear was over";
    EXPECT_FALSE(g.fillWaiting);
    EXPECT_TRUE(g.fillDownEnd);
    EXPECT_TRUE(g.ControlTouch);
}

// A refill that ends while a pass's own refill is still to come must leave the move to that refill: input
// back before it would let the player swap over pieces about to fall.
TEST(SoakFaults, InputComesBackOnlyAfterThePassesOwnRefill) {
    engine::Random::Global().Seed(1044);
    boardtest::BoardFixture b({"1.34",
                               "2341",
                               "3412",
                               "1123"});
    GameControl& g = b.gc();
    g.fillWaiting = false;
    g.ControlTouch = false;
    std::vector<std::string> steps;
    bool refillPendingAtRest = false;
    g.onTurnStep = [&](std::string_view step) {
        steps.emplace_back(step);
        if (step == "rest")
            refillPendingAtRest = engine::Scheduler::Current().IsInvoking(&g, "RefillAfterPass") ||
                                  engine::Scheduler::Current().IsInvoking(&g, "RefillAfterColour");
    };
    g.gameDown->FillBox();
    g.DoClear(true);  // its refill is asked for 0.25 s on, while the first one still falls
    EXPECT_FALSE(g.ControlTouch);
    b.Run(5);
    EXPECT_EQ(steps, (std::vector<std::string>{"refill", "pass", "refill", "rest"}));
    EXPECT_FALSE(refillPendingAtRest);
    EXPECT_TRUE(g.ControlTouch);
    g.onTurnStep = nullptr;
}

}  // namespace
