#pragma once
// Tags of the event bus. The numbers are fixed: tags nobody fires keep theirs.
#include <cstdint>

enum class EventType : int32_t {
    ON_HOUSE_ITEM_MOVE = 0,
    ON_STEPBTN_CANCEL = 1,  // a tap in the room outside the step buttons
    ON_STEP_SELECTION_OPEN = 2,
    ON_STEP_SELECTION_CLOSE = 3,
    ON_LEVEL_CHANGED = 4,  // int32: id of the house chosen
    ON_GOLD_CHANGED = 5,
    ON_ENERGY_CHANGED = 6,
    ON_DIAMOND_CHANGED = 7,
    ON_BUY_STEP = 8,  // the step's purchase record
    JUMP_SCENE = 9,
    SCROLL_TO_HOUSE = 10,         // int32: room id of the house item
    ON_SELECT_TOGGLE_CLICK = 11,  // int32: index of the style
    ON_NEXT_ROOM = 12,
    HIDE_MAIN_BTN = 13,
    SHOW_MAIN_BTN = 14,
    SET_PROGRESS = 15,
    REWARD_GIFTBOX = 16,  // int32: reward type of the bar's gift
    ON_GET_REWARD = 17,   // reward map: reward code -> amount
    ON_UPDATE_GAME = 18,
    ON_CHANGE_LANGUAGE = 19,
    ON_BUY_GOLDPASS = 20,
    COMPLETE_STEP_GUIDE = 21,  // the step just bought
    ON_FESTIVAL_CHANGED = 22,
    ON_NEXT_UI = 23,  // the queued popup that is closing (engine::Node*), or none
};

// Number of tags.
inline constexpr int kEventTypeCount = 24;
