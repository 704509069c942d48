#pragma once
// Stored settings: a small persistent key-value store (ints, floats, strings) kept apart from the save file.
// Every change is written through at once with an atomic replace, so a crash never loses or corrupts it.
#include <filesystem>
#include <map>
#include <string>
#include <variant>

namespace engine {

class Prefs {
public:
    // The store of the process, in DataDir()/prefs.json; opened on first use.
    static Prefs& Instance();
    // Reopens from a given file (tests, and the data folder chosen on the command line).
    void Open(const std::filesystem::path& file);

    // The stored value, or `fallback` when the key is missing or holds another type.
    int GetInt(const std::string& key, int fallback = 0) const;
    float GetFloat(const std::string& key, float fallback = 0.0f) const;
    std::string GetString(const std::string& key, const std::string& fallback = "") const;
    // Stores a value (replacing one of any type) and writes the file at once.
    void SetInt(const std::string& key, int value);
    void SetFloat(const std::string& key, float value);
    void SetString(const std::string& key, const std::string& value);
    // Whether the key holds a value of any type.
    bool HasKey(const std::string& key) const;
    // Forgets one key, or every key; the file is written at once.
    void DeleteKey(const std::string& key);
    void DeleteAll();

private:
    using Value = std::variant<int, float, std::string>;
    void EnsureOpen() const;
    void Flush();
    mutable bool open_ = false;
    mutable std::filesystem::path file_;
    mutable std::map<std::string, Value> values_;
};

}  // namespace engine
