#pragma once
// Process-wide settings and the flags one scene hands to the next. Never persisted: every start of the
// process begins from the values below, and scene changes do not reset them.
#include <array>
#include <cstdint>

struct Global {
    static inline int32_t curLevel = 1;               // the board level being played or offered
    static inline bool playNext = false;              // back from a won level
    static inline bool freeBoosts = false;            // next level starts with a free colour-clear piece
    static inline std::array<bool, 3> bringBoosts{};  // bring-boosters chosen: bomb, rocket, colour
    static inline bool isSdkInit = false;             // outside services started in this process
    static inline int32_t OpenStreakLv = 31;          // win streak offered above this level
    static inline int32_t MaxLevel = 1400;            // number of board levels that exist
    static inline int32_t OpenPassLv = 35;            // season pass opens above this level
    static inline bool OpenPassSwitch = false;        // a pass season runs today
    static inline int32_t passOverDay = 184;          // the running season's end day
    static inline int32_t netDayOfYear = 0;           // today from the network date; 0 while unknown
    static inline int32_t difficulty = 0;             // grade of curLevel: 0 normal, 1 hard, 2 super hard
    static inline bool backToMain = false;            // the board scene ended since the main screen opened
    static inline bool OpenFestivalActive = false;    // a festival event with festival pieces runs
    static inline bool firstEnterMain = false;        // the once-per-process seasonal offer was shown
    static inline bool popSaveBoxLayer = false;       // queue the gold-reserve popup on the next main screen

    // Back to the start values (tests; a process starts with them).
    static void Reset();
};
