#include "board/GameMatch.h"

#include <bit>
#include <cstring>
#include <limits>

#include "board/BaseBox.h"
#include "board/CodedBoardBuild.h"
#include "board/GameControl.h"
#include "board/GameDown.h"
#include "board/rules/BigObstacle.h"
#include "board/rules/Cage.h"
#include "board/rules/EffectKit.h"
#include "board/rules/GameAction.h"
#include "board/rules/GameClear.h"
#include "board/rules/GameDoObj.h"
#include "board/rules/Obstacle.h"
#include "board/rules/PaoPao.h"
#include "engine/time/Scheduler.h"
#include "engine/tween/Tween.h"

namespace {
using GC = GameControl;

// Seed state of a line of five, the crossing, and so on, as the rules below name them.
constexpr int kClear = GC::_Prepare_To_Clear_;

// Target code a bubble coat counts when its piece is cleared, and the one a balloon counts.
constexpr int kTargetBubble = 18;
constexpr int kTargetBalloon = 11;

// Whether a type and kind can match at all (colours 0..7, plain or balloon).
bool MatchableKind(int type, int kind) {
    return type >= 0 && type <= 7 && (kind == 0 || kind == 1);
}

// Whether piece b, lying in cell (r, c) of the board, is a resting, rubber-free, uncovered piece of this type
// and kind. Ice does not stop a match (the match only melts it); rubber, a bubble blocker and a fall do.
inline bool RestingAs(const GameControl& g, const BaseBox* b, int r, int c, int type, int kind) {
    return b && b->m_type == type && b->m_kind == kind && !b->IsMoving() && b->rubberLv <= 0 &&
           !g.PaoPao_Arr[r][c];
}

// CheckSame for a type and kind already known to be matchable; kept here so the scans inline it.
inline bool SameResting(const GameControl& g, int r, int c, int type, int kind) {
    return g.InBoard(r, c) && RestingAs(g, g.Box_Arr[r][c], r, c, type, kind);
}

// CheckSame, inlined into the walks along a line that ask it of every cell they pass.
inline bool SameAt(const GameControl& g, int r, int c, int type, int kind) {
    return MatchableKind(type, kind) && SameResting(g, r, c, type, kind);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Matching pieces

bool GameMatch::CheckSame(int r, int c, int type, int kind) const {
    return SameAt(*gameControl, r, c, type, kind);
}

bool GameMatch::CheckAvail(int r, int c) const {
    return gameControl->InBoard(r, c) && gameControl->Status_Arr[r][c] == GC::_Available_;
}

bool GameMatch::CheckPrepareClear(int r, int c) const {
    return gameControl->InBoard(r, c) && gameControl->Status_Arr[r][c] > GC::_Build_Special_;
}

void GameMatch::Mark(int r, int c) {
    if (CheckAvail(r, c)) gameControl->Status_Arr[r][c] = kClear;
}

void GameMatch::SetState(int r, int c, int state) {
    if (gameControl->InBoard(r, c)) gameControl->Status_Arr[r][c] = state;
}

int GameMatch::SpecialForSeed(int state) {
    switch (state) {
        case GC::__Create_Fly_Clear: return static_cast<int>(SpecialType::Fly_Clear);
        // A horizontal four makes the piece that clears a column, a vertical four the one that clears a row.
        case GC::__Create_Row_Clear_: return static_cast<int>(SpecialType::Col_Clear);
        case GC::__Create_Col_Clear_: return static_cast<int>(SpecialType::Row_Clear);
        case GC::__Create_Area_Clear_: return static_cast<int>(SpecialType::Area_Clear);
        case GC::__Create_Color_Row_Clear_:
        case GC::__Create_Color_Col_Clear_: return static_cast<int>(SpecialType::Color_Clear);
        default: return static_cast<int>(SpecialType::No_Clear);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Runs and squares

GameMatch::Run GameMatch::FindRun(int r, int c, int dr, int dc) const {
    const GameControl& g = *gameControl;
    if (!g.InBoard(r, c)) return {};
    const BaseBox* b = g.Box_Arr[r][c];
    if (!b || b->m_type < 0 || b->m_type > 7) return {};
    const int type = b->m_type, kind = b->m_kind;
    if (!MatchableKind(type, kind)) return {1, 0};  // CheckSame refuses every neighbour then
    auto same = [&](int x, int y) { return SameResting(g, x, y, type, kind); };
    Run run{1, 0};
    for (int x = r - dr, y = c - dc; same(x, y); x -= dr, y -= dc) ++run.back;
    for (int x = r + dr, y = c + dc; same(x, y); x += dr, y += dc) ++run.length;
    run.length += run.back;
    return run;
}

bool GameMatch::MarkRun(int r, int c, int dr, int dc, const Run& run) {
    GameControl& g = *gameControl;
    bool grass = g.GrassBg_Arr[r][c];
    // A run holds board cells only, so Mark's bounds test is left out.
    auto mark = [&](int x, int y) {
        int& state = g.Status_Arr[x][y];
        if (state == GC::_Available_) state = kClear;
        grass = grass || g.GrassBg_Arr[x][y];
    };
    for (int i = 1; i <= run.back; ++i) mark(r - i * dr, c - i * dc);
    for (int i = 1; i < run.length - run.back; ++i) mark(r + i * dr, c + i * dc);
    return grass;
}

int GameMatch::MatchX(int r, int c, bool flag) {
    const Run run = FindRun(r, c, 1, 0);
    if (flag && run.length > 0 && MarkRun(r, c, 1, 0, run)) GrassX(r, c);
    return run.length;
}

int GameMatch::MatchY(int r, int c, bool flag) {
    const Run run = FindRun(r, c, 0, 1);
    if (flag && run.length > 0 && MarkRun(r, c, 0, 1, run)) GrassY(r, c);
    return run.length;
}

GameMatch::Shapes GameMatch::MarkShapes(int r, int c) {
    // Marking changes only cell states and grass, never what CheckSame sees, so what was counted before the
    // marking is what MatchX, MatchY and MatchSquare would count again.
    return MarkCounted(r, c, FindRun(r, c, 1, 0), FindRun(r, c, 0, 1), FindSquare(r, c));
}

GameMatch::Shapes GameMatch::MarkCounted(int r, int c, const Run& h, const Run& v, int k) {
    if (h.length >= 3 && MarkRun(r, c, 1, 0, h)) GrassX(r, c);
    if (v.length >= 3 && MarkRun(r, c, 0, 1, v)) GrassY(r, c);
    if (k >= 0) MarkSquare(r, c, k);
    return {h.length, v.length, k >= 0};
}

void GameMatch::GrassX(int r, int c) {
    GameControl& g = *gameControl;
    const BaseBox* b = g.Box_Arr[r][c];
    if (!b) return;
    for (int i = r - 1; SameAt(g, i, c, b->m_type, b->m_kind); --i) g.gameDoObj->SetGrassBg(i, c);
    for (int i = r + 1; SameAt(g, i, c, b->m_type, b->m_kind); ++i) g.gameDoObj->SetGrassBg(i, c);
    g.GrassBg_Arr[r][c] = true;
}

void GameMatch::GrassY(int r, int c) {
    GameControl& g = *gameControl;
    const BaseBox* b = g.Box_Arr[r][c];
    if (!b) return;
    for (int i = c - 1; SameAt(g, r, i, b->m_type, b->m_kind); --i) g.gameDoObj->SetGrassBg(r, i);
    for (int i = c + 1; SameAt(g, r, i, b->m_type, b->m_kind); ++i) g.gameDoObj->SetGrassBg(r, i);
    g.GrassBg_Arr[r][c] = true;
}

void GameMatch::SquareCells(int r, int c, int k, int out[3][2]) {
    // Tried in this order: below-left, below-right, above-left, above-right.
    int dr = (k == 0 || k == 2) ? -1 : 1;
    int dc = (k == 0 || k == 1) ? -1 : 1;
    out[0][0] = r + dr, out[0][1] = c;
    out[1][0] = r + dr, out[1][1] = c + dc;
    out[2][0] = r, out[2][1] = c + dc;
}

int GameMatch::FindSquare(int r, int c) const {
    const GameControl& g = *gameControl;
    if (!g.InBoard(r, c)) return -1;
    const BaseBox* b = g.Box_Arr[r][c];
    if (!b) return -1;
    const int type = b->m_type, kind = b->m_kind;
    if (!MatchableKind(type, kind)) return -1;  // CheckSame refuses every cell then
    auto same = [&](int x, int y) { return SameResting(g, x, y, type, kind); };
    return SquareAround(r, c, same(r - 1, c), same(r + 1, c), same(r, c - 1), same(r, c + 1), same);
}

bool GameMatch::FormsShape(int r, int c) const {
    const GameControl& g = *gameControl;
    if (!g.InBoard(r, c)) return false;
    const BaseBox* b = g.Box_Arr[r][c];
    if (!b) return false;
    const int type = b->m_type, kind = b->m_kind;
    if (!MatchableKind(type, kind)) return false;  // CheckSame refuses every neighbour then
    return ShapeAround(r, c, [&](int x, int y) { return SameResting(g, x, y, type, kind); });
}

bool GameMatch::MatchSquare(int r, int c, bool flag) {
    int k = FindSquare(r, c);
    if (k < 0) return false;
    if (flag) MarkSquare(r, c, k);
    return true;
}

void GameMatch::MarkSquare(int r, int c, int k) {
    GameControl& g = *gameControl;
    int cells[3][2];
    SquareCells(r, c, k, cells);
    bool grass = g.GrassBg_Arr[r][c];
    for (auto& cell : cells) {
        Mark(cell[0], cell[1]);
        grass = grass || g.GrassBg_Arr[cell[0]][cell[1]];
    }
    if (grass) {
        g.gameDoObj->SetGrassBg(r, c);
        for (auto& cell : cells) g.gameDoObj->SetGrassBg(cell[0], cell[1]);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Swap detector: the special always goes on the swapped cell.

bool GameMatch::MatchItem(int r, int c, bool flag) {
    GameControl& g = *gameControl;
    if (!g.InBoard(r, c)) return false;
    const BaseBox* b = g.Box_Arr[r][c];
    if (!b || g.PaoPao_Arr[r][c] || g.Status_Arr[r][c] > GC::_Build_Special_ || b->m_kind > 1) return false;
    // The move search asks this of every trial swap; only a cell that matches needs its runs counted.
    if (!FormsShape(r, c)) return false;
    if (!flag) return true;
    const auto [h, v, s] = MarkShapes(r, c);
    // A five beats a crossing, a crossing beats a four, a four beats a square.
    int state = kClear;
    if (h >= 5) state = GC::__Create_Color_Row_Clear_;
    else if (v >= 5) state = GC::__Create_Color_Col_Clear_;
    else if (h >= 3 && v >= 3) state = GC::__Create_Area_Clear_;
    else if (h == 4) state = GC::__Create_Row_Clear_;
    else if (v == 4) state = GC::__Create_Col_Clear_;
    else if (s) state = GC::__Create_Fly_Clear;
    else if (b->m_kind == 1) state = GC::__Create_Qiu_Clear_;
    g.Status_Arr[r][c] = state;
    return true;
}

GameMatch::CodedBoard::CodedBoard(const GameControl& g)
    : CodedBoard(g, [](int, int, int, const BaseBox*, bool, int) {}) {}

std::array<GameMatch::CodedBoard::Shape, 2> GameMatch::CodedBoard::SwapShapes(int r1, int c1, int r2,
                                                                              int c2) {
    if (!OnBoard(r1, c1) || !OnBoard(r2, c2)) return {};
    return SwapShapesAt(Index(r1, c1), Index(r2, c2));
}

bool GameMatch::MatchSpical(BaseBox* box1, BaseBox* box2, bool flag) {
    GameControl& g = *gameControl;
    if (!box1 || !box2) return false;
    bool special1 = box1->m_specialType != SpecialType::No_Clear;
    bool special2 = box2->m_specialType != SpecialType::No_Clear;
    // Most swaps the move search tries hold no special: that settles it before the cells are looked at.
    if (!special1 && !special2) return false;
    if (!g.InBoard(box1->m_row, box1->m_col) || !g.InBoard(box2->m_row, box2->m_col)) return false;
    if (g.PaoPao_Arr[box1->m_row][box1->m_col] || g.PaoPao_Arr[box2->m_row][box2->m_col]) return false;
    const bool valid = SpecialsFire(box1, box2);
    if (valid && flag) {
        BaseBox* special = special1 ? box1 : box2;
        g.Status_Arr[special->m_row][special->m_col] = kClear;
    }
    return valid;
}

// ---------------------------------------------------------------------------------------------------------------
// Cascade detector. The scan meets a line first at its left or bottom end, so seeds land at fixed places: the second
// cell of a horizontal four, the third cell from the bottom of a vertical four, the middle of a five.

bool GameMatch::MatchAll(bool flag) {
    CascadeCells found;
    if (!FindCascades(found, !flag)) return false;
    if (!flag) return true;
    MarkCascades(found);
    return false;
}

namespace {

// The cascade scan's view of the board as bit masks: bit c of word r + 2 stands for cell (r, c). Two empty
// words on either side let a line look two cells past the edges. The shapes are worked out for eight rows at
// once, their words as the 16-bit lanes of one vector.
struct CodeMasks {
    static constexpr int kWords = GameMatch::CascadeCells::kMaskWords;
    static constexpr int kRowsPadded = kWords - 4;
    using Mask = std::array<uint16_t, kWords>;
    // Per piece code (type * 2 + kind): the cells whose piece of that code can match at all, a colour free of
    // rubber and of a bubble blocker. CheckSame wants it still as well, the start of a line not being
    // gathered; a cell holds one code, so those two are kept once for the whole board.
    std::array<Mask, 16> cells{};
    Mask moving{};       // matchable pieces on their way down
    Mask gathered{};     // matchable pieces being drawn into a forming special
    unsigned codes = 0;  // bit o: some cell holds a matchable piece of code o

    // Takes the masks of the board as it is now.
    explicit CodeMasks(const GameControl& g) {
        // Most levels place no bubble blocker: their pieces are never tested for one.
        if (g.gameDoObj->m_hasBubbles) Take<true>(g);
        else Take<false>(g);
    }

    // The masks of the board; `covered`: whether any cell may hold a bubble blocker.
    template <bool covered>
    void Take(const GameControl& g) {
        static_assert(kMapCapacity <= 16, "a line of cells fits a lane");
        const int rows = g.Row_InMap, cols = g.Col_InMap;
        for (int r = 0; r < rows; ++r) {
            const std::array<BaseBox*, kMapCapacity>& boxes = g.Box_Arr[r];
            const std::array<PaoPao*, kMapCapacity>& covers = g.PaoPao_Arr[r];
            uint16_t* row = &cells[0][r + 2];
            unsigned bit = 1;
            for (int c = 0; c < cols; ++c, bit <<= 1) {
                BaseBox* b = boxes[c];
                if (!b || !MatchableKind(b->m_type, b->m_kind) || b->rubberLv > 0 || (covered && covers[c]))
                    continue;
                // Unsigned: the code is known to be 0..15, and the index needs no sign extension.
                row[static_cast<unsigned>(b->m_type * 2 + b->m_kind) * kWords] |= static_cast<uint16_t>(bit);
                // Both are rare once a refill has settled: a branch each, and the common piece sets one bit.
                if (b->SettleMoving()) moving[r + 2] |= static_cast<uint16_t>(bit);
                if (b->m_bContract) gathered[r + 2] |= static_cast<uint16_t>(bit);
            }
        }
        // Told by the masks afterwards: sixteen tests cost less than a bit set for every piece.
        for (int code = 0; code < 16; ++code) {
            uint64_t any = 0;
#pragma GCC unroll 8
            for (int w = 0; w < kWords; w += 4) any |= Lanes(&cells[code][w]);
            if (any != 0) codes |= 1u << code;
        }
    }

    // The words n[0] .. n[3] as the lanes of one value.
    static uint64_t Lanes(const uint16_t* n) {
        uint64_t v;
        std::memcpy(&v, n, sizeof v);
        return v;
    }

    // The cells CheckSame calls equal to a piece of `code`, put into `out`.
    void SameInto(int code, Mask& out) const {
#pragma GCC unroll 8
        for (int w = 0; w < kWords; w += 4) {
            const uint64_t same = Lanes(&cells[code][w]) & ~Lanes(&moving[w]);
            std::memcpy(&out[w], &same, sizeof same);
        }
    }

    // Eight words of a mask, n[0] .. n[7], as the lanes of one vector: a shift moves the bits of each lane
    // on its own.
    typedef uint16_t Rows __attribute__((vector_size(16)));
    static Rows Eight(const uint16_t* n) {
        Rows v;
        std::memcpy(&v, n, sizeof v);
        return v;
    }

    // For the eight rows of words n[0] .. n[7]: the cells that make a run of three either way or a square
    // with the cells of `n` (the cell itself need not be among them), as ShapeAround answers for each. The
    // board's cells lie in the low bits of each lane: a bit shifted past its column's top stands for no cell.
    static Rows ShapeCells(const uint16_t* n) {
        const Rows a = Eight(n - 1), b = Eight(n + 1), a2 = Eight(n - 2), b2 = Eight(n + 2), m = Eight(n);
        const Rows down = m << 1, up = m >> 1;
        const Rows across = (a & (b | a2)) | (b & b2);
        const Rows along = (down & (up | m << 2)) | (up & m >> 2);
        // A square needs the cell across, the cell along and the corner between them: the places where the
        // cell's row and the row across both hold one (m & a), moved a step along, meet the cell across.
        const Rows ma = m & a, mb = m & b;
        const Rows square = (a & ((ma << 1) | (ma >> 1))) | (b & ((mb << 1) | (mb >> 1)));
        return across | along | square;
    }
};

}  // namespace

bool GameMatch::FindCascades(CascadeCells& found, bool firstOnly) const {
    const GameControl& g = *gameControl;
    const CodeMasks masks(g);
    const int rows = g.Row_InMap;
    // Each cell has one code, so the codes' answers never overlap; the cells are then read in the order of a
    // scan that runs r outer and c inner.
    std::array<CodeMasks::Rows, CodeMasks::kRowsPadded / 8> hits{};
    for (unsigned left = masks.codes; left != 0; left &= left - 1) {
        const int code = std::countr_zero(left);
        CodeMasks::Mask& same = found.same[code];
        masks.SameInto(code, same);
        const CodeMasks::Mask& cells = masks.cells[code];
        // Every group of eight rows, those past the board too: their words are empty, and a loop of a fixed
        // count unrolls.
        for (int k = 0; k < CodeMasks::kRowsPadded / 8; ++k)
            hits[k] |= CodeMasks::Eight(&cells[8 * k + 2]) & CodeMasks::ShapeCells(&same[8 * k + 2]);
    }
    std::array<uint16_t, CodeMasks::kRowsPadded> rowHits;
    std::memcpy(rowHits.data(), hits.data(), sizeof rowHits);
    found.count = 0;
    for (int r = 0; r < rows; ++r)
        for (unsigned bits = rowHits[r] & ~masks.gathered[r + 2]; bits != 0; bits &= bits - 1) {
            found.cells[found.count++] = {static_cast<int8_t>(r),
                                          static_cast<int8_t>(std::countr_zero(bits))};
            if (firstOnly) return true;
        }
    return found.count > 0;
}

void GameMatch::MarkCascades(const CascadeCells& found) {
    // Marking changes only cell states and grass, never what CheckSame or CanStartCascade see, so the cells
    // the scan found are the ones a scan that marked as it went would have met, in the same order, and the
    // scan's masks still show what CheckSame sees.
    for (int i = 0; i < found.count; ++i) MarkCascade(found.cells[i][0], found.cells[i][1], found);
}

void GameMatch::MarkCascade(int r, int c, const CascadeCells& found) {
    const BaseBox* b = gameControl->Box_Arr[r][c];
    const std::array<uint16_t, CascadeCells::kMaskWords>& same = found.same[b->m_type * 2 + b->m_kind];
    // The empty words beside the board and the clear bits above its columns end every run.
    auto at = [&](int x, int y) { return y >= 0 && ((same[x + 2] >> y) & 1) != 0; };
    Run h{1, 0}, v{1, 0};
    for (int x = r - 1; at(x, c); --x) ++h.back;
    for (int x = r + 1; at(x, c); ++x) ++h.length;
    h.length += h.back;
    // Along its line a run is the unbroken set bits on either side of the cell's own bit: those below it
    // are the leading ones once they are shifted to the top of the word.
    const unsigned line = same[r + 2];
    v.back = c == 0 ? 0 : std::countl_one(line << (std::numeric_limits<unsigned>::digits - c));
    v.length = 1 + v.back + std::countr_one(line >> (c + 1));
    // The four side cells are the first cells of the runs just counted.
    const int k = SquareAround(r, c, h.back > 0, h.length - h.back > 1, v.back > 0, v.length - v.back > 1, at);
    SeedCascade(r, c, MarkCounted(r, c, h, v, k));
}

bool GameMatch::MatchAuto(int r, int c, bool flag) {
    // The scan asks this of every cell after every refill; only a cell that matches needs its runs counted.
    if (!CanStartCascade(r, c) || !FormsShape(r, c)) return false;
    if (flag) MarkCascade(r, c);
    return true;
}

bool GameMatch::CanStartCascade(int r, int c) const {
    const GameControl& g = *gameControl;
    if (!g.InBoard(r, c)) return false;
    const BaseBox* b = g.Box_Arr[r][c];
    return b && !g.PaoPao_Arr[r][c] && !b->m_bContract && b->rubberLv <= 0 && b->m_kind <= 1 &&
           b->m_type <= 7;
}

void GameMatch::MarkCascade(int r, int c) {
    SeedCascade(r, c, MarkShapes(r, c));
}

void GameMatch::SeedCascade(int r, int c, const Shapes& shapes) {
    const BaseBox* b = gameControl->Box_Arr[r][c];
    const auto [h, v, s] = shapes;
    bool balloon = b->m_kind == 1;
    Eff eff = Eff::Clear;
    if (h >= 5) eff = Eff::ColorRow;
    else if (v >= 5) eff = Eff::ColorCol;
    else if (h >= 3 && v >= 3) eff = Eff::Cross;
    else if (h == 4) eff = Eff::Row4;
    else if (v == 4) eff = Eff::Col4;
    else if (s) eff = Eff::Square;
    else if (balloon && h == 3) eff = Eff::QiuRow;
    else if (balloon && v == 3) eff = Eff::QiuCol;
    BuildEff(r, c, eff);
}

void GameMatch::BuildEff(int r, int c, Eff eff) {
    GameControl& g = *gameControl;
    int& own = g.Status_Arr[r][c];
    switch (eff) {
        case Eff::ColorRow:
            if (!MatchAutoX(r, c)) own = kClear, SetState(r + 2, c, GC::__Create_Color_Row_Clear_);
            break;
        case Eff::ColorCol:
            if (!MatchAutoY(r, c)) own = kClear, SetState(r, c + 2, GC::__Create_Color_Col_Clear_);
            break;
        case Eff::Cross:
            if (!MatchAutoX(r, c) && !MatchAutoY(r, c)) own = GC::__Create_Area_Clear_;
            break;
        case Eff::Row4:
            if (!MatchAutoX(r, c)) own = kClear, SetState(r + 1, c, GC::__Create_Row_Clear_);
            break;
        case Eff::Col4:
            if (!MatchAutoY(r, c)) own = kClear, SetState(r, c + 2, GC::__Create_Col_Clear_);
            break;
        case Eff::Square:
            // A seed another line already put here stays (a balloon seed inside a square of balloons).
            if (own <= kClear) own = MatchAutoSquare(r, c) ? kClear : GC::__Create_Fly_Clear;
            break;
        case Eff::QiuRow:
            if (!MatchAutoX(r, c)) own = kClear, SetState(r + 1, c, GC::__Create_Qiu_Clear_);
            break;
        case Eff::QiuCol:
            if (!MatchAutoY(r, c)) own = kClear, SetState(r, c + 1, GC::__Create_Qiu_Clear_);
            break;
        case Eff::Clear:
            if (own <= kClear) own = kClear;
            break;
    }
}

bool GameMatch::MatchAutoX(int r, int c) {
    GameControl& g = *gameControl;
    if (g.Status_Arr[r][c] > kClear) return true;
    const BaseBox* b = g.Box_Arr[r][c];
    if (!b) return false;
    for (int i = r - 1; SameAt(g, i, c, b->m_type, b->m_kind); --i)
        if (g.Status_Arr[i][c] > kClear) return g.Status_Arr[r][c] = kClear, true;
    for (int i = r + 1; SameAt(g, i, c, b->m_type, b->m_kind); ++i)
        if (g.Status_Arr[i][c] > kClear) return g.Status_Arr[r][c] = kClear, true;
    return false;
}

bool GameMatch::MatchAutoY(int r, int c) {
    GameControl& g = *gameControl;
    if (g.Status_Arr[r][c] > kClear) return true;
    const BaseBox* b = g.Box_Arr[r][c];
    if (!b) return false;
    for (int i = c - 1; SameAt(g, r, i, b->m_type, b->m_kind); --i)
        if (g.Status_Arr[r][i] > kClear) return g.Status_Arr[r][c] = kClear, true;
    for (int i = c + 1; SameAt(g, r, i, b->m_type, b->m_kind); ++i)
        if (g.Status_Arr[r][i] > kClear) return g.Status_Arr[r][c] = kClear, true;
    return false;
}

bool GameMatch::MatchAutoSquare(int r, int c) const {
    const GameControl& g = *gameControl;
    const BaseBox* b = g.Box_Arr[r][c];
    if (!b) return false;
    for (int k = 0; k < 4; ++k) {
        int cells[3][2];
        SquareCells(r, c, k, cells);
        bool same = true, seeded = false;
        for (auto& cell : cells) {
            const BaseBox* o = g.InBoard(cell[0], cell[1]) ? g.Box_Arr[cell[0]][cell[1]] : nullptr;
            same = same && o && o->m_type == b->m_type;
            seeded = seeded || (o && g.Status_Arr[cell[0]][cell[1]] > kClear);
        }
        if (same && seeded) return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------------------
// Hits beside a match

namespace {

// MatchObstacle2, inlined into the walks over the marked cells; a cell that takes the hit mark joins `marked`
// when there is one. A cloth keeps the colour of the last match that hit it, so the cells and their neighbours
// are taken in their fixed order. Always inlined: most neighbours are settled by the first test, which costs
// less than the registers a call saves.
[[gnu::always_inline]] inline void HitBeside(GameControl& g, int r, int c, int type, PassCells* marked) {
    if (!g.InBoard(r, c) || g.Status_Arr[r][c] != GC::_Available_) return;
    auto hit = [&] {
        g.ObsStatus_Arr[r][c] = GC::_Obs_Hit_;
        if (marked) marked->Add(r, c);
    };
    if (Obstacle* o = g.Obstacle_Arr[r][c]) {
        // Colour cartons and the cloth only answer to matches of their own colours.
        if (o->m_kind == 7 && o->m_type != type) return;
        if (o->m_kind == 1 && o->m_type == 2) {
            auto* cloth = dynamic_cast<BigObstacle*>(o);
            if (!cloth || !cloth->ExistType(type)) return;
        }
        hit();
        return;
    }
    if (g.PaoPao_Arr[r][c]) {
        hit();
        return;
    }
    const BaseBox* b = g.Box_Arr[r][c];
    if (!b || g.Cage_Arr[r][c]) return;
    // Bottles, jellies, grass bags and jam crack beside a match; diamonds and ducks do not.
    bool layered = b->m_type == 8 && (b->m_kind == 0 || b->m_kind == 2 || b->m_kind == 4 || b->m_kind == 8);
    if (layered || b->rubberLv > 0) hit();
}

// Always inlined into the walk over the marked cells, which calls it for most of them.
[[gnu::always_inline]] inline void HitAround(GameControl& g, int r, int c, int type, PassCells* marked) {
    HitBeside(g, r + 1, c, type, marked);
    HitBeside(g, r - 1, c, type, marked);
    HitBeside(g, r, c - 1, type, marked);
    HitBeside(g, r, c + 1, type, marked);
}

}  // namespace

void GameMatch::MatchObstacle() {
    PassCells marked(*gameControl);
    MatchObstacle(marked);
}

void GameMatch::MatchObstacle(PassCells& marked) {
    GameControl& g = *gameControl;
    // Hits change only hit marks, never a cell state, so the cells the walk starts from are the ones marked
    // before it; it walks them c outer and r inner, as a walk of the whole board meets them.
    const PassCells before = marked;
    before.EachByC([&](int r, int c) {
        if (g.Status_Arr[r][c] <= GC::_Build_Special_) return;
        const BaseBox* b = g.Box_Arr[r][c];
        // A caged or iced piece only loses its cage or ice; it hits nothing around it.
        if (!g.Cage_Arr[r][c] && b && b->iceLv <= 0)
            HitAround(g, r, c, b->m_type, &marked);
    });
}

void GameMatch::MatchObstacle(int r, int c) {
    if (const BaseBox* b = gameControl->Box_Arr[r][c]) HitAround(*gameControl, r, c, b->m_type, nullptr);
}

void GameMatch::MatchObstacle2(int r, int c, int type) {
    HitBeside(*gameControl, r, c, type, nullptr);
}

// ---------------------------------------------------------------------------------------------------------------
// Gathering and forming

void GameMatch::ContractX(int r, int c) {
    GameControl& g = *gameControl;
    if (!g.InBoard(r, c)) return;
    BaseBox* seed = g.Box_Arr[r][c];
    if (!seed) return;
    seed->m_bContract = true;
    int type = seed->m_type, kind = seed->m_kind;
    for (int i = r - 1; SameAt(g, i, c, type, kind) && g.Status_Arr[i][c] == kClear; --i)
        ContractItem(i, c, type, r, c);
    for (int i = r + 1; SameAt(g, i, c, type, kind) && g.Status_Arr[i][c] == kClear; ++i)
        ContractItem(i, c, type, r, c);
}

void GameMatch::ContractY(int r, int c) {
    GameControl& g = *gameControl;
    if (!g.InBoard(r, c)) return;
    BaseBox* seed = g.Box_Arr[r][c];
    if (!seed) return;
    seed->m_bContract = true;
    int type = seed->m_type, kind = seed->m_kind;
    for (int i = c - 1; SameAt(g, r, i, type, kind) && g.Status_Arr[r][i] == kClear; --i)
        ContractItem(r, i, type, r, c);
    for (int i = c + 1; SameAt(g, r, i, type, kind) && g.Status_Arr[r][i] == kClear; ++i)
        ContractItem(r, i, type, r, c);
}

void GameMatch::ContractS(int r, int c) {
    GameControl& g = *gameControl;
    if (!g.InBoard(r, c)) return;
    BaseBox* seed = g.Box_Arr[r][c];
    if (!seed) return;
    seed->m_bContract = true;
    int type = seed->m_type, kind = seed->m_kind;
    for (int k = 0; k < 4; ++k) {
        int cells[3][2];
        SquareCells(r, c, k, cells);
        bool all = true;
        for (auto& cell : cells) all = all && SameAt(g, cell[0], cell[1], type, kind);
        if (!all) continue;
        for (auto& cell : cells) ContractItem(cell[0], cell[1], type, r, c);
        // One tail piece beside the square joins too: in the seed's row left then right of the square, then in
        // its column below then above it.
        int left = (k == 0 || k == 2) ? r - 2 : r - 1;
        int right = left + 3;
        int below = (k == 0 || k == 1) ? c - 2 : c - 1;
        int above = below + 3;
        const int tail[4][2] = {{left, c}, {right, c}, {r, below}, {r, above}};
        for (auto& t : tail)
            if (SameAt(g, t[0], t[1], type, kind)) {
                ContractItem(t[0], t[1], type, r, c);
                break;
            }
    }
}

void GameMatch::ContractItem(int r, int c, int type, int orow, int ocol) {
    GameControl& g = *gameControl;
    if (!g.InBoard(r, c)) return;
    BaseBox* b = g.Box_Arr[r][c];
    // Iced and caged pieces stay: the pass melts the ice or breaks the cage instead of clearing them.
    if (!b || b->m_bContract || b->iceLv > 0 || g.Cage_Arr[r][c] || b->m_specialType != SpecialType::No_Clear)
        return;
    if (b->m_isBubble) g.gameAction->CollectTarget(r, c, kTargetBubble);
    if (b->m_type == 7) {
        b->m_kind = 0;
        g.gameAction->CollectTarget(r, c, kTargetBalloon);
    } else {
        g.gameAction->CollectTarget(r, c, b->m_type);
        g.gameDoObj->DoTimeBomb(b->m_type);
    }
    (void)type;
    g.Box_Arr[r][c] = nullptr;
    g.gameDown->CellEmptied(r, c);
    b->m_bContract = true;

    // Squashed along its way in, then flown to the seed at an even speed and gone on arrival.
    if (fx::Shown()) {
        bool horizontal = ocol == c;
        engine::DOScale(b, horizontal ? engine::Vec2{1.2f, 0.8f} : engine::Vec2{0.8f, 1.2f}, 0.1);
        engine::DOAnchorPos(b, g.GetPoint(orow, ocol).xy(), 0.18)
            .SetDelay(0.07)
            .SetEase(engine::Ease::Linear);
    }
    engine::Scheduler::Current().After(0.07 + 0.18, [b] { b->Destroy(); }, b);
}

void GameMatch::MakeCombine(int r, int c, int type) {
    GameControl& g = *gameControl;
    if (!g.InBoard(r, c)) return;
    BaseBox* b = g.Box_Arr[r][c];
    if (!b) return;
    // Drawn over the pieces flying in; only the picture needs that order.
    if (fx::Shown()) b->SetAsLastSibling();
    // The special appears once the gathered pieces have landed on it.
    engine::Scheduler::Current().After(
        0.2,
        [b, type] {
            // The forming effect (GameAction's BuildAction) plays here once the effect animations exist.
            if (type >= GC::__Create_Fly_Clear && type <= GC::__Create_Color_Col_Clear_)
                b->SetSpecial(SpecialForSeed(type));
            b->m_bContract = false;
            if (fx::Shown())
                engine::Sequence(b)
                    .Append(engine::DOScale(b, 1.3f, 0.1))
                    .Append(engine::DOScale(b, 1.0f, 0.1));
        },
        b);
}
