#pragma once
// A small board of a chosen level number for the booster and tutorial tests: the level record comes from a
// picture (as in BoardFixture), the player's data lives in a fresh temporary data folder with first-run
// values, and the shell's flags start as in a new process.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "board/BaseBox.h"
#include "board/GameControl.h"
#include "engine/scene/Node.h"
#include "engine/store/DataDir.h"
#include "engine/time/Scheduler.h"
#include "engine/tween/Tween.h"
#include "engine/util/Log.h"
#include "engine/util/Random.h"
#include "shell/ProcessState.h"
#include "shell/SaveManager.h"
#include "tests/board/BoardFixture.h"
#include "tests/support/TempDir.h"

namespace tooltest {

// Six colours without lines or squares, `w` wide and `h` high (rows top first, as pictures are written), with
// a few possible moves near the bottom-left corner so the board never needs a reshuffle to come to rest.
inline std::vector<std::string> PlainRows(int w, int h) {
    static const char* pattern[3] = {"123456", "345612", "561234"};  // row c uses pattern[c % 3]
    auto at = [&](int r, int c) {
        if ((r == 3 && c == 2) || (r == 2 && c == 1)) return '4';
        if (r == 0 && c == 3) return '5';
        return pattern[c % 3][r % 6];
    };
    std::vector<std::string> rows;
    for (int c = h - 1; c >= 0; --c) {
        std::string row;
        for (int r = 0; r < w; ++r) row += at(r, c);
        rows.push_back(row);
    }
    return rows;
}

class ToolBoard {
  public:
    // Builds the level; with `begin` the level start runs to its hand-over at once (see Begin).
    ToolBoard(int level, const std::vector<std::string>& rows, const std::function<void(MapData&)>& edit = {},
              bool begin = true) {
        engine::SetLogQuiet(true);
        ResetProcessState();
        engine::SetDataDir(dir_.Path());
        engine::Scheduler::Current().Reset();
        engine::Tweens::KillAll();
        engine::Random::Global().Seed(11);
        MapData d = boardtest::LevelFromPicture(rows);
        // New pieces are bottles, so a refill never makes a line of its own; the level asks for diamonds,
        // which nothing here collects, so it never ends by itself.
        d.creators = {{8, 1}};
        d.targets = {{12, 5}};
        if (edit) edit(d);
        gc_ = std::make_unique<GameControl>();
        gc_->m_level = level;
        gc_->SetMapData(d);
        built_ = gc_->Start();
        for (int r = 0; r < gc_->Row_InMap; ++r)
            for (int c = 0; c < gc_->Col_InMap; ++c) gc_->Status_Arr[r][c] = GameControl::_Available_;
        // The level's first refill has run, as after the target presentation.
        gc_->fillWaiting = false;
        if (begin) Begin();
    }
    // Runs the level start: the target presentation, then the tutorial's first step or the start-of-level
    // gifts, until only repeating timers are left. True when the board then takes input.
    bool Begin() { return engine::Scheduler::Current().RunUntilIdle(30) && gc_->ControlTouch; }
    ~ToolBoard() {
        gc_->End();
        gc_.reset();
        engine::Node::FlushDestroyed();
        engine::Tweens::KillAll();
        engine::Scheduler::Current().Reset();
        ResetProcessState();
        engine::SetLogQuiet(false);
    }
    ToolBoard(const ToolBoard&) = delete;
    ToolBoard& operator=(const ToolBoard&) = delete;

    bool Built() const { return built_; }
    GameControl& gc() { return *gc_; }
    BaseBox* At(int r, int c) { return gc_->Box_Arr[r][c]; }
    WalletData& Wallet() { return SaveManager::Instance().GetWalletData(); }
    void Run(double seconds) { engine::Scheduler::Current().RunFor(seconds); }
    // Runs until nothing but the repeating timers is pending, at most `limit` seconds; true when the board is
    // then at rest with input on. (Boosters leave input on while they resolve, so input alone says nothing.)
    bool RunToRest(double limit = 30) {
        return engine::Scheduler::Current().RunUntilIdle(limit) && gc_->ControlTouch && gc_->fillDownEnd;
    }

  private:
    fixtures::TempDir dir_;
    std::unique_ptr<GameControl> gc_;
    bool built_ = false;
};

}  // namespace tooltest
