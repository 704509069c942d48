/*
 * Destroys the singletons first, so whatever their destructors change in the static settings is
 * overwritten afterwards.
 */
#include "shell/ProcessState.h"

#include "shell/BaseSingelton.h"
#include "shell/Global.h"
#include "shell/LifeMgr.h"
#include "shell/Utils.h"

void ResetProcessState() {
    ResetSingletons();
    Global::Reset();
    LifeMgr::Max_Life = 5;
    Utils::isLoadAding = false;
}
