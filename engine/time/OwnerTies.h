#pragma once
// When a call or tween was last tied to an owner, per thread, kept in buckets of owner addresses. A node asks
// whether anything may have been tied to it since it last ended its calls and tweens before looking itself up
// in the scheduler and the tween registry: most nodes own nothing, and a bucket read is far cheaper than the
// two look-ups. A bucket shared with another owner only costs a look-up that finds nothing.
#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/util/AddressHash.h"

namespace engine {

class OwnerTies {
  public:
    // Counts a call or tween tied to `owner` (an owner or a tween's target) on this thread.
    static void Note(const void* owner) { t_at[Bucket(owner)] = ++t_count; }
    // Counts a change after which any owner may have calls it had not (another scheduler became current).
    static void NoteAll() { t_floor = ++t_count; }
    // The count now, to hand to TiedSince later.
    static uint64_t Mark() { return t_count; }
    // Whether anything may have been tied to `owner` since Mark() gave `mark`; false means surely nothing
    // was.
    static bool TiedSince(const void* owner, uint64_t mark) {
        return t_floor > mark || t_at[Bucket(owner)] > mark;
    }

  private:
    static constexpr int kBits = 12;
    static size_t Bucket(const void* p) { return static_cast<size_t>(AddressHash(p) >> (64 - kBits)); }
    static inline thread_local uint64_t t_count = 0;
    static inline thread_local uint64_t t_floor = 0;
    static inline thread_local std::array<uint64_t, size_t{1} << kBits> t_at{};
};

}  // namespace engine
