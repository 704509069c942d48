#pragma once
// The board's debug check: what must hold between passes. The clearing code and the simulator call it after
// every pass; an empty list means the board is sound.
#include <string>
#include <vector>

class GameControl;

// Every broken invariant of the board, one readable line each.
std::vector<std::string> CheckInvariants(const GameControl& gc);
