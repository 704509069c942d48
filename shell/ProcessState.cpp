#include "shell/ProcessState.h"

#include "shell/BaseSingelton.h"
#include "shell/Global.h"
#include "shell/LifeMgr.h"

void ResetProcessState() {
    ResetSingletons();
    Global::Reset();
    LifeMgr::Max_Life = 5;
}
