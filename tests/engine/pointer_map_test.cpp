// The flat pointer map behind the scheduler's and the tweens' owner indexes, checked against a standard map
// through long runs of inserts, finds-or-adds and erases.
#include <gtest/gtest.h>

#include <random>
#include <unordered_map>
#include <vector>

#include "engine/util/PointerMap.h"

namespace engine {
namespace {

TEST(PointerMapTest, AgreesWithAStandardMapThroughChurn) {
    std::vector<char> storage(1 << 16);
    std::mt19937 rng(7);
    std::uniform_int_distribution<size_t> at(0, storage.size() - 1);
    std::uniform_int_distribution<int> what(0, 2);
    // Each round scatters a new key set. 63 keys keep the table at 128 places, nearly half full: its runs are
    // long, and in some rounds one wraps around the end, so erases move entries back across the wrap.
    for (int round = 0; round < 40; ++round) {
        std::vector<const void*> keys;
        for (int i = 0; i < 63; ++i) keys.push_back(&storage[at(rng)]);
        std::uniform_int_distribution<size_t> pick(0, keys.size() - 1);
        PointerMap<uint32_t> map;
        std::unordered_map<const void*, uint32_t> want;
        for (uint32_t step = 0; step < 1000; ++step) {
            const void* key = keys[pick(rng)];
            const int op = what(rng);
            if (op == 0) {
                map.Erase(key);
                want.erase(key);
            } else if (op == 1) {
                map[key] = step;
                want[key] = step;
            } else {
                // Finding or adding in one search: a present key keeps its value.
                const auto [value, had] = map.FindOrAdd(key, step);
                const auto [it, added] = want.try_emplace(key, step);
                ASSERT_EQ(had, !added) << "round " << round << " step " << step;
                ASSERT_EQ(*value, it->second) << "round " << round << " step " << step;
            }
            ASSERT_EQ(map.Size(), want.size()) << "round " << round << " step " << step;
            if (step % 50 != 49) continue;
            for (const void* k : keys) {
                const uint32_t* got = map.Find(k);
                auto it = want.find(k);
                ASSERT_EQ(got != nullptr, it != want.end()) << "round " << round << " step " << step;
                if (got) {
                    ASSERT_EQ(*got, it->second) << "round " << round << " step " << step;
                }
            }
        }
        EXPECT_EQ(map.Find(nullptr), nullptr);  // a null key is never stored, whatever the empty places hold
        map.Clear();
        EXPECT_TRUE(map.Empty());
        EXPECT_EQ(map.Find(keys[0]), nullptr);
    }
}

}  // namespace
}  // namespace engine
