// Pieces: initialisers, specials, coats, the colour bag on destruction, and the fall durations.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "LevelFixture.h"
#include "board/BaseBox.h"
#include "board/GameControl.h"
#include "tests/support/NodeValues.h"

using boardfx::BoardTest;

namespace {

// Fixture for the piece tests. gtest builds a new one for each test, so every test starts with its
// own GameControl and nothing done to the colour bag or the spares held by one carries over
// through it.
class Pieces : public BoardTest {
  protected:
    void SetUp() override {
        // This override hides the base version, so the base set-up has to be called by name.
        BoardTest::SetUp();
        gc = std::make_unique<GameControl>();
        gc->Row_InMap = gc->Col_InMap = 9;
        // The static pointer is a plain copy of the address; gc keeps the ownership, so the
        // pointer is good only as long as this fixture's gc lives.
        GameControl::gameControl = gc.get();
    }
    // Puts a piece straight on the box layer without going through CreateBox, so it has no cell or
    // position until the test gives it one.
    BaseBox* NewBox() { return gc->m_boxLayer->Add<BaseBox>(); }
};

// Every field of a piece as text, with its node and children, so two pieces compare as two strings.
std::string PieceValues(const BaseBox& b) {
    // Pointers are written as yes or no facts, because two equal pieces still have different
    // addresses. The queued path goes in by its length alone. A field added to BaseBox has to be
    // added here too, or the recycling tests will not notice when it is left over.
    std::ostringstream o;
    o << "type " << b.m_type << " cell " << b.m_row << ',' << b.m_col << " kind " << b.m_kind << " level "
      << b.m_level << " rubber " << b.rubberLv << " ice " << b.iceLv << " bubble " << b.m_isBubble
      << " contract " << b.m_bContract << " special " << static_cast<int>(b.m_specialType) << " moving "
      << b.m_moving << " isMoving " << b.IsMoving() << " aim " << b.m_aim << " steps "
      << b.arrayOfPoint.size() << " fallTween " << b.m_moveTween.IsActive() << " recover " << b.m_canRecover
      << " festival " << b.isFestival << " animation '" << b.m_animation << "' picture "
      << (b.m_texture == b.Child(0)) << " coat " << (b.m_rubber != nullptr) << " badge "
      << (b.festivalObj != nullptr) << " number " << (b.numTxt != nullptr) << '\n'
      << testsupport::NodeValues(b);
    return o.str();
}

}  // namespace

TEST_F(Pieces, InitTypeGivesColoursBalloonsBottlesAndSpecials) {
    // t and sp go into InitType; the rest is what must come out. For example 4 with sp 1 becomes
    // type -1 with Row_Clear and the row picture, while 8 with the same sp keeps its type and
    // stays No_Clear.
    struct Case {
        int t, sp;
        int type, kind;
        SpecialType special;
        const char* picture;
    };
    const Case cases[] = {
        {3, 0, 3, 0, SpecialType::No_Clear, "m3game/box/box3"},
        {4, 1, -1, 0, SpecialType::Row_Clear, "m3game/box/box_row"},
        {6, 5, -1, 0, SpecialType::Fly_Clear, "m3game/box/box_fly"},
        {1, 3, -1, 0, SpecialType::Area_Clear, "m3game/box/box_bomb"},
        {8, 1, 8, 0, SpecialType::No_Clear, "m3game/box/box_pingzi"},  // a bottle never turns special
        {7, 2, 7, 1, SpecialType::No_Clear, "m3game/box/box_qiu"},
        {-1, 5, -1, 0, SpecialType::Fly_Clear, "m3game/box/box_fly"},  // the colourless flier
    };
    for (const Case& k : cases) {
        BaseBox* b = NewBox();
        b->InitType(2, 5, k.t, k.sp);
        EXPECT_EQ(b->m_row, 2);
        EXPECT_EQ(b->m_col, 5);
        EXPECT_EQ(b->m_type, k.type) << k.t << "/" << k.sp;
        EXPECT_EQ(b->m_kind, k.kind) << k.t << "/" << k.sp;
        EXPECT_EQ(b->m_specialType, k.special) << k.t << "/" << k.sp;
        EXPECT_EQ(b->m_texture->Key(), k.picture) << k.t << "/" << k.sp;
        // InitType leaves the flag off whatever the colour, which is what keeps such pieces out of
        // the bag when they are destroyed.
        EXPECT_FALSE(b->m_canRecover);
    }
}

TEST_F(Pieces, SpecialsShowTheirPictureAndIdleAnimation) {
    const std::pair<SpecialType, const char*> idle[] = {{SpecialType::Row_Clear, "line_row"},
                                                        {SpecialType::Col_Clear, "line_col"},
                                                        {SpecialType::Color_Clear, "color_idle"}};
    for (auto [sp, anim] : idle) {
        BaseBox* b = NewBox();
        b->InitType(0, 0, 2, 0);
        // The badge is switched on before the piece turns special, so that the checks below see it
        // being taken away rather than never shown.
        b->SetFestivalImage(true);
        b->SetSpecial(sp);
        EXPECT_EQ(b->m_type, -1);
        EXPECT_EQ(b->m_animation, anim);
        EXPECT_FALSE(b->isFestival) << "the festival badge goes when a piece turns special";
        // The badge node stays in place and is merely hidden. This check stops the test on null,
        // as the next line dereferences it.
        ASSERT_NE(b->festivalObj, nullptr);
        EXPECT_FALSE(b->festivalObj->ActiveSelf());
    }
}

TEST_F(Pieces, BlockerPiecesAndTheirLevelPictures) {
    BaseBox* jelly = NewBox();
    jelly->InitJelly(1, 1, 3);
    EXPECT_EQ(jelly->m_kind, 2);
    EXPECT_EQ(jelly->m_type, 8);
    EXPECT_EQ(jelly->m_texture->Key(), "m3game/box/fens3");
    // Setting the level alone changes no picture; SetJelly redraws from m_level, so level 2 gives
    // fens2.
    jelly->m_level = 2;
    jelly->SetJelly();
    EXPECT_EQ(jelly->m_texture->Key(), "m3game/box/fens2");
    jelly->m_level = 0;
    jelly->SetJelly();
    EXPECT_EQ(jelly->m_texture->Key(), "m3game/box/fens2") << "level 0 keeps the last picture";

    BaseBox* stone = NewBox();
    // The third argument is the type and the fourth the level. Type picks the family of pictures
    // and level the number at its end: type 2 at level 3 shows caom3, type 1 at level 1 shows
    // stone1.
    stone->InitStone(0, 0, 2, 3);
    EXPECT_EQ(stone->m_kind, 7);
    EXPECT_EQ(stone->m_texture->Key(), "m3game/box/caom3");
    stone->m_type = 1;
    stone->m_level = 1;
    stone->SetStone();
    EXPECT_EQ(stone->m_texture->Key(), "m3game/box/stone1");

    BaseBox* bomb = NewBox();
    // Here the last argument is the colour, not a level: the bomb keeps 4 as its type, and its
    // count starts at 9 by itself.
    bomb->InitTimeBomb(0, 0, 4);
    EXPECT_EQ(bomb->m_kind, 5);
    EXPECT_EQ(bomb->m_type, 4);
    EXPECT_EQ(bomb->m_level, 9);
    EXPECT_EQ(bomb->m_texture->Key(), "m3game/box/bomb_4");
    ASSERT_NE(bomb->numTxt, nullptr);
    EXPECT_EQ(bomb->numTxt->Key(), "m3game/num/9");
    bomb->m_level = 5;
    bomb->SetTimeBomb();
    EXPECT_EQ(bomb->numTxt->Key(), "m3game/num/5");
    EXPECT_FLOAT_EQ(bomb->numTxt->Scale().x, 1.2f);

    // The two initialisers share a signature, so pointers to members let one loop check both. The
    // level passed is 2, which is also the digit that ends each picture key.
    const std::tuple<void (BaseBox::*)(int, int, int), int, const char*> layered[] = {
        {&BaseBox::InitGrassBag, 4, "m3game/box/JAM_BAG2"},
        {&BaseBox::InitGuojiang, 8, "m3game/box/guojiang2"}};
    for (auto [init, kind, key] : layered) {
        BaseBox* b = NewBox();
        (b->*init)(3, 4, 2);
        EXPECT_EQ(b->m_kind, kind);
        EXPECT_EQ(b->m_type, 8);
        EXPECT_EQ(b->m_level, 2);
        EXPECT_EQ(b->m_texture->Key(), key);
    }
    BaseBox* duck = NewBox();
    duck->InitDuck(0, 0);
    EXPECT_EQ(duck->m_kind, 6);
    BaseBox* soup = NewBox();
    soup->InitSoup(0, 0);
    EXPECT_EQ(soup->m_kind, 3);
    EXPECT_EQ(soup->m_texture->Key(), "m3game/box/DIAMOND");
}

TEST_F(Pieces, CoatsShowAndHide) {
    BaseBox* b = NewBox();
    b->InitType(0, 0, 2, 0);
    EXPECT_EQ(b->m_rubber, nullptr) << "no coat picture before the first coat";
    // Clearing a coat that was never put on must not create the coat node.
    b->SetIce(0);
    EXPECT_EQ(b->m_rubber, nullptr);
    b->SetIce(2);
    ASSERT_NE(b->m_rubber, nullptr);
    EXPECT_EQ(b->m_rubber->SiblingIndex(), b->m_texture->SiblingIndex() + 1) << "drawn over the piece";
    EXPECT_EQ(b->iceLv, 2);
    EXPECT_TRUE(b->m_rubber->ActiveSelf());
    EXPECT_EQ(b->m_rubber->Key(), "m3game/box/obj_ice_2");
    b->iceLv = 0;  // the hit lowered the counter first
    b->SetIce(0);
    EXPECT_FALSE(b->m_rubber->ActiveSelf());
    // Ice, rubber and bubble share the one m_rubber node, so each call replaces the picture of the
    // coat before it.
    b->SetRubber(3);
    EXPECT_EQ(b->rubberLv, 3);
    EXPECT_EQ(b->m_rubber->Key(), "m3game/box/ICE3");
    b->SetBubble();
    EXPECT_TRUE(b->m_isBubble);
    EXPECT_EQ(b->m_rubber->Key(), "m3game/box/bubble1");

    b->ColorShare();
    EXPECT_EQ(b->m_texture->Key(), "m3game/box/box2_1");
    EXPECT_EQ(b->m_animation, "color_share");
}

TEST_F(Pieces, OnlyPiecesDrawnFromTheBagGiveTheirTypeBack) {
    // With a single colour to spawn, the random draw can only give 3, which makes the type below
    // predictable.
    gc->m_creators = {{3, 1}};
    BaseBox* random = NewBox();
    random->InitRandom(0, 0);
    EXPECT_EQ(random->m_type, 3);
    EXPECT_TRUE(random->m_canRecover);
    // Counted after the draw, since InitRandom itself changes the bag. The one extra entry is then
    // the return made by Destroy, which happens at once and does not wait for the flush.
    const size_t before = gc->m_showList.size();
    random->Destroy();
    EXPECT_EQ(gc->m_showList.size(), before + 1);
    EXPECT_EQ(gc->m_showList.back(), 3);

    BaseBox* planned = NewBox();
    // Same colour as the drawn piece, but set by InitType, so the bag must stay at before + 1.
    planned->InitType(0, 0, 3, 0);
    planned->Destroy();
    EXPECT_EQ(gc->m_showList.size(), before + 1);

    BaseBox* turned = NewBox();
    turned->InitRandom(0, 0);
    turned->SetSpecial(SpecialType::Col_Clear);
    const size_t mid = gc->m_showList.size();
    turned->Destroy();
    EXPECT_EQ(gc->m_showList.size(), mid) << "a special's type -1 never goes into the bag";
}

TEST_F(Pieces, FallDurations) {
    using P = engine::Vec2;
    // A path is a list of offsets: (0, 0) waits, (0, -1) falls one cell, a diagonal slides and a
    // longer jump is a portal. A wait costs 0.12 s and a first slide 0.13 s. A straight run speeds
    // up, so its time is not a multiple of one cell: one takes 0.2 s, two 0.29 s and three 0.371
    // s.
    struct Case {
        const char* what;
        std::vector<P> path;
        float seconds;
    };
    const Case cases[] = {
        {"three cells straight down", {P(0, -1), P(0, -1), P(0, -1)}, 0.371f},
        {"two down, a slide, one down", {P(0, -1), P(0, -1), P(1, -1), P(0, -1)}, 0.52f},
        {"a wait, then one cell", {P(0, 0), P(0, -1)}, 0.32f},
        {"no path", {}, 0.0f},
        {"a slide first", {P(-1, -1), P(0, -1)}, 0.13f + 0.2f},
        {"one down, then a portal", {P(0, -1), P(3, 4)}, 0.2f + 2 * 0.09f},
        {"two waits, two down", {P(0, 0), P(0, 0), P(0, -1), P(0, -1)}, 0.24f + 0.29f},
    };
    for (const Case& k : cases) {
        BaseBox* b = NewBox();
        b->InitType(0, 5, 1, 0);
        b->arrayOfPoint = k.path;
        // Move returns the length of the whole fall in seconds and takes the steps out of
        // arrayOfPoint, so a path has to be set again before each fall.
        EXPECT_NEAR(b->Move(), k.seconds, 1e-6) << k.what;
        EXPECT_TRUE(b->arrayOfPoint.empty());
    }
}

TEST_F(Pieces, AnUndrawnFallLandsWhereAndWhenTheDrawnOneDoes) {
    // The simulator times a fall without its tweens; the piece must end as the drawn fall leaves it.
    using P = engine::Vec2;
    const std::vector<P> paths[] = {
        {P(0, 0), P(0, 0), P(0, -1), P(0, -1), P(0, -1)},    // a new piece: waits, its entry, a fall
        {P(0, -2), P(0, -1), P(1, -1), P(0, -1), P(0, -1)},  // over a hole, then a slide
        {P(-1, -1), P(1, -1), P(0, -1)},                     // two slides in a row
        {P(0, -1), P(3, 4), P(0, -1), P(-1, -1)},            // through a portal and on
        {P(0, 0), P(-2, 6)},                                 // a wait, then straight into a portal
    };
    // The defaulted comparison is exact, floats included, so the two ways of playing a fall must
    // agree to the last bit and not just closely.
    struct End {
        float seconds;
        engine::Vec2 position;
        float alpha;
        bool active;
        bool operator==(const End&) const = default;
    };
    // Plays one path on a fresh piece that starts hidden and transparent, as a new piece does, so
    // the end state also shows whether the fall made it visible.
    auto play = [&](const std::vector<P>& path, bool drawn) {
        // This switch is static and reaches every tween. It has to be set before Move starts the
        // fall and put back before returning, or the next run would inherit it.
        engine::Tweens::SetCallbacksOnly(!drawn);
        BaseBox* b = NewBox();
        b->InitType(4, 6, 2, 0);
        b->SetPosition(gc->GetPoint(4, 7).xy());
        b->SetActive(false);
        b->SetGroupAlpha(0);
        b->arrayOfPoint = path;
        const float seconds = b->Move();
        engine::Scheduler::Current().RunFor(seconds + 1);  // past the landing bounce
        engine::Tweens::SetCallbacksOnly(false);
        return End{seconds, b->Position(), b->GroupAlpha(), b->ActiveSelf()};
    };
    for (const auto& path : paths) {
        const End drawn = play(path, true);
        const End timed = play(path, false);
        EXPECT_EQ(timed, drawn) << "a path of " << path.size() << " steps: " << timed.seconds << " s at "
                                << timed.position.x << ',' << timed.position.y << " against " << drawn.seconds
                                << " s at " << drawn.position.x << ',' << drawn.position.y;
        // Guards against both runs agreeing because neither of them moved.
        EXPECT_GT(timed.seconds, 0.3f);
    }
}

TEST_F(Pieces, APieceMovesUntilItArrivesAndThenLandsOnItsCell) {
    BaseBox* b = NewBox();
    b->InitType(4, 6, 2, 0);
    // The second index, kept in m_col, is the height: three steps of (0, -1) lead from (4, 9) down
    // to (4, 6), the piece's own cell.
    b->SetPosition(gc->GetPoint(4, 9).xy());
    b->SetActive(false);  // new pieces start hidden above their first cell
    b->SetGroupAlpha(0);
    b->arrayOfPoint = {engine::Vec2(0, -1), engine::Vec2(0, -1), engine::Vec2(0, -1)};
    const float r = b->Move();
    EXPECT_TRUE(b->IsMoving());
    engine::Scheduler::Current().RunFor(0.01);
    EXPECT_TRUE(b->ActiveSelf()) << "visible from its first step";
    // The clock now stands at r - 0.001, and the next run takes it to r + 0.001. For this path r
    // is 0.371, so the piece must still move at 0.370 and have landed at 0.372.
    engine::Scheduler::Current().RunFor(r - 0.011);
    EXPECT_TRUE(b->IsMoving());
    EXPECT_TRUE(b->SettleMoving()) << "the scan's ask keeps a fall under way";
    engine::Scheduler::Current().RunFor(0.002);
    EXPECT_FALSE(b->IsMoving());
    EXPECT_FALSE(b->SettleMoving());
    EXPECT_FALSE(b->IsMoving()) << "a settled piece stays landed";
    // Arrival ends the moving state, but the bounce still shifts the node, so the exact position
    // can be compared only after it.
    engine::Scheduler::Current().RunFor(0.5);  // past the landing bounce
    EXPECT_EQ(b->Position(), gc->GetPoint(4, 6).xy());
    EXPECT_FLOAT_EQ(b->GroupAlpha(), 1);
    b->arrayOfPoint = {engine::Vec2(0, -1)};
    b->Move();
    EXPECT_TRUE(b->IsMoving()) << "a settled piece's next fall moves it again";
    EXPECT_TRUE(b->SettleMoving());
}

TEST_F(Pieces, AFallStartedDuringTheLastBounceStartsFromTheCellItLandedOn) {
    BaseBox* b = NewBox();
    b->InitType(2, 5, 1, 0);
    b->SetPosition(gc->GetPoint(2, 6).xy());
    b->arrayOfPoint = {engine::Vec2(0, -1)};
    const float r = b->Move();
    engine::Scheduler::Current().RunFor(r + 0.15);  // mid-bounce, a few units below the cell
    // Proves the piece really is off its cell at this moment; without that the rest of the test
    // would show nothing.
    EXPECT_NE(b->Position(), gc->GetPoint(2, 5).xy());
    b->arrayOfPoint = {engine::Vec2(0, -1), engine::Vec2(0, -1)};
    b->Move();
    engine::Scheduler::Current().RunFor(1.5);
    // Two cells below the landing cell, 5 - 2 = 3. A fall measured from the mid-bounce position
    // would end a few units too low.
    EXPECT_EQ(b->Position(), gc->GetPoint(2, 3).xy());
}

TEST_F(Pieces, StoppingAFallKeepsThePieceMarkedAsMoving) {
    // A piece cleared mid-fall is destroyed right after; nothing may finish its fall for it.
    BaseBox* b = NewBox();
    b->InitType(0, 3, 1, 0);
    b->arrayOfPoint = {engine::Vec2(0, -1)};
    b->Move();
    // Stopped before the scheduler has run, so the node is still at the origin where NewBox left
    // it, and the second that follows is far longer than the 0.2 s fall.
    b->StopMove();
    engine::Scheduler::Current().RunFor(1);
    EXPECT_TRUE(b->IsMoving());
    EXPECT_TRUE(b->SettleMoving());
    EXPECT_EQ(b->Position(), engine::Vec2(0, 0));
}

TEST_F(Pieces, ARecycledPieceIsANewPieceInEveryField) {
    // A piece that has been through everything: a time bomb's number, every coat, the festival badge, a
    // special's idle, a fall under way with more steps queued, its node moved and faded.
    BaseBox* used = gc->CreateBox(2, 3);
    used->InitTimeBomb(2, 3, 4);
    used->SetIce(2);
    used->SetRubber(1);
    used->SetBubble();
    used->SetSpecial(SpecialType::Area_Clear);
    used->SetFestivalImage(true);
    used->ColorShare();
    used->m_aim = used->m_bContract = true;
    used->arrayOfPoint = {engine::Vec2(0, -1), engine::Vec2(0, -1)};
    used->Move();
    // Move emptied the path, so a step is queued again to leave something behind for the recycling
    // to clear.
    used->arrayOfPoint = {engine::Vec2(1, -1)};
    used->m_texture->SetColor(engine::Color(1, 0, 0));
    used->SetScale(0.4f);
    used->SetGroupAlpha(0.2f);
    used->SetActive(false);
    auto token = used->AliveToken();
    // Much shorter than the two-cell fall, so the piece is destroyed with its tween still running.
    engine::Scheduler::Current().RunFor(0.05);
    used->Destroy();
    engine::Node::FlushDestroyed();
    EXPECT_TRUE(token.expired()) << "as when it is freed";

    BaseBox* again = gc->CreateBox(5, 6);
    ASSERT_EQ(again, used) << "the destroyed piece is the spare taken first";
    EXPECT_EQ(again->Parent(), gc->m_boxLayer);
    EXPECT_EQ(gc->m_boxLayer->Child(gc->m_boxLayer->ChildCount() - 1), again) << "drawn over the others";
    // A piece built directly, never recycled, serves as the reference. Only the cell and position
    // are filled in by hand, to match what CreateBox(5, 6) sets.
    BaseBox made;
    made.m_row = 5;
    made.m_col = 6;
    made.SetPosition(gc->GetPoint(5, 6).xy());
    EXPECT_EQ(PieceValues(*again), PieceValues(made));
    // Nothing of the old fall reaches the new piece.
    engine::Scheduler::Current().RunFor(2);
    EXPECT_EQ(again->Position(), gc->GetPoint(5, 6).xy());
    EXPECT_FALSE(again->IsMoving());
}

TEST_F(Pieces, ARecycledPieceWhosePictureWasTakenGetsANewOne) {
    BaseBox* used = gc->CreateBox(1, 1);
    used->InitType(1, 1, 2, 0);
    // Holding the detached picture keeps its memory in use, so a new picture cannot get the same
    // address and the inequality below means something.
    std::unique_ptr<engine::Node> taken = used->m_texture->Detach();
    used->Destroy();
    engine::Node::FlushDestroyed();
    BaseBox* again = gc->CreateBox(1, 1);
    ASSERT_EQ(again, used);
    EXPECT_NE(again->m_texture, taken.get());
    BaseBox made;
    made.m_row = made.m_col = 1;
    made.SetPosition(gc->GetPoint(1, 1).xy());
    // The text also records whether the picture is the first child, so the replacement has to sit
    // where the original did.
    EXPECT_EQ(PieceValues(*again), PieceValues(made));
}
