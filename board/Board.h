#pragma once
// The invisible touch cell over one cell of the board's rectangle: it receives that cell's pointer events and knows
// its (r, c). It turns a drag into a direction, a double tap into a fired special, and a tap into a booster use.
#include <memory>
#include <string_view>

#include "engine/scene/Math.h"
#include "engine/scene/Node.h"

class Board : public engine::Node {
public:
    // Catches the pointer over its cell and routes down, drag and lift to the handlers below.
    Board();
    // A new touch cell as the last child of `layer`: a spare cell of this thread when there is one (a freed
    // cell is kept as a spare), else a newly made one; the same in every value either way.
    static Board* Make(engine::Node* layer);
    // Back to the values of a new cell (for the spares).
    void Renew(std::string_view name) override;

    int row = 0;                   // r of the cell
    int col = 0;                   // c of the cell
    bool MoveTouch = true;         // this touch may still produce a swap
    engine::Vec2 BeginPoint;       // screen position where the pointer went down
    bool m_dbClick = false;        // a first tap on a special happened less than 0.5 s ago

    // Pointer went down on the cell.
    void OnPointerDown(const engine::PointerEvent& e);
    // Pointer moved while down.
    void OnDrag(const engine::PointerEvent& e);
    // Pointer lifted.
    void OnEndDrag(const engine::PointerEvent& e);
    // Whether this tap is the second of a double tap on a special.
    bool IsDbClick();
    // Fires the special of this cell after a double tap.
    void DoDbClick();
    // Every movement reaches OnDrag; the cell's own 4-pixel rule decides when a drag becomes a swap.
    float DragThresholdPx() const override { return 0; }
    // A cell always takes presses; the handlers are methods, so a board's cells hold no handler objects.
    bool HandlesPress() const override { return true; }
    // A cell always takes drags.
    bool HandlesDrag() const override { return true; }
    // The pointer input's press hook, routed to OnPointerDown.
    void PointerDown(const engine::PointerEvent& e) override { OnPointerDown(e); }
    // The pointer input's drag hook, routed to OnDrag.
    void Drag(const engine::PointerEvent& e) override { OnDrag(e); }
    // The pointer input's lift hook, routed to OnEndDrag.
    void EndDrag(const engine::PointerEvent& e) override { OnEndDrag(e); }

protected:
    // A freed cell becomes a spare instead of being deleted: every level builds a full rectangle of them.
    void Release(std::unique_ptr<engine::Node> self) override;
};
