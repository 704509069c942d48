#include "board/GameDown.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "board/BaseBox.h"
#include "board/GameControl.h"
#include "board/GameFinish.h"
#include "board/rules/EffectKit.h"
#include "engine/time/Scheduler.h"
#include "engine/util/Log.h"
#include "engine/util/Random.h"

namespace {
// A level whose portals send a piece round in a circle would never settle; no real level needs more passes.
constexpr int kMaxFillPasses = 1000;

// Whether two layers of codes or pointers agree on every cell of a board of rows x cols, in one comparison
// (== on nested arrays compares row by row). Cells past the board's last one are never read: not compared.
template <typename T>
bool SameOnBoard(const Layer<T>& a, const Layer<T>& b, int rows, int cols) {
    static_assert(std::is_scalar_v<T> && sizeof(Layer<T>) == sizeof(T) * kMapCapacity * kMapCapacity);
    if (rows <= 0 || cols <= 0) return true;
    // The board's cells run from [0][0] to [rows - 1][cols - 1] in one stretch.
    const auto cells = static_cast<std::size_t>((rows - 1) * kMapCapacity + cols);
    return std::memcmp(&a, &b, cells * sizeof(T)) == 0;
}
}  // namespace

void GameDown::FillBox() {
    GameControl* gc = gameControl;
    // Every refill marks itself running, so a pass that asks for a refill meanwhile defers it instead of
    // starting a second one over the falling pieces.
    gc->fillDownEnd = false;
    m_fillDir = engine::Random::Global().Range(0, 2);
    ResetColCount();
    FindNeedFill();
    if (gc->onTurnStep) gc->onTurnStep("refill");
    const float t = RunAllBoxAction();
    engine::Scheduler::Current().After(
        t, [gc] { gc->FillBoxEnd(); }, gc);
}

void GameDown::ResetColCount() {
    std::fill(std::begin(m_col_count), std::end(m_col_count), 0);
}

void GameDown::FindNeedFill() {
    // A drawn board looks at every cell and column each refill, as if all had been told: a removal path that
    // forgot to tell would otherwise leave a hole for a player, and a drawn refill can afford the full look.
    // Only the undrawn boards of the simulator rely on the notes (a Debug build checks them there).
    if (fx::Shown()) FixedCellsChanged();
    SeedVisits(TakeCellPicture());
    // The direction holds for the whole refill, so each visit loop is built for one.
    if (m_fillDir == 1 ? Settle<true>() : Settle<false>()) return;
    engine::LogError("refill did not settle: the level's portals keep moving a piece");
}

template <bool kRightToLeft>
bool GameDown::Settle() {
    const int cols = gameControl->Col_InMap;
    for (int pass = 0; pass < kMaxFillPasses; ++pass) {
        bool moved = false;
        for (int c = cols - 1; c >= 0; --c)
            if (m_toVisit[c] != 0) moved |= VisitRow<kRightToLeft>(c);
        if (!moved) return true;
    }
    return false;
}

template <bool kRightToLeft>
bool GameDown::VisitRow(int c) {
    const std::uint32_t portals = m_portalBits[c];  // fixed while the grid settles
    bool moved = false;
    // The list is read again after every visit: a cell put back on it ahead of the scan is visited in this
    // pass, one behind it in the next, as a scan over every cell would.
    std::uint32_t ahead = ~std::uint32_t{0};  // the cells the scan has not passed yet
    while (const std::uint32_t next = m_toVisit[c] & ahead) {
        const int r = kRightToLeft ? std::bit_width(next) - 1 : std::countr_zero(next);
        const std::uint32_t self = std::uint32_t{1} << r;
        ahead &= kRightToLeft ? self - 1 : ~(self | (self - 1));
        // The cell leaves the list at its visit whatever it does: if its piece moves on, the notes of that
        // move put back whatever can act in it. A portal entrance stays, as it looks at its exit, anywhere.
        m_toVisit[c] &= ~self | portals;
        if (Fill(r, c)) moved = true;
    }
    return moved;
}

std::uint32_t GameDown::TakeCellPicture() {
    const GameControl* gc = gameControl;
    PictureKey& key = m_pictureKey;
    const int rows = gc->Row_InMap, cols = gc->Col_InMap;
    if (key.rows != rows || key.cols != cols) {
        m_openBits.fill(0);
        m_fillBits.fill(0);
        m_obstacleBits.fill(0);
        m_closedBits.fill(0);
        m_portalBits.fill(0);
        m_entryBits.fill(0);
        key = {rows,         cols,           gc->ChessBoard_Arr, gc->Obstacle_Arr,
               gc->Cage_Arr, gc->PaoPao_Arr, gc->Tp_Up_Arr,      gc->Tp_Down_Arr};
        for (int r = 0; r < rows; ++r) TakeColumnPicture(r);
        // Nothing is known of the new board's pieces yet.
        m_emptyBits.fill(0);
        m_toldEmpty.fill(0);
        m_changedColumns = 0;
        return ~std::uint32_t{0};
    }
    // A cell's picture depends only on the cells of its own column r, so only the columns told are retaken.
    const std::uint32_t retaken = m_changedColumns & ((std::uint32_t{1} << rows) - 1);
    for (std::uint32_t left = retaken; left != 0; left &= left - 1) {
        const int r = std::countr_zero(left);
        key.codes[r] = gc->ChessBoard_Arr[r];
        key.obstacles[r] = gc->Obstacle_Arr[r];
        key.cages[r] = gc->Cage_Arr[r];
        key.bubbles[r] = gc->PaoPao_Arr[r];
        key.entrances[r] = gc->Tp_Up_Arr[r];
        key.exits[r] = gc->Tp_Down_Arr[r];
        TakeColumnPicture(r);
    }
    m_changedColumns = 0;
    assert(SameOnBoard(key.codes, gc->ChessBoard_Arr, rows, cols) &&
           SameOnBoard(key.obstacles, gc->Obstacle_Arr, rows, cols) &&
           SameOnBoard(key.cages, gc->Cage_Arr, rows, cols) &&
           SameOnBoard(key.bubbles, gc->PaoPao_Arr, rows, cols) &&
           SameOnBoard(key.entrances, gc->Tp_Up_Arr, rows, cols) &&
           SameOnBoard(key.exits, gc->Tp_Down_Arr, rows, cols) &&
           "the board's fixed cells changed without FixedCellsChanged: the refill's picture is stale");
    return retaken;
}

void GameDown::TakeColumnPicture(int r) {
    const GameControl* gc = gameControl;
    // The board's size and the column's layers are taken once: the row bits are unsigned ints, which the
    // compiler must assume may be the board's ints, so it would read them again after every store.
    const int cols = gc->Col_InMap;
    const auto& codes = gc->ChessBoard_Arr[r];
    const auto& obstacles = gc->Obstacle_Arr[r];
    const auto& cages = gc->Cage_Arr[r];
    const auto& bubbles = gc->PaoPao_Arr[r];
    const auto& entrances = gc->Tp_Up_Arr[r];
    const auto& exits = gc->Tp_Down_Arr[r];
    auto& cells = m_cells[r];
    const std::uint32_t bit = std::uint32_t{1} << r;
    auto setBit = [bit](std::uint32_t& bits, bool on) { bits = (bits & ~bit) | (on ? bit : 0); };
    int below = -1;  // the first row under the current one that is not a hole
    for (int c = 0; c < cols; ++c) {
        const int code = codes[c];
        const bool open = code == 0 && !obstacles[c];
        const bool fill = open && !cages[c] && !bubbles[c];  // IsFillCell
        cells[c].below = below;
        if (code != GameControl::__Can_Fill_) below = c;
        // IsExistDown's entry cells: the top row without a portal exit, and cells under a spawner.
        const bool topEntry = c == cols - 1 && exits[c] == 0;
        const bool underSpawner = c + 1 < cols && codes[c + 1] == GameControl::__Can_Create_;
        setBit(m_openBits[c], open);
        setBit(m_fillBits[c], fill);
        setBit(m_obstacleBits[c], !fill);  // inside the board CheckIsObstacle is exactly the other cells
        setBit(m_portalBits[c], fill && entrances[c] > 0);
        setBit(m_entryBits[c], fill && (topEntry || underSpawner));
    }
    // CheckColBoard walks up to the first spawner or wall, so each cell's answer follows from the one above.
    bool closedAbove = false;
    int above = cols;  // the first row over the current one that is not a hole
    for (int c = cols - 1; c >= 0; --c) {
        const int code = codes[c];
        if (code == GameControl::__Can_Create_)
            closedAbove = false;
        else if (code == GameControl::__Not_Fill_Create_ || obstacles[c] || cages[c] || bubbles[c])
            closedAbove = true;
        setBit(m_closedBits[c], closedAbove);
        cells[c].above = above;
        if (code != GameControl::__Can_Fill_) above = c;
    }
}

void GameDown::SeedVisits(std::uint32_t retaken) {
    const GameControl* gc = gameControl;
    const int rows = gc->Row_InMap, cols = gc->Col_InMap;
    // A cell can be empty now only if the last refill left it empty, a piece left it since (as told), or its
    // column's fixed cells changed (a blocker that went leaves an empty cell); the others hold their pieces.
    const std::uint32_t onBoard = (std::uint32_t{1} << rows) - 1;
    for (int c = 0; c < cols; ++c) {
        std::uint32_t empty = 0;
        for (std::uint32_t maybe = (m_emptyBits[c] | m_toldEmpty[c] | retaken) & onBoard; maybe != 0;
             maybe &= maybe - 1) {
            const int r = std::countr_zero(maybe);
            if (!gc->Box_Arr[r][c]) empty |= std::uint32_t{1} << r;
        }
        m_emptyBits[c] = empty & m_openBits[c];
        m_toldEmpty[c] = 0;
    }
    assert([&] {
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                if (((m_emptyBits[c] >> r) & 1) != (((m_openBits[c] >> r) & 1) && !gc->Box_Arr[r][c]))
                    return false;
        return true;
    }() && "a piece left a cell without CellEmptied: the refill would not look at the cell");
    // NoteEmptied of every empty cell at once: its notes only add to the list and read cells nothing moves
    // meanwhile, so each row takes them as a whole, but for the fall from above, which skips holes per cell.
    m_toVisit = m_portalBits;
    for (int c = 0; c < cols; ++c) {
        const std::uint32_t empty = m_emptyBits[c];
        if (empty == 0) continue;
        m_toVisit[c] |= empty & m_entryBits[c];
        for (std::uint32_t left = empty; left != 0; left &= left - 1) {
            const int r = std::countr_zero(left);
            const int up = m_cells[r][c].above;
            if (up < cols) m_toVisit[up] |= (std::uint32_t{1} << r) & m_fillBits[up];
        }
        if (c > 0) {
            const std::uint32_t past = m_closedBits[c] & m_emptyBits[c - 1] & empty;
            m_toVisit[c] |= ((past << 1) | (past >> 1)) & m_fillBits[c];
        }
        if (c + 1 < cols) {
            const std::uint32_t into =
                m_closedBits[c + 1] & (m_obstacleBits[c + 1] | m_emptyBits[c + 1]) & empty;
            m_toVisit[c + 1] |= ((into << 1) | (into >> 1)) & m_fillBits[c + 1];
        }
    }
}

inline void GameDown::NoteEmptied(int r, int c) {
    // Only refill cells are ever visited, and each only if the empty cell may let it act now; if it may only
    // once another cell has emptied too, that cell's note puts it back.
    // The rows over the top one have no cells, so their notes add nothing and need no bounds test.
    const std::uint32_t self = std::uint32_t{1} << r;
    const std::uint32_t sides = (self << 1) | (self >> 1);
    // The cell itself gets a new piece if it is an entry.
    m_toVisit[c] |= self & m_entryBits[c];
    // The piece above, past any holes, falls in.
    const int up = m_cells[r][c].above;
    m_toVisit[up] |= self & m_fillBits[up];
    // Both slides want the column closed at this cell or the one above; only a spawner opens a column
    // again, so at a playable cell it is closed wherever it is closed above.
    if (!(m_closedBits[c] & self)) return;
    // Pieces beside it slide down past it into the cell below, which they want empty.
    if (c > 0 && (m_emptyBits[c - 1] & self)) m_toVisit[c] |= sides & m_fillBits[c];
    // Pieces beside the cell above slide into it, past an empty cell or a blocker.
    if (m_closedBits[c + 1] & (m_obstacleBits[c + 1] | m_emptyBits[c + 1]) & self)
        m_toVisit[c + 1] |= sides & m_fillBits[c + 1];
}

inline void GameDown::NoteFilled(int r, int c) {
    // A piece with nowhere to go would only be passed over at its visit; should a cell it looks at empty
    // before then, that cell's note puts it back on the list.
    const std::uint32_t self = std::uint32_t{1} << r;
    if (!(m_portalBits[c] & self) && !MayFall(r, c)) return;
    m_toVisit[c] |= self & m_fillBits[c];
}

inline bool GameDown::MayFall(int r, int c) const {
    const int k = m_cells[r][c].below;
    if (k < 0) return false;
    if (IsEmptyFillable(r, k)) return true;
    const std::uint32_t self = std::uint32_t{1} << r;
    // A slide goes only into a column closed above its landing cell.
    return k == c - 1 && (m_emptyBits[c - 1] & m_closedBits[c] & ((self << 1) | (self >> 1))) != 0;
}

inline bool GameDown::IsEmptyFillable(int r, int c) const {
    return (m_emptyBits[c] >> r) & 1;
}

inline bool GameDown::Fill(int r, int c) {
    GameControl* gc = gameControl;
    const std::uint32_t self = std::uint32_t{1} << r;
    BaseBox* box = gc->Box_Arr[r][c];
    if (!box) {
        // IsExistDown, its entry test read from the picture (every visited cell is a refill cell).
        if (!(m_entryBits[c] & self)) return false;
        // No note for the new piece: it acts now, and should it move on, its cell's note puts the cell back.
        if (!MakeNewBox(r, c)) return false;
        box = gc->Box_Arr[r][c];
    }
    if (m_portalBits[c] & self) return FillTpHole(r, c);
    if (box->m_aim) return false;
    return FillDown(box, r, c);
}

bool GameDown::IsExistDown(int r, int c) {
    GameControl* gc = gameControl;
    if (gc->Box_Arr[r][c]) return true;
    const bool topEntry = c == gc->Col_InMap - 1 && gc->Tp_Down_Arr[r][c] == 0;
    const bool underSpawner =
        c + 1 < gc->Col_InMap && gc->ChessBoard_Arr[r][c + 1] == GameControl::__Can_Create_;
    if (topEntry || underSpawner) AddNewBox(r, c);
    return gc->Box_Arr[r][c] != nullptr;
}

inline bool GameDown::FillDown(BaseBox* box, int r, int c) {
    GameControl* gc = gameControl;
    const int k = m_cells[r][c].below;
    if (k < 0) return false;  // only holes below: nothing to land on
    if (IsEmptyFillable(r, k)) {
        MovePiece(box, r, k, r, c);
        return true;
    }
    if (k != c - 1) return false;
    const std::uint32_t self = std::uint32_t{1} << r;
    if ((m_emptyBits[c - 1] & ((self << 1) | (self >> 1))) == 0) return false;  // nowhere to slide to
    // Slides go only past things that cannot fall themselves, and only into columns nothing above can fill.
    for (int side = r - 1; side <= r + 1; side += 2) {
        if (side < 0 || side >= gc->Row_InMap) continue;
        if (!IsEmptyFillable(side, c - 1)) continue;
        if (!IsEmptyFillable(side, c) && !((m_obstacleBits[c] >> side) & 1)) continue;
        if (!((m_closedBits[c] >> side) & 1)) continue;
        MovePiece(box, side, c - 1, r, c);
        return true;
    }
    return false;
}

bool GameDown::FillTpHole(int r, int c) {
    GameControl* gc = gameControl;
    const int id = gc->Tp_Up_Arr[r][c];
    if (id <= 0 || id >= 20) return false;
    const int x = static_cast<int>(std::lround(gc->Tp_Down_Vec_Arr[id].x));
    const int y = static_cast<int>(std::lround(gc->Tp_Down_Vec_Arr[id].y));
    // A piece on an entrance leaves only through it; with the exit taken it waits, whatever lies below.
    if (!CheckIsNoBox(x, y)) return false;
    Replare(x, y, r, c);
    return true;
}

void GameDown::Replare(int oldr, int oldc, int newr, int newc) {
    if (BaseBox* box = gameControl->Box_Arr[newr][newc]) MovePiece(box, oldr, oldc, newr, newc);
}

inline void GameDown::MovePiece(BaseBox* box, int oldr, int oldc, int newr, int newc) {
    GameControl* gc = gameControl;
    gc->Box_Arr[oldr][oldc] = box;
    box->m_row = oldr;
    box->m_col = oldc;
    box->m_aim = false;
    gc->Box_Arr[newr][newc] = nullptr;
    m_emptyBits[oldc] &= ~(std::uint32_t{1} << oldr);
    m_emptyBits[newc] |= (std::uint32_t{1} << newr) & m_openBits[newc];
    m_pathBits[newc] &= ~(std::uint32_t{1} << newr);
    m_pathBits[oldc] |= std::uint32_t{1} << oldr;
    NoteFilled(oldr, oldc);
    NoteEmptied(newr, newc);
    box->arrayOfPoint.emplace_back(static_cast<float>(oldr - newr), static_cast<float>(oldc - newc));
}

void GameDown::AddNewBox(int r, int c) {
    if (MakeNewBox(r, c)) NoteFilled(r, c);
}

bool GameDown::MakeNewBox(int r, int c) {
    GameControl* gc = gameControl;
    if (gc->Box_Arr[r][c]) return false;
    // New pieces wait hidden one cell above their first cell; the first step of their fall shows them. The
    // cell is empty, so the piece goes straight into the piece layer (CreateBox would first clear the cell);
    // each initialiser below gives it its cell.
    BaseBox* box = BaseBox::Make(gc->m_boxLayer);
    box->SetPosition(gc->GetPoint(r, c + 1).xy());
    box->SetActive(false);
    box->SetGroupAlpha(0);

    if (gc->m_existNutNums < gc->m_curNutNums && gc->m_existNutNums < gc->m_remainNutNums &&
        engine::Random::Global().Range(0, 100) < 50) {
        box->InitDuck(r, c, 0);
        gc->m_existNutNums += 1;
    } else if (gc->gameFinish->isWin) {
        box->InitType(r, c, engine::Random::Global().Range(1, 7), 0);
    } else {
        box->InitRandom(r, c);
    }
    gc->Box_Arr[r][c] = box;
    m_emptyBits[c] &= ~(std::uint32_t{1} << r);
    m_pathBits[c] |= std::uint32_t{1} << r;

    // The k-th new piece of a column in one refill enters 0.12 s x k after the first, so they arrive in a
    // file.
    int& waits = m_col_count[r];
    // Room for the waits, the entry step and a fall down the whole board, so the path grows in place.
    box->arrayOfPoint.reserve(static_cast<std::size_t>(waits + 1 + gc->Col_InMap));
    for (int i = 0; i < waits; ++i) box->arrayOfPoint.emplace_back(0.0f, 0.0f);
    box->arrayOfPoint.emplace_back(0.0f, -1.0f);
    waits += 1;
    return true;
}

float GameDown::RunAllBoxAction() {
    GameControl* gc = gameControl;
    float longest = 0;
    const bool shown = fx::Shown();  // the same for every fall of the refill
    // Only gravity gives a piece a path and every refill plays them all, so the pieces off m_pathBits have
    // none, and Move() of an empty path returns 0 and touches nothing. The order is the grid's all the same:
    // each fall's arrival takes its place among the scheduler's calls in the order the falls start.
    for (int c = 0; c < gc->Col_InMap; ++c) {
        for (std::uint32_t rows = m_pathBits[c]; rows != 0; rows &= rows - 1) {
            const int r = std::countr_zero(rows);
            if (BaseBox* box = gc->Box_Arr[r][c]) longest = std::max(longest, box->Move(shown));
        }
    }
    m_pathBits.fill(0);
    return longest;
}

bool GameDown::CheckIsNoBox(int r, int c) const {
    const GameControl* gc = gameControl;
    return gc->InBoard(r, c) && gc->ChessBoard_Arr[r][c] == 0 && !gc->Obstacle_Arr[r][c] &&
           !gc->Box_Arr[r][c];
}

bool GameDown::CheckIsObstacle(int r, int c) const {
    const GameControl* gc = gameControl;
    return gc->InBoard(r, c) && (gc->ChessBoard_Arr[r][c] != 0 || gc->Obstacle_Arr[r][c] ||
                                 gc->Cage_Arr[r][c] || gc->PaoPao_Arr[r][c]);
}

bool GameDown::CheckColBoard(int r, int c) const {
    const GameControl* gc = gameControl;
    if (r < 0 || r >= gc->Row_InMap) return false;
    for (int y = std::max(c, 0); y < gc->Col_InMap; ++y) {
        const int code = gc->ChessBoard_Arr[r][y];
        if (code == GameControl::__Can_Create_) return false;
        if (code == GameControl::__Not_Fill_Create_ || gc->Obstacle_Arr[r][y] || gc->Cage_Arr[r][y] ||
            gc->PaoPao_Arr[r][y])
            return true;
    }
    return false;
}

bool GameDown::IsFillCell(int r, int c) const {
    const GameControl* gc = gameControl;
    return gc->InBoard(r, c) && gc->ChessBoard_Arr[r][c] == 0 && !gc->Cage_Arr[r][c] &&
           !gc->Obstacle_Arr[r][c] && !gc->PaoPao_Arr[r][c];
}
