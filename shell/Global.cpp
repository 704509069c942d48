/*
 * Assigns the settings and scene flags their starting values again; the literals must stay equal
 * to the initializers in Global.h.
 */
#include "shell/Global.h"

void Global::Reset() {
    curLevel = 1;
    playNext = false;
    freeBoosts = false;
    bringBoosts = {};
    isSdkInit = false;
    OpenStreakLv = 31;
    MaxLevel = 1400;
    OpenPassLv = 35;
    OpenPassSwitch = false;
    passOverDay = 184;
    netDayOfYear = 0;
    difficulty = 0;
    backToMain = false;
    OpenFestivalActive = false;
    firstEnterMain = false;
    popSaveBoxLayer = false;
}
