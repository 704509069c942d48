#include "board/rules/GameAction.h"

#include "board/GameControl.h"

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

void GameAction::BoxAction(int r, int c, int type) {
    if (type >= 1 && type <= 6) Effect("BoxAction", r, c, type);
}
void GameAction::BuildAction(int r, int c) {
    PlaySound("combine2");
    Effect("BuildAction", r, c);
}
void GameAction::CageAction(int r, int c) {
    Effect("CageAction", r, c);
}
void GameAction::FloorAction(int r, int c) {
    Effect("FloorAction", r, c);
}
void GameAction::OilAction(int r, int c) {
    Effect("OilAction", r, c);
}
void GameAction::OilExtendAction(int r, int c) {
    Effect("OilExtendAction", r, c);
}
void GameAction::ObstacleAction(int r, int c, int type) {
    Effect("ObstacleAction", r, c, type);
}
void GameAction::IceAction(int r, int c) {
    Effect("IceAction", r, c);
}
void GameAction::RubberAction(int r, int c) {
    Effect("RubberAction", r, c);
}
void GameAction::DoFengShanAction(int r, int c) {
    Effect("DoFengShanAction", r, c);
}
void GameAction::ChocolateAction(int r, int c) {
    Effect("ChocolateAction", r, c);
}
void GameAction::GrassAction(int r, int c) {
    Effect("GrassAction", r, c);
}
void GameAction::TimeNumAction(int r, int c) {
    Effect("TimeNumAction", r, c);
}
void GameAction::ToolAction(int r, int c, int index) {
    Effect("ToolAction", r, c, index);
}

void GameAction::Effect(std::string_view name, int r, int c, int arg) {
    // The effect resource is placed under the effect layer here once the effect catalogue exists.
    if (onEffect) onEffect(name, r, c, arg);
}
