#include "board/rules/GameAction.h"

#include "board/GameControl.h"

// The effect catalogue is in GameActionEffects.cpp.

void GameAction::PlaySound(std::string_view name, float volume) {
    // AudioManger.PlaySound(name, volume) goes here once the audio manager exists.
    if (onSound) onSound(name, volume);
}

// Target collection and the flights to the target panel are in GameActionTarget.cpp.
