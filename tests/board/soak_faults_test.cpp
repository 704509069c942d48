// Faults the simulator's soak found in the turn cycle and the refill, each replayed on a small board.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "board/GameControl.h"
#include "engine/util/Random.h"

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

}  // namespace
