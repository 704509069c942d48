#pragma once
// Small shared types of the board: the special kind of a piece, the four swap directions and the kinds of
// objects a level file lists (the level editor offers them in its lists).
#include <array>

// The special kind of a piece; plain pieces are No_Clear.
enum class SpecialType : int {
    No_Clear = 0,
    Row_Clear = 1,
    Col_Clear = 2,
    Area_Clear = 3,
    Color_Clear = 4,
    Fly_Clear = 5
};

// Swap and neighbour directions: Left is r - 1, Down is c - 1, Right is r + 1, Up is c + 1.
enum class Direction : int { Left = 1, Down = 2, Right = 3, Up = 4 };

// Kinds of objects in a level file's lists (and in the editor's object chooser).
enum class ObjectType : int {
    TP = -1,
    BORAD = 0,
    BOX = 1,
    OBSTACLE = 2,
    FLOOR = 3,
    CAGE = 4,
    PaoPao = 5,
    GRASS = 6,
    RUBBER = 7,
    ICE = 8,
    SETUP = 9,
};

// Largest board a level can use in either direction; every layer is allocated at this size.
inline constexpr int kMapCapacity = 11;

// One board layer, indexed [r][c] (r from the left, c from the bottom).
template <class T>
using Layer = std::array<std::array<T, kMapCapacity>, kMapCapacity>;
