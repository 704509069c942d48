#pragma once
// Keys of the stored settings (engine::Prefs), kept apart from the save file. Values are ints unless noted.

namespace PrefKeys {
inline constexpr const char* new_user = "new_user";                        // 1 once the first house exists
inline constexpr const char* UserId = "UserId";                            // string: linked account's id
inline constexpr const char* first_video = "first_video";                  // first rewarded video done
inline constexpr const char* is_music = "is_music";                        // music on (1) or off (0)
inline constexpr const char* is_sound = "is_sound";                        // sound effects on (1) or off (0)
inline constexpr const char* first_load_language = "first_load_language";  // language chosen once
inline constexpr const char* rate = "rate";                                // rating popup answered
inline constexpr const char* Reserve_total = "Reserve_total";              // diamonds in the gold reserve
inline constexpr const char* baby_room_compelte = "baby_room_compelte";    // a festival room completed
inline constexpr const char* buy_festival_room = "buy_festival_room";      // festival room bought
inline constexpr const char* limited_buy_bear = "limited_buy_bear";        // one-time festival offer taken
}  // namespace PrefKeys
