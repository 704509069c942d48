/*
 * Keeps typed settings in memory and mirrors them to a JSON file. The file is loaded on first use,
 * as each getter and setter calls EnsureOpen first. Every change rewrites the whole file through
 * WriteFileAtomic, so there is no separate save step.
 */
#include "engine/store/Prefs.h"

#include <nlohmann/json.hpp>

#include "engine/store/AtomicFile.h"
#include "engine/store/DataDir.h"
#include "engine/util/Log.h"

namespace engine {

Prefs& Prefs::Instance() {
    static Prefs p;
    return p;
}

void Prefs::Open(const std::filesystem::path& file) {
    file_ = file;
    values_.clear();
    // Set before reading, so a missing or unreadable file also counts as opened and is not tried
    // again on each access.
    open_ = true;
    auto text = ReadFile(file);
    if (!text) return;
    // With exceptions turned off, a syntax error gives a discarded value, tested below.
    nlohmann::json j = nlohmann::json::parse(*text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        LogError("stored settings " + file.string() + " are unreadable; starting from defaults");
        return;
    }
    for (auto& [k, v] : j.items()) {
        // Each value is stored as {"i": n}, {"f": x} or {"s": "..."} so the type survives a round trip.
        if (!v.is_object() || v.size() != 1) continue;
        if (v.contains("i") && v["i"].is_number_integer()) values_[k] = v["i"].get<int>();
        else if (v.contains("f") && v["f"].is_number()) values_[k] = v["f"].get<float>();
        else if (v.contains("s") && v["s"].is_string()) values_[k] = v["s"].get<std::string>();
    }
}

void Prefs::EnsureOpen() const {
    // Lets the const getters load the file on first use.
    if (!open_) const_cast<Prefs*>(this)->Open(DataDir() / "prefs.json");
}

void Prefs::Flush() {
    nlohmann::json j = nlohmann::json::object();
    for (auto& [k, v] : values_) {
        // The inner pair becomes an object, so the int 3 is stored as {"i": 3}.
        if (auto* i = std::get_if<int>(&v)) j[k] = {{"i", *i}};
        else if (auto* f = std::get_if<float>(&v)) j[k] = {{"f", *f}};
        else j[k] = {{"s", std::get<std::string>(v)}};
    }
    std::string err;
    // A failed write is only logged: the values stay in memory, and the next successful Flush
    // writes them too.
    if (!WriteFileAtomic(file_, j.dump(1), &err)) LogError("cannot write stored settings: " + err);
}

int Prefs::GetInt(const std::string& key, int fallback) const {
    EnsureOpen();
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    // Types are not converted: a key stored with SetFloat gives the fallback here.
    if (auto* i = std::get_if<int>(&it->second)) return *i;
    return fallback;
}

float Prefs::GetFloat(const std::string& key, float fallback) const {
    EnsureOpen();
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    if (auto* f = std::get_if<float>(&it->second)) return *f;
    return fallback;
}

std::string Prefs::GetString(const std::string& key, const std::string& fallback) const {
    EnsureOpen();
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    if (auto* s = std::get_if<std::string>(&it->second)) return *s;
    return fallback;
}

void Prefs::SetInt(const std::string& key, int value) {
    // Has to precede the change, since Open clears values_ and would discard it.
    EnsureOpen();
    values_[key] = value;
    Flush();
}
void Prefs::SetFloat(const std::string& key, float value) {
    EnsureOpen();
    values_[key] = value;
    Flush();
}
void Prefs::SetString(const std::string& key, const std::string& value) {
    EnsureOpen();
    values_[key] = value;
    Flush();
}
bool Prefs::HasKey(const std::string& key) const {
    EnsureOpen();
    return values_.count(key) != 0;
}
void Prefs::DeleteKey(const std::string& key) {
    EnsureOpen();
    // An absent key costs no write.
    if (values_.erase(key)) Flush();
}
void Prefs::DeleteAll() {
    // Needed even though everything is dropped: it sets the path Flush writes to and keeps a later
    // access from loading over the cleared map.
    EnsureOpen();
    values_.clear();
    Flush();
}

}  // namespace engine
