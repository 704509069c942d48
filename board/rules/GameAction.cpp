#include "board/rules/GameAction.h"

#include "board/GameControl.h"

// The effect catalogue is in GameActionEffects.cpp.

void GameAction::PlaySound(std::string_view name, float volume) {
    // AudioManger.PlaySound(name, volume) goes here once the audio manager exists.
    if (onSound) onSound(name, volume);
}

bool GameAction::CollectTarget(int r, int c, int type) {
    (void)r;
    (void)c;
    GameControl* gc = gameControl;
    const int n = static_cast<int>(gc->m_collectTargets.size());
    if (gc->m_targetNum <= 0 || n == 0) return false;
    for (int i = 0; i < n && i < 2; ++i) {
        if (gc->m_collectTargets[i].type != type || gc->m_targetCounts[i] <= 0) continue;
        gc->m_targetCounts[i] -= 1;
        if (type == 13) {
            gc->m_existNutNums -= 1;
            gc->m_remainNutNums -= 1;
        }
        // The icon's flight to target box i and the displayed count come with the target panel.
        return true;
    }
    return false;
}

void GameAction::DaGouAction(int i) {
    Effect("DaGouAction", 0, 0, i);
}
