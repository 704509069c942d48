#include "shell/AutomationSim.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "board/BaseBox.h"
#include "board/Board.h"
#include "board/BoardCheck.h"
#include "board/CodedBoardBuild.h"
#include "board/GameControl.h"
#include "board/GameFinish.h"
#include "board/GameMatch.h"
#include "board/rules/Cage.h"
#include "board/rules/Floor.h"
#include "board/rules/Obstacle.h"
#include "board/rules/PaoPao.h"
#include "engine/res/Resources.h"
#include "engine/scene/Node.h"
#include "engine/time/Scheduler.h"
#include "engine/tween/Tween.h"
#include "engine/util/Random.h"

using Json = nlohmann::ordered_json;

namespace {

constexpr int kMaxProblemsPerPlay = 20;
const char* const kSpecialNames[6] = {"No_Clear",   "Row_Clear",   "Col_Clear",
                                      "Area_Clear", "Color_Clear", "Fly_Clear"};

bool ParseInt(const std::string& s, int& out) {
    if (s.empty()) return false;
    size_t used = 0;
    try {
        out = std::stoi(s, &used);
    } catch (const std::exception&) {
        return false;
    }
    return used == s.size();
}

std::string MoveText(const SimMove& m) {
    std::ostringstream s;
    if (m.kind == SimMove::Kind::Tap)
        s << "tap " << m.r1 << " " << m.c1;
    else
        s << "swap " << m.r1 << " " << m.c1 << " " << m.r2 << " " << m.c2;
    return s.str();
}

// A piece may have been destroyed since it was noted; its alive token says so.
struct Noted {
    BaseBox* box = nullptr;
    std::weak_ptr<const bool> alive;
    BaseBox* Get() const {
        auto a = alive.lock();
        return a && *a ? box : nullptr;
    }
};

// The greedy score of one cell of a swap that makes a shape there, from its counted runs and square. Always
// inlined: the move search scores every move it finds, and the call costs as much as the sums.
[[gnu::always_inline]] inline int ShapeScore(int h, int v, bool sq, bool target) {
    int cleared = (h >= 3 ? h : 0) + (v >= 3 ? v - (h >= 3 ? 1 : 0) : 0);
    if (cleared == 0 && sq) cleared = 4;
    int bonus = 0;
    if (h >= 5 || v >= 5)
        bonus = 10;
    else if (h >= 3 && v >= 3)
        bonus = 6;
    else if (h == 4 || v == 4)
        bonus = 4;
    else if (sq)
        bonus = 3;
    return cleared + bonus + (target ? 2 * cleared : 0);
}

// The greedy score of a swap that fires the special (or two) among its pieces.
int SpecialScore(const BaseBox* box1, const BaseBox* box2) {
    const int specials = (box1->m_specialType != SpecialType::No_Clear) +
                         (box2 && box2->m_specialType != SpecialType::No_Clear);
    return 8 * specials + (specials == 2 ? 10 : 0);
}

// One look at a board at rest for the bots: what every cell allows a finger to do, taken in one pass, and the
// coded board, so listing the moves and scoring them reads flat tables instead of pieces. Only a piece
// outside its own cell (which a board at rest never has) is still tried by exchanging the real pieces.
class MoveSearch {
  public:
    explicit MoveSearch(GameControl& gc);
    // Appends the possible moves to `out`, in the order of PossibleMoves; with `scores`, the GreedyScore of
    // each move beside it.
    void List(std::vector<SimMove>& out, std::vector<int>* scores = nullptr);
    // GreedyScore of a move.
    int Score(const SimMove& m);
    // The move the greedy bot takes: the first of the best-scoring moves in List's order; none when there is
    // no move.
    std::optional<SimMove> Best();

  private:
    using Coded = GameMatch::CodedBoard;
    enum : uint8_t {
        kDraggable = 1,  // CheckCanMove: a piece a finger can drag
        kFrom = 2,       // draggable, and the tutorial (if any) allows it
        kTo = 4,         // a cell GetBox2ByDirection accepts as the partner, and the tutorial allows it
        kSpecial = 8,    // holds a special
        kTap = 16,       // holds a special that fires on a double tap where it stands
        kHome = 32,      // empty, or its piece says it is in this cell
    };
    // A neighbour in the order the partners are tried: right, up, left, down.
    struct Step {
        int dr, dc;
        int di;     // the same step in the coded layout
        bool back;  // left or down: the pair is found from the other piece when that one is draggable
    };
    static constexpr Step kSteps[4] = {
        {1, 0, Coded::kStride, false}, {0, 1, 1, false}, {-1, 0, -Coded::kStride, true}, {0, -1, -1, true}};
    uint8_t Flags(int r, int c) const { return gc_.InBoard(r, c) ? flags_[Coded::Index(r, c)] : 0; }
    // Whether a piece of this type counts for a target still open.
    bool Target(int type) const { return type == targets_[0] || type == targets_[1]; }
    // Walks the possible moves in List's order and hands each to `take` with, when kScored, its GreedyScore
    // (0 otherwise). A scored walk needs every piece in its own cell.
    template <bool kScored, class Take>
    void Walk(Take&& take);
    // Of two pieces in their own cells, at indices i and j: whether swapping them fires a special.
    // MatchSpical reads the pair of cells the two pieces say they are in, the same pair before the exchange
    // as after it.
    bool Fires(int i, int j) const {
        const bool special = (flags_[i] | flags_[j]) & kSpecial;
        return special && gc_.gameMatch->MatchSpical(pieces_[i], pieces_[j], false);
    }
    // The same for a pair the walk tries, given the two cells' flags ORed, which it has at hand.
    bool FiresWith(uint8_t both, int i, int j) const { return (both & kSpecial) && DragFires(i, j); }
    // MatchSpical of a pair a finger can drag, both pieces in their own cells: those cells lie on the board
    // and outside bubble blockers, so only the specials and the types are left to look at.
    bool DragFires(int i, int j) const { return GameMatch::SpecialsFire(pieces_[i], pieces_[j]); }
    // The greedy score of that swap, from the shapes its trial exchange makes on the codes. Always inlined:
    // a call would put both shapes on the stack, for a score of a few adds.
    [[gnu::always_inline]] int HomeScore(int i, int j, bool fires,
                                         const std::array<Coded::Shape, 2>& shapes) const;
    // The partners of a piece outside its own cell, tried as the board's own search would: neighbours of the
    // cell it says it is in, by exchanging the real pieces.
    template <class Take>
    void ListAway(BaseBox* box1, int r, int c, Take& take);
    // Whether exchanging the real pieces makes a move.
    bool RealIsMove(BaseBox* box1, int r, int c, int r2, int c2);
    int RealScore(const SimMove& m);

    // A bit mask over the board for the whole-board pair test: bit r of word c + 2 stands for cell (r, c),
    // with two empty words on either side, so a shape can look two cells past the edges.
    static constexpr int kWords = 16;
    using Mask = std::array<uint16_t, kWords>;
    // Four words of a mask as one 64-bit value.
    static uint64_t Lanes(const uint16_t* w) {
        uint64_t v;
        std::memcpy(&v, w, sizeof v);
        return v;
    }
    // Eight words of a mask as the lanes of one vector, which the whole-board test works on at once.
    using Wide = uint16_t __attribute__((vector_size(16)));
    static Wide Load(const uint16_t* w) {
        Wide v;
        std::memcpy(&v, w, sizeof v);
        return v;
    }
    static void OrWide(uint16_t* w, Wide v) {
        const Wide now = Load(w) | v;
        std::memcpy(w, &now, sizeof now);
    }
    // Fills pairs_ and visit_ from the masks: a superset of the pairs whose trial exchange makes a shape or
    // fires a special, so the walk tries only those and still finds every move, in its own order.
    void Candidates();

    // Takes a cell's flags, piece and masks in the coded board's build pass, which reads the board once.
    struct TakeCell {
        uint8_t* flags;
        BaseBox** pieces;
        bool* allHome;
        Mask* codeMasks;
        uint16_t* specials;
        uint16_t* stuck;
        uint16_t* shut;
        uint16_t* fixed;
        const GameControl& g;
        bool guide;  // a tutorial step names the cells a finger may use
        void operator()(int r, int c, int i, BaseBox* b, bool covered, int code) const;
    };

    GameControl& gc_;
    // Filled by the coded board's build, so declared before it.
    std::array<uint8_t, Coded::kCells> flags_{};  // in the coded layout; nothing off the board
    std::array<BaseBox*, Coded::kCells> pieces_;  // the pieces in the same layout, of the board cells only
    bool allHome_ = true;                         // every piece says it is in its own cell
    // Per piece code: the cells outside bubble blockers whose piece has that code, falling or wearing rubber
    // too. A finger never swaps a covered cell, and counting the unsettled pieces only widens the superset.
    std::array<Mask, 16> codeMasks_{};
    Mask specials_{};  // the cells that hold a special
    // The board cells a finger cannot drag from (no kFrom), cannot drag into (no kTo), and whose piece (if
    // any) cannot be dragged (no kDraggable).
    Mask stuck_{}, shut_{}, fixed_{};
    // Candidates' answer: per step of kSteps, the cells whose pair that way is worth a trial; and the cells
    // the walk looks at, those with such a pair or a special.
    std::array<Mask, 4> pairs_;
    Mask visit_;
    std::array<int, 2> targets_;                  // the types of the targets still counting, -1 for none
    Coded codes_;
};

inline void MoveSearch::TakeCell::operator()(int r, int c, int i, BaseBox* b, bool covered, int code) const {
    const uint16_t bit = static_cast<uint16_t>(1u << r);
    if (code >= 0 && !covered) codeMasks[code][c + 2] |= bit;
    uint8_t f = 0;
    // A cage or a bubble blocker keeps a finger off the cell either way. The masks of the missing flags are
    // set where a flag is refused, so the common cell that has all three costs nothing more.
    uint16_t& noFrom = stuck[c + 2];
    uint16_t& noTo = shut[c + 2];
    uint16_t& noDrag = fixed[c + 2];
    // A stone, or a piece in ice or rubber, stays where it is.
    const bool loose = !g.Cage_Arr[r][c] && !covered &&
                       (!b || (b->m_kind != 7 && b->iceLv <= 0 && b->rubberLv <= 0));
    if (loose) {
        const bool guided = !guide || g.Guide_Arr[r][c];
        if (!b) {
            noFrom |= bit;
            noDrag |= bit;
        } else if (guided) {
            f = kDraggable | kFrom;
        } else {
            f = kDraggable;
            noFrom |= bit;
        }
        if (guided && g.ChessBoard_Arr[r][c] == 0 && !g.Obstacle_Arr[r][c])
            f |= kTo;
        else
            noTo |= bit;
    } else {
        noFrom |= bit;
        noTo |= bit;
        noDrag |= bit;
    }
    if (!b) {
        f |= kHome;
    } else {
        if (b->m_specialType != SpecialType::No_Clear) {
            f |= b->m_specialType != SpecialType::Color_Clear ? kSpecial | kTap : kSpecial;
            specials[c + 2] |= bit;
        }
        if (b->m_row == r && b->m_col == c)
            f |= kHome;
        else
            *allHome = false;
    }
    flags[i] = f;
    pieces[i] = b;
}

MoveSearch::MoveSearch(GameControl& gc)
    : gc_(gc),
      codes_(gc, TakeCell{flags_.data(), pieces_.data(), &allHome_, codeMasks_.data(), specials_.data(),
                          stuck_.data(), shut_.data(), fixed_.data(), gc, gc.GuideSwitch}) {
    const GameControl& g = gc_;
    for (int k = 0; k < 2; ++k) {
        const bool counting = k < static_cast<int>(g.m_collectTargets.size()) && g.m_targetCounts[k] > 0;
        targets_[k] = counting ? g.m_collectTargets[k].type : -1;
    }
}

void MoveSearch::List(std::vector<SimMove>& out, std::vector<int>* scores) {
    if (!scores) {
        Walk<false>([&out](const SimMove& m, int) { out.push_back(m); });
        return;
    }
    if (!allHome_) {
        // The real exchanges of a piece outside its cell put it back in its cell: every move is listed before
        // any is scored.
        const size_t first = out.size();
        List(out, nullptr);
        for (size_t k = first; k < out.size(); ++k) scores->push_back(Score(out[k]));
        return;
    }
    Walk<true>([&](const SimMove& m, int score) {
        out.push_back(m);
        scores->push_back(score);
    });
}

std::optional<SimMove> MoveSearch::Best() {
    // The first of the best-scoring moves in List's order.
    std::optional<SimMove> best;
    int bestScore = 0;
    auto keep = [&](const SimMove& m, int score) {
        if (!best || score > bestScore) {
            best = m;
            bestScore = score;
        }
    };
    if (allHome_) {
        Walk<true>(keep);
        return best;
    }
    // With a piece outside its cell, List lists every move before it scores any.
    std::vector<SimMove> moves;
    std::vector<int> scores;
    List(moves, &scores);
    for (size_t k = 0; k < moves.size(); ++k) keep(moves[k], scores[k]);
    return best;
}

void MoveSearch::Candidates() {
    // Per step of kSteps: the cells where a piece of some code, brought in by the neighbour that way, makes a
    // run of three or a square with the pieces around, leaving out the neighbour (its piece goes the other
    // way). That is the whole trial for two pieces of different codes.
    std::array<Mask, 4> from{};
    // Cells every pair of which is tried: a special, or a piece that makes a shape where it stands. Two
    // pieces of one code exchanged can only make what such a piece makes.
    Mask any = specials_;
    for (int code = 0; code < 16; ++code) {
        const Mask& m = codeMasks_[code];
        if ((Lanes(&m[0]) | Lanes(&m[4]) | Lanes(&m[8]) | Lanes(&m[12])) == 0) continue;
        // The words of the board's columns, eight at a time as the lanes of one vector: words 2..9, then
        // 6..13 (the words both take get the same bits twice). The words past the board's columns are empty.
        static_assert(kMapCapacity + 2 <= 6 + 8, "the two groups of words cover the board's columns");
        for (int w = 2; w <= 6; w += 4) {
            const Wide here = Load(&m[w]), down = Load(&m[w - 1]), up = Load(&m[w + 1]);
            // Bit r of `left` tells whether cell r - 1 holds the code; each lane shifts on its own.
            const Wide left = here << 1, right = here >> 1;
            const Wide rowLeft = left & (here << 2), rowRight = right & (here >> 2);
            const Wide rowBoth = left & right;
            const Wide colDown = down & Load(&m[w - 2]), colUp = up & Load(&m[w + 2]);
            const Wide colBoth = down & up;
            const Wide leftDown = left & down & (down << 1), rightDown = right & down & (down >> 1);
            const Wide leftUp = left & up & (up << 1), rightUp = right & up & (up >> 1);
            const Wide row = rowLeft | rowRight | rowBoth, col = colDown | colUp | colBoth;
            // The partner that way must hold the code: its piece is the one brought in.
            OrWide(&from[0][w], (rowLeft | col | leftDown | leftUp) & right);
            OrWide(&from[1][w], (row | colDown | leftDown | rightDown) & up);
            OrWide(&from[2][w], (rowRight | col | rightDown | rightUp) & left);
            OrWide(&from[3][w], (row | colUp | leftUp | rightUp) & down);
            OrWide(&any[w], (row | col | leftDown | rightDown | leftUp | rightUp) & here);
        }
    }
    // The board's cells, for the flags that the pass keeps only where they are missing.
    Mask board{};
    const uint16_t rows = static_cast<uint16_t>((1u << gc_.Row_InMap) - 1);
    for (int c = 0; c < gc_.Col_InMap; ++c) board[c + 2] = rows;
    // A pair is worth a trial when either cell makes a shape with the piece the other brings, and a finger
    // can drag it: from a cell with kFrom into one with kTo, and a pair found once, from its left or lower
    // piece unless that one is not draggable.
    // Eight words at a time, as in the shapes above.
    for (int w = 2; w <= 6; w += 4) {
        const Wide z = Load(&any[w]);
        Wide right = Load(&from[0][w]) | z | ((Load(&from[2][w]) | z) >> 1);
        Wide up = Load(&from[1][w]) | z | Load(&from[3][w + 1]) | Load(&any[w + 1]);
        Wide left = Load(&from[2][w]) | z | ((Load(&from[0][w]) | z) << 1);
        Wide down = Load(&from[3][w]) | z | Load(&from[1][w - 1]) | Load(&any[w - 1]);
        const auto open = [&](int at) { return Load(&board[at]) & ~Load(&shut_[at]); };
        const Wide mine = Load(&board[w]) & ~Load(&stuck_[w]);
        const Wide into = open(w), intoUp = open(w + 1);
        const Wide lone = into & Load(&fixed_[w]), loneDown = open(w - 1) & Load(&fixed_[w - 1]);
        right &= mine & (into >> 1);
        up &= mine & intoUp;
        left &= mine & (lone << 1);
        down &= mine & loneDown;
        std::memcpy(&pairs_[0][w], &right, sizeof right);
        std::memcpy(&pairs_[1][w], &up, sizeof up);
        std::memcpy(&pairs_[2][w], &left, sizeof left);
        std::memcpy(&pairs_[3][w], &down, sizeof down);
        const Wide cells = right | up | left | down | (Load(&specials_[w]) & mine);
        std::memcpy(&visit_[w], &cells, sizeof cells);
    }
}

template <bool kScored, class Take>
void MoveSearch::Walk(Take&& take) {
    const int rows = gc_.Row_InMap, cols = gc_.Col_InMap;
    const unsigned board = (1u << rows) - 1;
    if constexpr (kScored) Candidates();
    for (int c = 0; c < cols; ++c) {
        unsigned cells = board;
        // A scored walk looks only at the cells with a pair worth a trial or a special, in the same order.
        if constexpr (kScored) cells &= visit_[c + 2];
        for (; cells != 0; cells &= cells - 1) {
            const int r = std::countr_zero(cells);
            const int i = Coded::Index(r, c);
            const uint8_t f = flags_[i];
            if constexpr (!kScored) {
                if (!(f & kFrom)) continue;
            }
            if (f & kTap) take(SimMove{SimMove::Kind::Tap, r, c, 0, 0, 0}, kScored ? 8 : 0);
            if constexpr (!kScored) {
                if (!(f & kHome)) {
                    ListAway(pieces_[i], r, c, take);
                    continue;
                }
            }
            // Unrolled, each step's offset and direction are constants of the code.
#pragma GCC unroll 4
            for (int k = 0; k < 4; ++k) {
                const Step& s = kSteps[k];
                if constexpr (kScored) {
                    if (!((pairs_[k][c + 2] >> r) & 1)) continue;
                }
                const int j = i + s.di;
                const uint8_t f2 = flags_[j];
                // A pair of pieces is found once, from its left or lower piece (the scored walk's pairs are
                // told so already).
                if constexpr (!kScored) {
                    if ((s.back && (f2 & kDraggable)) || !(f2 & kTo)) continue;
                }
                const SimMove m{SimMove::Kind::Swap, r, c, r + s.dr, c + s.dc, 0};
                if constexpr (kScored) {
                    // One trial exchange tells both whether the swap is a move and what it scores.
                    const bool fires = FiresWith(f | f2, i, j);
                    const std::array<Coded::Shape, 2> shapes = codes_.SwapShapesAt(i, j);
                    if (fires || shapes[0].made || shapes[1].made) take(m, HomeScore(i, j, fires, shapes));
                } else if ((f2 & kHome) || !((f | f2) & kSpecial)) {
                    // Without a special only the contents of the two cells count, wherever the partner says
                    // it is; MatchSpical reads where both pieces say they are.
                    if (FiresWith(f | f2, i, j) || codes_.SwapMakesShapeAt(i, j)) take(m, 0);
                } else if (RealIsMove(pieces_[i], r, c, m.r2, m.c2)) {
                    take(m, 0);
                }
            }
        }
    }
}

inline int MoveSearch::HomeScore(int i, int j, bool fires, const std::array<Coded::Shape, 2>& shapes) const {
    const BaseBox* into[2] = {pieces_[j], pieces_[i]};
    int score = fires ? SpecialScore(pieces_[i], pieces_[j]) : 0;
    for (int k = 0; k < 2; ++k)
        if (shapes[k].made)
            score += ShapeScore(shapes[k].x, shapes[k].y, shapes[k].square, Target(into[k]->m_type));
    return score;
}

template <class Take>
void MoveSearch::ListAway(BaseBox* box1, int r, int c, Take& take) {
    for (const Step& s : kSteps) {
        // Read again for every partner: a real exchange and its undo leave the piece in (r, c).
        const int r2 = box1->m_row + s.dr, c2 = box1->m_col + s.dc;
        const uint8_t f2 = Flags(r2, c2);
        if ((s.back && (f2 & kDraggable)) || !(f2 & kTo)) continue;
        const bool home = box1->m_row == r && box1->m_col == c;
        // Without a special only the contents of the two cells are exchanged, wherever the partner says it
        // is.
        const bool valid = home && !((flags_[Coded::Index(r, c)] | f2) & kSpecial)
                               ? codes_.SwapMakesShape(r, c, r2, c2)
                               : RealIsMove(box1, r, c, r2, c2);
        if (valid) take(SimMove{SimMove::Kind::Swap, r, c, r2, c2, 0}, 0);
    }
}

bool MoveSearch::RealIsMove(BaseBox* box1, int r, int c, int r2, int c2) {
    GameMatch& match = *gc_.gameMatch;
    BaseBox* box2 = gc_.Box_Arr[r2][c2];
    gc_.ChangeBoxWithBox(box1, r2, c2);
    const bool valid = match.MatchSpical(box1, box2, false) || match.MatchItem(r, c, false) ||
                       match.MatchItem(r2, c2, false);
    gc_.ChangeBoxWithBox(box1, r, c);
    return valid;
}

int MoveSearch::Score(const SimMove& m) {
    if (m.kind == SimMove::Kind::Tap) return 8;
    if (!gc_.InBoard(m.r1, m.c1) || !gc_.InBoard(m.r2, m.c2)) return -1;
    const int i = Coded::Index(m.r1, m.c1), j = Coded::Index(m.r2, m.c2);
    if (!pieces_[i]) return -1;
    if (!(flags_[i] & kHome) || !(flags_[j] & kHome)) return RealScore(m);
    return HomeScore(i, j, Fires(i, j), codes_.SwapShapesAt(i, j));
}

int MoveSearch::RealScore(const SimMove& m) {
    GameMatch& match = *gc_.gameMatch;
    BaseBox* box1 = gc_.Box_Arr[m.r1][m.c1];
    BaseBox* box2 = gc_.Box_Arr[m.r2][m.c2];
    gc_.ChangeBoxWithBox(box1, m.r2, m.c2);
    int score = 0;
    for (auto [r, c] : {std::pair{m.r2, m.c2}, std::pair{m.r1, m.c1}}) {
        const BaseBox* b = gc_.Box_Arr[r][c];
        if (!b || !match.MatchItem(r, c, false)) continue;
        score += ShapeScore(match.MatchX(r, c, false), match.MatchY(r, c, false),
                            match.MatchSquare(r, c, false), Target(b->m_type));
    }
    if (match.MatchSpical(box1, box2, false)) score += SpecialScore(box1, box2);
    gc_.ChangeBoxWithBox(box1, m.r1, m.c1);
    return score;
}

// The touch cells a simulator thread feeds its moves through, kept for all its plays instead of a board's
// worth built and freed with every level: a cell outside any board speaks to the live one.
class TouchCells {
  public:
    // The cells of a rows x cols rectangle into `out`, each with the values of a new cell at its (r, c).
    void Lay(int rows, int cols, Layer<Board*>& out) {
        const size_t needed = static_cast<size_t>(rows) * static_cast<size_t>(cols);
        while (cells_.size() < needed) cells_.push_back(std::make_unique<Board>());
        size_t k = 0;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                Board* b = cells_[k++].get();
                // What a move leaves in a cell; its timer went with the last play's scheduler.
                b->row = r;
                b->col = c;
                b->MoveTouch = true;
                b->BeginPoint = {};
                b->m_dbClick = false;
                out[r][c] = b;
            }
    }

  private:
    std::vector<std::unique_ptr<Board>> cells_;
};
// Made at the thread's first play, after the scheduler and tweens its cells end with.
thread_local TouchCells t_touchCells;

// One play in progress: the board, its touch cells and what the debug hooks saw.
class Play {
  public:
    // `levelChecked`: the config's level record has passed its Validate already.
    Play(const SimConfig& config, uint64_t seed, bool levelChecked)
        : config_(config), levelChecked_(levelChecked), botRandom_(seed ^ 0x5bd1e9955bd1e995ull) {
        result_.seed = seed;
    }

    PlayResult Run();

  private:
    void OnStep(std::string_view step);
    void NoteSeeds();
    // Most steps come with no seed waiting for its special: that test is made in place.
    void CountFormed() {
        if (!seeds_.empty()) CountWaiting();
    }
    // Counts the waiting seeds whose special has formed.
    void CountWaiting();
    void Problem(const std::string& what);
    // Runs events until the board takes input again; false when it is stuck.
    bool RunToRest(bool levelStart);
    enum class Outcome { Accepted, Ignored, Undone, Stuck };
    // Makes a move through the touch cells, as a finger would, and runs it to rest.
    Outcome Apply(const SimMove& m);
    std::optional<SimMove> Choose();
    Board* Touch(int r, int c) const { return gc_->InBoard(r, c) ? touch_[r][c] : nullptr; }

    const SimConfig& config_;
    bool levelChecked_;
    engine::Random botRandom_;
    PlayResult result_;
    std::unique_ptr<GameControl> gc_;
    Layer<Board*> touch_{};
    int moveNumber_ = 0;          // for problem reports: the move being made, 0 at the start
    std::vector<SimMove> moves_;  // the random bot's possible moves, kept to reuse their room
    std::vector<Noted> seeds_;    // pieces seeding a special that has not formed yet
    std::array<int, 3> steps_{};  // passes, refills and shuffles since the current move began
    std::unordered_map<const BaseBox*, std::weak_ptr<const bool>> counted_;  // specials already counted
};

void Play::Problem(const std::string& what) {
    if (static_cast<int>(result_.problems.size()) >= kMaxProblemsPerPlay) return;
    std::ostringstream s;
    s << "seed " << result_.seed << ", ";
    if (moveNumber_ > 0)
        s << "move " << moveNumber_;
    else
        s << "start";
    s << ", t = " << engine::Scheduler::Current().NowSeconds() << " s: " << what;
    result_.problems.push_back(s.str());
}

// The first cell in [at, end) holding `state` (a value below 256), or `end`. The byte search looks at many
// bytes a step, where a cell-by-cell search tests each cell; a byte it finds that is not the low byte of a
// cell holding the state is passed over.
const int* FindState(const int* at, const int* end, int state) {
    static_assert(std::endian::native == std::endian::little, "a cell's low byte comes first");
    const auto* from = reinterpret_cast<const unsigned char*>(at);
    const auto* stop = reinterpret_cast<const unsigned char*>(end);
    while (const void* found = std::memchr(from, state, static_cast<size_t>(stop - from))) {
        const auto bytes = static_cast<size_t>(static_cast<const unsigned char*>(found) -
                                               reinterpret_cast<const unsigned char*>(at));
        if (bytes % sizeof(int) == 0 && at[bytes / sizeof(int)] == state) return at + bytes / sizeof(int);
        from = static_cast<const unsigned char*>(found) + 1;
    }
    return end;
}

void Play::NoteSeeds() {
    GameControl& g = *gc_;
    const int cols = g.Col_InMap;
    // Every pass looks at every cell and few hold a seed: one search runs over the rows of the board as the
    // layer lays them out, one after the other, and skips a find past a row's last cell.
    static_assert(sizeof(g.Status_Arr) == sizeof(int) * kMapCapacity * kMapCapacity, "rows lie end to end");
    const int* first = g.Status_Arr[0].data();
    const int* end = first + (g.Row_InMap - 1) * kMapCapacity + cols;
    for (const int* at = FindState(first, end, GameControl::_Build_Special_); at < end;
         at = FindState(at + 1, end, GameControl::_Build_Special_)) {
        const int cell = static_cast<int>(at - first);
        const int r = cell / kMapCapacity, c = cell % kMapCapacity;
        if (c >= cols) continue;
        BaseBox* b = g.Box_Arr[r][c];
        if (!b || b->m_specialType != SpecialType::No_Clear) continue;
        if (auto it = counted_.find(b); it != counted_.end() && !it->second.expired()) continue;
        const bool known =
            std::any_of(seeds_.begin(), seeds_.end(), [&](const Noted& n) { return n.Get() == b; });
        if (!known) seeds_.push_back({b, b->AliveToken()});
    }
}

void Play::CountWaiting() {
    std::erase_if(seeds_, [&](const Noted& n) {
        BaseBox* b = n.Get();
        if (!b) return true;
        if (b->m_specialType == SpecialType::No_Clear) return false;
        ++result_.specialsMade[static_cast<int>(b->m_specialType)];
        counted_[b] = n.alive;
        return true;
    });
    if (counted_.size() > 256) std::erase_if(counted_, [](const auto& kv) { return kv.second.expired(); });
}

void Play::OnStep(std::string_view step) {
    CountFormed();
    if (step == "pass")
        ++steps_[0];
    else if (step == "refill")
        ++steps_[1];
    else if (step == "shuffle")
        ++steps_[2];
    if (step == "pass") NoteSeeds();
    if (!config_.checkInvariants) return;
    for (const std::string& broken : CheckInvariants(*gc_))
        Problem("after " + std::string(step) + ": " + broken);
}

bool Play::RunToRest(bool levelStart) {
    engine::Scheduler& s = engine::Scheduler::Current();
    const engine::Micros limit = s.Now() + engine::ToMicros(config_.moveTimeLimit);
    bool early = false;
    steps_ = {};
    for (;;) {
        // The level end has taken over (the win is registered, or the revive offer is on its way): the play
        // is over, with the moves it used.
        if (!levelStart && (gc_->gameFinish->isComplete || gc_->gameFinish->isShow)) break;
        if (gc_->ControlTouch) {
            // At rest the turn cycle has nothing left on its own timers; input switched on before that is
            // counted, and the play waits for the real rest so one move never runs into the next.
            if (!s.IsInvoking(gc_.get(), "") || s.PendingOneShots() == 0) break;
            if (!early) ++result_.earlyRests;
            early = true;
        }
        if (s.PendingOneShots() == 0) {
            if (levelStart) {
                // The level start hands over to the player once the targets have been presented; where the
                // board has nothing of that to play, it is ready as soon as its start has run out.
                gc_->ControlTouch = true;
                return true;
            }
            const GameControl& g = *gc_;
            std::ostringstream m;
            m << "the board does not take input and nothing is pending (it is stuck: fillDownEnd "
              << g.fillDownEnd << ", fillWaiting " << g.fillWaiting << ", doingColor " << g.doingColor
              << ", m_flyCount " << g.m_flyCount << ", m_energyFull " << g.m_energyFull << ")";
            Problem(m.str());
            return false;
        }
        if (s.Now() > limit) {
            std::ostringstream m;
            m << "the board did not come to rest within " << config_.moveTimeLimit << " s of virtual time ("
              << steps_[0] << " passes, " << steps_[1] << " refills, " << steps_[2] << " shuffles)";
            Problem(m.str());
            return false;
        }
        s.Step();
        ++result_.events;
        engine::Node::FlushDestroyed();
    }
    CountFormed();
    return true;
}

Play::Outcome Play::Apply(const SimMove& m) {
    Board* from = Touch(m.r1, m.c1);
    if (!from) return Outcome::Ignored;
    const int before = gc_->m_moveNum;
    engine::PointerEvent e;
    e.screenPosition = {400, 400};
    if (m.kind == SimMove::Kind::Tap) {
        // Two taps in the same instant: the second is the double tap that fires the special.
        from->OnPointerDown(e);
        from->OnEndDrag(e);
        from->OnPointerDown(e);
        from->OnEndDrag(e);
    } else {
        if (!Touch(m.r2, m.c2)) return Outcome::Ignored;
        // Screen pixels grow downwards, the board's c grows upwards.
        engine::PointerEvent d = e;
        d.screenPosition = {e.screenPosition.x + 40.0f * static_cast<float>(m.r2 - m.r1),
                            e.screenPosition.y - 40.0f * static_cast<float>(m.c2 - m.c1)};
        from->OnPointerDown(e);
        from->OnDrag(d);
        from->OnEndDrag(d);
    }
    if (gc_->ControlTouch) return Outcome::Ignored;  // the touch cell did nothing with it
    if (!RunToRest(false)) return Outcome::Stuck;
    return gc_->m_moveNum != before ? Outcome::Accepted : Outcome::Undone;
}

std::optional<SimMove> Play::Choose() {
    // One look at the board serves the listing and the scores.
    MoveSearch search(*gc_);
    if (config_.bot != SimBot::Random) return search.Best();
    moves_.clear();
    search.List(moves_);
    if (moves_.empty()) return std::nullopt;
    return moves_[botRandom_.Range(0, static_cast<int>(moves_.size()))];
}

PlayResult Play::Run() {
    engine::Scheduler& s = engine::Scheduler::Current();
    gc_ = std::make_unique<GameControl>();
    gc_->m_useShell = false;
    gc_->m_buildTouchCells = false;
    gc_->SetMapData(config_.level, levelChecked_);
    gc_->onTurnStep = [this](std::string_view step) { OnStep(step); };
    const bool built = gc_->Start();
    if (!built) {
        Problem("the level was not built: " + gc_->m_loadError);
    } else {
        t_touchCells.Lay(gc_->Row_InMap, gc_->Col_InMap, touch_);
        const int startMoves = gc_->m_moveNum;
        if (RunToRest(true)) {
            size_t listed = 0;
            auto won = [&] {
                const GameControl& g = *gc_;
                if (g.m_targetNum <= 0) return false;
                for (int i = 0; i < std::min(g.m_targetNum, 2); ++i)
                    if (g.m_targetCounts[i] > 0) return false;
                return true;
            };
            while (gc_->m_moveNum > 0 && !won() && result_.movesMade < config_.maxMoves) {
                std::optional<SimMove> m;
                if (listed < config_.moves.size()) {
                    m = config_.moves[listed++];
                } else if (config_.bot != SimBot::None) {
                    m = Choose();
                } else {
                    break;
                }
                if (!m)
                    break;  // no possible move at rest: the board would have reshuffled, so this is the end
                moveNumber_ = result_.movesMade + 1;
                const Outcome done = Apply(*m);
                if (done == Outcome::Stuck) break;
                if (done == Outcome::Accepted) {
                    ++result_.movesMade;
                } else {
                    ++result_.refused;
                    if (m->line == 0) {
                        // A bot's move the board refused is a fault of the move search; stop rather than
                        // loop.
                        Problem("the board " + std::string(done == Outcome::Ignored ? "ignored" : "undid") +
                                " the bot's move " + MoveText(*m));
                        break;
                    }
                }
            }
            result_.won = won();
            result_.movesUsed = startMoves - gc_->m_moveNum;
        }
    }
    result_.virtualSeconds = s.NowSeconds();
    if (built) result_.digest = BoardDigest(*gc_);
    gc_->onTurnStep = nullptr;
    // Nothing of the play outlives it: its calls and tweens go in one sweep, so the board's end and its
    // nodes' destructors find none to look up one by one.
    engine::Tweens::KillAll();
    s.Reset();
    gc_->End();
    gc_.reset();
    engine::Node::FlushDestroyed();
    return result_;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------

bool ParseSimMoves(const std::string& text, std::vector<SimMove>& out, std::string& error) {
    std::istringstream in(text);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        ++n;
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string x; words >> x;) w.push_back(x);
        if (w.empty() || w[0][0] == '#') continue;
        SimMove m;
        m.line = n;
        int v[4] = {0, 0, 0, 0};
        auto numbers = [&](size_t count) {
            if (w.size() != count + 1) return false;
            for (size_t i = 0; i < count; ++i)
                if (!ParseInt(w[i + 1], v[i])) return false;
            return true;
        };
        if (w[0] == "swap") {
            if (!numbers(4)) {
                error = "line " + std::to_string(n) + ": swap takes four whole numbers: swap R1 C1 R2 C2";
                return false;
            }
            if (std::abs(v[0] - v[2]) + std::abs(v[1] - v[3]) != 1) {
                error = "line " + std::to_string(n) + ": the two cells of a swap must be neighbours";
                return false;
            }
            m = {SimMove::Kind::Swap, v[0], v[1], v[2], v[3], n};
        } else if (w[0] == "tap") {
            if (!numbers(2)) {
                error = "line " + std::to_string(n) + ": tap takes two whole numbers: tap R C";
                return false;
            }
            m = {SimMove::Kind::Tap, v[0], v[1], 0, 0, n};
        } else {
            error =
                "line " + std::to_string(n) + ": '" + w[0] + "' is not a move (swap R1 C1 R2 C2 or tap R C)";
            return false;
        }
        out.push_back(m);
    }
    return true;
}

std::vector<SimMove> PossibleMoves(GameControl& gc) {
    std::vector<SimMove> out;
    MoveSearch(gc).List(out);
    return out;
}

uint64_t BoardDigest(const GameControl& g) {
    // FNV-1a over whole numbers, eight bytes each, the lowest first.
    constexpr uint64_t kPrime = 1099511628211ull;
    constexpr uint64_t kPrime8 = kPrime * kPrime * kPrime * kPrime * kPrime * kPrime * kPrime * kPrime;
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](int64_t v) {
        // Most values fit in their lowest byte: the seven zero bytes after it only multiply.
        if (v >= 0 && v < 256) {
            h = (h ^ static_cast<uint64_t>(v)) * kPrime8;
            return;
        }
        // The other common one is -1 (nothing in a layer's cell): eight bytes of 0xff, no shifts to make.
        if (v == -1) {
            // Unrolled: the loop's own count and jump cost as much as the byte steps.
#pragma GCC unroll 8
            for (int i = 0; i < 8; ++i) h = (h ^ 0xff) * kPrime;
            return;
        }
        uint64_t u = static_cast<uint64_t>(v);
        for (int i = 0; i < 8; ++i, u >>= 8) h = (h ^ (u & 0xff)) * kPrime;
    };
    mix(g.Row_InMap);
    mix(g.Col_InMap);
    for (int r = 0; r < g.Row_InMap; ++r)
        for (int c = 0; c < g.Col_InMap; ++c) {
            mix(g.ChessBoard_Arr[r][c]);
            if (const BaseBox* b = g.Box_Arr[r][c]) {
                mix(b->m_type);
                mix(b->m_kind);
                mix(b->m_level);
                mix(b->iceLv);
                mix(b->rubberLv);
                mix(b->m_isBubble);
                mix(static_cast<int>(b->m_specialType));
            } else {
                mix(-1);
            }
            const Obstacle* o = g.Obstacle_Arr[r][c];
            mix(o ? o->m_kind * 1000 + o->m_type * 100 + o->m_level : -1);
            mix(g.Cage_Arr[r][c] ? g.Cage_Arr[r][c]->m_level : -1);
            mix(g.PaoPao_Arr[r][c] ? g.PaoPao_Arr[r][c]->m_level : -1);
            mix(g.Floor_Arr[r][c] ? g.Floor_Arr[r][c]->m_level : -1);
            mix(g.GrassBg_Arr[r][c] * 2 + g.OilBg_Arr[r][c]);
        }
    mix(g.m_moveNum);
    mix(g.m_energy);
    mix(g.m_coinNum);
    for (int i = 0; i < 2; ++i) mix(g.m_targetCounts[i]);
    mix(engine::Scheduler::Current().Now());
    return h;
}

int GreedyScore(GameControl& gc, const SimMove& m) {
    return MoveSearch(gc).Score(m);
}

std::optional<SimMove> GreedyMove(GameControl& gc) {
    return MoveSearch(gc).Best();
}

PlayResult PlayOnce(const SimConfig& config, uint64_t seed, bool levelChecked) {
    // A scheduler, tweens and generator of the play's own: nothing of an earlier play (or of the caller)
    // leaks in.
    engine::Scheduler& outer = engine::Scheduler::Current();
    engine::Scheduler own;
    engine::Scheduler::SetCurrent(&own);
    engine::Random& rnd = engine::Random::Global();
    const engine::Random saved = rnd;
    rnd.Seed(seed);
    // Nothing is drawn, so the tweens only need to keep the times of their callbacks.
    const bool callbacksOnly = engine::Tweens::CallbacksOnly();
    engine::Tweens::SetCallbacksOnly(!config.tweenValues);
    PlayResult result;
    try {
        result = Play(config, seed, levelChecked).Run();
    } catch (const std::exception& e) {
        result.seed = seed;
        result.problems.push_back("seed " + std::to_string(seed) + ": the play threw: " + e.what());
    }
    engine::Node::FlushDestroyed();
    // A play that ran to its end has emptied both already; only one that threw leaves anything behind.
    if (engine::Tweens::ActiveCount() > 0) engine::Tweens::KillAll();
    if (own.PendingCount() > 0) own.Reset();
    engine::Scheduler::SetCurrent(&outer);
    engine::Tweens::SetCallbacksOnly(callbacksOnly);
    rnd = saved;
    return result;
}

void SimSummary::Add(PlayResult p, const SimConfig& config) {
    ++playCount;
    if (p.won) ++wins;
    movesMade += p.movesMade;
    events += p.events;
    refused += p.refused;
    earlyRests += p.earlyRests;
    for (size_t k = 0; k < specialsMade.size(); ++k) specialsMade[k] += p.specialsMade[k];
    ++movesUsed[p.movesUsed];
    problemCount += static_cast<int>(p.problems.size());
    for (const std::string& m : p.problems)
        if (firstProblems.size() < 50) firstProblems.push_back(m);
    if (!p.won && lostSeedsKept) lostSeeds.push_back(p.seed);
    digest = (digest ^ p.digest) * 0x100000001b3ull + 0x9e3779b97f4a7c15ull;
    if (config.keepPlays) plays.push_back(std::move(p));
}

void RunMorePlays(const SimConfig& config, SimSummary& s) {
    const int plays = std::max(0, config.plays);
    const int jobs = std::max(1, std::min(config.jobs, std::max(1, plays)));
    s.jobs = std::max(s.jobs, jobs);
    const auto start = std::chrono::steady_clock::now();
    // Every play builds the same record: it is checked once here (a record that fails is checked by each play
    // again, which reports it).
    const bool checked = plays > 0 && config.level.Validate().empty();
    // The plays run in batches, each folded in play order once it is done, so a run holds one batch of
    // results at a time however long it is. A batch is long enough that the threads' start and the wait for
    // its last play cost next to nothing.
    const int batch = config.batchPlays > 0 ? config.batchPlays : std::max(1024, 64 * jobs);
    std::vector<PlayResult> results(static_cast<size_t>(std::min(batch, plays)));
    for (int first = 0; first < plays; first += batch) {
        const int count = std::min(batch, plays - first);
        std::atomic<int> next{0};
        auto worker = [&] {
            for (int i = next++; i < count; i = next++)
                results[static_cast<size_t>(i)] =
                    PlayOnce(config, config.seed + static_cast<uint64_t>(first + i), checked);
        };
        if (jobs == 1) {
            worker();
        } else {
            std::vector<std::thread> threads;
            for (int j = 0; j < jobs; ++j) threads.emplace_back(worker);
            for (std::thread& t : threads) t.join();
        }
        for (int i = 0; i < count; ++i) s.Add(std::move(results[static_cast<size_t>(i)]), config);
    }
    s.wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

SimSummary RunPlays(const SimConfig& config) {
    SimSummary s;
    s.levelName = config.levelName;
    s.bot = config.bot;
    s.seed = config.seed;
    s.lostSeedsKept = config.keepLostSeeds;
    if (config.keepPlays) s.plays.reserve(static_cast<size_t>(std::max(0, config.plays)));
    RunMorePlays(config, s);
    return s;
}

const char* BotName(SimBot bot) {
    switch (bot) {
        case SimBot::None:
            return "none";
        case SimBot::Random:
            return "random";
        case SimBot::Greedy:
            return "greedy";
    }
    return "?";
}

Json SummaryJson(const SimSummary& s) {
    Json j;
    const int64_t plays = s.playCount;
    const int wins = s.Wins();
    j["level"] = s.levelName;
    j["bot"] = BotName(s.bot);
    j["seed"] = s.seed;
    j["jobs"] = s.jobs;
    j["plays"] = plays;
    j["wins"] = wins;
    j["win_rate"] = plays ? static_cast<double>(wins) / static_cast<double>(plays) : 0.0;
    Json mu;
    if (s.movesUsed.empty()) {
        mu = {{"min", nullptr}, {"median", nullptr}, {"max", nullptr}};
    } else {
        // The median of the sorted counts: the mean of the entries at n / 2 and (n - 1) / 2.
        const int64_t n = plays;
        auto at = [&](int64_t index) {
            int64_t seen = 0;
            for (const auto& [moves, count] : s.movesUsed) {
                seen += count;
                if (index < seen) return moves;
            }
            return s.movesUsed.rbegin()->first;
        };
        const double median = (at(n / 2) + at((n - 1) / 2)) / 2.0;
        mu = {{"min", s.movesUsed.begin()->first}, {"median", median}, {"max", s.movesUsed.rbegin()->first}};
    }
    j["moves_used"] = mu;
    Json sp;
    for (int k = 1; k <= 5; ++k) sp[kSpecialNames[k]] = s.specialsMade[static_cast<size_t>(k)];
    j["specials_made"] = sp;
    const double secs = std::max(s.wallSeconds, 1e-9);
    j["plays_per_second"] = static_cast<double>(plays) / secs;
    j["moves_per_second"] = static_cast<double>(s.MovesMade()) / secs;
    j["moves"] = s.MovesMade();
    j["refused"] = s.refused;
    j["early_rests"] = s.earlyRests;
    j["events"] = s.events;
    j["seconds"] = s.wallSeconds;
    char digest[17];
    std::snprintf(digest, sizeof digest, "%016llx", static_cast<unsigned long long>(s.Digest()));
    j["digest"] = digest;
    j["problem_count"] = s.Problems();
    j["problems"] = s.firstProblems;
    if (s.lostSeedsKept) j["lost_seeds"] = s.lostSeeds;
    return j;
}

std::vector<int> ShippedLevels() {
    std::vector<int> out;
    std::error_code ec;
    const std::filesystem::path dir = engine::Resources::Root() / "maps";
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
        const std::string name = e.path().filename().string();
        if (name.size() < 9 || name.rfind("map", 0) != 0 || e.path().extension() != ".json") continue;
        int n = 0;
        if (ParseInt(name.substr(3, name.size() - 8), n) && n > 0) out.push_back(n);
    }
    std::sort(out.begin(), out.end());
    return out;
}
