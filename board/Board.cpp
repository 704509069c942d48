#include "board/Board.h"

#include <cmath>
#include <typeinfo>
#include <vector>

#include "board/BaseBox.h"
#include "board/GameControl.h"
#include "board/GameGuide.h"
#include "board/rules/GameClear.h"
#include "engine/time/Scheduler.h"

namespace {
// A drag shorter than this many screen pixels along both axes is still a tap.
constexpr float kDragThreshold = 4;
// The second tap on a special must come sooner than this to fire it.
constexpr double kDoubleTapSeconds = 0.5;
constexpr const char* kDbClickReset = "ResetDbClick";

// Freed touch cells of this thread, renewed, for the next board's rectangle.
thread_local std::vector<std::unique_ptr<Board>> t_spareCells;

// The board that owns this touch cell (the live one when the cell hangs outside a board, as in tools).
GameControl* ControllerOf(const engine::Node* n) {
    GameControl* live = GameControl::gameControl;
    for (const engine::Node* p = n ? n->Parent() : nullptr; p; p = p->Parent()) {
        // The live board is the usual owner; recognising it by address spares the type check.
        if (live && p == live) return live;
        // The layers between a cell and its board are plain nodes, which this test passes without a cast.
        if (typeid(*p) == typeid(engine::Node)) continue;
        if (auto* g = dynamic_cast<GameControl*>(const_cast<engine::Node*>(p))) return g;
    }
    return GameControl::gameControl;
}

// Stones, coated pieces and pieces under a cage or a bubble blocker stay where they are.
BaseBox* DraggablePiece(const GameControl& g, int r, int c) {
    if (!g.InBoard(r, c)) return nullptr;
    BaseBox* b = g.Box_Arr[r][c];
    if (!b || b->m_kind == 7 || b->iceLv > 0 || b->rubberLv > 0) return nullptr;
    if (g.PaoPao_Arr[r][c] || g.Cage_Arr[r][c]) return nullptr;
    return b;
}
}  // namespace

Board::Board() : engine::Node("Board") {
    SetRaycastTarget(true);
}

Board* Board::Make(engine::Node* layer) {
    if (t_spareCells.empty()) return layer->Add<Board>();
    std::unique_ptr<Board> cell = std::move(t_spareCells.back());
    t_spareCells.pop_back();
    // A spare is in no tree: it belongs to the list above until now.
    return static_cast<Board*>(layer->AddFreeChild(std::move(cell)));
}

void Board::Renew(std::string_view name) {
    engine::Node::Renew(name);
    // A cell holds nothing of its own; anything hung on it since is dropped.
    while (ChildCount() > 0) Child(ChildCount() - 1)->Detach();
    SetRaycastTarget(true);
    row = 0;
    col = 0;
    MoveTouch = true;
    BeginPoint = {};
    m_dbClick = false;
}

void Board::Release(std::unique_ptr<engine::Node> self) {
    if (!self) return;
    Renew("Board");
    t_spareCells.emplace_back(static_cast<Board*>(self.release()));
}

void Board::OnPointerDown(const engine::PointerEvent& e) {
    GameControl* g = ControllerOf(this);
    BeginPoint = e.screenPosition;
    if (!g || !g->ControlTouch) return;
    MoveTouch = true;
    // A selected booster takes the tap, but only on a real cell; elsewhere the tap falls through.
    if (g->m_toolIndex != -1 && g->InBoard(row, col) && g->ChessBoard_Arr[row][col] == 0) {
        MoveTouch = false;
        g->UseTool(row, col);
        return;
    }
    if (!DraggablePiece(*g, row, col)) return;
    if (IsDbClick()) DoDbClick();
}

void Board::OnDrag(const engine::PointerEvent& e) {
    GameControl* g = ControllerOf(this);
    if (!g || !g->ControlTouch || !MoveTouch) return;
    BaseBox* piece = DraggablePiece(*g, row, col);
    if (!piece) return;
    // Screen pixels grow downwards; the board's "up" is towards the top of the screen.
    const float dx = e.screenPosition.x - BeginPoint.x;
    const float dy = BeginPoint.y - e.screenPosition.y;
    if (std::fabs(dx) <= kDragThreshold && std::fabs(dy) <= kDragThreshold) return;
    Direction direction;
    if (std::fabs(dx) > std::fabs(dy)) direction = dx < 0 ? Direction::Left : Direction::Right;
    else direction = dy > 0 ? Direction::Up : Direction::Down;  // a perfect diagonal goes vertical

    engine::Vec2 target = g->GetBox2ByDirection(piece, direction);
    MoveTouch = false;
    if (target.x < 0 || target.y < 0) g->NotSwapAction(piece, direction);
    else g->SwapCenter(piece, static_cast<int>(target.x), static_cast<int>(target.y));
}

void Board::OnEndDrag(const engine::PointerEvent&) { MoveTouch = true; }

bool Board::IsDbClick() {
    GameControl* g = ControllerOf(this);
    if (!g || !g->InBoard(row, col)) return false;
    const BaseBox* b = g->Box_Arr[row][col];
    // A colour clear needs a partner colour, so tapping it twice never fires it.
    if (!b || b->m_specialType == SpecialType::No_Clear || b->m_specialType == SpecialType::Color_Clear) return false;
    engine::Scheduler& s = engine::Scheduler::Current();
    if (m_dbClick) {
        m_dbClick = false;
        s.CancelInvoke(this, kDbClickReset);
        return true;
    }
    m_dbClick = true;
    s.Invoke(this, kDbClickReset, kDoubleTapSeconds, [this] { m_dbClick = false; });
    return false;
}

void Board::DoDbClick() {
    GameControl* g = ControllerOf(this);
    if (!g) return;
    if (g->GuideSwitch) {
        g->GuideSwitch = false;
        g->Guide_Arr[row][col] = 0;
        g->gameGuide->HideGuide();
    }
    MoveTouch = false;
    g->m_moveNum -= 1;
    g->SetMove();
    g->ControlTouch = false;
    // The special fires where it stands.
    g->gameClear->MarkAvail(row, col, 0);
    g->DoClear(true);
}
