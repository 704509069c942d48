// The level end: the order in which a board at rest is judged, the win and its level counter, the bonus round
// and its payout, skipping it, the revives and their gifts, the loss with the revive pack once, and the combo
// praise. The popups of the ending are not part of the board; the tests hear which one is asked for and drive
// their callbacks directly.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "board/BaseBox.h"
#include "board/Combo.h"
#include "board/GameControl.h"
#include "board/GameFinish.h"
#include "board/rules/GameAction.h"
#include "engine/time/Scheduler.h"
#include "shell/Global.h"
#include "shell/SaveManager.h"
#include "tests/board/BoardFixture.h"

namespace {
using boardtest::BoardFixture;
using boardtest::Obj;
using Pic = std::vector<std::string>;

const Pic kPlain = {"123456", "345612", "561234", "123456", "345612", "561234"};

// The popups the level end asks for, in order, with what they would be handed.
struct Popups {
    std::vector<std::string> paths;
    std::vector<std::string> handOvers;
    explicit Popups(GameControl& g) {
        g.gameFinish->onPopup = [this](std::string_view path, std::string_view handOver) {
            paths.emplace_back(path);
            handOvers.emplace_back(handOver);
        };
    }
};

// The win advances the process's level; each test puts it back.
struct KeepLevel {
    int level = Global::curLevel;
    ~KeepLevel() { Global::curLevel = level; }
};

// The level's one target is met (collected and landed) with `moves` left, and the board comes to rest.
bool WinAtRest(GameControl& g, int moves) {
    g.m_targetCounts[0] = g.m_targetCounts2[0] = 0;
    g.m_targetCounts[1] = g.m_targetCounts2[1] = 0;
    g.m_moveNum = moves;
    return g.gameFinish->CheckGame();
}

// Runs `seconds` call by call and notes each piece that turns special, with its time from now ("1.300 C").
std::vector<std::string> WatchSpecials(GameControl& g, double seconds) {
    engine::Scheduler& s = engine::Scheduler::Current();
    std::map<const BaseBox*, bool> seen;
    for (int r = 0; r < g.Row_InMap; ++r)
        for (int c = 0; c < g.Col_InMap; ++c)
            if (g.Box_Arr[r][c] && g.Box_Arr[r][c]->m_specialType != SpecialType::No_Clear)
                seen[g.Box_Arr[r][c]] = true;
    std::vector<std::string> out;
    const engine::Micros start = s.Now(), end = start + engine::ToMicros(seconds);
    while (auto due = s.NextDue()) {
        if (*due > end) break;
        s.Step();
        for (int r = 0; r < g.Row_InMap; ++r)
            for (int c = 0; c < g.Col_InMap; ++c) {
                const BaseBox* box = g.Box_Arr[r][c];
                if (!box || box->m_specialType == SpecialType::No_Clear || seen.count(box)) continue;
                seen[box] = true;
                char t[24];
                std::snprintf(t, sizeof t, "%.3f %c", static_cast<double>(s.Now() - start) / 1e6,
                              boardtest::SpecialLetter(box->m_specialType));
                out.push_back(t);
            }
    }
    s.RunUntil(end);
    return out;
}

// Runs until `done` holds, at most `limit` seconds; whether it came.
template <class F>
bool RunUntil(BoardFixture& b, F done, double limit) {
    for (double t = 0; t < limit; t += 0.05) {
        if (done()) return true;
        b.Run(0.05);
    }
    return done();
}

// ---------------------------------------------------------------------------------------------------------------
// Judging

TEST(LevelEnd, JudgingWaitsForFlightsAndEnergyBeforeCallingALoss) {
    BoardFixture b(kPlain, [](MapData& d) { d.targets = {{1, 5}}; });
    GameControl& g = b.gc();
    Popups popups(g);
    g.m_moveNum = 1;
    EXPECT_FALSE(g.gameFinish->CheckGame()) << "targets left and moves left: play goes on";
    g.m_moveNum = 0;
    g.m_flyCount = 1;
    EXPECT_TRUE(g.gameFinish->CheckGame());
    g.m_flyCount = 0;
    g.m_energyFull2 = true;
    EXPECT_TRUE(g.gameFinish->CheckGame());
    b.Run(1);
    EXPECT_FALSE(g.gameFinish->isShow);
    EXPECT_TRUE(popups.paths.empty()) << "no loss while something may still collect";
    g.m_energyFull2 = false;
    EXPECT_TRUE(g.gameFinish->CheckGame());
    EXPECT_TRUE(g.gameFinish->isShow);
    b.Run(0.499);
    EXPECT_TRUE(popups.paths.empty());
    b.Run(0.002);
    EXPECT_EQ(popups.paths, std::vector<std::string>{"Prefabs/FuhuoLayer"});
    EXPECT_EQ(popups.handOvers[0], "paid revives 0, video revives 0, festival pieces 0");
    EXPECT_TRUE(g.gameFinish->CheckGame());
    b.Run(1);
    EXPECT_EQ(popups.paths.size(), 1u) << "a second rest does not offer the revive twice";
}

TEST(LevelEnd, ALevelWithoutTargetsIsWonAtItsFirstRest) {
    KeepLevel keep;
    BoardFixture b(kPlain, [](MapData& d) { d.targets.clear(); });
    GameControl& g = b.gc();
    g.m_level = 30;
    EXPECT_TRUE(g.gameFinish->CheckGame());
    EXPECT_TRUE(g.gameFinish->isWin);
    EXPECT_TRUE(g.gameFinish->isComplete);
}

TEST(LevelEnd, TheWinWaitsForTheCountShownAndAdvancesAndSavesTheLevel) {
    BoardFixture b(kPlain, [](MapData& d) { d.targets = {{1, 3}}; });
    GameControl& g = b.gc();
    g.m_level = 12;
    KeepLevel keep;
    const int before = Global::curLevel;
    for (int k = 0; k < 3; ++k) ASSERT_TRUE(g.gameAction->CollectTarget(5, k, 1));
    EXPECT_TRUE(g.gameFinish->CheckWin());
    EXPECT_FALSE(g.gameFinish->CheckWin2());
    EXPECT_TRUE(g.gameFinish->CheckGame());
    EXPECT_FALSE(g.gameFinish->isWin) << "the icons are still flying to the target box";
    // They land by 0.1 + 0.3 + 0.6 + 0.05 + 0.2 s; the board looks again every 0.5 s.
    b.Run(1.001);
    EXPECT_FALSE(g.gameFinish->isWin);
    b.Run(0.5);
    EXPECT_TRUE(g.gameFinish->isWin);
    EXPECT_EQ(g.m_level, 13);
    EXPECT_EQ(Global::curLevel, before + 1);
    EXPECT_EQ(SaveManager::Instance().GetWalletData().gameLevel, before + 1);
    EXPECT_TRUE(std::filesystem::exists(SaveManager::SavePath())) << "the win is a save point";
}

// ---------------------------------------------------------------------------------------------------------------
// Bonus round

TEST(LevelEnd, WonOnTheLastMoveTheSpecialsFireOneByOneAndArePaid) {
    KeepLevel keep;
    // Three column clearers over bottles, each in a column of its own: firing one never touches another. The
    // win advances the level to 250, whose gold counter starts at 500.
    BoardFixture b({"CbCbC", "bbbbb", "11322", "33144"}, [](MapData& d) { d.targets = {{2, 1}}; });
    GameControl& g = b.gc();
    g.m_level = 249;
    Popups popups(g);
    int fired = 0;
    g.gameAction->onEffect = [&](std::string_view n, int, int, int) {
        fired += n == "ShuAction" || n == "HengAction" || n == "BombAction" || n == "ColorAction" ||
                 n == "FlyAction";
    };
    ASSERT_TRUE(WinAtRest(g, 0));
    b.Run(3.1);
    EXPECT_EQ(g.m_coinNum, 500);
    EXPECT_TRUE(g.m_skipPanel->ActiveSelf()) << "the bonus round invites a tap to skip";
    b.Run(0.599);
    EXPECT_EQ(g.m_moveNum, 0) << "no move to convert";
    EXPECT_EQ(fired, 0);
    b.Run(0.002);
    EXPECT_EQ(g.m_moveNum, -1);
    b.Run(0.2);
    EXPECT_EQ(fired, 1) << "one special per rest, the rightmost column first";
    for (int r : {0, 2}) EXPECT_EQ(b.At(r, 3)->m_specialType, SpecialType::Col_Clear) << r;
    ASSERT_TRUE(RunUntil(
        b, [&] { return !popups.paths.empty(); }, 60))
        << "the round ends by itself";
    EXPECT_TRUE(g.gameFinish->isSkip);
    EXPECT_GE(fired, 3);
    EXPECT_EQ(g.gameFinish->GetSpecialNum(), 0);
    // The gold reserve is offered from level 20 on; without it the win popup comes at once.
    EXPECT_EQ(popups.paths, (std::vector<std::string>{"GoldReserve/ReserveTarget", "Prefabs/WinLayer"}));
    EXPECT_EQ(g.m_coinNum, 500 + 2 * fired);
    EXPECT_EQ(popups.handOvers[1], "coins " + std::to_string(500 + 2 * fired) + ", festival pieces 0");
}

TEST(LevelEnd, MovesLeftBecomeSpecialsOneEvery02sAfterTheBanner) {
    KeepLevel keep;
    BoardFixture b(kPlain, [](MapData& d) { d.targets = {{2, 1}}; });
    GameControl& g = b.gc();
    g.m_level = 10;
    ASSERT_TRUE(WinAtRest(g, 3));
    b.Run(3.1 - 0.001);
    EXPECT_EQ(g.gameFinish->GetSpecialNum(), 0);
    // Each conversion forms its special 0.2 s after it was chosen; the moves count down with the choices.
    const std::vector<std::string> seen = WatchSpecials(g, 0.8);
    EXPECT_EQ(seen.size(), 3u);
    for (size_t k = 0; k < seen.size(); ++k) {
        char at[8];
        std::snprintf(at, sizeof at, "%.3f", 0.001 + 0.2 * static_cast<double>(k + 1));
        EXPECT_EQ(seen[k].substr(0, 5), at) << k;
        EXPECT_NE(std::string("CRA").find(seen[k].back()), std::string::npos) << seen[k];
    }
    EXPECT_EQ(g.m_moveNum, 0);
    EXPECT_EQ(g.m_moveText->Text(), "0");
}

TEST(LevelEnd, ATapDuringTheBonusRoundSkipsTheRestAndPaysWhatIsLeft) {
    KeepLevel keep;
    BoardFixture b(kPlain, [](MapData& d) { d.targets = {{2, 1}}; });
    GameControl& g = b.gc();
    g.m_level = 10;  // the win makes it 11: gold from 400, no gold reserve
    Popups popups(g);
    ASSERT_TRUE(WinAtRest(g, 5));
    b.Run(3.35);  // two conversions made (at 3.1 and 3.3 s)
    EXPECT_EQ(g.m_moveNum, 3);
    engine::PointerEvent tap;
    g.m_skipPanel->onClick(tap);
    EXPECT_TRUE(g.gameFinish->isSkip);
    b.Run(0.3);
    EXPECT_EQ(g.m_moveNum, 3) << "conversions not yet made are skipped";
    EXPECT_FALSE(g.gameFinish->skipNode->ActiveSelf()) << "the prompt squashes away";
    bool passed = false;
    g.onTurnStep = [&](std::string_view step) { passed = passed || step == "pass"; };
    g.DoClear(true);
    EXPECT_FALSE(passed) << "clearing stops once the ending began";
    g.m_skipPanel->onClick(tap);  // a second tap changes nothing
    b.Run(0.35);
    EXPECT_FLOAT_EQ(g.m_board->GroupAlpha(), 0);
    EXPECT_FALSE(g.m_effectLayer->ActiveSelf());
    EXPECT_TRUE(popups.paths.empty());
    b.Run(0.35);  // 1.0 s after the tap
    ASSERT_EQ(popups.paths, std::vector<std::string>{"Prefabs/WinLayer"});
    // Three moves and the two specials formed before the tap, at 2 coins each.
    EXPECT_EQ(g.gameFinish->GetSpecialNum(), 2);
    EXPECT_EQ(g.m_coinNum, 400 + 2 * (3 + 2));
    EXPECT_EQ(g.m_moveNum, 3);
    EXPECT_FLOAT_EQ(g.m_targetBg->Position().x, -633) << "the target bar has left";
}

TEST(LevelEnd, ARoundShortOfPlainPiecesConvertsAgainAndEndsByItself) {
    KeepLevel keep;
    // Twenty moves left and sixteen plain pieces: the four left over become specials once new pieces have
    // fallen in, and every move is paid its 2 coins, as a special gone off or as a move left.
    BoardFixture b({"1234", "3412", "1234", "3412"}, [](MapData& d) { d.targets = {{2, 1}}; });
    GameControl& g = b.gc();
    g.m_level = 10;
    Popups popups(g);
    ASSERT_TRUE(WinAtRest(g, 20));
    ASSERT_TRUE(RunUntil(
        b, [&] { return !popups.paths.empty(); }, 600))
        << "the round ends by itself";
    EXPECT_EQ(popups.paths, std::vector<std::string>{"Prefabs/WinLayer"});
    EXPECT_EQ(g.m_moveNum, 0);
    EXPECT_GE(g.m_coinNum, 400 + 2 * 20);
}

TEST(LevelEnd, ASpecialHeldByACageIsPaidInsteadOfFiredForever) {
    KeepLevel keep;
    BoardFixture b({"bbb", "bCb", "bbb"}, [](MapData& d) {
        d.targets = {{2, 1}};
        d.objCage.push_back(Obj(0, 1, 1, 1, 1));
    });
    GameControl& g = b.gc();
    g.m_level = 10;
    Popups popups(g);
    ASSERT_TRUE(WinAtRest(g, 0));
    b.Run(3.7 + 0.001);
    EXPECT_TRUE(g.gameFinish->isSkip) << "nothing can go off: the round is over";
    b.Run(1.0);
    ASSERT_EQ(popups.paths, std::vector<std::string>{"Prefabs/WinLayer"});
    EXPECT_EQ(g.m_coinNum, 400 + 2);
}

// ---------------------------------------------------------------------------------------------------------------
// Revives and the loss

TEST(LevelEnd, PaidRevivesGiveFiveMovesAndGiftsByTheirNumber) {
    BoardFixture b(kPlain, [](MapData& d) { d.targets = {{2, 99}}; });
    GameControl& g = b.gc();
    // The gifts of the 1st to 6th paid revive; from the 5th on they stay those of the 5th.
    const std::vector<std::vector<std::string>> gifts = {
        {},
        {"1.300 C"},
        {"1.300 C", "1.500 F"},
        {"1.300 X", "1.500 F"},
        {"1.300 X", "1.500 C", "1.700 F"},
        {"1.300 X", "1.500 C", "1.700 F"},
    };
    for (size_t k = 0; k < gifts.size(); ++k) {
        SCOPED_TRACE(k + 1);
        g.m_moveNum = 0;
        g.SetMove();
        g.ControlTouch = false;
        ASSERT_TRUE(g.gameFinish->CheckGame());
        b.Run(0.5);
        g.gameFinish->OnFuhuo();
        EXPECT_EQ(g.m_moveNum, 5) << "the moves are there at once";
        EXPECT_FALSE(g.gameFinish->isShow);
        b.Run(1.199);
        EXPECT_FALSE(g.ControlTouch);
        EXPECT_EQ(g.m_moveText->Text(), "0") << "the counter shows them when the badge lands";
        b.Run(0.002);
        EXPECT_TRUE(g.ControlTouch);
        EXPECT_EQ(g.m_moveText->Text(), "5");
        std::vector<std::string> seen = WatchSpecials(g, 1.0);
        for (std::string& s : seen) {  // times from the revive
            const double t = std::stod(s.substr(0, 5)) + 1.201;
            char at[8];
            std::snprintf(at, sizeof at, "%.3f", t);
            s = std::string(at, 5) + s.substr(5);
        }
        EXPECT_EQ(seen, gifts[k]);
        EXPECT_EQ(g.gameFinish->m_funhuoNum, std::min<int>(static_cast<int>(k) + 1, 4));
    }
}

TEST(LevelEnd, ARevivesGiftsStopWhenNoPlainPieceIsLeft) {
    BoardFixture b({"bbb", "b1b", "bbb"}, [](MapData& d) { d.targets = {{2, 99}}; });
    GameControl& g = b.gc();
    g.gameFinish->m_funhuoNum = 4;
    g.gameFinish->OnFuhuo();
    b.Run(2);
    EXPECT_EQ(g.gameFinish->GetSpecialNum(), 1) << "one plain piece, one gift";
    EXPECT_EQ(b.At(1, 1)->m_specialType, SpecialType::Color_Clear);
    EXPECT_TRUE(g.ControlTouch);
    EXPECT_EQ(g.m_moveNum, 5);
}

TEST(LevelEnd, AVideoReviveGivesThreeMovesAndTheNextOfferKnowsIt) {
    BoardFixture b(kPlain, [](MapData& d) { d.targets = {{2, 99}}; });
    GameControl& g = b.gc();
    Popups popups(g);
    g.m_moveNum = 0;
    g.ControlTouch = false;
    ASSERT_TRUE(g.gameFinish->CheckGame());
    b.Run(0.5);
    g.gameFinish->OnFuhuoVideo();
    EXPECT_EQ(g.gameFinish->m_videoNum, 1);
    EXPECT_EQ(g.m_moveNum, 0) << "the video's moves come with its badge";
    b.Run(1.201);
    EXPECT_EQ(g.m_moveNum, 3);
    EXPECT_TRUE(g.ControlTouch);
    EXPECT_EQ(g.gameFinish->GetSpecialNum(), 0) << "no gifts with a video revive";
    g.m_moveNum = 0;
    ASSERT_TRUE(g.gameFinish->CheckGame());
    b.Run(0.5);
    ASSERT_EQ(popups.handOvers.size(), 2u);
    EXPECT_EQ(popups.handOvers[1], "paid revives 0, video revives 1, festival pieces 0")
        << "the offer is told a video revive was used in this level";
}

TEST(LevelEnd, TheRevivePackIsOfferedOnceThenTheLoseScreen) {
    BoardFixture b(kPlain, [](MapData& d) { d.targets = {{2, 99}}; });
    GameControl& g = b.gc();
    Popups popups(g);
    g.m_moveNum = 0;
    ASSERT_TRUE(g.gameFinish->CheckGame());
    b.Run(0.5);
    g.gameFinish->OnShowLose();  // the first decline offers the pack
    EXPECT_TRUE(g.gameFinish->showPack);
    EXPECT_EQ(popups.paths, (std::vector<std::string>{"Prefabs/FuhuoLayer", "PackSell/FuhuoPack"}));
    // No pack is built yet: the decline goes on to the lose screen, 0.8 s after the board faded out.
    b.Run(0.799);
    EXPECT_EQ(popups.paths.size(), 2u);
    EXPECT_FLOAT_EQ(g.m_board->GroupAlpha(), 0);
    b.Run(0.002);
    EXPECT_EQ(popups.paths.back(), "Prefabs/LoseLayer");
    // Revived (as the pack would), the next decline in the level goes straight to the lose screen.
    g.gameFinish->OnFuhuo();
    EXPECT_EQ(g.gameFinish->m_funhuoNum, 1);
    b.Run(2);
    g.m_moveNum = 0;
    ASSERT_TRUE(g.gameFinish->CheckGame());
    b.Run(0.5);
    g.gameFinish->OnShowLose();
    b.Run(0.801);
    EXPECT_EQ(std::vector<std::string>(popups.paths.begin() + 3, popups.paths.end()),
              (std::vector<std::string>{"Prefabs/FuhuoLayer", "Prefabs/LoseLayer"}));
}

// ---------------------------------------------------------------------------------------------------------------
// Combo praise

TEST(LevelEnd, LongCascadesArePraisedAndTheComboStartsAgain) {
    struct Case {
        int combo;
        const char* picture;  // nullptr: no banner
        const char* sound;
    };
    const std::vector<Case> cases = {{1, nullptr, ""},
                                     {3, nullptr, ""},
                                     {4, "m3game/combo/combo4", "m_good"},
                                     {5, "m3game/combo/combo5", "m_great"},
                                     {6, "m3game/combo/combo6", "m_nice"},
                                     {9, "m3game/combo/combo7", "m_excellent"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.combo);
        BoardFixture b(kPlain);
        GameControl& g = b.gc();
        std::string sound;
        g.gameAction->onSound = [&](std::string_view n, float) { sound = n; };
        g.m_combo = k.combo;
        g.gameFinish->DoCombo();
        EXPECT_EQ(g.m_combo, 1);
        auto* banner = g.FindAs<Combo>("combo");
        ASSERT_EQ(banner != nullptr, k.picture != nullptr);
        if (!banner) continue;
        EXPECT_EQ(banner->Key(), k.picture);
        b.Run(0.199);
        EXPECT_EQ(sound, "");
        b.Run(0.002);
        EXPECT_EQ(sound, k.sound);
        b.Run(0.7);
        engine::Node::FlushDestroyed();
        EXPECT_EQ(g.Find("combo"), nullptr) << "the banner is gone after 0.9 s";
    }
}

}  // namespace
