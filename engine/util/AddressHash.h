#pragma once
// The hash the owner indexes and buckets share for addresses.
#include <cstdint>

namespace engine {

// Fibonacci hashing: the low bits of an address are alignment and say little, so the address is spread over
// the high bits; take those.
inline uint64_t AddressHash(const void* p) {
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)) * 0x9E3779B97F4A7C15ull;
}

}  // namespace engine
