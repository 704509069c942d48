#pragma once
// The link from the scene tree to the tween system: destroying an owner ends its tweens.
#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/util/AddressHash.h"

namespace engine {

// How many keys (owners and targets) this thread's tweens are listed under, in buckets of key addresses: an
// empty bucket tells that a key has no tween without asking the registry.
class TweenKeyBuckets {
  public:
    // Whether some tween may be listed under `key`; false means surely none is.
    static bool MayHold(const void* key) { return t_keys[Bucket(key)] != 0; }
    // The registry lists a key, or stops listing it.
    static void Listed(const void* key) { ++t_keys[Bucket(key)]; }
    static void Unlisted(const void* key) { --t_keys[Bucket(key)]; }

  private:
    static constexpr int kBits = 12;
    static size_t Bucket(const void* p) { return static_cast<size_t>(AddressHash(p) >> (64 - kBits)); }
    static inline thread_local std::array<uint32_t, size_t{1} << kBits> t_keys{};
};

// KillTweensOfOwner for an owner that may have tweens.
void KillListedTweensOfOwner(const void* owner);

// Kills (without completing) every tween owned by or targeting `owner`.
inline void KillTweensOfOwner(const void* owner) {
    // Most owners have no tween (a node being destroyed, a scene being left): no registry look-up for them.
    if (TweenKeyBuckets::MayHold(owner)) KillListedTweensOfOwner(owner);
}

}  // namespace engine
