#include "board/rules/GameClear.h"

#include "board/BaseBox.h"
#include "board/GameControl.h"
#include "engine/time/Scheduler.h"

PassCells::PassCells(const GameControl& g) {
    // Each line of the board is read into one mask, then copied into the other direction's masks. A line is
    // read whole, past the board's last cell too, in a loop of a fixed count that unrolls; the cells past the
    // board are masked off afterwards.
    const unsigned onBoard = (1u << g.Col_InMap) - 1;
    for (int r = 0; r < g.Row_InMap; ++r) {
        const auto& state = g.Status_Arr[r];
        const auto& hit = g.ObsStatus_Arr[r];
        unsigned line = 0;
#pragma GCC unroll 16
        for (int c = 0; c < kMapCapacity; ++c)
            if (state[c] > GameControl::_Build_Special_ || hit[c] == GameControl::_Obs_Hit_) line |= 1u << c;
        line &= onBoard;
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
