#pragma once
// Easing curves: each maps the linear progress of a tween (0..1) to the eased progress. The formulas are the
// usual Penner ones, so "Ease OutBack" looks the way animators expect; Back curves overshoot by `overshoot`.
#include <cstdint>

namespace engine {

enum class Ease : uint8_t {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InBack,
    OutBack,
    InOutBack,
    InBounce,
    OutBounce,
    InOutBounce,
};

// How far Back curves swing past their ends by default (about 10 %).
inline constexpr float kDefaultOvershoot = 1.70158f;

// The eased progress at linear progress t (0 gives 0, 1 gives 1 for every curve).
float EaseValue(Ease ease, float t, float overshoot = kDefaultOvershoot);

}  // namespace engine
