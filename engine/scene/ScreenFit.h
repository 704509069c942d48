#pragma once
// The screen factor: the game is laid out for 1280 x 720, and on screens wider than that ratio popups scale their
// main panel (and the board a little more) by this factor so they keep fitting the height.
#include "engine/scene/Math.h"

namespace engine {

// Width / height above which a screen counts as wider than the reference 1280 x 720.
inline constexpr float kWideScreenRatio = 1.7791667f;

// height * 1280 / (width * 720) on screens wider than kWideScreenRatio, else 1 (also for an empty screen).
inline float ScreenFitFactor(Vec2 screenPx) {
    if (screenPx.x <= 0 || screenPx.y <= 0) return 1.0f;
    if (screenPx.x / screenPx.y <= kWideScreenRatio) return 1.0f;
    return screenPx.y * 1280.0f / (screenPx.x * 720.0f);
}

}  // namespace engine
