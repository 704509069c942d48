#include "board/rules/GameClear.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>

#include "board/BaseBox.h"
#include "board/GameControl.h"
#include "engine/time/Scheduler.h"

namespace {

// Bit c of the answer: cell c of a line (state and hit mark) is marked; the whole line, past the board's last
// cell too.
inline unsigned MarkedLine(const std::array<int, kMapCapacity>& state,
                           const std::array<int, kMapCapacity>& hit) {
    unsigned line = 0;
#if defined(__SSE2__)
    // Four cells a step, each compared at once. The last step ends on the line's last cell, so it may read
    // again cells the step before read, which only sets their bits again.
    static_assert(kMapCapacity >= 4, "a line holds a step of four cells");
    const __m128i special = _mm_set1_epi32(GameControl::_Build_Special_);
    const __m128i hitMark = _mm_set1_epi32(GameControl::_Obs_Hit_);
#pragma GCC unroll 4
    for (int c = 0; c < kMapCapacity; c += 4) {
        const int at = std::min(c, kMapCapacity - 4);
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[at]));
        const __m128i h = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&hit[at]));
        const __m128i marked = _mm_or_si128(_mm_cmpgt_epi32(s, special), _mm_cmpeq_epi32(h, hitMark));
        line |= static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(marked))) << at;
    }
#else
#pragma GCC unroll 16
    for (int c = 0; c < kMapCapacity; ++c)
        if (state[c] > GameControl::_Build_Special_ || hit[c] == GameControl::_Obs_Hit_) line |= 1u << c;
#endif
    return line;
}

}  // namespace

PassCells::PassCells(const GameControl& g) {
    // Each line of the board is read into one mask, then copied into the other direction's masks. A line is
    // read whole, past the board's last cell too; the cells past the board are masked off afterwards.
    const unsigned onBoard = (1u << g.Col_InMap) - 1;
    for (int r = 0; r < g.Row_InMap; ++r) {
        const unsigned line = MarkedLine(g.Status_Arr[r], g.ObsStatus_Arr[r]) & onBoard;
        if (line == 0) continue;
        colsOf_[r] = static_cast<uint16_t>(line);
        usedR_ |= static_cast<uint16_t>(1u << r);
        for (unsigned bits = line; bits != 0; bits &= bits - 1) {
            const int c = std::countr_zero(bits);
            rowsOf_[c] |= static_cast<uint16_t>(1u << r);
            usedC_ |= static_cast<uint16_t>(1u << c);
        }
    }
}

void GameClear::MarkAvail(int r, int c, int level) {
    (void)level;
    GameControl* gc = gameControl;
    if (!gc->InBoard(r, c)) return;
    int& state = gc->Status_Arr[r][c];
    if (state == GameControl::_Build_Special_) {
        // The special made in this pass stays; only a hit in a later pass reaches it.
        state = GameControl::_Available_;
        return;
    }
    if (state != GameControl::_Available_) return;
    BaseBox* box = gc->Box_Arr[r][c];
    if (gc->Obstacle_Arr[r][c] || gc->PaoPao_Arr[r][c] || (box && box->m_type > 7)) {
        gc->ObsStatus_Arr[r][c] = GameControl::_Obs_Hit_;
    } else {
        // Empty cells are marked too, so the floor and oil under them take the hit.
        state = GameControl::_Prepare_To_Clear_;
    }
}

void GameClear::MatchColRowBag(int r, int c) {
    GameControl* gc = gameControl;
    engine::Scheduler::Current().After(
        0.1,
        [this, r, c] {
            MatchRow(r, c, 1);
            MatchCol(r, c, 1);
        },
        gc);
}
