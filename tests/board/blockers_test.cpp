// Blocker records: initialisers, level pictures and pulses of one-cell blockers, cakes, cloths, bubble
// machines, cages, bubble blockers and floors.
#include <gtest/gtest.h>

#include "LevelFixture.h"
#include "board/rules/BigObstacle.h"
#include "board/rules/Cage.h"
#include "board/rules/Floor.h"
#include "board/rules/Obstacle.h"
#include "board/rules/PaoPao.h"

using boardfx::BoardTest;

namespace {

// Gives each test a bare node to hang blocker records on, so pictures, levels and pulses are
// checked without building a board. A test calls the init and update methods itself, in the order
// the board rules would have to keep: the level first, then the method that shows it.
class Blockers : public BoardTest {
  protected:
    template <class T>
    T* Make() {
        return root.Add<T>();
    }
    engine::Node root;
};

// Lists, in rising order, the slots whose piece exists and is switched on. A null slot and a
// hidden piece count alike, so the tests compare what is visible and not how it was hidden.
std::vector<int> ShownParts(const BigObstacle& b) {
    std::vector<int> out;
    for (int i = 0; i < 8; ++i)
        if (b.m_cakeObject[i] && b.m_cakeObject[i]->ActiveSelf()) out.push_back(i);
    return out;
}

}  // namespace

TEST_F(Blockers, OneCellBlockerInitialisers) {
    struct Case {
        const char* what;
        std::function<void(Obstacle&)> init;
        int kind, type, level;
        const char* picture;
    };
    // The level ends up in the picture's name: InitToyBox(4) must give level 4 and Toybox4. A
    // colour carton uses both arguments, so InitColorCorton(5, 2) stores type 5 and level 2 and
    // shows carton_5_2. Some methods take no type yet set one, as the flowerpot does with type 1.
    const Case cases[] = {
        {"carton box", [](Obstacle& o) { o.Init(1, 3); }, 0, 1, 3, "m3game/box/carton3"},
        {"lamp", [](Obstacle& o) { o.Init(2, 1); }, 0, 2, 1, "m3game/box/deng1"},
        {"bread machine", [](Obstacle& o) { o.InitBreadMachine(); }, 2, 0, 0, "m3game/box/BreadMachine"},
        {"toy box", [](Obstacle& o) { o.InitToyBox(4); }, 3, 0, 4, "m3game/box/Toybox4"},
        {"gift box", [](Obstacle& o) { o.InitGiftBox(2); }, 4, 0, 2, "m3game/box/GIFT_BOX2"},
        {"ice machine", [](Obstacle& o) { o.InitIceMachine(); }, 5, 0, 0, "m3game/box/ice_machine"},
        {"jewelry", [](Obstacle& o) { o.InitJewelry(3, 6); }, 6, 0, 3, "m3game/box/JEWELRY3"},
        {"colour carton", [](Obstacle& o) { o.InitColorCorton(5, 2); }, 7, 5, 2,
         "m3game/box/wood/carton_5_2"},
        {"flowerpot", [](Obstacle& o) { o.InitFlowerpot(2); }, 8, 1, 2, "m3game/box/SHELL2"},
    };
    for (const Case& k : cases) {
        // A new record for every case, so that no field left by the previous initialiser can
        // satisfy a check.
        Obstacle* o = Make<Obstacle>();
        k.init(*o);
        EXPECT_EQ(o->m_kind, k.kind) << k.what;
        EXPECT_EQ(o->m_type, k.type) << k.what;
        EXPECT_EQ(o->m_level, k.level) << k.what;
        EXPECT_EQ(o->m_texture->Key(), k.picture) << k.what;
        EXPECT_FALSE(o->IsBig());
    }
    Obstacle* plain = Make<Obstacle>();
    plain->Init(5, 1);
    EXPECT_FALSE(plain->m_texture->ActiveSelf()) << "unknown plain variants show no picture";
}

TEST_F(Blockers, LaterLevelsShowTheirPictureAndPulse) {
    // One case: how the record starts, how it is hit, the picture expected afterwards, and the
    // pulse as its highest scale with the seconds up to it and the seconds back.
    struct Case {
        const char* what;
        std::function<void(Obstacle&)> init, hit;
        const char* picture;
        float peak, up, down;
    };
    // Each hit writes m_level before it calls the update method, because that method shows the
    // level it finds and does not lower it. A carton started at 3 and set to 2 must show carton2.
    const Case cases[] = {
        {"carton box", [](Obstacle& o) { o.Init(1, 3); },
         [](Obstacle& o) {
             o.m_level = 2;
             o.SetLevel();
         },
         "m3game/box/carton2", 1.3f, 0.2f, 0.1f},
        {"toy box", [](Obstacle& o) { o.InitToyBox(3); },
         [](Obstacle& o) {
             o.m_level = 2;
             o.DoToyBox();
         },
         "m3game/box/Toybox2", 1.2f, 0.2f, 0.1f},
        {"gift box", [](Obstacle& o) { o.InitGiftBox(3); },
         [](Obstacle& o) {
             o.m_level = 1;
             o.DoGiftBox();
         },
         "m3game/box/GIFT_BOX1", 1.2f, 0.15f, 0.15f},
        {"jewelry", [](Obstacle& o) { o.InitJewelry(3, 6); },
         [](Obstacle& o) {
             o.m_level = 2;
             o.DoJewelry();
         },
         "m3game/box/JEWELRY2", 1.1f, 0.1f, 0.1f},
        {"colour carton", [](Obstacle& o) { o.InitColorCorton(2, 3); },
         [](Obstacle& o) {
             o.m_level = 1;
             o.DoColorCorton();
         },
         "m3game/box/wood/carton_2_1", 1.3f, 0.2f, 0.1f},
        {"flowerpot", [](Obstacle& o) { o.InitFlowerpot(2); },
         [](Obstacle& o) {
             o.m_level = 1;
             o.DoFlowerpot();
         },
         "m3game/box/SHELL1", 1.3f, 0.2f, 0.1f},
    };
    auto& s = engine::Scheduler::Current();
    for (const Case& k : cases) {
        Obstacle* o = Make<Obstacle>();
        k.init(*o);
        k.hit(*o);
        EXPECT_EQ(o->m_texture->Key(), k.picture) << k.what;
        // Time stops exactly at the top of the pulse. The gift box is read after 0.15 s at scale
        // 1.2 and again 0.15 s later at 1; a longer first step would land in the falling half and
        // miss the peak.
        s.RunFor(k.up);
        EXPECT_FLOAT_EQ(o->Scale().x, k.peak) << k.what;
        s.RunFor(k.down);
        EXPECT_FLOAT_EQ(o->Scale().x, 1) << k.what;
    }
    // The lamp changes picture without a pulse; a toy box at 0 keeps its picture.
    Obstacle* lamp = Make<Obstacle>();
    lamp->Init(2, 2);
    lamp->m_level = 1;
    lamp->SetLevel();
    EXPECT_EQ(lamp->m_texture->Key(), "m3game/box/deng1");
    // Asked before any time runs, so a pulse started by SetLevel would still be found here.
    EXPECT_FALSE(engine::Tweens::IsTweening(lamp));
    Obstacle* toy = Make<Obstacle>();
    toy->InitToyBox(1);
    // The box starts at level 1 so that Toybox1 is the picture to be kept. Level 0 has to be
    // treated apart, as building the name from the level would ask for Toybox0.
    toy->m_level = 0;
    toy->DoToyBox();
    EXPECT_EQ(toy->m_texture->Key(), "m3game/box/Toybox1");
}

// The level is the number of pieces left, and they are the last ones: the first visible index is 8
// minus the level. Level 5 shows 3 to 7, level 4 shows 4 to 7, and level 8 shows all eight.
TEST_F(Blockers, ACakeLosesItsPiecesFromTheFirstOneUp) {
    BigObstacle* cake = Make<BigObstacle>();
    cake->InitPoint(3, 5, 5);
    EXPECT_EQ(cake->m_kind, 1);
    EXPECT_EQ(cake->m_type, 1);
    EXPECT_TRUE(cake->m_can);
    EXPECT_EQ(cake->m_row, 3);
    EXPECT_EQ(cake->m_col, 5);
    EXPECT_EQ(ShownParts(*cake), (std::vector<int>{3, 4, 5, 6, 7}));
    cake->m_level = 4;
    cake->SetLevel();
    EXPECT_EQ(ShownParts(*cake), (std::vector<int>{4, 5, 6, 7}));

    BigObstacle* full = Make<BigObstacle>();
    full->InitPoint(0, 1, 8);
    EXPECT_EQ(ShownParts(*full).size(), 8u);
    // Out-of-range levels show nothing odd and read nothing past the eight pieces.
    BigObstacle* odd = Make<BigObstacle>();
    odd->InitPoint(0, 1, -3);
    EXPECT_TRUE(ShownParts(*odd).empty());
    // By the same sum level 12 would start at index -4, so the level has to be bounded before it
    // is used. No piece list is compared here; the call only has to get through.
    odd->m_level = 12;
    odd->SetLevel();
}

// The colours left are kept in m_clothTypes, and colour n is drawn by piece n - 1. Each SetCloth
// takes one colour away and reports it in m_collectType, so the list, the pieces and the level
// have to go down together.
TEST_F(Blockers, AClothLosesTheColourThatHitItOrElseItsLastColour) {
    BigObstacle* cloth = Make<BigObstacle>();
    cloth->InitCloth(2, 6);
    EXPECT_EQ(cloth->m_level, 5);
    EXPECT_EQ(cloth->m_type, 2);
    EXPECT_EQ(cloth->m_collectType, 1);
    EXPECT_EQ(ShownParts(*cloth), (std::vector<int>{0, 1, 2, 3, 4}));

    // A new cloth holds colours 1 to 5, so 6 is refused and must leave m_clearType at 0, or the
    // next SetCloth would go for a colour that is not there.
    EXPECT_FALSE(cloth->ExistType(6));
    EXPECT_EQ(cloth->m_clearType, 0);
    // ExistType is more than a question: a colour it finds is remembered for the next SetCloth,
    // which therefore collects 2 and not the last colour.
    EXPECT_TRUE(cloth->ExistType(2));  // a match of colour 2 beside it
    cloth->m_level = 4;
    cloth->SetCloth();
    EXPECT_EQ(cloth->m_collectType, 2);
    cloth->m_level = 3;
    // The choice of colour 2 was used up by the first call. From {1, 3, 4, 5} the last entry, 5,
    // goes, which leaves {1, 3, 4} and pieces 0, 2 and 3.
    cloth->SetCloth();  // a rocket: no colour chosen, the last one goes
    EXPECT_EQ(cloth->m_collectType, 5);
    EXPECT_EQ(cloth->m_clothTypes, (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(ShownParts(*cloth), (std::vector<int>{0, 2, 3}));
    EXPECT_FALSE(cloth->ExistType(2));
}

// Unlike the other blockers, this one counts upwards, and its picture number is the level plus
// one: level 1 shows haimpp2 and level 2 shows haimpp3. Clearing it at level 3 returns both level
// and picture to the start, so that charging can begin again.
TEST_F(Blockers, ABubbleMachineShowsItsCharge) {
    BigObstacle* m = Make<BigObstacle>();
    m->InitBubbleMachine(1, 1);
    EXPECT_EQ(m->m_type, 3);
    EXPECT_EQ(m->m_level, 0);
    EXPECT_TRUE(m->m_can);
    m->m_level = 1;
    m->DoBubbleMachine();
    EXPECT_EQ(m->m_texture->Key(), "m3game/box/haimpp2");
    m->m_level = 2;
    m->DoBubbleMachine();
    EXPECT_EQ(m->m_texture->Key(), "m3game/box/haimpp3");
    // The charge pulse dips below full size instead of growing: 0.1 s in, the scale is 0.95.
    engine::Scheduler::Current().RunFor(0.1);
    EXPECT_FLOAT_EQ(m->Scale().x, 0.95f);
    m->m_level = 3;
    m->ClearBubbleMachine();
    EXPECT_EQ(m->m_level, 0);
    EXPECT_EQ(m->m_texture->Key(), "m3game/box/haimpp1");
}

TEST_F(Blockers, CagesBubblesAndFloorsShowTheirLayer) {
    Cage* cage = Make<Cage>();
    cage->Init(1, 2);
    EXPECT_EQ(cage->m_texture->Key(), "m3game/box/cage2");
    cage->m_level = 1;
    cage->SetLevel();
    EXPECT_EQ(cage->m_texture->Key(), "m3game/box/cage1");
    cage->m_level = 0;
    cage->SetLevel();  // gone: the record keeps its last picture for the removal animation
    EXPECT_EQ(cage->m_texture->Key(), "m3game/box/cage1");
    cage->m_level = 40;
    cage->SetLevel();  // past the template's pictures: nothing read out of range
    EXPECT_EQ(cage->m_texture->Key(), "m3game/box/cage1");

    PaoPao* pao = Make<PaoPao>();
    pao->Init(1, 3);
    EXPECT_EQ(pao->m_texture->Key(), "m3game/box/paopao3");
    Floor* floor = Make<Floor>();
    floor->Init(1, 1);
    EXPECT_EQ(floor->m_texture->Key(), "m3game/box/sand1");
    Floor* spread = Make<Floor>();
    // Type 2 has a single picture without a level number, unlike type 1, whose level 1 is sand1.
    // SetLevel must therefore leave the name alone and not add a number.
    spread->Init(2, 1);
    EXPECT_EQ(spread->m_texture->Key(), "m3game/box/SPREAD_SAND");
    spread->SetLevel();
    EXPECT_EQ(spread->m_texture->Key(), "m3game/box/SPREAD_SAND");
}
