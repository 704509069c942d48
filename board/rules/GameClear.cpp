#include "board/rules/GameClear.h"

#include "board/BaseBox.h"
#include "board/GameControl.h"
#include "engine/time/Scheduler.h"

PassCells::PassCells(const GameControl& g) {
    for (int r = 0; r < g.Row_InMap; ++r)
        for (int c = 0; c < g.Col_InMap; ++c)
            if (g.Status_Arr[r][c] > GameControl::_Build_Special_ ||
                g.ObsStatus_Arr[r][c] == GameControl::_Obs_Hit_)
                Add(r, c);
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
