#pragma once
// Process-wide state of the game shell, and a way back to how a fresh process starts.

// Destroys every singleton (save data, event bus, popup queue, ...) and returns Global, the lives maximum
// and the toast flag to their start values. Tests call it between cases.
void ResetProcessState();
