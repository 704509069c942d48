#pragma once
// Match detection and special forming: finds lines and squares of equal pieces and turns them into cell states
// (which cells clear, which cell seeds a special of which kind, which blockers beside a match take a hit), and
// plays the gathering of a line into its seed and the forming of the special.
//
// Two detectors place the special differently: the swap detector (MatchItem) puts it on the swapped cell, the
// cascade detector (MatchAll) scans the whole board after a refill and puts it at a fixed place in the line.
// One per board, owned by GameControl; it keeps no board state of its own.
#include <array>
#include <cstdint>

#include "board/BoardTypes.h"

class GameControl;
class BaseBox;
class PassCells;

class GameMatch {
public:
    explicit GameMatch(GameControl* control) : gameControl(control) {}

    GameControl* gameControl;  // the board this helper works on

    // ---- matching pieces ----
    // Whether (r, c) holds a resting, rubber-free, uncovered piece of exactly this type (0..7) and kind (0, 1).
    bool CheckSame(int r, int c, int type, int kind) const;
    // Whether (r, c) is on the board and in state 1 (may be newly marked).
    bool CheckAvail(int r, int c) const;
    // Whether (r, c) is on the board and in a state above 2 (cleared or seeding this pass).
    bool CheckPrepareClear(int r, int c) const;

    // ---- runs and squares ----
    // Horizontal run through (r, c); with flag also marks the run and spreads grass along it.
    int MatchX(int r, int c, bool flag);
    // Vertical run through (r, c); with flag also marks the run and spreads grass along it.
    int MatchY(int r, int c, bool flag);
    // Whether (r, c) closes a 2 x 2 square; with flag marks its other three cells and spreads grass over it.
    bool MatchSquare(int r, int c, bool flag);
    // Grass for every piece of the horizontal run through (r, c), the start cell directly.
    void GrassX(int r, int c);
    // Grass for every piece of the vertical run through (r, c), the start cell directly.
    void GrassY(int r, int c);

    // ---- swap detector ----
    // Whether the piece just swapped into (r, c) makes a line or square; with flag marks it and seeds the cell.
    bool MatchItem(int r, int c, bool flag);
    // Whether swapping these two pieces fires a special; with flag marks the special's cell for clearing.
    bool MatchSpical(BaseBox* box1, BaseBox* box2, bool flag);
    // MatchSpical's answer for two pieces already known to lie on the board outside bubble blockers: only
    // their specials and types are left to look at. Defined in board/CodedBoardBuild.h.
    static bool SpecialsFire(const BaseBox* box1, const BaseBox* box2);

    // ---- cascade detector ----
    // The cells that start a cascade line or square, in the order of the scan.
    struct CascadeCells {
        // Words of a mask of cells: bit c of word r + 2 stands for cell (r, c), with two empty words on
        // either side and the rows padded to a multiple of eight.
        static constexpr int kMaskWords = (kMapCapacity + 7) / 8 * 8 + 4;
        int count = 0;
        std::array<std::array<int8_t, 2>, kMapCapacity * kMapCapacity> cells;
        // Per piece code (type * 2 + kind) some piece on the board has: the cells CheckSame called equal to a
        // piece of that code at the scan (the masks of the other codes are not written). The marking counts
        // its runs and squares on these.
        std::array<std::array<uint16_t, kMaskWords>, 16> same;
    };
    // Whole board: without flag, whether any line or square exists; with flag marks all of them (returns false).
    bool MatchAll(bool flag);
    // One scan of the whole board: fills `found` with every cell that starts a line or square (with firstOnly,
    // only the first one) and tells whether there is any. Marking nothing, it leaves the board as it is.
    bool FindCascades(CascadeCells& found, bool firstOnly = false) const;
    // Marks the lines and squares of the cells FindCascades found, in its order, and places their seeds. Valid
    // as long as no piece that could take part in a line moved or changed since the scan.
    void MarkCascades(const CascadeCells& found);
    // One cell of the cascade scan: whether it matches; with flag marks its lines and places the seed.
    bool MatchAuto(int r, int c, bool flag);
    // Whether the piece at (r, c) may start a cascade line: not under a bubble blocker, not being gathered,
    // free of rubber, plain or balloon, of a colour.
    bool CanStartCascade(int r, int c) const;
    // Marks the lines and square of a cell known to match and places its seed (MatchAuto's flag part).
    void MarkCascade(int r, int c);
    // MarkCascade of a cell the scan that filled `found` found, its runs and square counted on the scan's
    // masks.
    void MarkCascade(int r, int c, const CascadeCells& found);
    // What the cascade scan makes of a matching cell, by the first rule that applies to its runs and square.
    enum class Eff { Clear, ColorRow, ColorCol, Cross, Row4, Col4, Square, QiuRow, QiuCol };
    // Places the seed chosen for the cell (unless its line already holds one).
    void BuildEff(int r, int c, Eff eff);
    // Whether the horizontal line through (r, c) already holds a seed (the cell is then cleared, not seeded).
    bool MatchAutoX(int r, int c);
    // Whether the vertical line through (r, c) already holds a seed.
    bool MatchAutoY(int r, int c);
    // Whether a square of equal types around (r, c) already holds a seed.
    bool MatchAutoSquare(int r, int c) const;

    // ---- hits beside a match ----
    // Every marked cell hits its four neighbours' blockers.
    void MatchObstacle();
    // MatchObstacle with the board's marks taken in `marked`, which then gains the cells it hits.
    void MatchObstacle(PassCells& marked);
    // The marked cell (r, c) hits its four neighbours with its piece's type.
    void MatchObstacle(int r, int c);
    // Neighbour (r, c) takes a hit from a match of `type` if what it holds reacts to adjacent hits.
    void MatchObstacle2(int r, int c, int type);

    // ---- gathering and forming (run by the resolve pass on every seed) ----
    // Draws the marked pieces of the seed's row into the seed at (r, c).
    void ContractX(int r, int c);
    // Draws the marked pieces of the seed's column into the seed at (r, c).
    void ContractY(int r, int c);
    // Draws the square (and one tail piece) into the seed at (r, c).
    void ContractS(int r, int c);
    // Draws the piece at (r, c) of `type` into the seed at (or, oc): it leaves the grid at once and flies there.
    void ContractItem(int r, int c, int type, int orow, int ocol);
    // Turns the seed piece at (r, c) into the special of seed state `type` (after the gathering has landed).
    void MakeCombine(int r, int c, int type);

    // Special kind that a seed state forms (No_Clear for states that form none); as int to keep the header light.
    static int SpecialForSeed(int state);

    // What CheckSame sees of the whole board, as a code per cell: type * 2 + kind of a piece CheckSame would
    // call equal, else -1. The move search's trial swaps read these codes instead of the pieces. Valid while
    // no piece moves or changes, no bubble blocker comes or goes and no cell state changes.
    class CodedBoard {
      public:
        // Takes the codes of the board as it is now.
        explicit CodedBoard(const GameControl& control);
        // The same, handing each board cell to `visit(r, c, index, piece, covered, code)` (covered: under a
        // bubble blocker; code: the piece's type * 2 + kind when it can match at all, else -1) in the one
        // pass that reads it; defined in board/CodedBoardBuild.h.
        template <class Visit>
        CodedBoard(const GameControl& control, Visit&& visit);
        // MatchItem(r1, c1, false) || MatchItem(r2, c2, false) once the pieces of the two board cells are
        // exchanged, as ChangeBoxWithBox would exchange them; no piece moves.
        bool SwapMakesShape(int r1, int c1, int r2, int c2);
        // What the piece brought into a cell by a trial exchange makes there.
        struct Shape {
            bool made = false;    // MatchItem(r, c, false)
            int x = 0;            // MatchX(r, c, false), counted only when made
            int y = 0;            // MatchY(r, c, false), counted only when made
            bool square = false;  // MatchSquare(r, c, false), looked at only when made
        };
        // The shapes of both cells once their pieces are exchanged as ChangeBoxWithBox would exchange them:
        // [0] for (r1, c1), [1] for (r2, c2); no piece moves.
        std::array<Shape, 2> SwapShapes(int r1, int c1, int r2, int c2);

        // Row stride of the coded arrays: the board and a border two cells wide, as far as a run looks.
        static constexpr int kStride = 16;
        // Size of a table in the layout of the coded arrays.
        static constexpr int kCells = kStride * kStride;
        // Where cell (r, c) lies in the coded arrays, for callers that keep tables of their own in that layout.
        static int Index(int r, int c) { return (r + 2) * kStride + c + 2; }
        // SwapMakesShape of the board cells at indices i and j.
        bool SwapMakesShapeAt(int i, int j);
        // SwapShapes of the board cells at indices i and j; always inlined into the move search, like Item.
        [[gnu::always_inline]] std::array<Shape, 2> SwapShapesAt(int i, int j);

      private:
        // Piece b's code: type * 2 + kind when it can match at all, else -1; `resting` tells whether it lies
        // still and free of rubber, as CheckSame wants its neighbours.
        static int Code(const BaseBox* b, bool& resting);
        bool OnBoard(int r, int c) const { return r >= 0 && c >= 0 && r < rows_ && c < cols_; }
        // Whether a piece of code `own` brought into index i of the coded board by a trial makes a shape
        // there, MatchItem's refusals of the cell (covered, or already in play) included. Always inlined: it
        // runs for every trial, and the compiler's own choice varies with the size of its callers.
        [[gnu::always_inline]] bool Item(int i, int own) const;
        // The counted runs and square of a piece of code `own` known to make a shape at index i; always
        // inlined, like Item.
        [[gnu::always_inline]] Shape Count(int i, int own) const;
        // ShapeAround's `same` for a piece of code `own` at index i: (x, y) are steps from that cell, x across
        // the rows of the arrays, y along them.
        auto SameAs(int i, int own) const {
            return [p = &codes_[i], own](int x, int y) { return p[x * kStride + y] == own; };
        }
        // Puts the codes of the exchanged pieces into cells i and j and returns the codes they replace, which
        // Restore puts back.
        std::array<int8_t, 2> Exchange(int i, int j);
        void Restore(int i, int j, std::array<int8_t, 2> kept);

        const GameControl& g_;
        int rows_ = 0, cols_ = 0;
        // Per index: what CheckSame sees of the cell (the border and the cells off the board never match).
        std::array<int8_t, kCells> codes_;
        // Per board cell: its piece's type * 2 + kind when it can match at all, else -1.
        std::array<int8_t, kCells> own_;
        // Per board cell: the code its piece takes into an uncovered cell (-1 while it falls or wears
        // rubber), what a code brought into the cell is ORed with (-1 under a bubble blocker, which shows
        // nothing, else 0), and -1 where MatchItem refuses it (covered, or already in play), else 0: ORed
        // with the code brought in, one test refuses both a code that matches nothing and a refused cell.
        std::array<int8_t, kCells> carried_;
        std::array<int8_t, kCells> veil_;
        std::array<int8_t, kCells> shut_;
    };

private:
    // A run of equal pieces through a cell along one axis: its length (0 for a cell without a piece of a
    // colour) and how many of its cells lie before the cell, towards lower r or c.
    struct Run {
        int length = 0;
        int back = 0;
    };
    // The run through (r, c) along (dr, dc), both ways.
    Run FindRun(int r, int c, int dr, int dc) const;
    // Marks the other cells of the run through (r, c) along (dr, dc); whether any cell of it has grass.
    bool MarkRun(int r, int c, int dr, int dc, const Run& run);
    // Marks the other three cells of square `k` of (r, c) and spreads grass over it if any of it has grass.
    void MarkSquare(int r, int c, int k);
    // The lengths of the horizontal and vertical runs through a cell, and whether it closes a square.
    struct Shapes {
        int h = 0;
        int v = 0;
        bool square = false;
    };
    // The shapes of a matching cell, counted once; its runs of three or more and its square are then marked as
    // MatchX, MatchY and MatchSquare with flag would mark them.
    Shapes MarkShapes(int r, int c);
    // MarkShapes of runs and a square `k` (as FindSquare numbers them) already counted.
    Shapes MarkCounted(int r, int c, const Run& h, const Run& v, int k);
    // The cascade scan's seed for a matching cell whose shapes were marked.
    void SeedCascade(int r, int c, const Shapes& shapes);
    // Sets state 3 on (r, c) only if it is 1 now.
    void Mark(int r, int c);
    // Sets a state on (r, c) if it lies on the board.
    void SetState(int r, int c, int state);
    // The three other cells of square `k` (0 below-left, 1 below-right, 2 above-left, 3 above-right) of (r, c).
    static void SquareCells(int r, int c, int k, int out[3][2]);
    // The first square of (r, c) whose three other cells match the piece there; -1 when none.
    int FindSquare(int r, int c) const;
    // The two shape readers below see the board through `same(x, y)`: whether cell (x, y) holds a piece equal
    // to the one at (r, c). The piece tests and the coded board both read through them, so they answer alike.
    //
    // The first square of (r, c), in SquareCells' order, given which of its four side cells are equal; each
    // corner is read only when its two sides are.
    template <class Same>
    [[gnu::always_inline]] static int SquareAround(int r, int c, bool left, bool right, bool down, bool up,
                                                   Same same);
    // Whether (r, c) makes a run of three either way or a square. A run needs two equal pieces on one side or
    // one on each, so the far cell is read only when the near one matches.
    template <class Same>
    [[gnu::always_inline]] static bool ShapeAround(int r, int c, Same same);
    // Whether the piece at (r, c) makes a run of three either way or a square: the answer of MatchX, MatchY
    // and MatchSquare without counting the runs, stopping at the first cell that settles it.
    bool FormsShape(int r, int c) const;
};

template <class Same>
inline int GameMatch::SquareAround(int r, int c, bool left, bool right, bool down, bool up, Same same) {
    if (left && down && same(r - 1, c - 1)) return 0;
    if (right && down && same(r + 1, c - 1)) return 1;
    if (left && up && same(r - 1, c + 1)) return 2;
    if (right && up && same(r + 1, c + 1)) return 3;
    return -1;
}

template <class Same>
inline bool GameMatch::ShapeAround(int r, int c, Same same) {
    const bool left = same(r - 1, c), right = same(r + 1, c);
    if (left && (right || same(r - 2, c))) return true;
    if (right && same(r + 2, c)) return true;
    const bool down = same(r, c - 1), up = same(r, c + 1);
    if (down && (up || same(r, c - 2))) return true;
    if (up && same(r, c + 2)) return true;
    return SquareAround(r, c, left, right, down, up, same) >= 0;
}

// The coded board's trials run for every pair of the move search: inline, so the callers pay no call for
// them.

inline bool GameMatch::CodedBoard::Item(int i, int own) const {
    // No piece, one CheckSame refuses every neighbour of, or a cell MatchItem refuses.
    if ((own | shut_[i]) < 0) return false;
    return ShapeAround(0, 0, SameAs(i, own));
}

inline std::array<int8_t, 2> GameMatch::CodedBoard::Exchange(int i, int j) {
    const std::array<int8_t, 2> kept = {codes_[i], codes_[j]};
    const int8_t into1 = carried_[j], into2 = carried_[i];
    codes_[i] = static_cast<int8_t>(into1 | veil_[i]);
    codes_[j] = static_cast<int8_t>(into2 | veil_[j]);
    return kept;
}

inline void GameMatch::CodedBoard::Restore(int i, int j, std::array<int8_t, 2> kept) {
    codes_[i] = kept[0];
    codes_[j] = kept[1];
}

inline bool GameMatch::CodedBoard::SwapMakesShape(int r1, int c1, int r2, int c2) {
    return OnBoard(r1, c1) && OnBoard(r2, c2) && SwapMakesShapeAt(Index(r1, c1), Index(r2, c2));
}

inline bool GameMatch::CodedBoard::SwapMakesShapeAt(int i, int j) {
    const std::array<int8_t, 2> kept = Exchange(i, j);
    const bool made = Item(i, own_[j]) || Item(j, own_[i]);
    Restore(i, j, kept);
    return made;
}

inline GameMatch::CodedBoard::Shape GameMatch::CodedBoard::Count(int i, int own) const {
    const auto same = SameAs(i, own);
    // The four side cells start the runs and are the square's sides: each is read once.
    const bool left = same(-1, 0), right = same(1, 0), down = same(0, -1), up = same(0, 1);
    // The equal cells past a side cell that is equal, going on along `step`.
    auto past = [&](bool side, int step) {
        int n = 0;
        if (side)
            for (int k = i + 2 * step; codes_[k] == own; k += step) ++n;
        return side + n;
    };
    const int x = 1 + past(left, -kStride) + past(right, kStride);
    const int y = 1 + past(down, -1) + past(up, 1);
    return {true, x, y, SquareAround(0, 0, left, right, down, up, same) >= 0};
}

// The move search lists and scores a pair with this one trial: a pair that makes nothing costs what
// SwapMakesShapeAt costs, and only a shape made is counted.
inline std::array<GameMatch::CodedBoard::Shape, 2> GameMatch::CodedBoard::SwapShapesAt(int i, int j) {
    std::array<Shape, 2> out{};
    const std::array<int8_t, 2> kept = Exchange(i, j);
    if (Item(i, own_[j])) out[0] = Count(i, own_[j]);
    if (Item(j, own_[i])) out[1] = Count(j, own_[i]);
    Restore(i, j, kept);
    return out;
}
