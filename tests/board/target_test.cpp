// Targets and the level's counters: which target takes a collected item, when the count shown drops, the
// target presentation and the hand-over to the player, the one-target layout, the moves warnings, the energy
// bar and its release, and the bonus round's gold counter.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "board/BaseBox.h"
#include "board/GameControl.h"
#include "board/GameFinish.h"
#include "board/TargetLayer.h"
#include "board/rules/GameAction.h"
#include "board/rules/GameClear.h"
#include "board/rules/VideoTool.h"
#include "engine/time/Scheduler.h"
#include "engine/tween/Tween.h"
#include "engine/util/Random.h"
#include "shell/Global.h"
#include "shell/SaveManager.h"
#include "tests/board/BoardFixture.h"

namespace {
using boardtest::BoardFixture;
using boardtest::LevelFromPicture;
using Pic = std::vector<std::string>;

const Pic kPlain = {"123456", "345612", "561234", "123456", "345612", "561234"};

void Targets(MapData& d, std::vector<Target> t) {
    d.targets = std::move(t);
}

// A board built the way the game scene builds it: the level start runs its presentation.
class StartedBoard {
  public:
    explicit StartedBoard(const std::function<void(MapData&)>& edit, int level = 10) {
        engine::Scheduler::Current().Reset();
        engine::Tweens::KillAll();
        MapData d = LevelFromPicture(kPlain);
        edit(d);
        gc_ = std::make_unique<GameControl>();
        gc_->m_level = level;
        gc_->SetMapData(d);
        built_ = gc_->Start();
    }
    ~StartedBoard() {
        gc_->End();
        gc_.reset();
        engine::Node::FlushDestroyed();
        engine::Tweens::KillAll();
        engine::Scheduler::Current().Reset();
    }
    GameControl& gc() { return *gc_; }
    bool Built() const { return built_; }
    void Run(double s) { engine::Scheduler::Current().RunFor(s); }

  private:
    std::unique_ptr<GameControl> gc_;
    bool built_ = false;
};

// The latest a collected icon of a piece in column r lands after its delay: its hop and its longest flight.
double LatestLanding(int r, double delay) {
    return delay + 0.3 + 0.6 + 0.01 * r + 0.2;
}

TEST(Targets, TwoTargetsOfOneColourFillInOrderAndAFullTargetTakesNoMore) {
    // A board that nothing shows makes no target icons, but it counts and ticks its boxes the same.
    const bool callbacksOnly = engine::Tweens::CallbacksOnly();
    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown ? "shown" : "not shown");
        engine::Tweens::SetCallbacksOnly(!shown);
        engine::Random::Global().Seed(4);
        BoardFixture b(kPlain, [](MapData& d) { Targets(d, {{1, 2}, {1, 3}}); });
        GameControl& g = b.gc();
        std::vector<std::pair<int, int>> seen;
        for (int k = 0; k < 5; ++k) {
            EXPECT_TRUE(g.gameAction->CollectTarget(0, 0, 1)) << k;
            seen.emplace_back(g.m_targetCounts[0], g.m_targetCounts[1]);
        }
        EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 3}, {0, 3}, {0, 2}, {0, 1}, {0, 0}}));
        EXPECT_FALSE(g.gameAction->CollectTarget(0, 0, 1)) << "both targets are full";
        EXPECT_FALSE(g.gameAction->CollectTarget(0, 0, 2)) << "no target of that colour";
        // What the panel shows follows once the icons have landed: both boxes end ticked, their labels
        // hidden.
        EXPECT_EQ(g.m_targetCounts2[0], 2);
        b.Run(LatestLanding(0, 0.1) + 0.01);
        EXPECT_EQ(g.m_targetCounts2[0], 0);
        EXPECT_EQ(g.m_targetCounts2[1], 0);
        b.Run(1.0);
        for (int i = 0; i < 2; ++i) {
            EXPECT_FALSE(g.m_targeText[i]->ActiveSelf()) << i;
            EXPECT_TRUE(g.m_targetBox[i]->Find("gou")->ActiveSelf()) << i;
            EXPECT_EQ(g.m_targetBox[i]->Find("icon") != nullptr, shown) << i;
        }
    }
    engine::Tweens::SetCallbacksOnly(callbacksOnly);
}

TEST(Targets, APieceClearedAfterItsTargetIsDonePlaysItsOrdinaryEffect) {
    // Two red lines of three; the target wants three reds. The first line is counted (no clear effect, the
    // pieces fly); the second, cleared after the target is full, plays the plain clear effect.
    BoardFixture b({"111", "111", "234"}, [](MapData& d) { Targets(d, {{1, 3}}); });
    GameControl& g = b.gc();
    int effects = 0;
    g.gameAction->onEffect = [&](std::string_view n, int, int, int) { effects += n == "BoxAction"; };
    g.fillWaiting = false;
    for (int r = 0; r < 3; ++r) b.State(r, 1) = GameControl::_Prepare_To_Clear_;
    g.DoClear(false);
    EXPECT_EQ(effects, 0);
    EXPECT_EQ(g.m_targetCounts[0], 0);
    for (int r = 0; r < 3; ++r) b.State(r, 2) = GameControl::_Prepare_To_Clear_;
    g.DoClear(false);
    EXPECT_EQ(effects, 3);
}

TEST(Targets, TheCountShownDropsWhenTheIconLands) {
    struct Case {
        int code;
        double delay;  // before the icon's hop (or, without an icon, before the count drops)
        bool icon;
    };
    // Floor, grass and balloons have no icon; bread flies after 0.3 s, cakes at once, colours after 0.1 s.
    const std::vector<Case> cases = {{9, 0.2, false}, {10, 0.2, false}, {11, 0.2, false},
                                     {1, 0.1, true},  {16, 0.3, true},  {14, 0.0, true}};
    // Where nothing is shown no icon is made, and the count drops at the same time.
    const bool callbacksOnly = engine::Tweens::CallbacksOnly();
    for (const bool shown : {true, false})
        for (const Case& k : cases) {
            SCOPED_TRACE(std::to_string(k.code) + (shown ? " shown" : " not shown"));
            engine::Tweens::SetCallbacksOnly(!shown);
            BoardFixture b(kPlain, [&](MapData& d) { Targets(d, {{k.code, 2}}); });
            GameControl& g = b.gc();
            const int r = 4;
            ASSERT_TRUE(g.gameAction->CollectTarget(r, 2, k.code));
            EXPECT_EQ(g.m_targetCounts[0], 1);
            EXPECT_EQ(g.m_effectLayer->Find("collect") != nullptr, k.icon && shown);
            const double earliest = k.icon ? k.delay + 0.3 + 0.6 + 0.01 * r + 0.02 : k.delay;
            const double latest = k.icon ? LatestLanding(r, k.delay) : k.delay;
            b.Run(earliest - 0.001);
            EXPECT_EQ(g.m_targetCounts2[0], 2);
            EXPECT_EQ(g.m_targeText[0]->Text(), "2");
            b.Run(latest - earliest + 0.002);
            EXPECT_EQ(g.m_targetCounts2[0], 1);
            EXPECT_EQ(g.m_targeText[0]->Text(), "1");
            EXPECT_EQ(g.m_effectLayer->Find("collect"), nullptr) << "the icon is gone once it landed";
        }
    engine::Tweens::SetCallbacksOnly(callbacksOnly);
}

TEST(Targets, PresentationHandsTheBoardToThePlayerWhenItHasGone) {
    StartedBoard b([](MapData& d) { Targets(d, {{3, 10}}); });
    ASSERT_TRUE(b.Built()) << b.gc().m_loadError;
    GameControl& g = b.gc();
    ASSERT_NE(g.m_targetLayer, nullptr);
    TargetLayer* layer = g.m_targetLayer;
    std::vector<std::string> sounds;
    g.gameAction->onSound = [&](std::string_view n, float) { sounds.emplace_back(n); };
    // With one target, the second box is hidden on both panels and the first sits between their places.
    EXPECT_FALSE(g.m_targetBox[1]->ActiveSelf());
    EXPECT_FLOAT_EQ(g.m_targetBox[0]->Position().y, 39);
    EXPECT_FALSE(layer->targetBoxs[1]->ActiveSelf());
    EXPECT_EQ(layer->targetBoxs[0]->Position(), engine::Vec2(150, -127));
    EXPECT_EQ(layer->targetIcons[0]->Key(), "m3game/target/3");
    EXPECT_EQ(layer->targetText[0]->Text(), "10");
    EXPECT_FALSE(layer->ActiveSelf());
    b.Run(0.999);
    EXPECT_FALSE(layer->ActiveSelf());
    b.Run(0.002);
    EXPECT_TRUE(layer->ActiveSelf()) << "shown 1 s after the targets are set up";
    EXPECT_EQ(sounds, std::vector<std::string>{"target"});
    b.Run(1.1);  // the boxes have grown in by 1.1 s
    EXPECT_FLOAT_EQ(layer->targetBoxs[0]->Scale().x, 1.0f);
    EXPECT_FLOAT_EQ(layer->bg->Position().x, 0);
    b.Run(0.9);  // 3.0 s: it starts to leave
    EXPECT_EQ(sounds.size(), 2u);
    EXPECT_FALSE(g.ControlTouch);
    b.Run(0.598);
    EXPECT_NE(g.m_targetLayer, nullptr);
    b.Run(0.002);  // 3.6 s: gone; the start-of-level gifts take over and hand input on
    EXPECT_EQ(g.m_targetLayer, nullptr);
    EXPECT_TRUE(engine::Scheduler::Current().RunUntilIdle(10));
    EXPECT_TRUE(g.ControlTouch) << "the board takes input once the presentation is over";
}

TEST(Targets, EnergyBarOpensAtLevelEightAndFillsOnThe97thPiece) {
    for (int level : {7, 8}) {
        SCOPED_TRACE(level);
        BoardFixture b(kPlain);
        GameControl& g = b.gc();
        g.m_level = level;
        int full = 0;
        for (int piece = 1; piece <= 100 && !full; ++piece) {
            g.m_energy += 10;  // what every plain cleared piece adds
            g.SetEnergy();
            if (g.m_energyFull) full = piece;
        }
        EXPECT_EQ(full, level == 7 ? 0 : 97);
        EXPECT_FLOAT_EQ(g.m_energyImage->FillAmount(), 0);
        if (level == 7) continue;
        EXPECT_TRUE(g.m_energyFull2);
        // The bar fills over 0.97 x 1.6 s, then its fly piece leaves and the bar drains over 0.6 s.
        b.Run(0.97 * 1.6 - 0.001);
        EXPECT_EQ(g.m_flyCount, 0);
        b.Run(0.002);
        EXPECT_NEAR(g.m_energyImage->FillAmount(), 0.97f, 0.0001f) << "the bar is full as the piece leaves";
        EXPECT_EQ(g.m_flyCount, 1);
        EXPECT_EQ(g.m_energy, 0);
        EXPECT_FALSE(g.m_energyFull2);
        EXPECT_TRUE(g.m_energyFull);
        b.Run(0.6);
        EXPECT_FALSE(g.m_energyFull);
        EXPECT_FLOAT_EQ(g.m_energyImage->FillAmount(), 0);
    }
}

TEST(Targets, TheGoldPassSendsASecondEnergyFlyAfter02s) {
    BoardFixture b(kPlain);
    GameControl& g = b.gc();
    g.m_level = 30;
    SaveManager::Instance().GetSingleData().buyGoldPass = true;
    g.m_energy = 1000;
    g.SetEnergy();
    b.Run(1.6);
    EXPECT_EQ(g.m_flyCount, 1);
    b.Run(0.2);
    EXPECT_EQ(g.m_flyCount, 2);
    SaveManager::Instance().GetSingleData().buyGoldPass = false;
}

TEST(Targets, MoveWarningsAtFiveAndTenUnlessTheLevelIsWon) {
    struct Case {
        int level;
        int moves;
        bool won;
        bool banner;  // the five-moves banner comes down
        bool video;   // the video booster pops up
    };
    const std::vector<Case> cases = {
        {10, 5, false, true, false},  {10, 5, true, false, false},  {10, 10, false, false, true},
        {5, 10, false, false, false}, {10, 10, true, false, false}, {10, 6, false, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.level) + " " + std::to_string(k.moves) + (k.won ? " won" : ""));
        BoardFixture b(kPlain);
        GameControl& g = b.gc();
        g.m_level = k.level;
        g.gameFinish->isWin = k.won;
        int warnings = 0;
        g.gameAction->onSound = [&](std::string_view n, float) { warnings += n == "m_5left"; };
        ASSERT_NE(g.m_videoTool, nullptr);
        g.m_moveNum = k.moves;
        g.SetMove();
        EXPECT_EQ(g.m_moveText->Text(), std::to_string(k.moves));
        EXPECT_EQ(warnings, k.banner || k.video ? 1 : 0);
        b.Run(0.6);
        EXPECT_FLOAT_EQ(g.m_5MoveLeft->Position().y, k.banner ? -150 : 115);
        EXPECT_EQ(g.m_videoTool->button->ActiveSelf(), k.video);
        b.Run(2.2);
        EXPECT_FLOAT_EQ(g.m_5MoveLeft->Position().y, 115) << "back up 1 s after it came down";
    }
}

TEST(Targets, TheGoldCounterStartsFromTheLevelAndTheDifficulty) {
    struct Case {
        int level;  // the level number the counter reads (already the next one: the win advanced it)
        int grade;
        int coins;
    };
    const std::vector<Case> cases = {
        {250, 0, 500}, {250, 2, 1500}, {150, 2, 1350}, {99, 1, 800}, {1400, 0, 1100}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.level) + " grade " + std::to_string(k.grade));
        BoardFixture b(kPlain, [](MapData& d) { Targets(d, {{1, 5}, {2, 5}}); });
        GameControl& g = b.gc();
        g.m_level = k.level;
        Global::difficulty = k.grade;
        g.ChangeCoinTarget();
        Global::difficulty = 0;
        EXPECT_EQ(g.m_coinNum, k.coins);
        EXPECT_EQ(g.m_targeText[0]->Text(), std::to_string(k.coins));
        EXPECT_EQ(g.m_targetBox[0]->FindAs<engine::Picture>("icon")->Key(), "m3game/target/0");
        EXPECT_FLOAT_EQ(g.m_targetBox[0]->Position().y, 39);
        EXPECT_FALSE(g.m_targetBox[1]->ActiveSelf());
    }
}

TEST(Targets, BonusCoinsLandOnTheGoldCounter) {
    BoardFixture b(kPlain);
    GameControl& g = b.gc();
    g.m_level = 250;
    g.gameFinish->isWin = true;
    g.ChangeCoinTarget();
    for (int k = 0; k < 3; ++k) g.gameAction->CoinAtion(5, k);
    b.Run(1.2);
    EXPECT_EQ(g.m_coinNum, 506);
    EXPECT_EQ(g.m_targeText[0]->Text(), "506");
}

}  // namespace
