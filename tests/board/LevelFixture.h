#pragma once
// Small level files for the board tests, written inline: a plain w x h board (every cell playable, six
// colours of weight 1) with whatever keys a test adds or overrides.
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "board/GameControl.h"
#include "engine/time/Scheduler.h"
#include "engine/tween/Tween.h"
#include "engine/util/Random.h"

namespace boardfx {

inline nlohmann::json PlainLevel(int w, int h) {
    nlohmann::json j;
    j["width"] = w;
    j["height"] = h;
    j["move"] = 25;
    j["boradData"] = std::vector<int>(static_cast<size_t>(w) * h, 0);
    j["groundData"] = std::vector<int>(static_cast<size_t>(w + 1) * (h + 1), 1);
    nlohmann::json creators = nlohmann::json::array();
    for (int k = 1; k <= 6; ++k) creators.push_back({{"k", k}, {"v", 1}});
    j["creators"] = creators;
    return j;
}

inline nlohmann::json Obj(int kind, int type, int level, int x, int y) {
    return {{"kind", kind}, {"type", type}, {"level", level}, {"x", x}, {"y", y}};
}

// A fresh scheduler and random sequence per test, so timings and draws repeat.
class BoardTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Scheduler::Current().Reset();
        engine::Random::Global().Seed(7);
    }
    void TearDown() override {
        gc.reset();
        engine::Tweens::KillAll();
        engine::Node::FlushDestroyed();
        engine::Scheduler::Current().Reset();
    }
    // Builds a board from a level record through the scene start; fails the test when the level is refused.
    GameControl& Build(const nlohmann::json& level) {
        std::string error;
        auto d = MapData::Parse(level.dump(), "fixture", &error);
        EXPECT_TRUE(d.has_value()) << error;
        gc = std::make_unique<GameControl>();
        if (d) gc->SetMapData(*d);
        EXPECT_TRUE(gc->Start()) << gc->m_loadError;
        return *gc;
    }
    std::unique_ptr<GameControl> gc;
};

}  // namespace boardfx
