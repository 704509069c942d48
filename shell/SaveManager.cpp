/*
 * Holds the one in-memory save tree and moves it to and from the save file. The accessors go
 * through GetSaveData, which loads on first use, so the game rules below, for lives, the pass and
 * festival coins, can run without an explicit load. They change memory only; nothing reaches the
 * disk until SaveGameData encodes the whole tree. Loading ends with a usable tree, either decoded
 * or built by InitFirstGameData, and an unreadable file is moved aside before the new tree can be
 * saved over it.
 */
#include "shell/SaveManager.h"

#include <system_error>

#include "engine/store/AtomicFile.h"
#include "engine/store/DataDir.h"
#include "engine/util/Log.h"
#include "shell/LifeMgr.h"
#include "shell/LocalTime.h"
#include "shell/SaveCodec.h"

namespace {

// Moves an unreadable save aside so the next save point cannot overwrite it; returns where it went.
std::filesystem::path KeepAside(const std::filesystem::path& file) {
    const LocalDateTime t = LocalNow();
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    std::filesystem::path target;
    std::error_code ec;
    // Finds a free name: GameConfig.save.unreadable-20300102-030405 first, then the same with -1,
    // -2 and so on when several files are set aside within one second.
    for (int n = 0;; ++n) {
        std::string name = file.string();
        name += ".unreadable-";
        name += stamp;
        if (n) {
            name += '-';
            name += std::to_string(n);
        }
        target = name;
        if (!std::filesystem::exists(target, ec)) break;
    }
    std::filesystem::rename(file, target, ec);
    if (!ec) return target;
    // When the rename fails a copy is tried, which leaves the original in place. An empty path
    // tells the caller that neither worked.
    std::filesystem::copy_file(file, target, ec);
    if (!ec) return target;
    return {};
}

}  // namespace

std::filesystem::path SaveManager::SavePath() {
    return engine::DataDir().string() + "/GameConfig.save";
}

void SaveManager::LoadGameData() {
    const std::filesystem::path path = SavePath();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        InitFirstGameData();
        return;
    }
    std::string problem;
    if (auto bytes = engine::ReadFile(path)) {
        try {
            std::vector<std::string> notes;
            // Decoded into a separate tree, so an exception leaves data_ as it was.
            auto data = std::make_unique<SaveData>(DecodeSave(*bytes, &notes));
            for (const std::string& n : notes) engine::LogInfo("save file: " + n);
            data_ = std::move(data);
            return;
        } catch (const std::exception& e) {
            problem = e.what();
        }
    } else {
        problem = "cannot open " + path.string();
    }
    engine::LogError("the save file cannot be read: " + problem);
    // Must come before the first-run tree is put in place, because the next SaveGameData writes to
    // this same path.
    const std::filesystem::path kept = KeepAside(path);
    if (kept.empty()) {
        engine::LogError("could not keep the unreadable save file aside; the next save replaces it");
    } else {
        engine::LogError("the unreadable save file is kept as " + kept.string() +
                         "; starting from a new game");
    }
    InitFirstGameData();
}

bool SaveManager::SaveGameData() {
    // Loads first when nothing is in memory, so an early save writes back the player's existing
    // data and not a blank tree.
    const SaveData& data = GetSaveData();
    std::string bytes;
    std::string error;
    try {
        // Encoding finishes before the file is touched, so a failure here leaves the old save
        // intact.
        bytes = EncodeSave(data);
    } catch (const std::exception& e) {
        engine::LogError(std::string("cannot encode the save: ") + e.what());
        return false;
    }
    if (!engine::WriteFileAtomic(SavePath(), bytes, &error)) {
        engine::LogError("cannot write the save file: " + error);
        return false;
    }
    engine::LogInfo("Save Successful!");
    return true;
}

// The reference lasts until LoadGameData or InitFirstGameData installs another tree; callers must
// not hold it, or a reference to a sub-record, across those calls.
SaveData& SaveManager::GetSaveData() {
    if (!data_) LoadGameData();
    return *data_;
}

WalletData& SaveManager::GetWalletData() {
    return GetSaveData().walletData;
}
SingleData& SaveManager::GetSingleData() {
    return GetSaveData().singleData;
}
GameProgress& SaveManager::GetGameProgress() {
    return GetSaveData().gameProgress;
}
void SaveManager::SetWalletData(WalletData data) {
    GetSaveData().walletData = std::move(data);
}
void SaveManager::SetGameProgress(GameProgress data) {
    GetSaveData().gameProgress = std::move(data);
}

void SaveManager::InitFirstGameData() {
    // Every other field starts at its declared default: no home progress, no festival, no flags.
    auto d = std::make_unique<SaveData>();
    WalletData& w = d->walletData;
    w.energy = 5;
    w.gold = 500;
    w.gameLevel = 1;
    w.toolNums.fill(3);
    // Starts the life clock at the first run instead of at zero, which would look like a very long
    // time elapsed.
    d->singleData.lastTime = LocalSecondsNow();
    data_ = std::move(d);
}

void SaveManager::UseOneLife() {
    SingleData& s = GetSingleData();
    WalletData& w = GetWalletData();
    if (s.unlimitOpen) return;
    // Tested before the decrement, while the count still shows full lives. Below the maximum the
    // clock is already running, and restarting it would discard the time waited so far.
    if (w.energy == LifeMgr::Max_Life) s.lastTime = LocalSecondsNow();
    // A level lost just after unlimited lives ran out may find no life left; the count never goes negative.
    if (w.energy > 0) w.energy -= 1;
}

void SaveManager::SetUnlimit(int num) {
    SingleData& s = GetSingleData();
    if (!s.unlimitOpen) {
        s.unlimitOpen = true;
        s.unlimitTime = LocalSecondsNow();
    }
    // Extending a running period adds to its length and keeps its start: 600 and then 300 give 900
    // seconds counted from the first call.
    s.unlimitNum += num;
}

void SaveManager::ResetUnlimit() {
    SingleData& s = GetSingleData();
    s.unlimitOpen = false;
    // Cleared so that the next SetUnlimit does not add to the old length; unlimitTime can stay,
    // since that call overwrites it.
    s.unlimitNum = 0;
}

bool SaveManager::IsFullLife() {
    if (GetSingleData().unlimitOpen) return true;
    return GetWalletData().energy == LifeMgr::Max_Life;
}

bool SaveManager::IsNoEnoughLife() {
    return !GetSingleData().unlimitOpen && GetWalletData().energy <= 0;
}

void SaveManager::ResetPassStatus() {
    SingleData& s = GetSingleData();
    s.passLv = 0;
    s.passExp = 0;
    s.buyGoldPass = false;
    s.passFreeClaimList = {};
    s.passGoldClaimList = {};
}

int SaveManager::GetRoomId() {
    return GetRoomId(GetGameProgress().festivalRoom);
}

// The argument is a roomId and the result a position in roomDatas: with roomIds 4 and 7, passing 7
// returns 1. With equal ids the first room wins.
int SaveManager::GetRoomId(int index) {
    const GameProgress& g = GetGameProgress();
    if (!g.festivalDatas || g.festivalDatas->empty()) return -1;
    const auto& rooms = g.festivalDatas->front().roomDatas;
    for (size_t i = 0; i < rooms.size(); ++i) {
        if (rooms[i].roomId == index) return static_cast<int>(i);
    }
    return -1;
}

bool SaveManager::NotActivyRoom() {
    const GameProgress& g = GetGameProgress();
    return g.festivalRoom != g.festivalIndex;
}

int SaveManager::GetFestivaCoin() {
    const int i = GetRoomId();
    if (i < 0) return 0;
    // A position of 0 or more proves that festivalDatas is present and not empty, so neither needs
    // checking again.
    return GetGameProgress().festivalDatas->front().roomDatas[static_cast<size_t>(i)].festivalGold;
}

void SaveManager::AddFestivaCoin(int num, int index) {
    const int i = GetRoomId(index);
    if (i < 0) {
        GetWalletData().festivalGold += num;
        return;
    }
    GetGameProgress().festivalDatas->front().roomDatas[static_cast<size_t>(i)].festivalGold += num;
}
