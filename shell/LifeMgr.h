#pragma once
// The lives widget's shared state. The save data reads the lives maximum from here.
#include <cstdint>

class LifeMgr {
  public:
    // The lives maximum: 5 at process start, raised to 8 while the gold pass is active; never lowered.
    static inline int32_t Max_Life = 5;
};
