#pragma once
// Owner of the player's SaveData: loaded from the save file on first use (first-run values when there is
// none), changed in place by the game, written back whole at the save points.
#include <filesystem>
#include <memory>

#include "shell/BaseSingelton.h"
#include "shell/SaveData.h"

class SaveManager : public BaseSingelton<SaveManager> {
  public:
    // The save file: the data folder followed by "/GameConfig.save".
    static std::filesystem::path SavePath();

    // Reads the save file, or builds the first-run tree when there is none. A file that cannot be read
    // is logged, kept beside the save under a name that says so, and the game starts from first-run data.
    void LoadGameData();
    // Writes the whole tree (loading first if nothing is loaded). The old file is replaced only once the
    // new one is complete; on failure the error is logged and false returned, memory untouched.
    bool SaveGameData();

    // The records, loaded on first access; callers change them in place.
    SaveData& GetSaveData();
    WalletData& GetWalletData();
    SingleData& GetSingleData();
    GameProgress& GetGameProgress();
    // Replace a sub-record (loading first if needed).
    void SetWalletData(WalletData data);
    void SetGameProgress(GameProgress data);

    // Builds the first-run tree in memory; does not write the file.
    void InitFirstGameData();

    // Spends one life: nothing while unlimited lives run; at full lives the regeneration clock starts now;
    // never below zero.
    void UseOneLife();
    // Adds `num` seconds of unlimited lives, starting a period now if none runs.
    void SetUnlimit(int num);
    // Ends unlimited lives.
    void ResetUnlimit();
    // Unlimited lives run, or lives are at the maximum.
    bool IsFullLife();
    // No unlimited lives and no lives left.
    bool IsNoEnoughLife();
    // Ends the pass season's gains: level, experience, gold pass and both claim lists.
    void ResetPassStatus();

    // Position, in the first festival house, of the room whose roomId is festivalRoom; -1 if none.
    int GetRoomId();
    // Position, in the first festival house, of the room whose roomId is `index`; -1 if none.
    int GetRoomId(int index);
    // The festival room last entered is not the running event's room.
    bool NotActivyRoom();
    // Festival coins of the room found by GetRoomId(), or 0.
    int GetFestivaCoin();
    // Adds festival coins to the festival room `index`, or to the wallet when there is no such room.
    void AddFestivaCoin(int num, int index);

    // Whether the tree is in memory.
    bool IsLoaded() const { return data_ != nullptr; }

  private:
    friend class BaseSingelton<SaveManager>;
    SaveManager() = default;

    std::unique_ptr<SaveData> data_;
};
