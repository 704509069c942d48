#pragma once
// The player's persisted records: the wallet, the feature counters and the home's progress, kept together
// under SaveData and written whole to the save file. Field names and order are those of the save file and
// of the cloud copy, so they must not be renamed or reordered.
#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Raised for save data that cannot be taken in: a save file whose tree is not a SaveData, cloud or tool
// JSON of the wrong shape, duplicate step names. The message names the offending field.
class SaveDataError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// One decoration step of a room.
struct StepData {
    bool isUnlock = false;
    int32_t selectIndex = 0;
    bool watchVideo = false;
    std::string stepName;
    int64_t lastTime = 0;

    bool operator==(const StepData&) const = default;
};

// A room's steps by step name, enumerated in insertion order as the game's dictionary is (the order is
// what the cloud list and the save file keep).
class StepDictionary {
  public:
    using Entry = std::pair<std::string, StepData>;

    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }
    auto begin() { return entries_.begin(); }
    auto end() { return entries_.end(); }

    bool ContainsKey(std::string_view key) const { return Find(key) != nullptr; }
    // The step stored under `key`, or nullptr.
    StepData* Find(std::string_view key);
    const StepData* Find(std::string_view key) const;
    // The step under `key`, added as a new step at the end when missing (the indexer's set).
    StepData& operator[](std::string_view key);
    // Adds a new key; throws SaveDataError when it is already present.
    void Add(std::string key, StepData value);
    // Adds a new key; false (and nothing changed) when it is already present.
    bool TryAdd(std::string key, StepData value);
    bool Remove(std::string_view key);
    void Clear() { entries_.clear(); }

    bool operator==(const StepDictionary&) const = default;

  private:
    std::vector<Entry> entries_;
};

// One room of a house. `steps` is the run-time and save-file form; `stepList` carries the same steps in
// the cloud copy and is absent or empty otherwise.
struct RoomData {
    int32_t roomId = 0;
    int32_t festivalGold = 0;
    bool isUnlock = false;
    StepDictionary steps;
    std::optional<std::vector<StepData>> stepList;

    // Before an upload: stepList := the values of steps, in dictionary order.
    void DictToList();
    // After a download: when stepList is present, steps := stepList keyed by stepName, then stepList is
    // emptied. A duplicate name throws SaveDataError and leaves the room as it was.
    void ListToDict();

    bool operator==(const RoomData&) const = default;
};

// One house of the home.
struct Level {
    bool isUnlock = false;
    std::vector<RoomData> roomDatas;

    bool operator==(const Level&) const = default;
};

// Progress of the home decoration.
struct GameProgress {
    int32_t currentLevel = 0;
    int32_t currentRoom = 0;
    int32_t selectLevel = 0;
    int32_t selectRoom = 0;
    std::vector<Level> levelDatas;
    std::optional<std::vector<Level>> festivalDatas;  // absent until the festival home first opens
    int32_t festivalRoom = 0;
    int32_t festivalIndex = 0;

    bool operator==(const GameProgress&) const = default;
};

// Number of booster kinds counted in WalletData::toolNums.
inline constexpr size_t kToolKinds = 7;

// Currencies, lives, level reached and booster counts.
struct WalletData {
    int32_t gold = 0;
    int32_t diamond = 0;
    int32_t energy = 0;
    int32_t gameLevel = 0;
    std::array<int32_t, kToolKinds> toolNums{};  // element k counts the booster of reward code k + 1
    bool removeAds = false;
    int32_t festivalGold = 0;

    bool operator==(const WalletData&) const = default;
};

// Counters, flags and timers of the individual features. Times are local seconds.
struct SingleData {
    int32_t storySection = 0;
    int32_t m3gGuide = 0;
    int64_t lastTime = 0;
    bool unlimitOpen = false;
    int64_t unlimitTime = 0;
    int32_t unlimitNum = 0;
    int32_t videoNum = 0;
    int32_t videoDay = 0;
    int32_t packId = 0;
    int32_t packCountTime = 0;
    int64_t packTime = 0;
    int32_t winCount = -1;  // -1 until the win streak has been shown
    bool winStreakOpen = false;
    int32_t dailyDay = -1;  // -1 until the first daily reward
    int32_t dailyNum = 0;
    int32_t dailyTotal = 0;
    int32_t passLv = 0;
    int32_t passExp = 0;
    int32_t passPlayCount = 0;
    bool buyGoldPass = false;
    int32_t passStartDay = 0;
    std::vector<int32_t> passFreeClaimList;
    std::vector<int32_t> passGoldClaimList;
    int32_t languageId = 0;
    int32_t openSummerTime = 0;
    int32_t videoPumpkinNum = 0;
    int32_t videoPumpkinDay = 0;

    bool operator==(const SingleData&) const = default;
};

// The whole persisted tree.
struct SaveData {
    WalletData walletData;
    SingleData singleData;
    GameProgress gameProgress;

    bool operator==(const SaveData&) const = default;
};
