/*
 * Turns the save records into JSON and back through one field list per record. A Fields overload
 * offers a record's members to a visitor: Writer stores each under its key, Reader looks the key
 * up and converts what it finds. Both recurse through overloaded Convert methods, and the record
 * overload starts a fresh visitor for a nested object, so a field added to a list is both written
 * and read. The form travels down with the visitors and decides whether a room's steps take part;
 * the mode, which only Reader carries, decides how gaps and extras are treated.
 */
#include "shell/SaveJson.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

using Json = nlohmann::ordered_json;

namespace {

// ---- the field lists, shared by writing and reading ----

template <class V>
void Fields(V& v, WalletData& w) {
    // ordered_json keeps insertion order, so the order of these calls is the order of the keys in
    // the output. A changed key no longer matches stored copies: a lenient read then leaves the
    // member at its default.
    v("gold", w.gold), v("diamond", w.diamond), v("energy", w.energy), v("gameLevel", w.gameLevel);
    v("toolNums", w.toolNums), v("removeAds", w.removeAds), v("festivalGold", w.festivalGold);
}

template <class V>
void Fields(V& v, SingleData& s) {
    v("storySection", s.storySection), v("m3gGuide", s.m3gGuide), v("lastTime", s.lastTime);
    v("unlimitOpen", s.unlimitOpen), v("unlimitTime", s.unlimitTime), v("unlimitNum", s.unlimitNum);
    v("videoNum", s.videoNum), v("videoDay", s.videoDay), v("packId", s.packId);
    v("packCountTime", s.packCountTime), v("packTime", s.packTime), v("winCount", s.winCount);
    v("winStreakOpen", s.winStreakOpen), v("dailyDay", s.dailyDay), v("dailyNum", s.dailyNum);
    v("dailyTotal", s.dailyTotal), v("passLv", s.passLv), v("passExp", s.passExp);
    v("passPlayCount", s.passPlayCount), v("buyGoldPass", s.buyGoldPass), v("passStartDay", s.passStartDay);
    v("passFreeClaimList", s.passFreeClaimList), v("passGoldClaimList", s.passGoldClaimList);
    v("languageId", s.languageId), v("openSummerTime", s.openSummerTime);
    v("videoPumpkinNum", s.videoPumpkinNum), v("videoPumpkinDay", s.videoPumpkinDay);
}

template <class V>
void Fields(V& v, GameProgress& g) {
    v("currentLevel", g.currentLevel), v("currentRoom", g.currentRoom), v("selectLevel", g.selectLevel);
    v("selectRoom", g.selectRoom), v("levelDatas", g.levelDatas), v("festivalDatas", g.festivalDatas);
    v("festivalRoom", g.festivalRoom), v("festivalIndex", g.festivalIndex);
}

template <class V>
void Fields(V& v, Level& l) {
    v("isUnlock", l.isUnlock), v("roomDatas", l.roomDatas);
}

template <class V>
void Fields(V& v, RoomData& r) {
    v("roomId", r.roomId), v("festivalGold", r.festivalGold), v("isUnlock", r.isUnlock);
    // In the cloud form this key is not offered to the visitor at all, so a lenient read ignores a
    // steps object and a strict one rejects it as unexpected.
    if (v.form == JsonForm::Tool) v("steps", r.steps);
    v("stepList", r.stepList);
}

template <class V>
void Fields(V& v, StepData& s) {
    v("isUnlock", s.isUnlock), v("selectIndex", s.selectIndex), v("watchVideo", s.watchVideo);
    v("stepName", s.stepName), v("lastTime", s.lastTime);
}

template <class V>
void Fields(V& v, SaveData& d) {
    v("walletData", d.walletData), v("singleData", d.singleData), v("gameProgress", d.gameProgress);
}

// ---- writing ----

struct Writer {
    JsonForm form;
    // The object being filled. It is null in the Writer that starts a conversion, which may only
    // be used through Convert.
    Json* out;

    template <class T>
    void operator()(const char* key, const T& value) {
        (*out)[key] = Convert(value);
    }

    Json Convert(int32_t v) const { return v; }
    Json Convert(int64_t v) const { return v; }
    Json Convert(bool v) const { return v; }
    Json Convert(const std::string& v) const { return v; }
    template <size_t N>
    Json Convert(const std::array<int32_t, N>& a) const {
        Json j = Json::array();
        for (int32_t x : a) j.push_back(x);
        return j;
    }
    template <class T>
    Json Convert(const std::vector<T>& list) const {
        Json j = Json::array();
        for (const T& x : list) j.push_back(Convert(x));
        return j;
    }
    template <class T>
    Json Convert(const std::optional<T>& o) const {
        // An absent list is written as null and an empty one as [], so the two stay distinct when
        // read back.
        return o ? Convert(*o) : Json(nullptr);
    }
    Json Convert(const StepDictionary& steps) const {
        Json j = Json::object();
        for (const auto& [name, step] : steps) j[name] = Convert(step);
        return j;
    }
    // Catch-all for records. The plain overloads and the more specialised templates win over it,
    // so a member of a new scalar type needs its own Convert; without one it lands here and fails
    // to compile for want of a Fields overload.
    template <class R>
    Json Convert(const R& record) const {
        Json j = Json::object();
        Writer w{form, &j};
        Fields(w, const_cast<R&>(record));  // the visitor only reads
        return j;
    }
};

// ---- reading ----

struct Reader {
    JsonForm form;
    JsonRead mode;
    const Json* in;
    std::string path;
    // Number of offered keys that were present in the object; Finish compares it with the object's
    // size.
    size_t seen = 0;
    // The views point at the string literals in the Fields lists, so they stay valid without
    // copies.
    std::vector<std::string_view> keys{};

    [[noreturn]] void Fail(const std::string& where, const std::string& what) const {
        throw SaveDataError((where.empty() ? std::string("the top level") : where) + ": " + what);
    }
    // Sub and At build the path shown in errors: "levelDatas" under "gameProgress", then element
    // 0, then its flag gives gameProgress.levelDatas[0].isUnlock.
    std::string Sub(const char* key) const { return path.empty() ? key : path + "." + key; }
    static std::string At(const std::string& p, size_t i) { return p + "[" + std::to_string(i) + "]"; }

    template <class T>
    void operator()(const char* key, T& value) {
        keys.emplace_back(key);
        auto it = in->find(key);
        if (it == in->end()) {
            // Throwing here means that a strict read reaches Finish only when each listed key was
            // found.
            if (mode == JsonRead::Strict) Fail(Sub(key), "missing");
            return;
        }
        ++seen;
        Convert(*it, value, Sub(key));
    }

    void Finish() const {
        // With no key missing, a differing count can only mean extra keys. The search below then
        // finds the first one to name it in the message.
        if (mode == JsonRead::Strict && seen != in->size()) {
            for (auto it = in->begin(); it != in->end(); ++it) {
                bool known = false;
                for (std::string_view k : keys) known = known || k == it.key();
                if (!known) Fail(path, "unexpected key \"" + it.key() + "\"");
            }
        }
    }

    template <class I>
    I Integer(const Json& j, const std::string& p, const char* want) const {
        // The parser stores non-negative whole numbers as unsigned, so they are checked apart:
        // fetched as int64, a value above the int64 maximum would wrap to a negative number. For
        // an int32, 2147483648 is refused here.
        if (j.is_number_integer()) {
            if (j.is_number_unsigned()) {
                const uint64_t u = j.get<uint64_t>();
                if (u > static_cast<uint64_t>(std::numeric_limits<I>::max()))
                    Fail(p, std::string("out of range for ") + want);
                return static_cast<I>(u);
            }
            const int64_t v = j.get<int64_t>();
            if (v < std::numeric_limits<I>::min() || v > std::numeric_limits<I>::max()) {
                Fail(p, std::string("out of range for ") + want);
            }
            return static_cast<I>(v);
        }
        if (j.is_number_float()) {
            // The cloud database may hand whole numbers back as floats.
            const double d = j.get<double>();
            // Both bounds are powers of two and exact as doubles, which the int64 maximum is not;
            // hence the upper test uses the negated minimum and excludes it. For an int32, 5.0
            // gives 5, while 5.5 and 2147483648.0 are refused. NaN fails the first test because it
            // differs from itself.
            if (std::trunc(d) != d || d < static_cast<double>(std::numeric_limits<I>::min()) ||
                d >= -static_cast<double>(std::numeric_limits<I>::min())) {
                Fail(p, std::string("expected ") + want);
            }
            return static_cast<I>(d);
        }
        Fail(p, std::string("expected ") + want);
    }

    void Convert(const Json& j, int32_t& out, const std::string& p) const {
        out = Integer<int32_t>(j, p, "an int32");
    }
    void Convert(const Json& j, int64_t& out, const std::string& p) const {
        out = Integer<int64_t>(j, p, "an int64");
    }
    void Convert(const Json& j, bool& out, const std::string& p) const {
        if (!j.is_boolean()) Fail(p, "expected true or false");
        out = j.get<bool>();
    }
    void Convert(const Json& j, std::string& out, const std::string& p) const {
        if (!j.is_string()) Fail(p, "expected a string");
        out = j.get<std::string>();
    }
    template <size_t N>
    void Convert(const Json& j, std::array<int32_t, N>& out, const std::string& p) const {
        if (!j.is_array()) Fail(p, "expected an array of " + std::to_string(N) + " int32 values");
        if (mode == JsonRead::Strict && j.size() != N)
            Fail(p, "expected exactly " + std::to_string(N) + " values");
        // A lenient read takes any length: missing elements become 0 and surplus ones are dropped,
        // so [3, 3] read into seven slots gives 3, 3, 0, 0, 0, 0, 0.
        out.fill(0);
        for (size_t i = 0; i < j.size() && i < N; ++i) Convert(j[i], out[i], At(p, i));
    }
    template <class T>
    void Convert(const Json& j, std::vector<T>& out, const std::string& p) const {
        // Emptied first so that resize builds fresh elements; otherwise keys missing from the JSON
        // would leave old values in reused ones.
        out.clear();
        if (j.is_null() && mode == JsonRead::Lenient) return;
        if (!j.is_array()) Fail(p, "expected an array");
        out.resize(j.size());
        for (size_t i = 0; i < j.size(); ++i) Convert(j[i], out[i], At(p, i));
    }
    template <class T>
    void Convert(const Json& j, std::optional<T>& out, const std::string& p) const {
        // Null is settled before the inner list is converted, so it is accepted in strict mode
        // too, where a plain list refuses it.
        if (j.is_null()) {
            out.reset();
            return;
        }
        out.emplace();
        Convert(j, *out, p);
    }
    void Convert(const Json& j, StepDictionary& out, const std::string& p) const {
        out.Clear();
        if (!j.is_object()) Fail(p, "expected an object of steps keyed by step name");
        for (auto it = j.begin(); it != j.end(); ++it) {
            StepData s;
            // The step goes through the record overload, with its quoted name added to the path.
            Convert(it.value(), s, p + ".\"" + it.key() + "\"");
            if (!out.TryAdd(it.key(), std::move(s))) Fail(p, "the step \"" + it.key() + "\" appears twice");
        }
    }
    template <class R>
    void Convert(const Json& j, R& out, const std::string& p) const {
        if (!j.is_object()) Fail(p, "expected an object");
        // The nested Reader has its own key list and count, so Finish judges this object alone.
        Reader r{form, mode, &j, p};
        Fields(r, out);
        r.Finish();
    }
};

template <class R>
R Read(const Json& j, JsonForm form, JsonRead mode) {
    // Filled locally, so a failure halfway throws the partial record away and the caller's data is
    // not touched.
    R r;
    Reader reader{form, mode, &j, ""};
    reader.Convert(j, r, "");
    return r;
}

}  // namespace

Json ToJson(const WalletData& w) {
    return Writer{JsonForm::Cloud, nullptr}.Convert(w);
}
Json ToJson(const SingleData& s) {
    return Writer{JsonForm::Cloud, nullptr}.Convert(s);
}
// Steps are not copied into stepList here. For the cloud form the caller must have run DictToList
// on the rooms first, or the output carries whatever stepList held before.
Json ToJson(const GameProgress& g, JsonForm form) {
    return Writer{form, nullptr}.Convert(g);
}
Json ToJson(const SaveData& d) {
    return Writer{JsonForm::Tool, nullptr}.Convert(d);
}

WalletData WalletFromJson(const Json& j, JsonRead mode) {
    return Read<WalletData>(j, JsonForm::Cloud, mode);
}
SingleData SingleFromJson(const Json& j, JsonRead mode) {
    return Read<SingleData>(j, JsonForm::Cloud, mode);
}
GameProgress ProgressFromJson(const Json& j, JsonForm form, JsonRead mode) {
    return Read<GameProgress>(j, form, mode);
}
// Strict mode protects hand-edited input: a misspelt key fails as missing under its right name
// instead of silently becoming a default.
SaveData SaveFromJson(const Json& j) {
    return Read<SaveData>(j, JsonForm::Tool, JsonRead::Strict);
}
