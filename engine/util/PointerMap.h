#pragma once
// A small hash map from non-null pointers to small values, in one flat array: the scheduler's and the tween
// system's owner indexes look up, add and drop an owner for almost every call they make, and a node-based map
// would allocate each time.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/util/AddressHash.h"

namespace engine {

template <class V>
class PointerMap {
  public:
    // The value stored for `key`, or nullptr (always for a null key); valid until the next insertion.
    V* Find(const void* key) {
        if (size_ == 0 || !key) return nullptr;  // a null key would match the first empty place
        for (size_t i = Home(key);; i = (i + 1) & Mask()) {
            if (slots_[i].key == key) return &slots_[i].value;
            if (!slots_[i].key) return nullptr;
        }
    }
    const V* Find(const void* key) const { return const_cast<PointerMap*>(this)->Find(key); }

    // The value stored for `key` (non-null), inserting a default one when absent; valid until the next
    // insertion.
    V& operator[](const void* key) {
        if ((size_ + 1) * 2 > slots_.size()) Grow();
        size_t i = Home(key);
        for (; slots_[i].key; i = (i + 1) & Mask())
            if (slots_[i].key == key) return slots_[i].value;
        slots_[i].key = key;
        slots_[i].value = V{};
        ++size_;
        return slots_[i].value;
    }

    // The value stored for `key` (non-null) and true, or, when absent, `value` stored for it and false; one
    // search for both. Valid until the next insertion.
    std::pair<V*, bool> FindOrAdd(const void* key, V value) {
        if ((size_ + 1) * 2 > slots_.size()) Grow();
        size_t i = Home(key);
        for (; slots_[i].key; i = (i + 1) & Mask())
            if (slots_[i].key == key) return {&slots_[i].value, true};
        slots_[i].key = key;
        slots_[i].value = std::move(value);
        ++size_;
        return {&slots_[i].value, false};
    }

    // Drops `key` if present; the entries after it in its run move back, so lookups never meet a gap.
    void Erase(const void* key) {
        if (size_ == 0 || !key) return;
        size_t i = Home(key);
        for (; slots_[i].key != key; i = (i + 1) & Mask())
            if (!slots_[i].key) return;
        for (size_t j = i;;) {
            j = (j + 1) & Mask();
            if (!slots_[j].key) break;
            const size_t h = Home(slots_[j].key);
            // The entry at j may fill the hole at i unless its home lies cyclically in (i, j].
            const bool stays = i < j ? (h > i && h <= j) : (h > i || h <= j);
            if (stays) continue;
            slots_[i] = std::move(slots_[j]);
            i = j;
        }
        slots_[i] = Slot{};
        --size_;
    }

    size_t Size() const { return size_; }
    bool Empty() const { return size_ == 0; }
    void Clear() {
        slots_.assign(slots_.size(), Slot{});
        size_ = 0;
    }

  private:
    struct Slot {
        const void* key = nullptr;
        V value{};
    };

    size_t Mask() const { return slots_.size() - 1; }
    size_t Home(const void* key) const { return static_cast<size_t>(AddressHash(key) >> 32) & Mask(); }
    // Rare (the table doubles), so kept out of the hot callers that inline FindOrAdd.
    [[gnu::noinline]] void Grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.empty() ? 16 : old.size() * 2, Slot{});
        size_ = 0;
        for (Slot& s : old)
            if (s.key) (*this)[s.key] = std::move(s.value);
    }

    std::vector<Slot> slots_;
    size_t size_ = 0;
};

}  // namespace engine
