#pragma once
// Runs the board's scheduler one call at a time and checks the board's invariants after every call, so a pass
// or refill that leaves the grid broken even for a moment fails the test that drove it.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board/BoardCheck.h"
#include "board/GameControl.h"
#include "engine/time/Scheduler.h"

namespace boardtest {

// Advances virtual time by `seconds`, checking the board after every call that runs; false on the first
// breach.
inline bool RunChecked(const GameControl& gc, double seconds) {
    engine::Scheduler& s = engine::Scheduler::Current();
    const engine::Micros end = s.Now() + engine::ToMicros(seconds);
    while (auto due = s.NextDue()) {
        if (*due > end) break;
        s.Step();
        const std::vector<std::string> broken = CheckInvariants(gc);
        if (!broken.empty()) {
            ADD_FAILURE() << "at " << s.NowSeconds() << " s: " << broken.front();
            return false;
        }
    }
    s.RunUntil(end);
    return true;
}

}  // namespace boardtest
