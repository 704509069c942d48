/*
 * Keeps a room's steps in two forms: a keyed collection searched by name, and a flat list.
 * DictToList copies the collection into the list, and ListToDict rebuilds the collection from it.
 * Keys aren't carried across, so each step's stepName must match its key to survive the round
 * trip.
 */
#include "shell/SaveData.h"

StepData* StepDictionary::Find(std::string_view key) {
    for (auto& e : entries_) {
        if (e.first == key) return &e.second;
    }
    return nullptr;
}

const StepData* StepDictionary::Find(std::string_view key) const {
    for (const auto& e : entries_) {
        if (e.first == key) return &e.second;
    }
    return nullptr;
}

StepData& StepDictionary::operator[](std::string_view key) {
    if (StepData* s = Find(key)) return *s;
    // The key isn't copied into the new step's stepName; the caller sets that.
    entries_.emplace_back(std::string(key), StepData{});
    return entries_.back().second;
}

void StepDictionary::Add(std::string key, StepData value) {
    if (!TryAdd(std::move(key), std::move(value))) {
        throw SaveDataError("a step with the same name has already been added");
    }
}

bool StepDictionary::TryAdd(std::string key, StepData value) {
    if (Find(key)) return false;
    entries_.emplace_back(std::move(key), std::move(value));
    return true;
}

bool StepDictionary::Remove(std::string_view key) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->first == key) {
            entries_.erase(it);
            return true;
        }
    }
    return false;
}

void RoomData::DictToList() {
    std::vector<StepData> list;
    list.reserve(steps.size());
    for (const auto& [name, step] : steps) list.push_back(step);
    stepList = std::move(list);
}

void RoomData::ListToDict() {
    // A null list leaves steps untouched, whereas an empty one replaces them with nothing.
    if (!stepList) return;
    // Built aside so that a duplicate name throws before steps or stepList change.
    StepDictionary fresh;
    for (const StepData& s : *stepList) {
        if (!fresh.TryAdd(s.stepName, s)) {
            throw SaveDataError("room " + std::to_string(roomId) + " lists the step \"" + s.stepName +
                                "\" twice");
        }
    }
    steps = std::move(fresh);
    // The list stays non-null but empty, so run DictToList before calling this again, or steps
    // will be emptied.
    stepList->clear();
}
