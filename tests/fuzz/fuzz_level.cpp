// Arbitrary bytes into the level reader. Whatever the reader accepts must build into a sound board, and must
// read back the same after writing; whatever it refuses must come with a message naming the level.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "board/BoardCheck.h"
#include "board/GameControl.h"
#include "board/MapData.h"
#include "engine/scene/Node.h"
#include "engine/time/Scheduler.h"
#include "engine/tween/Tween.h"
#include "engine/util/Log.h"
#include "engine/util/Random.h"

// Takes one input through a parse, a write-and-parse round trip, and a GameControl started on the
// level and checked by CheckInvariants. A broken expectation prints its reason to stderr and
// aborts, which the fuzzer records as a crash, while a proper refusal returns 0 early. Tweens,
// nodes and the scheduler are cleared at the end because many inputs run in one process.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        engine::SetLogQuiet(true);
        return true;
    }();
    (void)quiet;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto level = MapData::Parse(text, "fuzz", &error);
    if (!level) {
        // rfind with position 0 can match only at the start, so this tests for a prefix.
        if (error.rfind("level fuzz", 0) != 0) {
            std::fprintf(stderr, "refusal without the level's name: %s\n", error.c_str());
            std::abort();
        }
        return 0;
    }
    auto again = MapData::Parse(level->ToJson().dump(), "fuzz", &error);
    if (!again || again->ToJson() != level->ToJson()) {
        std::fprintf(stderr, "written level does not read back: %s\n", error.c_str());
        std::abort();
    }

    // The seed depends only on the input, so a failing input replays with the same seed.
    engine::Random::Global().Seed(size);
    {
        // The inner block destroys gc before the shared state below is cleared.
        GameControl gc;
        gc.SetMapData(*level);
        if (!gc.Start()) {
            std::fprintf(stderr, "accepted level not built: %s\n", gc.m_loadError.c_str());
            std::abort();
        }
        engine::Node::FlushDestroyed();
        auto problems = CheckInvariants(gc);
        if (!problems.empty()) {
            std::fprintf(stderr, "built board is broken: %s\n", problems.front().c_str());
            std::abort();
        }
        gc.End();
    }
    engine::Tweens::KillAll();
    engine::Node::FlushDestroyed();
    engine::Scheduler::Current().Reset();
    return 0;
}
