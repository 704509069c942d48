// Match detection: which pieces match, where the swap and cascade detectors put their seeds, grass along matched
// lines, hits beside a match, and the gathering and forming of specials.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "board/BaseBox.h"
#include "board/GameControl.h"
#include "board/GameMatch.h"
#include "board/rules/BigObstacle.h"
#include "board/rules/GameClear.h"
#include "board/rules/Obstacle.h"
#include "tests/board/BoardFixture.h"

using boardtest::BoardFixture;
using boardtest::Obj;
using Pic = std::vector<std::string>;

namespace {

// Ends each row with a line break, so a failed comparison prints both boards as pictures.
std::string Join(const Pic& p) {
    std::string s;
    for (const auto& row : p) s += row + "\n";
    return s;
}

// ---------------------------------------------------------------------------------------------------------------

struct SameCase {
    // One question to CheckSame on the board built in the loop. The two hooks work at different
    // times: edit changes the level data before the board is built, poke changes pieces of the
    // finished board. Both may be left empty.
    const char* what;
    int r, c, type, kind;
    bool expect;
    std::function<void(BoardFixture&)> poke = {};
    std::function<void(MapData&)> edit = {};
};

TEST(CheckSame, OnlyRestingUncoveredPiecesOfThatTypeAndKindMatch) {
    const std::vector<SameCase> cases = {
        {"plain piece", 0, 0, 1, 0, true},
        {"other colour", 0, 0, 2, 0, false},
        {"other kind", 0, 0, 1, 1, false},
        {"balloon", 1, 0, 7, 1, true},
        {"special", 2, 0, -1, 0, false},
        {"bottle", 3, 0, 8, 0, false},
        {"stone of variant 1", 4, 0, 1, 7, false},
        {"left of the board", -1, 0, 1, 0, false},
        {"right of the board", 5, 0, 1, 0, false},
        {"empty cell above", 0, 1, 1, 0, false},
        {"falling", 0, 0, 1, 0, false, [](BoardFixture& b) { b.At(0, 0)->m_moving = true; }},
        {"rubber", 0, 0, 1, 0, false, [](BoardFixture& b) { b.At(0, 0)->rubberLv = 1; }},
        {"ice still matches", 0, 0, 1, 0, true, [](BoardFixture& b) { b.At(0, 0)->iceLv = 2; }},
        {"bubble blocker over it", 0, 0, 1, 0, false, {}, [](MapData& d) { d.objPaoPao.push_back(Obj(0, 1, 1, 0, 0)); }},
    };
    for (const SameCase& k : cases) {
        SCOPED_TRACE(k.what);
        // Pictures list the top row first while c counts from the bottom, so the pieces stand at c
        // = 0 and the dots are c = 1. The cases with r = -1 and r = 5 show that CheckSame must
        // accept an r off the board and answer false.
        BoardFixture b({".....", "1qRbs"}, k.edit);
        ASSERT_TRUE(b.Built());
        if (k.poke) k.poke(b);
        EXPECT_EQ(b.gc().gameMatch->CheckSame(k.r, k.c, k.type, k.kind), k.expect);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Swap detector: the piece that was swapped in is at (r, c); its cell gets the seed.

struct SeedCase {
    // The states are drawn like the board, one character a cell: 1 is still in play, 3 is cleared,
    // and the others are seeds. In the tables below 4 comes from a square, 5 from a horizontal
    // four, 6 from a vertical four, 7 from a corner, 8 and 9 from a horizontal and a vertical
    // five, and a from balloons.
    const char* what;
    Pic board;
    int r, c;
    bool matched;
    Pic states;  // expected afterwards
};

// The strongest shape decides the seed, but the cells of a weaker shape through the same cell are
// cleared with it. For "four beats a square" the cell (0, 0) gets the 5 of the four, and the two
// upper cells of the square still turn to 3.
TEST(MatchItem, SeedsTheSwappedCellByTheStrongestShape) {
    const std::vector<SeedCase> cases = {
        {"middle of a five with a three across", {"..1..", "..1..", "11111"}, 2, 0, true,
         {"11311", "11311", "33833"}},
        {"vertical five", {"1", "1", "1", "1", "1"}, 0, 2, true, {"3", "3", "9", "3", "3"}},
        {"L swapped at its corner", {"1..", "1..", "111"}, 0, 0, true, {"311", "311", "733"}},
        // From the end of one arm only that arm is a line; the other arm stays on the board.
        {"L swapped at the end of an arm", {"1..", "1..", "111"}, 2, 0, true, {"111", "111", "333"}},
        {"T swapped at the stem's foot", {"111", ".1.", ".1."}, 1, 0, true, {"131", "131", "131"}},
        {"horizontal four", {"1111"}, 1, 0, true, {"3533"}},
        {"vertical four", {"1", "1", "1", "1"}, 0, 1, true, {"3", "3", "6", "3"}},
        {"four beats a square", {"11..", "1111"}, 0, 0, true, {"3311", "5333"}},
        {"square", {"11", "11"}, 0, 0, true, {"33", "43"}},
        {"balloon three", {"qqq"}, 1, 0, true, {"3a3"}},
        {"plain three", {"222"}, 0, 0, true, {"333"}},
        {"no line", {"121", "212"}, 1, 0, false, {"111", "111"}},
    };
    for (const SeedCase& k : cases) {
        SCOPED_TRACE(k.what);
        BoardFixture b(k.board);
        ASSERT_TRUE(b.Built());
        // The plain question has to come before the marking call, since cells that are already
        // cleared or seeded would change the answer.
        EXPECT_EQ(b.gc().gameMatch->MatchItem(k.r, k.c, false), k.matched);
        EXPECT_EQ(Join(b.States()), Join(Pic(k.board.size(), std::string(k.board[0].size(), '1'))))
            << "asking without the flag marks nothing";
        EXPECT_EQ(b.gc().gameMatch->MatchItem(k.r, k.c, true), k.matched);
        EXPECT_EQ(Join(b.States()), Join(k.states));
    }
}

TEST(MatchItem, RefusesCellsAlreadyInPlayAndPiecesThatCannotMatch) {
    BoardFixture b({"111", "sss"});
    ASSERT_TRUE(b.Built());
    GameMatch& m = *b.gc().gameMatch;
    EXPECT_FALSE(m.MatchItem(0, 0, true)) << "stones never form lines";
    // The three ones on the top row would be a line from (1, 1), so the refusal below is due to
    // this state alone. The neighbour at (0, 1) must stay in play, as a refused call marks
    // nothing.
    b.State(1, 1) = GameControl::_Prepare_To_Clear_;
    EXPECT_FALSE(m.MatchItem(1, 1, true)) << "a cell already cleared this pass";
    EXPECT_EQ(b.State(0, 1), 1);
    EXPECT_FALSE(m.MatchItem(0, 0, false));
}

// ---------------------------------------------------------------------------------------------------------------
// Cascade detector: seeds at fixed places in the line, whatever piece fell last.

struct CascadeCase {
    // Has no start cell, unlike SeedCase, because the scan looks for the lines itself.
    const char* what;
    Pic board;
    Pic states;
};

// The seed depends on the line's place and not on a swapped cell. A horizontal four at r = 2 to 5
// is seeded at r = 3, the second from the left; a vertical four at c = 1 to 4 is seeded at c = 3,
// the second from the top.
TEST(MatchAll, PlacesCascadeSeedsAtFixedCellsOfTheLine) {
    const std::vector<CascadeCase> cases = {
        {"horizontal four at r = 2..5 seeds its second cell", {".......", "..1111.", "......."},
         {"1111111", "1135331", "1111111"}},
        {"vertical four at c = 1..4 seeds c = 3", {"...", ".1.", ".1.", ".1.", ".1.", "..."},
         {"111", "131", "161", "131", "131", "111"}},
        {"horizontal five seeds its middle", {".11111"}, {"133833"}},
        {"vertical five seeds its middle", {"1", "1", "1", "1", "1", "."}, {"3", "3", "9", "3", "3", "1"}},
        // The bar is met first as a four, so its seed wins and the crossing cell only clears.
        {"T of a four and a three seeds the bar", {".1111", "..1..", "..1.."}, {"13533", "11311", "11311"}},
        {"L met at its corner is a crossing", {"1..", "1..", "111"}, {"311", "311", "733"}},
        {"square seeds its first cell", {"11", "11"}, {"33", "43"}},
        {"balloon row seeds the second balloon", {"qqq."}, {"3a31"}},
        {"balloon column seeds the second balloon", {"q", "q", "q"}, {"3", "a", "3"}},
        {"plain three only clears", {"4.", "4.", "4."}, {"31", "31", "31"}},
        {"two separate lines", {"222..", ".....", "..333"}, {"33311", "11111", "11333"}},
    };
    for (const CascadeCase& k : cases) {
        SCOPED_TRACE(k.what);
        BoardFixture b(k.board);
        ASSERT_TRUE(b.Built());
        GameMatch& m = *b.gc().gameMatch;
        // MatchAll(false) tells whether there is a match and leaves the states alone.
        // MatchAll(true) marks and answers false even when it marked something, so a caller that
        // needs the answer has to ask first.
        EXPECT_TRUE(m.MatchAll(false));
        EXPECT_EQ(Join(b.States()), Join(Pic(k.board.size(), std::string(k.board[0].size(), '1'))));
        EXPECT_FALSE(m.MatchAll(true)) << "the marking scan always answers false";
        EXPECT_EQ(Join(b.States()), Join(k.states));
    }
}

TEST(MatchAll, SkipsPiecesThatCannotStartALine) {
    BoardFixture rubber({"111", "232"});
    ASSERT_TRUE(rubber.Built());
    rubber.At(1, 1)->rubberLv = 1;
    EXPECT_FALSE(rubber.gc().gameMatch->MatchAll(false)) << "rubber in the middle breaks the line";
    BoardFixture none({"121", "212"});
    EXPECT_FALSE(none.gc().gameMatch->MatchAll(false));
    BoardFixture gathered({"111"});
    // The three pieces would be a line; the flag set here on each of them takes them out of the
    // scan, so pieces on their way into a seed are not matched a second time.
    for (int r = 0; r < 3; ++r) gathered.At(r, 0)->m_bContract = true;
    EXPECT_FALSE(gathered.gc().gameMatch->MatchAll(false)) << "pieces being drawn into a seed";
}

// A crowded 6 x 6 board of few colours with balloons, stones and gaps among them.
Pic RandomCrowdedBoard(std::mt19937& rng) {
    // Ten letters, so colours 1 and 2 come up three times in ten each, and colour 3, a balloon, a
    // gap and a stone once in ten each. The standard fixes the numbers mt19937 gives, and a plain
    // remainder keeps the boards the same on every platform, which the library's distributions do
    // not promise.
    const std::string pieces = "1112223q.s";
    Pic pic(6, std::string(6, '.'));
    for (auto& row : pic)
        for (char& ch : row) ch = pieces[rng() % pieces.size()];
    return pic;
}

// Some pieces of the board falling, some under rubber.
void StirPieces(BoardFixture& b, std::mt19937& rng) {
    // Draws two numbers for each piece and none for a gap. Two boards of the same picture, stirred
    // from equally seeded generators, therefore end up with the same falling and rubber pieces.
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c)
            if (BaseBox* x = b.At(r, c)) {
                x->m_moving = rng() % 6 == 0;
                x->rubberLv = rng() % 8 == 0 ? 1 : 0;
            }
}

// The detectors answer "does this cell match" with early exits instead of counting its runs; on crowded
// boards, with falling and rubber pieces among them, the answer must be the counted one.
TEST(MatchItem, AnswersAsTheCountedRunsAndSquaresDo) {
    std::mt19937 rng(7);
    for (int round = 0; round < 60; ++round) {
        const Pic pic = RandomCrowdedBoard(rng);
        SCOPED_TRACE(Join(pic));
        BoardFixture b(pic);
        ASSERT_TRUE(b.Built());
        StirPieces(b, rng);
        GameMatch& m = *b.gc().gameMatch;
        bool anyCascade = false;
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 6; ++c) {
                const BaseBox* x = b.At(r, c);
                // Plain pieces are kind 0 and balloons kind 1; gaps and higher kinds are left out
                // of the comparison.
                if (!x || x->m_kind > 1) continue;
                const bool counted =
                    m.MatchX(r, c, false) >= 3 || m.MatchY(r, c, false) >= 3 || m.MatchSquare(r, c, false);
                EXPECT_EQ(m.MatchItem(r, c, false), counted) << "cell " << r << " " << c;
                // A piece under rubber is still compared with its own count above, but the cascade
                // scan does not start a line from it, so it must not raise the expected answer for
                // the whole board.
                if (x->rubberLv <= 0) anyCascade = anyCascade || counted;
            }
        EXPECT_EQ(m.MatchAll(false), anyCascade);
    }
}

// The cascade scan finds its cells first and marks them afterwards; marking as it goes, cell by cell in the
// same order, must leave the same states and grass, on boards where lines cross, share seeds and meet grass.
TEST(MatchAll, MarksAsTheScanThatMarksCellByCellDoes) {
    std::mt19937 rng(5);
    // Flattens the grass flags into one string, so that two boards can be compared in a single
    // check.
    auto grassOf = [](GameControl& g) {
        std::string s;
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 6; ++c) s += g.GrassBg_Arr[r][c] ? 'g' : '.';
        return s;
    };
    int marked = 0;
    for (int round = 0; round < 60; ++round) {
        const Pic pic = RandomCrowdedBoard(rng);
        SCOPED_TRACE(Join(pic));
        BoardFixture once(pic), byCell(pic);
        ASSERT_TRUE(once.Built() && byCell.Built());
        // One draw seeds a generator for each board. Passing the shared generator to both would
        // give them different falling pieces, rubber and grass, and the comparison would mean
        // nothing.
        const unsigned stir = rng();
        for (BoardFixture* b : {&once, &byCell}) {
            std::mt19937 same(stir);
            StirPieces(*b, same);
            for (int r = 0; r < 6; ++r)
                for (int c = 0; c < 6; ++c) b->gc().GrassBg_Arr[r][c] = same() % 9 == 0;
        }
        GameMatch::CascadeCells found;
        // FindCascades only collects cells. The other board has not been touched yet, so equal
        // states afterwards show that finding left no mark.
        const bool any = once.gc().gameMatch->FindCascades(found);
        EXPECT_EQ(Join(once.States()), Join(byCell.States())) << "finding marks nothing";
        EXPECT_EQ(any, byCell.gc().gameMatch->MatchAll(false));
        once.gc().gameMatch->MarkCascades(found);
        int byCellFound = 0;
        // Here each call sees the marks left by the calls before it, while MarkCascades works from
        // a list found on the unmarked board. The number of cells that answered true must still
        // equal found.count.
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 6; ++c) byCellFound += byCell.gc().gameMatch->MatchAuto(r, c, true);
        EXPECT_EQ(found.count, byCellFound);
        EXPECT_EQ(Join(once.States()), Join(byCell.States()));
        EXPECT_EQ(grassOf(once.gc()), grassOf(byCell.gc()));
        marked += found.count;
    }
    // Guards against a run in which no board held a line and all the comparisons passed on
    // nothing.
    EXPECT_GT(marked, 0) << "the boards are crowded enough to make lines";
}

// The cascade scan reads the board whole; asked cell by cell in its order (r outer, c inner), MatchAuto must
// name the same cells, on boards up to the largest size with falling, rubber, gathered and covered pieces,
// and marking what the scan found must leave the states and grass that marking cell by cell leaves.
TEST(FindCascades, NamesAndMarksTheCellsMatchAutoDoesInScanOrder) {
    // Twelve letters: 1 and 2 three times each, 3 and the balloon twice each, one gap and one
    // stone.
    std::mt19937 rng(13);
    const std::string pieces = "11122233qq.s";
    // Each pair is the extent in r, then the extent in c. Besides the full square and 9 x 9 there
    // is a narrow tall board and a wide low one, so a mix-up of the two directions would show.
    const std::array<std::pair<int, int>, 4> sizes = {
        {{kMapCapacity, kMapCapacity}, {9, 9}, {4, kMapCapacity}, {kMapCapacity, 3}}};
    auto grassOf = [](GameControl& g) {
        std::string s;
        for (int r = 0; r < g.Row_InMap; ++r)
            for (int c = 0; c < g.Col_InMap; ++c) s += g.GrassBg_Arr[r][c] ? 'g' : '.';
        return s;
    };
    int found = 0;
    for (int round = 0; round < 80; ++round) {
        // What is called rows here is the extent of r, that is the width of the picture, and cols
        // is its height. The picture therefore has cols strings of rows characters. Eighty rounds
        // over four sizes give each size twenty boards.
        const auto [rows, cols] = sizes[round % sizes.size()];
        Pic pic(cols, std::string(rows, '.'));
        for (auto& row : pic)
            for (char& ch : row) ch = pieces[rng() % pieces.size()];
        std::vector<std::pair<int, int>> bubbles;
        // Picks about one piece in ten for a bubble blocker. The index cols - 1 - c turns c,
        // counted from the bottom, into the picture's row, counted from the top. Gaps are passed
        // over without a draw.
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                if (pic[cols - 1 - c][r] != '.' && rng() % 10 == 0) bubbles.push_back({r, c});
        SCOPED_TRACE(Join(pic));
        // The blockers go into the level data, so they are there when the board is built. The
        // positions are drawn beforehand because both boards must get the same ones.
        auto cover = [&](MapData& d) {
            for (auto [r, c] : bubbles) d.objPaoPao.push_back(Obj(0, 1, 1, r, c));
        };
        BoardFixture once(pic, cover), byCell(pic, cover);
        ASSERT_TRUE(once.Built() && byCell.Built()) << once.gc().m_loadError;
        const unsigned stir = rng();
        for (BoardFixture* b : {&once, &byCell}) {
            // Both generators start equal and are read in the same order, three draws for a piece
            // and one for the grass of each cell, so the boards stay twins.
            std::mt19937 same(stir);
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < cols; ++c) {
                    if (BaseBox* x = b->At(r, c)) {
                        x->m_moving = same() % 7 == 0;
                        x->rubberLv = same() % 9 == 0 ? 1 : 0;
                        x->m_bContract = same() % 9 == 0;
                    }
                    b->gc().GrassBg_Arr[r][c] = same() % 9 == 0;
                }
        }
        GameMatch& m = *byCell.gc().gameMatch;
        // The reference list: MatchAuto is asked without marking, so each answer is about the
        // board as it was built and stirred, and the order is r outer, c inner.
        std::vector<std::pair<int, int>> named;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                if (m.MatchAuto(r, c, false)) named.push_back({r, c});
        // With true as the second argument the search stops at its first find, so it must hold one
        // cell, the first of the reference list. When nothing matches, the cells are not looked
        // at.
        GameMatch::CascadeCells first;
        EXPECT_EQ(once.gc().gameMatch->FindCascades(first, true), !named.empty());
        if (!named.empty()) {
            ASSERT_EQ(first.count, 1);
            EXPECT_EQ(std::make_pair(int{first.cells[0][0]}, int{first.cells[0][1]}), named[0]);
        }
        GameMatch::CascadeCells cells;
        EXPECT_EQ(once.gc().gameMatch->FindCascades(cells), !named.empty());
        std::vector<std::pair<int, int>> scanned;
        for (int k = 0; k < cells.count; ++k) scanned.push_back({cells.cells[k][0], cells.cells[k][1]});
        // Compares the order as well as the cells, since the marking that follows depends on which
        // line is taken first.
        EXPECT_EQ(scanned, named);
        once.gc().gameMatch->MarkCascades(cells);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) m.MatchAuto(r, c, true);
        EXPECT_EQ(Join(once.States()), Join(byCell.States()));
        EXPECT_EQ(grassOf(once.gc()), grassOf(byCell.gc()));
        found += cells.count;
    }
    // Sums over all boards; a single board may well have no line.
    EXPECT_GT(found, 200) << "the boards are crowded enough to make lines";
}

// What MatchItem, and where it holds MatchX, MatchY and MatchSquare, say of (r, c) as the board stands.
GameMatch::CodedBoard::Shape RealShape(GameControl& g, int r, int c) {
    // A cell that makes no match yields an empty shape, so runs of one or two pieces are not
    // reported. Both sides of the comparison have to follow this rule, or short runs would look
    // like differences.
    GameMatch& m = *g.gameMatch;
    if (!m.MatchItem(r, c, false)) return {};
    return {true, m.MatchX(r, c, false), m.MatchY(r, c, false), m.MatchSquare(r, c, false)};
}

// Index 0 is the cell the moved piece started from, index 1 the neighbour it was exchanged with.
void ExpectShapes(const std::array<GameMatch::CodedBoard::Shape, 2>& coded,
                  const std::array<GameMatch::CodedBoard::Shape, 2>& real) {
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k == 0 ? "first cell" : "second cell");
        EXPECT_EQ(coded[k].made, real[k].made);
        EXPECT_EQ(coded[k].x, real[k].x);
        EXPECT_EQ(coded[k].y, real[k].y);
        EXPECT_EQ(coded[k].square, real[k].square);
    }
}

// The move search judges and scores a swap on codes instead of exchanging the pieces; it must answer as
// MatchItem, MatchX, MatchY and MatchSquare do on both cells after a real exchange, cells already cleared
// this pass included.
TEST(CodedBoard, SwapsAnswerAsMatchItemAfterARealExchange) {
    std::mt19937 rng(11);
    for (int round = 0; round < 60; ++round) {
        const Pic pic = RandomCrowdedBoard(rng);
        SCOPED_TRACE(Join(pic));
        BoardFixture b(pic);
        ASSERT_TRUE(b.Built());
        StirPieces(b, rng);
        GameControl& g = b.gc();
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 6; ++c)
                if (rng() % 10 == 0) b.State(r, c) = GameControl::_Prepare_To_Clear_;
        // Built once the pieces, rubber and states are in place, then used for every swap of this
        // board. The real exchange below has to be undone before it is asked, so that both answers
        // start from the same board.
        GameMatch::CodedBoard trials(g);
        int made = 0;
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 6; ++c) {
                BaseBox* box = b.At(r, c);
                if (!box) continue;
                // Trying just the neighbours at r + 1 and c + 1 covers each adjacent pair once:
                // (2, 3) with (3, 3) comes up from (2, 3) and not again from (3, 3). The neighbour
                // may be a gap, but the first cell must hold a piece.
                for (const auto& [r2, c2] : {std::pair{r + 1, c}, std::pair{r, c + 1}}) {
                    if (!g.InBoard(r2, c2)) continue;
                    // The exchange is real, so the detectors read the board as it would stand
                    // after the move. The second call with the same piece and its old cell takes
                    // it back, ready for the next pair.
                    g.ChangeBoxWithBox(box, r2, c2);
                    const std::array<GameMatch::CodedBoard::Shape, 2> counted = {RealShape(g, r, c),
                                                                                 RealShape(g, r2, c2)};
                    g.ChangeBoxWithBox(box, r, c);
                    const bool real = counted[0].made || counted[1].made;
                    EXPECT_EQ(trials.SwapMakesShape(r, c, r2, c2), real)
                        << r << " " << c << " with " << r2 << " " << c2;
                    ExpectShapes(trials.SwapShapes(r, c, r2, c2), counted);
                    made += real;
                }
            }
        EXPECT_EQ(Join(b.Pieces()), Join(pic)) << "the trials move no piece";
        // made starts at zero for each board, and just the first board has to hold a swap that
        // makes a line; a later one may have none.
        if (round == 0) {
            EXPECT_GT(made, 0) << "the boards are crowded enough to make lines";
        }
    }
}

// The same on boards with specials, bubble blockers over pieces, and lines of five and more; and MatchSpical,
// which the move search asks before the exchange, answers there as it does after it.
TEST(CodedBoard, TrialsAnswerAsTheRealExchangeWithSpecialsAndBubbleBlockers) {
    std::mt19937 rng(29);
    // Five of the fifteen letters are colour 1, so a third of the cells have it. That makes runs
    // of five and more common enough to be tested beside the specials.
    const std::string pieces = "1111122qbsRAXF.";
    int made = 0, fired = 0, long_runs = 0;
    for (int round = 0; round < 60; ++round) {
        Pic pic(7, std::string(7, '.'));
        for (auto& row : pic)
            for (char& ch : row) ch = pieces[rng() % pieces.size()];
        std::vector<std::pair<int, int>> bubbles;
        // Blockers are put over about one piece in eight; 6 - c turns c into the picture's row on
        // this board of seven.
        for (int r = 0; r < 7; ++r)
            for (int c = 0; c < 7; ++c)
                if (pic[6 - c][r] != '.' && rng() % 8 == 0) bubbles.push_back({r, c});
        SCOPED_TRACE(Join(pic));
        BoardFixture b(pic, [&](MapData& d) {
            for (auto [r, c] : bubbles) d.objPaoPao.push_back(Obj(0, 1, 1, r, c));
        });
        ASSERT_TRUE(b.Built()) << b.gc().m_loadError;
        GameControl& g = b.gc();
        GameMatch& m = *g.gameMatch;
        GameMatch::CodedBoard trials(g);
        for (int r = 0; r < 7; ++r)
            for (int c = 0; c < 7; ++c) {
                BaseBox* box = b.At(r, c);
                if (!box) continue;
                for (const auto& [r2, c2] : {std::pair{r + 1, c}, std::pair{r, c + 1}}) {
                    if (!g.InBoard(r2, c2)) continue;
                    SCOPED_TRACE(std::to_string(r) + " " + std::to_string(c) + " with " + std::to_string(r2) +
                                 " " + std::to_string(c2));
                    BaseBox* other = b.At(r2, c2);
                    // Asked before the exchange and again after it with the same two pointers in
                    // the same order. The answer has to rest on the pieces and not on which of the
                    // two cells each one stands in. other is null when the neighbour is a gap.
                    const bool fires = m.MatchSpical(box, other, false);
                    g.ChangeBoxWithBox(box, r2, c2);
                    const std::array<GameMatch::CodedBoard::Shape, 2> counted = {RealShape(g, r, c),
                                                                                 RealShape(g, r2, c2)};
                    EXPECT_EQ(m.MatchSpical(box, other, false), fires);
                    g.ChangeBoxWithBox(box, r, c);
                    EXPECT_EQ(trials.SwapMakesShape(r, c, r2, c2), counted[0].made || counted[1].made);
                    ExpectShapes(trials.SwapShapes(r, c, r2, c2), counted);
                    made += counted[0].made || counted[1].made;
                    fired += fires;
                    // Counts cells, not swaps: a swap whose two cells both end up in a run of five
                    // or more adds two.
                    for (const auto& s : counted) long_runs += s.x >= 5 || s.y >= 5;
                }
            }
        EXPECT_EQ(Join(b.Pieces()), Join(pic)) << "the trials move no piece";
    }
    // The boards hold enough of each case for the comparison to mean something.
    EXPECT_GT(made, 400);
    EXPECT_GT(fired, 800);
    EXPECT_GT(long_runs, 50);
}

// The cell asked about is the centre of a 3 x 3 board, so it has a possible square on each
// diagonal, and each case takes away the ones that would be found earlier. With the lower left
// corner gone, the cells (1, 0), (2, 0) and (2, 1) turn to 3; the centre itself keeps its state.
TEST(MatchSquare, TakesTheFirstSquareBelowLeftBelowRightAboveLeftAboveRight) {
    struct Case {
        const char* what;
        Pic board;
        Pic states;  // after MatchSquare(1, 1, true): the three other cells of the square taken
    };
    const std::vector<Case> cases = {
        {"all four squares: below-left", {"111", "111", "111"}, {"111", "311", "331"}},
        {"no below-left corner: below-right", {"111", "111", "211"}, {"111", "113", "133"}},
        {"nothing below: above-left", {"111", "111", "222"}, {"331", "311", "111"}},
        {"no above-left corner either: above-right", {"211", "111", "222"}, {"133", "113", "111"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        BoardFixture b(k.board);
        ASSERT_TRUE(b.Built());
        EXPECT_TRUE(b.gc().gameMatch->MatchSquare(1, 1, true));
        EXPECT_EQ(Join(b.States()), Join(k.states));
    }
}

// The two seeds for fours swap direction on their way to a special: a Row seed forms Col_Clear and
// a Col seed forms Row_Clear. Both colour seeds end in the same special, and the Qiu seed ends in
// No_Clear, so its piece gets no special at all.
TEST(SpecialForSeed, FoursMakeTheCrossWiseClearer) {
    EXPECT_EQ(GameMatch::SpecialForSeed(GameControl::__Create_Row_Clear_), static_cast<int>(SpecialType::Col_Clear));
    EXPECT_EQ(GameMatch::SpecialForSeed(GameControl::__Create_Col_Clear_), static_cast<int>(SpecialType::Row_Clear));
    EXPECT_EQ(GameMatch::SpecialForSeed(GameControl::__Create_Fly_Clear), static_cast<int>(SpecialType::Fly_Clear));
    EXPECT_EQ(GameMatch::SpecialForSeed(GameControl::__Create_Area_Clear_), static_cast<int>(SpecialType::Area_Clear));
    EXPECT_EQ(GameMatch::SpecialForSeed(GameControl::__Create_Color_Row_Clear_),
              static_cast<int>(SpecialType::Color_Clear));
    EXPECT_EQ(GameMatch::SpecialForSeed(GameControl::__Create_Color_Col_Clear_),
              static_cast<int>(SpecialType::Color_Clear));
    EXPECT_EQ(GameMatch::SpecialForSeed(GameControl::__Create_Qiu_Clear_), static_cast<int>(SpecialType::No_Clear));
}

// ---------------------------------------------------------------------------------------------------------------
// Grass spreads along what a match marks.

TEST(MatchGrass, SpreadsOverTheWholeMatchedLineOrSquare) {
    auto grass = [](BoardFixture& b) {
        Pic out;
        // Goes from the highest c down, so the grass picture lines up with the board pictures.
        for (int c = b.gc().Col_InMap - 1; c >= 0; --c) {
            std::string row;
            for (int r = 0; r < b.gc().Row_InMap; ++r) row += b.gc().GrassBg_Arr[r][c] ? 'g' : '.';
            out.push_back(row);
        }
        return Join(out);
    };
    {
        SCOPED_TRACE("one grassed end grasses the line, the start cell included");
        // The line is r = 1 to 3 and the grass lies at its far end. Marking carries it back over
        // the whole line to the start cell r = 1, while the 2 at r = 0 stays bare.
        BoardFixture b({"2111"});
        b.gc().GrassBg_Arr[3][0] = true;
        EXPECT_EQ(b.gc().gameMatch->MatchX(1, 0, false), 3);
        EXPECT_EQ(grass(b), Join({"...g"})) << "counting alone spreads nothing";
        b.gc().gameMatch->MatchItem(1, 0, true);
        EXPECT_EQ(grass(b), Join({".ggg"}));
    }
    {
        SCOPED_TRACE("grass on the swapped cell itself");
        BoardFixture b({"1", "1", "1"});
        b.gc().GrassBg_Arr[0][0] = true;
        b.gc().gameMatch->MatchItem(0, 0, true);
        EXPECT_EQ(grass(b), Join({"g", "g", "g"}));
    }
    {
        SCOPED_TRACE("a line without grass stays bare");
        BoardFixture b({"111", "..."});
        b.gc().GrassBg_Arr[1][0] = true;  // below the line, not part of it
        b.gc().gameMatch->MatchAll(true);
        EXPECT_EQ(grass(b), Join({"...", ".g."}));
    }
    {
        SCOPED_TRACE("a square with one grassed cell");
        BoardFixture b({"11", "11"});
        b.gc().GrassBg_Arr[1][1] = true;
        b.gc().gameMatch->MatchAll(true);
        EXPECT_EQ(grass(b), Join({"gg", "gg"}));
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Hits beside a match: a line of colour 1 on the middle row, and something above its middle cell.

// The cells a pass visits, c outer and r inner.
std::vector<std::pair<int, int>> Visits(const PassCells& cells) {
    // Turns the pass's cells into a list, so that two sets can be compared including the order of
    // the visit.
    std::vector<std::pair<int, int>> out;
    cells.EachByC([&](int r, int c) { out.emplace_back(r, c); });
    return out;
}

// One thing placed above the middle of the line. Here edit comes before poke, the other way round
// from SameCase, so a case that needs just poke gives an empty edit first.
struct HitCase {
    const char* what;
    char above;  // picture character at (2, 2)
    bool hit;
    std::function<void(MapData&)> edit = {};
    std::function<void(BoardFixture&)> poke = {};
};

TEST(MatchObstacle, HitsOnlyWhatReactsToAMatchBesideIt) {
    const std::vector<HitCase> cases = {
        {"bottle", 'b', true},
        {"jelly", 'j', true},
        {"grass bag", 'g', true},
        {"jam", 'm', true},
        {"diamond", 'd', false},
        {"duck", 'u', false},
        {"stone", 's', false},
        {"time bomb", 't', false},
        {"plain piece", '2', false},
        {"piece in rubber", '2', true, {}, [](BoardFixture& b) { b.At(2, 2)->rubberLv = 1; }},
        {"diamond in rubber", 'd', true, {}, [](BoardFixture& b) { b.At(2, 2)->rubberLv = 1; }},
        {"caged bottle", 'b', false, [](MapData& d) { d.objCage.push_back(Obj(0, 1, 1, 2, 2)); }},
        {"bubble blocker", '.', true, [](MapData& d) { d.objPaoPao.push_back(Obj(0, 1, 1, 2, 2)); }},
        {"carton box", '.', true, [](MapData& d) { d.objObstacles.push_back(Obj(0, 1, 1, 2, 2)); }},
        {"colour carton of the line's colour", '.', true,
         [](MapData& d) { d.objObstacles.push_back(Obj(7, 1, 1, 2, 2)); }},
        {"colour carton of another colour", '.', false,
         [](MapData& d) { d.objObstacles.push_back(Obj(7, 2, 1, 2, 2)); }},
        {"cell already cleared this pass", 'b', false, {},
         [](BoardFixture& b) { b.State(2, 2) = GameControl::_Prepare_To_Clear_; }},
    };
    for (const HitCase& k : cases) {
        SCOPED_TRACE(k.what);
        // Obstacles and blockers from the level data go over a gap, so their cases leave the
        // character above as a dot.
        std::string top = ".....";
        top[2] = k.above;
        BoardFixture b({top, ".111.", "....."}, k.edit);
        ASSERT_TRUE(b.Built());
        if (k.poke) k.poke(b);
        ASSERT_TRUE(b.gc().gameMatch->MatchItem(2, 1, true));
        // The pass's marks taken before the hits gain exactly the cells hit, as marks taken after them hold.
        PassCells marked(b.gc());
        b.gc().gameMatch->MatchObstacle(marked);
        // The first string of the hit picture is the top row, c = 2 here, and index 2 is r = 2,
        // the cell right above the line's middle.
        EXPECT_EQ(b.Hits()[0][2] == 'x', k.hit);
        EXPECT_EQ(Visits(marked), Visits(PassCells(b.gc())));
    }
}

TEST(MatchObstacle, IcedAndCagedPiecesOfTheLineHitNothing) {
    BoardFixture b({"bbbb", "1111", "bbbb"}, [](MapData& d) { d.objCage.push_back(Obj(0, 1, 1, 3, 1)); });
    ASSERT_TRUE(b.Built());
    // The cage stands at r = 3 and the ice at r = 1. Both cells lie beside bottles above and
    // below, yet only r = 0 and r = 2 pass hits on, which gives "x.x." on either side.
    b.At(1, 1)->iceLv = 1;
    b.gc().gameMatch->MatchAll(true);
    b.gc().gameMatch->MatchObstacle();
    EXPECT_EQ(Join(b.Hits()), Join({"x.x.", "....", "x.x."}));
}

TEST(MatchObstacle, ClothOnlyAnswersColoursItStillHas) {
    // A 2 x 2 cloth anchored at (0, 2) covers (0..1, 1..2); a line runs along the row beneath it.
    for (int colour : {1, 6}) {
        SCOPED_TRACE(colour);
        std::string line(3, static_cast<char>('0' + colour));
        BoardFixture b({"...", "...", line}, [](MapData& d) { d.objObstacles.push_back(Obj(1, 2, 0, 0, 2)); });
        ASSERT_TRUE(b.Built());
        // Looked up through (0, 1), a cell the cloth covers, and not through its anchor (0, 2): a
        // large obstacle is entered in the covered cells too.
        auto* cloth = dynamic_cast<BigObstacle*>(b.gc().Obstacle_Arr[0][1]);
        ASSERT_NE(cloth, nullptr);
        b.gc().gameMatch->MatchItem(0, 0, true);
        b.gc().gameMatch->MatchObstacle();
        // A fresh cloth answers colours 1 to 5, so the line of colour 6 leaves it alone and its
        // m_clearType stays 0. The cells checked below are the cloth's lower two, the ones that
        // touch the line.
        const bool has = colour <= 5;
        EXPECT_EQ(b.Hits()[1][0] == 'x', has);
        EXPECT_EQ(b.Hits()[1][1] == 'x', has);
        EXPECT_EQ(cloth->m_clearType, has ? colour : 0) << "the hit takes the colour that reached it";
    }
}

// ---------------------------------------------------------------------------------------------------------------
// A swap that fires a special.

TEST(MatchSpical, ColourClearsNeedAPartnerWithAColour) {
    // 1 R X b q 2 C along one row.
    struct Case {
        int a, b;
        bool valid;
        int marked;  // r of the cell that gets state 3, or -1
    };
    const std::vector<Case> cases = {
        {0, 5, false, -1},  // two plain pieces
        {1, 0, true, 1},    // row clearer with a plain piece
        {0, 1, true, 1},    // either order
        {1, 3, true, 1},    // a row clearer does not care for colour
        {2, 3, false, -1},  // colour clear with a bottle
        {3, 2, false, -1},
        {2, 4, true, 2},    // colour clear with a balloon
        {4, 2, true, 2},
        {2, 0, true, 2},
        {1, 6, true, 1},    // two specials: the first one's cell
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.a << " with " << k.b);
        BoardFixture b({"1RXbq2C"});
        ASSERT_TRUE(b.Built());
        GameMatch& m = *b.gc().gameMatch;
        // Asked first without marking and then with it; both must give the same answer, and the
        // states may change only on the second call.
        EXPECT_EQ(m.MatchSpical(b.At(k.a, 0), b.At(k.b, 0), false), k.valid);
        EXPECT_EQ(b.States()[0], "1111111");
        EXPECT_EQ(m.MatchSpical(b.At(k.a, 0), b.At(k.b, 0), true), k.valid);
        std::string expect = "1111111";
        if (k.marked >= 0) expect[k.marked] = '3';
        EXPECT_EQ(b.States()[0], expect);
    }
}

TEST(MatchSpical, NothingFiresUnderABubbleBlockerOrIntoAnEmptyCell) {
    // The blocker covers the row clearer at r = 0, which would otherwise fire with the plain piece
    // beside it.
    BoardFixture b({"R1."}, [](MapData& d) { d.objPaoPao.push_back(Obj(0, 1, 1, 0, 0)); });
    ASSERT_TRUE(b.Built());
    GameMatch& m = *b.gc().gameMatch;
    EXPECT_FALSE(m.MatchSpical(b.At(0, 0), b.At(1, 0), true));
    EXPECT_FALSE(m.MatchSpical(b.At(1, 0), nullptr, true));
    EXPECT_EQ(b.States()[0], "111");
}

// ---------------------------------------------------------------------------------------------------------------
// Gathering into the seed, and forming the special.

TEST(Contract, DrawsTheLineIntoTheSeedButLeavesIcedPieces) {
    BoardFixture b({"11111"});
    ASSERT_TRUE(b.Built());
    // Ice at r = 3 does not keep the piece out of the five, so all five cells are marked and the
    // seed is at r = 2.
    b.At(3, 0)->iceLv = 1;
    GameMatch& m = *b.gc().gameMatch;
    m.MatchAll(true);
    ASSERT_EQ(b.States()[0], "33833");
    // The pointers are taken now because gathering empties the cells at once, while the pieces
    // themselves live on until they land.
    BaseBox* first = b.At(0, 0);
    BaseBox* iced = b.At(3, 0);
    m.ContractX(2, 0);
    m.ContractY(2, 0);
    // The iced piece at r = 3 does not stop the walk: the piece behind it at r = 4 is still drawn
    // in. What remains is the seed at r = 2 and the iced piece.
    EXPECT_EQ(b.Pieces()[0], "..11.") << "the iced piece stays and only melts";
    EXPECT_TRUE(b.At(2, 0)->m_bContract);
    EXPECT_FALSE(iced->m_bContract);
    EXPECT_TRUE(first->m_bContract);
    // 0.24 s is just short of the 0.25 s the piece needs; the next 0.01 s completes it.
    b.Run(0.24);
    EXPECT_FALSE(first->IsDestroyed()) << "still flying into the seed";
    b.Run(0.01);
    EXPECT_TRUE(first->IsDestroyed()) << "gone once it lands, 0.07 + 0.18 s after it left";
}

TEST(Contract, StopsAtTheFirstCellThatIsNotPartOfTheMatch) {
    // Only cleared cells (state 3) come in; a same-coloured piece left in play stops the walk on its side.
    BoardFixture b({"11111"});
    ASSERT_TRUE(b.Built());
    // The seed is at r = 1. The walk takes r = 0 on the left and r = 2 on the right, then stops at
    // r = 3, which is still in play, so the cleared cell at r = 4 behind it is not reached.
    const int states[5] = {3, 5, 3, 1, 3};
    for (int r = 0; r < 5; ++r) b.State(r, 0) = states[r];
    b.gc().gameMatch->ContractX(1, 0);
    EXPECT_EQ(b.Pieces()[0], ".1.11");
}

TEST(Contract, SquareTakesItsThreeCellsAndOneTail) {
    BoardFixture b({"11.", "111"});
    ASSERT_TRUE(b.Built());
    GameMatch& m = *b.gc().gameMatch;
    ASSERT_TRUE(m.MatchItem(0, 0, true));
    // The bottom row is a three as well, but the square decides the seed at (0, 0). The cell at r
    // = 2 is the tail: part of the three, outside the square, and drawn in along with the square's
    // other cells.
    ASSERT_EQ(Join(b.States()), Join({"331", "433"}));
    m.ContractS(0, 0);
    EXPECT_EQ(Join(b.Pieces()), Join({"...", "1.."}));
}

TEST(Contract, CagedAndSpecialPiecesAreNeverDrawnIn) {
    BoardFixture b({"1111R"}, [](MapData& d) { d.objCage.push_back(Obj(0, 1, 1, 0, 0)); });
    ASSERT_TRUE(b.Built());
    GameMatch& m = *b.gc().gameMatch;
    // Each cell is marked as cleared, so the states would let all of them in and just the cage and
    // the special can hold a piece back.
    for (int r = 0; r < 5; ++r) b.State(r, 0) = GameControl::_Prepare_To_Clear_;
    b.State(1, 0) = GameControl::__Create_Row_Clear_;
    // The special at r = 4 is offered directly here and lies on the path of ContractX afterwards;
    // it stays both times. From the seed at r = 1 only r = 2 and r = 3 are drawn in, and the caged
    // piece at r = 0 stays.
    m.ContractItem(4, 0, 1, 1, 0);
    m.ContractX(1, 0);
    EXPECT_EQ(b.Pieces()[0], "11..R");
}

TEST(Contract, ABalloonDrawnInLosesItsBalloonKind) {
    BoardFixture b({"qqq"});
    ASSERT_TRUE(b.Built());
    // Kept before gathering, because the cell is empty afterwards and the piece could no longer be
    // reached through the board.
    BaseBox* left = b.At(0, 0);
    b.gc().gameMatch->MatchAll(true);
    b.gc().gameMatch->ContractX(1, 0);
    EXPECT_EQ(b.At(0, 0), nullptr);
    EXPECT_EQ(left->m_kind, 0);
}

TEST(MakeCombine, TheSpecialAppearsAfterTheGatheringHasLanded) {
    // Each seed with the special it must form. The expected types match those of SpecialForSeed,
    // so the two tests have to be changed together.
    const std::vector<std::pair<int, SpecialType>> seeds = {
        {GameControl::__Create_Fly_Clear, SpecialType::Fly_Clear},
        {GameControl::__Create_Row_Clear_, SpecialType::Col_Clear},
        {GameControl::__Create_Col_Clear_, SpecialType::Row_Clear},
        {GameControl::__Create_Area_Clear_, SpecialType::Area_Clear},
        {GameControl::__Create_Color_Row_Clear_, SpecialType::Color_Clear},
        {GameControl::__Create_Color_Col_Clear_, SpecialType::Color_Clear},
        {GameControl::__Create_Qiu_Clear_, SpecialType::No_Clear},
    };
    for (const auto& [state, special] : seeds) {
        SCOPED_TRACE(state);
        BoardFixture b({"3"});
        ASSERT_TRUE(b.Built());
        BaseBox* seed = b.At(0, 0);
        // Set by hand as if gathering had begun, so that the checks can show the flag staying up
        // during the wait and being cleared when the special is formed.
        seed->m_bContract = true;
        b.gc().gameMatch->MakeCombine(0, 0, state);
        // After 0.19 s nothing may have changed yet; the step of 0.01 s below brings the total to
        // 0.20 s, and the piece must have turned by then.
        b.Run(0.19);
        EXPECT_EQ(seed->m_specialType, SpecialType::No_Clear);
        EXPECT_EQ(seed->m_type, 3);
        EXPECT_TRUE(seed->m_bContract);
        b.Run(0.01);
        EXPECT_EQ(seed->m_specialType, special);
        // A special gives up its colour and gets type -1, so it no longer matches pieces of colour
        // 3. The Qiu seed forms no special, and its piece keeps type 3.
        EXPECT_EQ(seed->m_type, special == SpecialType::No_Clear ? 3 : -1);
        EXPECT_FALSE(seed->m_bContract);
    }
    // The forming happens after a delay, so it has to cope with a cell that holds no piece when
    // its time comes. Running 0.3 s goes well past that moment.
    BoardFixture empty({"."});
    empty.gc().gameMatch->MakeCombine(0, 0, GameControl::__Create_Fly_Clear);
    empty.Run(0.3);  // nothing to form, nothing breaks
    EXPECT_EQ(empty.At(0, 0), nullptr);
}

}  // namespace
