/*
 * Holds the destroyer list as a function-local static, so a singleton created during static
 * initialization finds it already constructed.
 */
#include "shell/BaseSingelton.h"

namespace singleton_detail {
std::vector<void (*)()>& Destroyers() {
    static std::vector<void (*)()> list;
    return list;
}
}  // namespace singleton_detail

void ResetSingletons() {
    auto& list = singleton_detail::Destroyers();
    while (!list.empty()) {
        void (*destroy)() = list.back();
        // Popped before the call, so a singleton created again by a destructor is appended and
        // destroyed by the same loop.
        list.pop_back();
        destroy();
    }
}
