/*
 * Turns a SaveData into the bytes of a .NET binary-serialized object graph and back. Encoding
 * builds a Graph node by node from class records registered once per Encoder, then writes it out.
 * Decoding reads the bytes into a Graph and walks it from the root, finding members by name, so
 * files whose records have other members or another order still load. The field tables tie both
 * directions together: the encoder's values and types and the decoder's reads follow their order.
 * A member the file lacks keeps its starting value, tolerable differences become notes, and a
 * wrong type throws SaveDataError.
 */
#include "shell/SaveCodec.h"

#include <bit>
#include <limits>

#include "engine/nrbf/Nrbf.h"

namespace {

using namespace engine::nrbf;

// Full name of the .NET core library. Generic type names have to spell out the assembly of each
// type argument, so it becomes part of the class names written to the file.
constexpr std::string_view kMscorlib =
    "mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";

// One assembly-qualified type argument in its own brackets, such as "[Level, <library>]".
std::string Arg(std::string_view cls, std::string_view lib) {
    return "[" + std::string(cls) + ", " + std::string(lib) + "]";
}
// The `1 states one type parameter. The outer brackets enclose the argument list and Arg adds the
// inner pair, giving List`1[[Level, <library>]].
std::string ListOf(std::string_view cls, std::string_view lib) {
    return "System.Collections.Generic.List`1[" + Arg(cls, lib) + "]";
}
// The two arguments, string key and StepData value, shared by the dictionary's name and its pair
// type's name. Both must agree, since the dictionary's pairs array holds that pair type.
std::string StepPairArgs() {
    return "[" + Arg("System.String", kMscorlib) + "," + Arg("StepData", kSaveLibrary) + "]";
}

// ---- field tables: member names of each record, in the order the save file and the cloud copy use ----

constexpr std::string_view kSaveFields[] = {"walletData", "singleData", "gameProgress"};
constexpr std::string_view kWalletFields[] = {"gold",     "diamond",   "energy",      "gameLevel",
                                              "toolNums", "removeAds", "festivalGold"};
// The order here is repeated in three places that must change together: the type list in the
// Encoder constructor, the value list in Encoder::Single and the sequence of reads in
// Decoder::Single.
constexpr std::string_view kSingleFields[] = {
    "storySection",   "m3gGuide",          "lastTime",          "unlimitOpen",
    "unlimitTime",    "unlimitNum",        "videoNum",          "videoDay",
    "packId",         "packCountTime",     "packTime",          "winCount",
    "winStreakOpen",  "dailyDay",          "dailyNum",          "dailyTotal",
    "passLv",         "passExp",           "passPlayCount",     "buyGoldPass",
    "passStartDay",   "passFreeClaimList", "passGoldClaimList", "languageId",
    "openSummerTime", "videoPumpkinNum",   "videoPumpkinDay"};
constexpr std::string_view kProgressFields[] = {"currentLevel", "currentRoom",  "selectLevel",
                                                "selectRoom",   "levelDatas",   "festivalDatas",
                                                "festivalRoom", "festivalIndex"};
constexpr std::string_view kLevelFields[] = {"isUnlock", "roomDatas"};
constexpr std::string_view kRoomFields[] = {"roomId", "festivalGold", "isUnlock", "steps", "stepList"};
constexpr std::string_view kStepFields[] = {"isUnlock", "selectIndex", "watchVideo", "stepName", "lastTime"};
// Reading a list needs just these two members. The encoder writes _version as well, from a member
// list of its own.
constexpr std::string_view kListFields[] = {"_items", "_size"};
constexpr std::string_view kDictFields[] = {"KeyValuePairs"};
constexpr std::string_view kPairFields[] = {"key", "value"};

// List capacity as the .NET list grows it by appending: 0, then 4, doubling.
int32_t Capacity(size_t size) {
    if (size == 0) return 0;
    // bit_ceil rounds up to a power of two: 3 items get 4 slots, 5 get 8, and 8 stay at 8.
    return static_cast<int32_t>(std::bit_ceil(size < 4 ? size_t{4} : size));
}

// Bucket count for a dictionary of `count` pairs: the smallest prime at least max(3, count). Any positive
// size lets the .NET reader keep the pairs; zero makes it drop them.
int32_t HashSize(size_t count) {
    size_t n = count < 3 ? 3 : count;
    // Trial division by each d up to the square root of n. For 8 pairs it rejects 8, 9 and 10 and
    // returns 11; for 0 to 3 pairs it returns 3.
    for (;; ++n) {
        bool prime = true;
        for (size_t d = 2; d * d <= n; ++d) {
            if (n % d == 0) {
                prime = false;
                break;
            }
        }
        if (prime) return static_cast<int32_t>(n);
    }
}

// ================================ encoding ================================

class Encoder {
  public:
    // Registers the library and the class records, each naming its members and their types. Encode
    // leaves these in place, so the strings are put together once per encoder and the stored
    // record indices stay valid from one save to the next.
    Encoder() {
        // Has to come before the first Cls call, which copies lib_ into the type it returns.
        lib_ = g_.AddLibrary(std::string(kSaveLibrary));
        const std::string pair = StepPairArgs();
        const std::string dict = "System.Collections.Generic.Dictionary`2" + pair;
        const std::string kvp = "System.Collections.Generic.KeyValuePair`2" + pair;
        const std::string listLevel = ListOf("Level", kSaveLibrary);
        const std::string listRoom = ListOf("RoomData", kSaveLibrary);
        const std::string listStep = ListOf("StepData", kSaveLibrary);
        const std::string listInt = ListOf("System.Int32", kMscorlib);
        const std::string comparer =
            "System.Collections.Generic.GenericEqualityComparer`1[" + Arg("System.String", kMscorlib) + "]";
        const TypeSpec i32 = Prim(PrimitiveType::Int32), i64 = Prim(PrimitiveType::Int64),
                       b = Prim(PrimitiveType::Boolean);

        save_ =
            Meta("SaveData", lib_, kSaveFields, {Cls("WalletData"), Cls("SingleData"), Cls("GameProgress")});
        wallet_ =
            Meta("WalletData", lib_, kWalletFields,
                 {i32, i32, i32, i32, {BinaryType::PrimitiveArray, PrimitiveType::Int32, "", -1}, b, i32});
        // One type per name in kSingleFields, in the same order. Meta notices a difference in
        // count, but two types swapped by mistake would pass, so check the positions when adding a
        // field.
        single_ = Meta("SingleData", lib_, kSingleFields,
                       {i32, i32, i64, b,   i64, i32, i32, i32,          i32,          i32, i64, i32, b,  i32,
                        i32, i32, i32, i32, i32, b,   i32, Sys(listInt), Sys(listInt), i32, i32, i32, i32});
        // levelDatas and festivalDatas have the same list type, which is why Levels can build
        // either of them.
        progress_ = Meta("GameProgress", lib_, kProgressFields,
                         {i32, i32, i32, i32, Sys(listLevel), Sys(listLevel), i32, i32});
        level_ = Meta("Level", lib_, kLevelFields, {b, Sys(listRoom)});
        room_ = Meta("RoomData", lib_, kRoomFields, {i32, i32, b, Sys(dict), Sys(listStep)});
        step_ = Meta("StepData", lib_, kStepFields,
                     {b, i32, b, {BinaryType::String, PrimitiveType::None, "", -1}, i64});
        constexpr std::string_view listMembers[] = {"_items", "_size", "_version"};
        // A list of ints keeps its items in a primitive array, while the record lists below name
        // an array of a save library class.
        listInt_ = Meta(listInt, -1, listMembers,
                        {{BinaryType::PrimitiveArray, PrimitiveType::Int32, "", -1}, i32, i32});
        listLevel_ = Meta(listLevel, -1, listMembers, {Cls("Level[]"), i32, i32});
        listRoom_ = Meta(listRoom, -1, listMembers, {Cls("RoomData[]"), i32, i32});
        listStep_ = Meta(listStep, -1, listMembers, {Cls("StepData[]"), i32, i32});
        constexpr std::string_view dictMembers[] = {"Version", "Comparer", "HashSize", "KeyValuePairs"};
        // An empty dictionary is written without its KeyValuePairs member. A class record fixes
        // the number of members, so this case needs a record of its own with the first three
        // names.
        dictEmpty_ = Meta(dict, -1, std::span(dictMembers).first(3), {i32, Sys(comparer), i32});
        dict_ = Meta(dict, -1, dictMembers, {i32, Sys(comparer), i32, Sys(kvp + "[]")});
        comparer_ = Meta(comparer, -1, {}, {});
        pair_ =
            Meta(kvp, -1, kPairFields, {{BinaryType::String, PrimitiveType::None, "", -1}, Cls("StepData")});
        // Kept as a type because the pairs array in Steps needs it as its element type, beside the
        // class record used for each pair.
        kvpType_ = Sys(kvp);
        metaCount_ = g_.metas.size();
    }

    // Builds the graph for one save and writes it. The per-save contents are cleared first, while
    // the class records and the library from the constructor stay.
    void Encode(std::string& out, const SaveData& d) {
        g_.nodes.clear();
        g_.values.clear();
        g_.text.clear();
        g_.arrays.clear();
        // The index refers to a node of the previous graph, which has just been cleared. Steps
        // would otherwise point the new dictionaries at whatever node now has that number.
        comparerNode_ = kNone;
        g_.root = Save(d);
        WriteInto(out, g_);
    }

  private:
    // Marks that no node exists yet; zero cannot serve, being a valid node index.
    static constexpr uint32_t kNone = ~0u;

    static TypeSpec Prim(PrimitiveType t) { return {BinaryType::Primitive, t, "", -1}; }
    static TypeSpec Sys(std::string name) {
        return {BinaryType::SystemClass, PrimitiveType::None, std::move(name), -1};
    }
    TypeSpec Cls(std::string name) const {
        return {BinaryType::Class, PrimitiveType::None, std::move(name), lib_};
    }

    // Registers a class record and returns its index for AddClass. A lib of -1 is passed for the
    // .NET library's own types, and lib_ for the game's.
    uint32_t Meta(std::string name, int32_t lib, std::span<const std::string_view> names,
                  std::vector<TypeSpec> types) {
        ClassMeta m;
        m.name = std::move(name);
        m.library = lib;
        // Catches a field added to a table but not to its type list, or the reverse, when the
        // encoder is constructed and before anything is written.
        if (names.size() != types.size())
            throw std::logic_error("save schema: member names and types differ in count");
        for (size_t i = 0; i < names.size(); ++i)
            m.members.push_back({std::string(names[i]), std::move(types[i])});
        return g_.AddMeta(std::move(m));
    }

    // Creates the root node and fills its three members in the order of kSaveFields. Like the
    // other builders it returns a node index, which the caller wraps in a reference.
    uint32_t Save(const SaveData& d) {
        const uint32_t n = g_.AddClass(save_);
        g_.Set(n, 0, Value::Ref(Wallet(d.walletData)));
        g_.Set(n, 1, Value::Ref(Single(d.singleData)));
        g_.Set(n, 2, Value::Ref(Progress(d.gameProgress)));
        return n;
    }

    uint32_t Wallet(const WalletData& w) {
        const uint32_t n = g_.AddClass(wallet_);
        ArrayInfo a;
        a.record = ArrayRecord::SinglePrimitive;
        a.element = Prim(PrimitiveType::Int32);
        // A plain array, so its length is exactly the number of booster kinds, without the spare
        // slots that lists get from Capacity.
        a.lengths = {static_cast<int32_t>(w.toolNums.size())};
        const uint32_t tools = g_.AddArray(std::move(a));
        for (size_t i = 0; i < w.toolNums.size(); ++i)
            g_.Set(tools, static_cast<uint32_t>(i), Value::Int32(w.toolNums[i]));
        const Value v[] = {Value::Int32(w.gold),        Value::Int32(w.diamond), Value::Int32(w.energy),
                           Value::Int32(w.gameLevel),   Value::Ref(tools),       Value::Bool(w.removeAds),
                           Value::Int32(w.festivalGold)};
        Fill(n, v);
        return n;
    }

    uint32_t Single(const SingleData& s) {
        const uint32_t n = g_.AddClass(single_);
        // Values in the order of kSingleFields. Fill goes by position alone, so a value in the
        // wrong place would be stored under another member's name.
        const Value v[] = {Value::Int32(s.storySection),
                           Value::Int32(s.m3gGuide),
                           Value::Int64(s.lastTime),
                           Value::Bool(s.unlimitOpen),
                           Value::Int64(s.unlimitTime),
                           Value::Int32(s.unlimitNum),
                           Value::Int32(s.videoNum),
                           Value::Int32(s.videoDay),
                           Value::Int32(s.packId),
                           Value::Int32(s.packCountTime),
                           Value::Int64(s.packTime),
                           Value::Int32(s.winCount),
                           Value::Bool(s.winStreakOpen),
                           Value::Int32(s.dailyDay),
                           Value::Int32(s.dailyNum),
                           Value::Int32(s.dailyTotal),
                           Value::Int32(s.passLv),
                           Value::Int32(s.passExp),
                           Value::Int32(s.passPlayCount),
                           Value::Bool(s.buyGoldPass),
                           Value::Int32(s.passStartDay),
                           Value::Ref(IntList(s.passFreeClaimList)),
                           Value::Ref(IntList(s.passGoldClaimList)),
                           Value::Int32(s.languageId),
                           Value::Int32(s.openSummerTime),
                           Value::Int32(s.videoPumpkinNum),
                           Value::Int32(s.videoPumpkinDay)};
        Fill(n, v);
        return n;
    }

    uint32_t Progress(const GameProgress& p) {
        const uint32_t n = g_.AddClass(progress_);
        // festivalDatas is optional, and no value is written as null, which differs from an empty
        // list. Decoder::Progress keeps the same distinction, so both states survive a round trip.
        const Value v[] = {Value::Int32(p.currentLevel),
                           Value::Int32(p.currentRoom),
                           Value::Int32(p.selectLevel),
                           Value::Int32(p.selectRoom),
                           Value::Ref(Levels(p.levelDatas)),
                           p.festivalDatas ? Value::Ref(Levels(*p.festivalDatas)) : Value::Null(),
                           Value::Int32(p.festivalRoom),
                           Value::Int32(p.festivalIndex)};
        Fill(n, v);
        return n;
    }

    template <size_t N>
    void Fill(uint32_t node, const Value (&v)[N]) {
        // Position i of the value array is member i of the node's class record.
        for (size_t i = 0; i < N; ++i) g_.Set(node, static_cast<uint32_t>(i), v[i]);
    }

    // Builds the list object and its item array. The array is as long as the list's capacity and
    // the slots past the last item hold 0: five items make eight slots, the last three of them
    // zero.
    uint32_t IntList(const std::vector<int32_t>& items) {
        const uint32_t n = g_.AddClass(listInt_);
        ArrayInfo a;
        a.record = ArrayRecord::SinglePrimitive;
        a.element = Prim(PrimitiveType::Int32);
        const int32_t cap = Capacity(items.size());
        a.lengths = {cap};
        const uint32_t arr = g_.AddArray(std::move(a));
        for (int32_t i = 0; i < cap; ++i) {
            g_.Set(arr, static_cast<uint32_t>(i),
                   Value::Int32(static_cast<size_t>(i) < items.size() ? items[i] : 0));
        }
        ListMembers(n, arr, items.size());
        return n;
    }

    // Fills _items, _size and _version of a list node, whichever element type it has.
    void ListMembers(uint32_t list, uint32_t arr, size_t size) {
        g_.Set(list, 0, Value::Ref(arr));
        g_.Set(list, 1, Value::Int32(static_cast<int32_t>(size)));
        // A .NET list raises _version with each append, so a list filled by appending has a
        // version equal to its size. The decoder does not read it.
        g_.Set(list, 2, Value::Int32(static_cast<int32_t>(size)));
    }

    // The element array of a list of records: capacity slots, the unused ones null.
    uint32_t ClassArray(std::string element, size_t size) {
        ArrayInfo a;
        a.record = ArrayRecord::Binary;
        a.element = Cls(std::move(element));
        // The length is the capacity and not the item count. The callers set the first `size`
        // slots, and _size tells a reader where to stop.
        a.lengths = {Capacity(size)};
        return g_.AddArray(std::move(a));
    }

    // Builds a list of houses with their rooms, for the normal and the festival progress alike.
    // Each level node is completed, rooms included, before the array slot refers to it.
    uint32_t Levels(const std::vector<Level>& levels) {
        const uint32_t n = g_.AddClass(listLevel_);
        const uint32_t arr = ClassArray("Level", levels.size());
        for (size_t i = 0; i < levels.size(); ++i) {
            const uint32_t l = g_.AddClass(level_);
            g_.Set(l, 0, Value::Bool(levels[i].isUnlock));
            g_.Set(l, 1, Value::Ref(Rooms(levels[i].roomDatas)));
            g_.Set(arr, static_cast<uint32_t>(i), Value::Ref(l));
        }
        ListMembers(n, arr, levels.size());
        return n;
    }

    uint32_t Rooms(const std::vector<RoomData>& rooms) {
        const uint32_t n = g_.AddClass(listRoom_);
        const uint32_t arr = ClassArray("RoomData", rooms.size());
        for (size_t i = 0; i < rooms.size(); ++i) {
            const RoomData& r = rooms[i];
            const uint32_t rn = g_.AddClass(room_);
            // In the order of kRoomFields. A room without a stepList gets null there, while a
            // present but empty one gets a list object of size 0.
            const Value v[] = {Value::Int32(r.roomId), Value::Int32(r.festivalGold), Value::Bool(r.isUnlock),
                               Value::Ref(Steps(r.steps)),
                               r.stepList ? Value::Ref(StepList(*r.stepList)) : Value::Null()};
            Fill(rn, v);
            g_.Set(arr, static_cast<uint32_t>(i), Value::Ref(rn));
        }
        ListMembers(n, arr, rooms.size());
        return n;
    }

    // The name comes as a node already made, so that a dictionary entry can pass its key's string
    // node and a list entry a fresh one.
    uint32_t Step(const StepData& s, uint32_t nameNode) {
        const uint32_t n = g_.AddClass(step_);
        const Value v[] = {Value::Bool(s.isUnlock), Value::Int32(s.selectIndex), Value::Bool(s.watchVideo),
                           Value::Ref(nameNode), Value::Int64(s.lastTime)};
        Fill(n, v);
        return n;
    }

    // Steps in a list have no key to share a string with, so each one adds its own name node.
    uint32_t StepList(const std::vector<StepData>& steps) {
        const uint32_t n = g_.AddClass(listStep_);
        const uint32_t arr = ClassArray("StepData", steps.size());
        for (size_t i = 0; i < steps.size(); ++i) {
            g_.Set(arr, static_cast<uint32_t>(i),
                   Value::Ref(Step(steps[i], g_.AddString(steps[i].stepName))));
        }
        ListMembers(n, arr, steps.size());
        return n;
    }

    // Builds the step dictionary in the form .NET serializes: a count as version, the comparer,
    // the bucket count and an array of pairs.
    uint32_t Steps(const StepDictionary& steps) {
        // All dictionaries of a save refer to one comparer object. It is created with the first
        // dictionary, even an empty one, since dictEmpty_ has a comparer member too.
        if (comparerNode_ == kNone) comparerNode_ = g_.AddClass(comparer_);
        const uint32_t n = g_.AddClass(steps.empty() ? dictEmpty_ : dict_);
        g_.Set(n, 0, Value::Int32(static_cast<int32_t>(steps.size())));
        g_.Set(n, 1, Value::Ref(comparerNode_));
        g_.Set(n, 2, Value::Int32(steps.empty() ? 0 : HashSize(steps.size())));
        // dictEmpty_ has three members, so there is no slot 3 to set and no pairs array to build.
        if (steps.empty()) return n;
        ArrayInfo a;
        a.record = ArrayRecord::Binary;
        a.element = kvpType_;
        // The pairs array has exactly one slot per entry, unlike a list's item array.
        a.lengths = {static_cast<int32_t>(steps.size())};
        const uint32_t arr = g_.AddArray(std::move(a));
        uint32_t i = 0;
        for (const auto& [key, step] : steps) {
            const uint32_t pair = g_.AddClass(pair_);
            g_.nodes[pair].inlined = true;  // a value type: written in place inside the array
            const uint32_t keyNode = g_.AddString(key);
            // The game names a step by its key, so both members share one string record as they do there.
            const uint32_t nameNode = step.stepName == key ? keyNode : g_.AddString(step.stepName);
            g_.Set(pair, 0, Value::Ref(keyNode));
            g_.Set(pair, 1, Value::Ref(Step(step, nameNode)));
            g_.Set(arr, i++, Value::Ref(pair));
        }
        g_.Set(n, 3, Value::Ref(arr));
        return n;
    }

    Graph g_;
    int32_t lib_ = 0;
    uint32_t save_, wallet_, single_, progress_, level_, room_, step_;
    uint32_t listInt_, listLevel_, listRoom_, listStep_, dictEmpty_, dict_, comparer_, pair_;
    TypeSpec kvpType_;
    size_t metaCount_ = 0;
    uint32_t comparerNode_ = kNone;
};

// ================================ decoding ================================

// A position in the tree, built only when a message needs it.
struct Path {
    // Points at the caller's Path, usually one on the stack, so a Path must not outlive the one it
    // was made from. The decoder passes them down by reference and builds the text while the whole
    // chain is still alive.
    const Path* parent = nullptr;
    std::string_view name;
    int64_t index = -1;

    // Gives the position for a message, such as gameProgress.levelDatas[2].roomDatas[0]. The
    // fallback for an empty path is here and not in Build, which would otherwise put it in front
    // of every nested name.
    std::string Text() const {
        std::string s = Build();
        return s.empty() ? "the root" : s;
    }
    std::string Build() const {
        std::string s = parent ? parent->Build() : std::string();
        if (!name.empty()) {
            if (!s.empty()) s += '.';
            s += name;
        }
        // An index of -1 means this step is a named field. An element step has no name, so its
        // bracket follows the list's name without a dot.
        if (index >= 0) s += "[" + std::to_string(index) + "]";
        return s;
    }
    Path Field(std::string_view f) const { return {this, f, -1}; }
    Path At(int64_t i) const { return {this, {}, i}; }
};

bool NameIs(std::string_view actual, std::string_view expected) {
    // The dot test below keeps longer names apart: "Game.SaveData" matches "SaveData", but
    // "OldSaveData" does not.
    if (actual == expected) return true;
    // Another build may keep the records in a namespace.
    return actual.size() > expected.size() && actual.ends_with(expected) &&
           actual[actual.size() - expected.size() - 1] == '.';
}

class Decoder {
  public:
    // The budget limits the decoding work in proportion to the file. With 1,000 values and 500
    // units of text it is 2 * 1500 + 4096 = 7096. The constant leaves room for small files, and
    // the factor for objects that are referred to more than once, such as a step's name shared
    // with its key.
    Decoder(const Graph& g, std::vector<std::string>* notes)
        : g_(g),
          notes_(notes),
          maps_(g.metas.size() * kTables),
          budget_(2 * (g.values.size() + g.text.size()) + 4096) {}

    // Starts from a default SaveData and overwrites what the file provides. The root itself has to
    // be a SaveData object, while each of its three parts may be absent and then keeps its
    // defaults.
    SaveData Run() {
        SaveData d;
        const Path root;
        const uint32_t n = Class(Value::Ref(g_.root), "SaveData", root);
        const int8_t* m = Map(n, kSaveFields, root);
        Record(n, m[0], "WalletData", root.Field("walletData"),
               [&](uint32_t c, const Path& p) { Wallet(c, d.walletData, p); });
        Record(n, m[1], "SingleData", root.Field("singleData"),
               [&](uint32_t c, const Path& p) { Single(c, d.singleData, p); });
        Record(n, m[2], "GameProgress", root.Field("gameProgress"),
               [&](uint32_t c, const Path& p) { Progress(c, d.gameProgress, p); });
        return d;
    }

  private:
    // Ends the decoding. The path's text is put together here, so reads that succeed do not pay
    // for it.
    [[noreturn]] static void Fail(const Path& p, const std::string& what) {
        throw SaveDataError(p.Text() + ": " + what);
    }
    // Callers may pass null when they do not want the notes.
    void Note(const std::string& s) {
        if (notes_) notes_->push_back(s);
    }
    // Charges n units of work. A shared object is decoded again at each place that refers to it,
    // so nested sharing could turn a small file into an enormous tree; the budget stops that.
    // Comparing before subtracting keeps the unsigned value from wrapping.
    void Spend(uint64_t n, const Path& p) {
        if (n > budget_) Fail(p, "the save tree repeats shared objects far more often than a save can");
        budget_ -= n;
    }

    // Member positions of a class node for a field table, worked out once per class record.
    template <size_t N>
    const int8_t* Map(uint32_t node, const std::string_view (&fields)[N], const Path& p) {
        // The positions go into MemberMap::at, which has 32 entries; the longest table now has 27.
        static_assert(N <= 32);
        const uint32_t mi = g_.nodes[node].info;
        // One map per class record and field table: a hostile file may use one record for several roles.
        auto& slot = maps_[mi * kTables + TableIndex(fields)];
        // Filled when a class record is first met in this role. The notes below therefore appear
        // once per record and carry the path of the first object that used it, not one note for
        // each room or step.
        if (!slot.ready) {
            slot.ready = true;
            const ClassMeta& meta = g_.metas[mi];
            // The class library's own members (a list's _version, a dictionary's comparer) are not ours to
            // report on; an empty dictionary legitimately lacks its pairs.
            const bool ours = TableIndex(fields) < kFirstLibraryTable;
            // Marks the file's members that a table name matched; the second loop reports the
            // others as dropped.
            std::vector<bool> used(meta.members.size());
            for (size_t f = 0; f < N; ++f) {
                const int i = meta.FindMember(fields[f]);
                // A negative position stands for a member the file lacks. Readers must test for it
                // before calling MemberAt.
                slot.at[f] = static_cast<int8_t>(i);
                if (i >= 0) {
                    used[static_cast<size_t>(i)] = true;
                } else if (ours) {
                    Note(p.Text() + ": the file's " + meta.name + " has no member " + std::string(fields[f]) +
                         "; it keeps its starting value");
                }
            }
            for (size_t i = 0; ours && i < meta.members.size(); ++i) {
                if (!used[i]) {
                    Note(p.Text() + ": member " + meta.members[i].name + " of " + meta.name +
                         " is not known to this build and is dropped");
                }
            }
        }
        // The pointer stays valid for the decoder's lifetime, because maps_ gets its full size in
        // the constructor and does not grow. Callers keep it while nested reads fill other slots.
        return slot.at;
    }

    // A node's members lie side by side in the graph's value array, starting at `first`. The
    // position must not be negative, since the cast would turn -1 into a huge offset.
    const Value& MemberAt(uint32_t node, int8_t i) const {
        return g_.values[g_.nodes[node].first + static_cast<uint32_t>(i)];
    }

    // Checks that a value refers to an object of class `cls` and returns its node index. Null,
    // primitives, strings, arrays and other classes fail with a message of their own. Each
    // successful call costs one unit of the budget.
    uint32_t Class(const Value& v, std::string_view cls, const Path& p) {
        if (!v.IsObject())
            Fail(p, v.IsNull() ? "is null, expected a " + std::string(cls)
                               : "expected a " + std::string(cls) + " object");
        const Node& n = g_.nodes[v.node];
        if (n.kind != NodeKind::Class || !NameIs(g_.metas[n.info].name, cls)) {
            Fail(p, "expected a " + std::string(cls) + ", found " + Describe(v.node));
        }
        Spend(1, p);
        return v.node;
    }

    std::string Describe(uint32_t node) const {
        const Node& n = g_.nodes[node];
        if (n.kind == NodeKind::String) return "a string";
        if (n.kind == NodeKind::Array) return "an array";
        return "a " + g_.metas[n.info].name;
    }

    template <class F>
    void Record(uint32_t node, int8_t i, std::string_view cls, const Path& p, F&& read) {
        // An absent part is skipped and keeps its defaults, but one that is present and null is
        // refused by Class.
        if (i < 0) return;
        read(Class(MemberAt(node, i), cls, p), p);
    }

    // Reads an integer stored in any width from 8 to 64 bits and checks it against the range of
    // the target field. A member that another build wrote as Int64 thus still loads into an Int32
    // field as long as its value fits.
    static int64_t IntValue(const Value& v, int64_t lo, int64_t hi, const Path& p, const char* want) {
        if (!v.IsPrimitive()) Fail(p, std::string("expected ") + want);
        int64_t x;
        switch (v.type) {
            case PrimitiveType::Byte:
            case PrimitiveType::SByte:
            case PrimitiveType::Int16:
            case PrimitiveType::UInt16:
            case PrimitiveType::Int32:
            case PrimitiveType::UInt32:
            case PrimitiveType::Int64:
                x = v.AsInt();
                break;
            case PrimitiveType::UInt64:
                // Tested on the raw bits before the cast, because a larger value would come out
                // negative and could then pass the range check below.
                if (v.bits > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
                    Fail(p, std::string("out of range for ") + want);
                x = static_cast<int64_t>(v.bits);
                break;
            default:
                Fail(p, std::string("expected ") + want);
        }
        // Taken from the low 32 raw bits as unsigned, so 0xFFFFFFFF becomes 4294967295 whatever
        // AsInt returned. An Int32 field then refuses it instead of storing -1.
        if (v.type == PrimitiveType::UInt32) x = static_cast<int64_t>(static_cast<uint32_t>(v.bits));
        if (x < lo || x > hi) Fail(p, std::string("out of range for ") + want);
        return x;
    }

    // The Get overloads read one member by its mapped position and leave `out` alone when the file
    // lacks it, which is how the starting values survive.
    void Get(int32_t& out, uint32_t node, int8_t i, const Path& p) {
        if (i < 0) return;
        out = static_cast<int32_t>(IntValue(MemberAt(node, i), std::numeric_limits<int32_t>::min(),
                                            std::numeric_limits<int32_t>::max(), p, "an Int32"));
    }
    void Get(int64_t& out, uint32_t node, int8_t i, const Path& p) {
        if (i < 0) return;
        out = IntValue(MemberAt(node, i), std::numeric_limits<int64_t>::min(),
                       std::numeric_limits<int64_t>::max(), p, "an Int64");
    }
    void Get(bool& out, uint32_t node, int8_t i, const Path& p) {
        if (i < 0) return;
        const Value& v = MemberAt(node, i);
        // Stricter than the integer reads: a 0 or 1 stored as a number is not accepted as a
        // Boolean.
        if (!v.IsPrimitive() || v.type != PrimitiveType::Boolean) Fail(p, "expected a Boolean");
        out = v.bits != 0;
    }
    void Get(std::string& out, uint32_t node, int8_t i, const Path& p) {
        if (i < 0) return;
        const Value& v = MemberAt(node, i);
        if (v.IsNull()) {
            Note(p.Text() + ": a null string is read as empty");
            out.clear();
            return;
        }
        if (!v.IsObject() || g_.nodes[v.node].kind != NodeKind::String) Fail(p, "expected a string");
        // Charged by length before the copy, since a long string may be shared by many steps. The
        // extra 1 makes empty strings cost something too.
        Spend(g_.nodes[v.node].count + 1, p);
        out.assign(g_.Text(v.node));
    }

    // The elements of a list (its first _size slots) or of a plain array; nullopt for null.
    std::optional<std::span<const Value>> Items(const Value& v, const Path& p) {
        if (v.IsNull()) return std::nullopt;
        if (!v.IsObject()) Fail(p, "expected a list");
        const Node& n = g_.nodes[v.node];
        // For a plain array all slots count as items, since there is no _size to limit them.
        if (n.kind == NodeKind::Array) return g_.Members(v.node);
        if (n.kind != NodeKind::Class) Fail(p, "expected a list, found a string");
        const int8_t* m = Map(v.node, kListFields, p);
        // The class name is not checked; having both _items and _size is what makes an object a
        // list here.
        if (m[0] < 0 || m[1] < 0) Fail(p, "expected a list, found " + Describe(v.node));
        int32_t size = 0;
        Get(size, v.node, m[1], p.Field("_size"));
        const Value& items = MemberAt(v.node, m[0]);
        // A list without an item array is accepted when its size is 0 and read as empty. It is not
        // the same as a null list, for which nullopt is returned.
        if (items.IsNull()) {
            if (size != 0) Fail(p, "a list of " + std::to_string(size) + " items has no item array");
            return std::span<const Value>();
        }
        if (!items.IsObject() || g_.nodes[items.node].kind != NodeKind::Array)
            Fail(p, "the list's items are not an array");
        const auto all = g_.Members(items.node);
        if (size < 0 || static_cast<size_t>(size) > all.size())
            Fail(p, "the list's size exceeds its item array");
        // Cuts off the spare capacity: eight slots with a _size of 5 give the first five. The
        // slots behind them are null or zero and would fail or add false items.
        return all.first(static_cast<size_t>(size));
    }

    template <class T, class F>
    void List(std::vector<T>& out, const Value& v, const Path& p, F&& item) {
        auto items = Items(v, p);
        // The file's list replaces the starting content, also when it is null. A list member that
        // is missing altogether does not get here, because the callers test its position first.
        out.clear();
        if (!items) {
            Note(p.Text() + ": a null list is read as empty");
            return;
        }
        // Charged before the reserve, so an oversized list fails before memory is set aside for
        // it.
        Spend(items->size(), p);
        out.reserve(items->size());
        for (size_t i = 0; i < items->size(); ++i) {
            // Each item starts from its defaults and is filled in place, so members missing from
            // an item's record keep their starting values as well.
            out.emplace_back();
            item(out.back(), (*items)[i], p.At(static_cast<int64_t>(i)));
        }
    }

    // Reads an array element, which has no member position and so cannot go through Get.
    void IntItem(int32_t& out, const Value& v, const Path& p) {
        out = static_cast<int32_t>(IntValue(v, std::numeric_limits<int32_t>::min(),
                                            std::numeric_limits<int32_t>::max(), p, "an Int32"));
    }

    void Wallet(uint32_t n, WalletData& w, const Path& p) {
        const int8_t* m = Map(n, kWalletFields, p);
        Get(w.gold, n, m[0], p.Field("gold"));
        Get(w.diamond, n, m[1], p.Field("diamond"));
        Get(w.energy, n, m[2], p.Field("energy"));
        Get(w.gameLevel, n, m[3], p.Field("gameLevel"));
        if (m[4] >= 0) {
            const Path tp = p.Field("toolNums");
            const Value& v = MemberAt(n, m[4]);
            if (v.IsNull()) {
                Note(tp.Text() + ": null booster counts are read as zeros");
                w.toolNums.fill(0);
            } else {
                if (!v.IsObject() || g_.nodes[v.node].kind != NodeKind::Array)
                    Fail(tp, "expected an Int32 array");
                const auto items = g_.Members(v.node);
                // A different number of booster counts is noted and not refused, so saves from a
                // build with more or fewer kinds still load.
                if (items.size() != kToolKinds) {
                    Note(tp.Text() + ": " + std::to_string(items.size()) +
                         " booster counts where this build keeps " + std::to_string(kToolKinds));
                }
                w.toolNums.fill(0);
                // Stops at the shorter of the two lengths. Kinds the file does not have stay at
                // the 0 set above, and surplus counts are ignored.
                for (size_t i = 0; i < items.size() && i < kToolKinds; ++i)
                    IntItem(w.toolNums[i], items[i], tp.At(static_cast<int64_t>(i)));
            }
        }
        Get(w.removeAds, n, m[5], p.Field("removeAds"));
        Get(w.festivalGold, n, m[6], p.Field("festivalGold"));
    }

    // Walks kSingleFields with a running index instead of naming each position, which ties the
    // order of the calls below to the order of the table.
    void Single(uint32_t n, SingleData& s, const Path& p) {
        const int8_t* m = Map(n, kSingleFields, p);
        int k = 0;
        // Reads the next field and moves on. The type of `out` selects the Get overload, so the
        // struct's own member types decide what the file has to contain.
        auto f = [&](auto& out) {
            Get(out, n, m[k], p.Field(kSingleFields[k]));
            ++k;
        };
        // The comma operator evaluates from left to right, so k advances in the written order.
        f(s.storySection), f(s.m3gGuide), f(s.lastTime), f(s.unlimitOpen), f(s.unlimitTime), f(s.unlimitNum);
        f(s.videoNum), f(s.videoDay), f(s.packId), f(s.packCountTime), f(s.packTime), f(s.winCount);
        f(s.winStreakOpen), f(s.dailyDay), f(s.dailyNum), f(s.dailyTotal), f(s.passLv), f(s.passExp);
        f(s.passPlayCount), f(s.buyGoldPass), f(s.passStartDay);
        // The calls above have moved k to 21, the position of passFreeClaimList; passGoldClaimList
        // follows at 22.
        for (auto* list : {&s.passFreeClaimList, &s.passGoldClaimList}) {
            if (m[k] >= 0) {
                List(*list, MemberAt(n, m[k]), p.Field(kSingleFields[k]),
                     [&](int32_t& out, const Value& v, const Path& ip) { IntItem(out, v, ip); });
            }
            // Outside the test, so that a missing list still uses up its position and languageId
            // is read at 23.
            ++k;
        }
        f(s.languageId), f(s.openSummerTime), f(s.videoPumpkinNum), f(s.videoPumpkinDay);
    }

    void Levels(std::vector<Level>& out, const Value& v, const Path& p) {
        // Replaces the whole list. Each element must be a Level object, so a null slot within the
        // list's size fails with its index in the message.
        List(out, v, p, [&](Level& l, const Value& item, const Path& ip) {
            const uint32_t n = Class(item, "Level", ip);
            const int8_t* m = Map(n, kLevelFields, ip);
            Get(l.isUnlock, n, m[0], ip.Field("isUnlock"));
            if (m[1] >= 0) Rooms(l.roomDatas, MemberAt(n, m[1]), ip.Field("roomDatas"));
        });
    }

    void Progress(uint32_t n, GameProgress& g, const Path& p) {
        const int8_t* m = Map(n, kProgressFields, p);
        Get(g.currentLevel, n, m[0], p.Field("currentLevel"));
        Get(g.currentRoom, n, m[1], p.Field("currentRoom"));
        Get(g.selectLevel, n, m[2], p.Field("selectLevel"));
        Get(g.selectRoom, n, m[3], p.Field("selectRoom"));
        if (m[4] >= 0) Levels(g.levelDatas, MemberAt(n, m[4]), p.Field("levelDatas"));
        // Three cases: a missing member keeps the starting value, null clears the optional, and a
        // list replaces it, even when the list is empty.
        if (m[5] >= 0) {
            const Value& v = MemberAt(n, m[5]);
            if (v.IsNull()) {
                g.festivalDatas.reset();
            } else {
                g.festivalDatas.emplace();
                Levels(*g.festivalDatas, v, p.Field("festivalDatas"));
            }
        }
        Get(g.festivalRoom, n, m[6], p.Field("festivalRoom"));
        Get(g.festivalIndex, n, m[7], p.Field("festivalIndex"));
    }

    void Rooms(std::vector<RoomData>& out, const Value& v, const Path& p) {
        List(out, v, p, [&](RoomData& r, const Value& item, const Path& ip) {
            const uint32_t n = Class(item, "RoomData", ip);
            const int8_t* m = Map(n, kRoomFields, ip);
            Get(r.roomId, n, m[0], ip.Field("roomId"));
            Get(r.festivalGold, n, m[1], ip.Field("festivalGold"));
            Get(r.isUnlock, n, m[2], ip.Field("isUnlock"));
            if (m[3] >= 0) Steps(r.steps, MemberAt(n, m[3]), ip.Field("steps"));
            if (m[4] >= 0) {
                const Value& sl = MemberAt(n, m[4]);
                // The same three cases as festivalDatas: Rooms keeps apart a null stepList and an
                // empty one, as the encoder writes them.
                if (sl.IsNull()) {
                    r.stepList.reset();
                } else {
                    r.stepList.emplace();
                    List(*r.stepList, sl, ip.Field("stepList"),
                         [&](StepData& s, const Value& sv, const Path& sp) { Step(s, sv, sp); });
                }
            }
        });
    }

    // Reads one step, whether it comes from a step list or from a dictionary entry's value.
    void Step(StepData& s, const Value& v, const Path& p) {
        const uint32_t n = Class(v, "StepData", p);
        const int8_t* m = Map(n, kStepFields, p);
        Get(s.isUnlock, n, m[0], p.Field("isUnlock"));
        Get(s.selectIndex, n, m[1], p.Field("selectIndex"));
        Get(s.watchVideo, n, m[2], p.Field("watchVideo"));
        Get(s.stepName, n, m[3], p.Field("stepName"));
        Get(s.lastTime, n, m[4], p.Field("lastTime"));
    }

    // Reads the pairs array and rebuilds the dictionary from it. Version, comparer and bucket
    // count are ignored, since they say nothing about the entries.
    void Steps(StepDictionary& out, const Value& v, const Path& p) {
        out.Clear();
        if (v.IsNull()) {
            Note(p.Text() + ": a null step dictionary is read as empty");
            return;
        }
        if (!v.IsObject() || g_.nodes[v.node].kind != NodeKind::Class) Fail(p, "expected a dictionary");
        const int8_t* m = Map(v.node, kDictFields, p);
        if (m[0] < 0) return;  // never filled: the pairs are left out
        const Value& pairs = MemberAt(v.node, m[0]);
        if (pairs.IsNull()) return;
        if (!pairs.IsObject() || g_.nodes[pairs.node].kind != NodeKind::Array)
            Fail(p, "the dictionary's pairs are not an array");
        const auto items = g_.Members(pairs.node);
        // Charges one unit per pair up front; Step then charges for the step object and its name.
        Spend(items.size(), p);
        for (size_t i = 0; i < items.size(); ++i) {
            const Path ip = p.At(static_cast<int64_t>(i));
            if (!items[i].IsObject() || g_.nodes[items[i].node].kind != NodeKind::Class)
                Fail(ip, "expected a key/value pair");
            const uint32_t pn = items[i].node;
            // As with lists, the members decide and not the class name: any object that has both a
            // key and a value counts as a pair.
            const int8_t* pm = Map(pn, kPairFields, ip);
            if (pm[0] < 0 || pm[1] < 0) Fail(ip, "expected a key/value pair, found " + Describe(pn));
            std::string key;
            const Value& kv = MemberAt(pn, pm[0]);
            // A null key fails here as well, unlike a null stepName, which is read as empty.
            if (!kv.IsObject() || g_.nodes[kv.node].kind != NodeKind::String)
                Fail(ip.Field("key"), "expected a string key");
            key.assign(g_.Text(kv.node));
            StepData s;
            // The name stored in the step is read on its own and may differ from the key; the
            // encoder then writes two strings instead of one shared one.
            Step(s, MemberAt(pn, pm[1]), ip.Field("value"));
            // A repeated key fails the load instead of silently dropping one of the two steps. The
            // message takes the name from the graph, because `key` has been moved from.
            if (!out.TryAdd(std::move(key), std::move(s)))
                Fail(ip, "the step name \"" + std::string(g_.Text(kv.node)) + "\" appears twice");
        }
    }

    // The member positions of one class record as seen by one field table. Just the first N
    // entries of `at` are set, N being that table's length.
    struct MemberMap {
        bool ready = false;
        int8_t at[32];
    };

    static constexpr size_t kTables = 10;
    // Index of kListFields in the list below. The seven tables before it describe the game's
    // records, for which Map reports missing and unknown members; those from here on describe .NET
    // library types.
    static constexpr size_t kFirstLibraryTable = 7;
    // Compares addresses, not contents, which works because Map passes the table arrays
    // themselves. A new table has to be added to this list and counted in kTables, the game's own
    // before kListFields.
    static size_t TableIndex(const std::string_view* fields) {
        const std::string_view* tables[kTables] = {
            kSaveFields, kWalletFields, kSingleFields, kProgressFields, kLevelFields,
            kRoomFields, kStepFields,   kListFields,   kDictFields,     kPairFields};
        for (size_t i = 0; i < kTables; ++i) {
            if (tables[i] == fields) return i;
        }
        return 0;
    }

    const Graph& g_;
    std::vector<std::string>* notes_;
    // One slot for each pairing of class record and table: record 3 read with kWalletFields, table
    // 1, uses slot 3 * 10 + 1 = 31.
    std::vector<MemberMap> maps_;
    uint64_t budget_;
};

}  // namespace

void EncodeSaveInto(std::string& out, const SaveData& data) {
    // One encoder per thread: the class records are built on the thread's first save and reused
    // after that, and threads do not share a graph while encoding.
    thread_local Encoder encoder;
    encoder.Encode(out, data);
}

std::string EncodeSave(const SaveData& data) {
    std::string out;
    // Sets memory aside up front to spare repeated growth while writing; it does not limit the
    // size of a save.
    out.reserve(8192);
    EncodeSaveInto(out, data);
    return out;
}

SaveData DecodeSave(std::string_view bytes, std::vector<std::string>* notes) {
    // Reused by later calls on the same thread. The returned SaveData holds its own copies of
    // strings and lists, so the next decode does not disturb it.
    thread_local Graph graph;
    ReadInto(graph, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    // The decoder is new for each call, since its member maps and budget belong to this one graph.
    return Decoder(graph, notes).Run();
}
