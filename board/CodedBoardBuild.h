#pragma once
// The coded board's build pass, for callers that take tables of their own over the board's cells: the pass
// hands them each cell it reads, so their tables cost no second walk of the board.
#include "board/BaseBox.h"
#include "board/GameControl.h"
#include "board/GameMatch.h"

inline int GameMatch::CodedBoard::Code(const BaseBox* b, bool& resting) {
    resting = false;
    // Colours 0..7, plain or balloon: the only pieces that match at all.
    if (!b || b->m_type < 0 || b->m_type > 7 || (b->m_kind != 0 && b->m_kind != 1)) return -1;
    resting = b->rubberLv <= 0 && !b->IsMoving();
    return b->m_type * 2 + b->m_kind;
}

inline bool GameMatch::SpecialsFire(const BaseBox* box1, const BaseBox* box2) {
    if (!box1 || !box2) return false;
    // A colour clear needs something with a colour (or a balloon) to take its colour from.
    if (box1->m_specialType != SpecialType::No_Clear)
        return box1->m_specialType != SpecialType::Color_Clear || box2->m_type < 8;
    if (box2->m_specialType != SpecialType::No_Clear)
        return box2->m_specialType != SpecialType::Color_Clear || box1->m_type < 8;
    return false;
}

template <class Visit>
GameMatch::CodedBoard::CodedBoard(const GameControl& g, Visit&& visit)
    : g_(g), rows_(g.Row_InMap), cols_(g.Col_InMap) {
    static_assert(kMapCapacity + 4 <= kStride, "the coded arrays hold the board and its border");
    codes_.fill(-1);
    // One pass writes every table of a cell. The board's rows are read through local references: a store of
    // an int8_t may alias anything, and would make the compiler read the board's layers again for each cell.
    const int cols = cols_;
    for (int r = 0; r < rows_; ++r) {
        const std::array<BaseBox*, kMapCapacity>& boxes = g.Box_Arr[r];
        const std::array<PaoPao*, kMapCapacity>& covers = g.PaoPao_Arr[r];
        const std::array<int, kMapCapacity>& states = g.Status_Arr[r];
        const int at = Index(r, 0);
        for (int c = 0; c < cols; ++c) {
            BaseBox* b = boxes[c];
            bool resting = false;
            const int8_t o = static_cast<int8_t>(Code(b, resting));
            const bool covered = covers[c] != nullptr;
            // A piece carries its code into an uncovered cell when it lies still and free of rubber; under a
            // bubble blocker its own cell shows nothing.
            const int8_t carried = resting ? o : int8_t{-1};
            const int8_t veil = covered ? int8_t{-1} : int8_t{0};
            own_[at + c] = o;
            carried_[at + c] = carried;
            codes_[at + c] = static_cast<int8_t>(carried | veil);
            veil_[at + c] = veil;
            shut_[at + c] = covered || states[c] > GameControl::_Build_Special_ ? int8_t{-1} : int8_t{0};
            visit(r, c, at + c, b, covered, o);
        }
    }
}
