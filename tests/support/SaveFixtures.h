/*
 * Builds complete save trees in memory, with fixed values and no file access, so repeated calls
 * give equal trees. One tree packs in edge cases: type limits, negatives, empty lists, mixed
 * scripts. The other is regular and larger, with the sort of values ordinary play leaves. Both
 * fill wallet, single-player and progress data, then nest houses, rooms and steps from the inside
 * out, moving each finished part into its parent. Fields not set here keep their defaults from
 * SaveData.
 */
#pragma once
// Save trees shared by the save tests and the save benchmark.
#include <limits>
#include <string>

#include "shell/SaveData.h"

namespace fixtures {

// Fills one step; the caller adds it to a room under a key of its own, which need not equal the
// name given here.
inline StepData Step(std::string name, bool unlock, int32_t select, bool video = false) {
    StepData s;
    s.isUnlock = unlock;
    s.selectIndex = select;
    s.watchVideo = video;
    s.stepName = std::move(name);
    return s;
}

// A tree that uses every shape the save file has: several houses, rooms with and without steps,
// non-ASCII step names, a step whose name differs from its key, empty and null lists, extreme numbers.
inline SaveData RichTree() {
    SaveData d;
    WalletData& w = d.walletData;
    w.gold = 123456;
    w.diamond = std::numeric_limits<int32_t>::max();
    w.energy = 0;
    w.gameLevel = 317;
    w.toolNums = {0, 1, 2, 3, 40, -5, std::numeric_limits<int32_t>::min()};
    w.removeAds = true;
    w.festivalGold = 77;

    SingleData& s = d.singleData;
    s.storySection = 12;
    s.m3gGuide = 1;
    s.lastTime = 63777682800LL;  // 2022-01-13 15:00 in local seconds
    s.unlimitOpen = true;
    s.unlimitTime = std::numeric_limits<int64_t>::max();
    s.unlimitNum = 7200;
    s.videoNum = 3;
    s.videoDay = 200;
    s.packId = 4;
    s.packCountTime = 86400;
    s.packTime = -1;
    s.winCount = 5;
    s.winStreakOpen = true;
    s.dailyDay = 366;
    s.dailyNum = 8;
    s.dailyTotal = 30;
    s.passLv = 29;
    s.passExp = 15;
    s.passPlayCount = 2;
    s.buyGoldPass = true;
    s.passStartDay = 184;
    s.passFreeClaimList = {0, 1, 2, 3, 4};
    s.passGoldClaimList = {};
    s.languageId = 9;
    s.openSummerTime = std::numeric_limits<int32_t>::min();
    s.videoPumpkinNum = 1;
    s.videoPumpkinDay = 45;

    GameProgress& g = d.gameProgress;
    g.currentLevel = 2;
    g.currentRoom = 1;
    g.selectLevel = 1;
    g.selectRoom = 0;
    for (int house = 0; house < 3; ++house) {
        Level l;
        // House 1 is both locked and without rooms, so an empty room list sits between two full
        // ones.
        l.isUnlock = house != 1;
        for (int room = 0; room < (house == 1 ? 0 : 3); ++room) {
            RoomData r;
            r.isUnlock = true;
            r.roomId = 0;
            // Rooms 0, 1 and 2 get 0, 3 and 6 generated steps, so only room 2 reaches step 4, the
            // one with the video flag.
            for (int step = 0; step < room * 3; ++step) {
                std::string name = "house" + std::to_string(house) + "_room" + std::to_string(room) + "_" +
                                   std::to_string(step);
                r.steps.Add(name, Step(name, step % 2 == 0, step % 3, step == 4));
            }
            if (room == 2) {
                r.steps.Add("卧室·床", Step("卧室·床", true, 2, true));
                r.steps.Add("Küche 🍳", Step("Küche 🍳", false, 0));
                // Key and stepName differ on purpose: code that rebuilds one from the other would
                // pass on every other step and fail here.
                r.steps.Add("key-only", Step("a different name", true, 1));
            }
            if (room == 1) r.stepList.emplace();  // present but empty
            l.roomDatas.push_back(std::move(r));
        }
        g.levelDatas.push_back(std::move(l));
    }
    Level festival;
    festival.isUnlock = true;
    // The ids 3 and 7 are neither consecutive nor equal to the rooms' positions 0 and 1, so mixing
    // up id and index shows. They also give festivalGold 300 and 700.
    for (int id : {3, 7}) {
        RoomData r;
        r.roomId = id;
        r.festivalGold = id * 100;
        r.isUnlock = id == 3;
        r.steps.Add("baby_" + std::to_string(id), Step("baby_" + std::to_string(id), true, 0));
        // These rooms fill both steps and stepList, with different entries, so neither can stand
        // in for the other.
        r.stepList = std::vector<StepData>{Step("listed", true, 1), Step("ŝtep", false, 0)};
        festival.roomDatas.push_back(std::move(r));
    }
    g.festivalDatas = std::vector<Level>{std::move(festival)};
    // Matches the roomId of the second, locked festival room, not a position in the list.
    g.festivalRoom = 7;
    g.festivalIndex = -1;
    return d;
}

// A player some weeks in: three houses of four rooms of fifteen steps.
inline SaveData MidGameTree() {
    SaveData d;
    d.walletData.gold = 2480;
    d.walletData.diamond = 35;
    d.walletData.energy = 4;
    d.walletData.gameLevel = 186;
    d.walletData.toolNums = {2, 1, 3, 0, 4, 2, 1};
    d.singleData.storySection = 24;
    d.singleData.lastTime = 63800000000LL;
    d.singleData.winCount = 3;
    d.singleData.dailyDay = 140;
    d.singleData.dailyNum = 5;
    d.singleData.dailyTotal = 17;
    d.singleData.passLv = 12;
    d.singleData.passFreeClaimList = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    d.singleData.passGoldClaimList = {1, 2, 3};
    GameProgress& g = d.gameProgress;
    g.currentLevel = 2;
    g.currentRoom = 3;
    g.selectLevel = 2;
    g.selectRoom = 3;
    for (int house = 0; house < 3; ++house) {
        Level l;
        l.isUnlock = true;
        for (int room = 0; room < 4; ++room) {
            RoomData r;
            r.isUnlock = true;
            for (int step = 0; step < 15; ++step) {
                // Numbers run on across houses and start at 1: house 2, room 3, step 14 gives 2 *
                // 4 + 3 + 1, so "room12_step15". No key repeats in the tree.
                std::string name =
                    "room" + std::to_string(house * 4 + room + 1) + "_step" + std::to_string(step + 1);
                // Houses 0 and 1 are fully unlocked; each room of house 2 has its first 8 of 15
                // steps unlocked, 152 of 180 in total.
                r.steps.Add(name, Step(name, house < 2 || step < 8, step % 3));
            }
            l.roomDatas.push_back(std::move(r));
        }
        g.levelDatas.push_back(std::move(l));
    }
    return d;
}

}  // namespace fixtures
