#include "engine/tween/TweenHooks.h"

namespace engine {
// Replaced by the tween manager once it exists; until then there is nothing to kill.
void KillTweensOfOwner(const void*) {}
}  // namespace engine
