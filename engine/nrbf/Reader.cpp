// The stream is untrusted: every count is checked against the bytes that are left before anything is
// allocated, nesting is bounded, and every reference must name an object the stream defines.
#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <unordered_map>

#include "engine/nrbf/Nrbf.h"
#include "engine/nrbf/Wire.h"

namespace engine::nrbf {
namespace {

using namespace wire;

// Validates UTF-8 (no overlongs, no surrogates, nothing above U+10FFFF) and returns false on any fault.
bool ValidUtf8(const uint8_t* s, size_t n) {
    size_t i = 0;
    while (i < n) {
        // Names are nearly always ASCII: skip eight plain bytes at a time.
        if (n - i >= 8) {
            // The mask picks the top bit of each of the eight bytes, and memcpy allows any
            // alignment. If a bit is set, one character is decoded below and the fast path is
            // tried again after it.
            uint64_t w;
            std::memcpy(&w, s + i, 8);
            if ((w & 0x8080808080808080ull) == 0) {
                i += 8;
                continue;
            }
        }
        const uint8_t c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra;
        uint32_t cp;
        // The top bits of the lead byte tell how many continuation bytes follow, and the rest are
        // the first bits of the code point. A stray continuation byte such as 0x80 fits no pattern
        // and is refused.
        if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // The lead byte is itself among the n - i bytes left, hence <=: a three-byte character
        // with two bytes left has extra 2 and fails here, before the loop could read past the end.
        if (n - i <= static_cast<size_t>(extra)) return false;
        for (int k = 1; k <= extra; ++k) {
            const uint8_t d = s[i + k];
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Smallest code point that needs each length, indexed by extra. The bytes C0 80 decode to
        // 0, which is below 0x80, and are refused as overlong.
        static constexpr uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += static_cast<size_t>(extra) + 1;
    }
    return true;
}

// Decodes one stream in a single forward walk of the cursor p_, calling itself for nested records.
// Nodes go into the graph as they are met, while references wait in pending_ until every id is
// known. Use one Reader per stream: Run clears the graph but not the id tables.
class Reader {
  public:
    // The input and the graph are not copied, so both must outlive the Reader. A 1000-byte stream
    // gets a dense_ of 516 ids per table, and the ceiling is 4194304.
    Reader(Graph& g, std::span<const uint8_t> bytes, const ReadLimits& limits)
        : g_(g), begin_(bytes.data()), p_(bytes.data()), end_(bytes.data() + bytes.size()), limits_(limits) {
        // Writers number objects densely from 1 (value types negated), so ids up to the record count fit a
        // plain table; anything further out goes to the hash map.
        dense_ = std::min<size_t>(bytes.size() / 2 + 16, size_t{1} << 22);
    }

    // Reads the header, then top-level records up to MessageEnd; bytes after that record are not
    // looked at. References and the root are resolved last.
    void Run() {
        g_.Clear();
        ReadHeader();
        for (;;) {
            if (p_ == end_) Fail("the stream ends before its MessageEnd record");
            const uint8_t rt = *p_;
            if (rt == MessageEnd) {
                ++p_;
                break;
            }
            if (rt == BinaryLibrary) {
                ++p_;
                ReadLibrary();
                continue;
            }
            if (!IsObjectRecord(rt)) Fail("record type " + std::to_string(rt) + " cannot stand at top level");
            ++p_;
            ReadObject(rt, false);
        }
        // References may point forward, so they are patched once the last record is in. The slots
        // they fill have held null until now.
        for (const Pending& r : pending_) {
            const uint32_t node = FindObject(r.id);
            if (node == kNoNode) {
                throw Error("NRBF: reference to object id " + std::to_string(r.id) +
                            " that the stream never defines");
            }
            g_.values[r.value] = Value::Ref(node);
        }
        // The header names the root before any object is read, so it can be looked up only here. A
        // root id of 0 counts as undefined and throws.
        const uint32_t root = FindObject(rootId_);
        if (root == kNoNode) {
            throw Error("NRBF: the root object id " + std::to_string(rootId_) + " is never defined");
        }
        g_.root = root;
    }

  private:
    // A reference still to be resolved: value is an index into Graph::values, which survives
    // growth of the pool, and id is the object id from the stream.
    struct Pending {
        uint32_t value;
        int32_t id;
    };

    // Reports where the cursor stands, which is often just past the faulty field: a bad type code
    // at byte 17 has already been consumed and is reported at byte 18.
    [[noreturn]] void Fail(const std::string& what) const {
        throw Error("NRBF: " + what + " (at byte " + std::to_string(p_ - begin_) + ")");
    }

    size_t Left() const { return static_cast<size_t>(end_ - p_); }
    // Has to run before bytes are read through p_, as the cursor itself has no bound.
    void Need(size_t n, const char* what) const {
        if (Left() < n) Fail(std::string("truncated ") + what);
    }
    uint8_t U8(const char* what) {
        Need(1, what);
        return *p_++;
    }
    // Reads up to eight little-endian bytes; the bytes above size stay zero, so signed types must
    // be narrowed by the caller to regain their sign. The bytes 2C 01 give 0x012C, which is 300.
    uint64_t Fixed(int size, const char* what) {
        Need(static_cast<size_t>(size), what);
        uint64_t v = 0;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(&v, p_, static_cast<size_t>(size));
        } else {
            for (int i = 0; i < size; ++i) v |= static_cast<uint64_t>(p_[i]) << (8 * i);
        }
        p_ += size;
        return v;
    }
    int32_t I32(const char* what) { return static_cast<int32_t>(static_cast<uint32_t>(Fixed(4, what))); }
    // Counts are signed in the stream. Refusing negatives here lets callers convert to unsigned
    // without turning -1 into a huge length.
    int32_t Count(const char* what) {
        const int32_t n = I32(what);
        if (n < 0) Fail(std::string("negative ") + what);
        return n;
    }

    // LengthPrefixedString: a 7-bit varint of at most five bytes, then UTF-8.
    std::string_view Lps(const char* what) {
        uint32_t len = 0;
        // Seven bits per byte, lowest first, with the top bit meaning that more follow: AC 02
        // gives 44 + (2 << 7) = 300.
        for (int shift = 0;; shift += 7) {
            const uint8_t b = U8(what);
            // The fifth byte may supply just bits 28 to 30, so the length stays below 2^31. The
            // mask also covers the continuation bit, which ends the loop at five bytes.
            if (shift == 28 && (b & 0xF8)) Fail(std::string("oversized length of ") + what);
            len |= static_cast<uint32_t>(b & 0x7F) << shift;
            if (!(b & 0x80)) break;
        }
        if (len > Left()) Fail(std::string("length of ") + what + " runs past the end of the stream");
        if (!ValidUtf8(p_, len)) Fail(std::string(what) + " is not valid UTF-8");
        // A view into the input, not a copy, so callers that keep the text must store it in a
        // string of their own.
        std::string_view s(reinterpret_cast<const char*>(p_), len);
        p_ += len;
        return s;
    }

    // Run and ReadValue both ask this before calling ReadObject, so a new object record must be
    // added here as well as to the switch there.
    static bool IsObjectRecord(uint8_t rt) {
        switch (rt) {
            case ClassWithId:
            case SystemClassWithMembers:
            case ClassWithMembers:
            case SystemClassWithMembersAndTypes:
            case ClassWithMembersAndTypes:
            case BinaryObjectString:
            case BinaryArray:
            case ArraySinglePrimitive:
            case ArraySingleObject:
            case ArraySingleString:
                return true;
            default:
                return false;
        }
    }

    // The root id, header id and two version numbers follow the type byte in this order, four
    // bytes each, so the header takes 17 bytes.
    void ReadHeader() {
        if (U8("header") != SerializedStreamHeader)
            Fail("the stream does not start with a serialization header");
        rootId_ = I32("header");
        g_.headerId = I32("header");
        const int32_t major = I32("header");
        const int32_t minor = I32("header");
        if (major != 1 || minor != 0) {
            Fail("unsupported format version " + std::to_string(major) + "." + std::to_string(minor));
        }
    }

    void ReadLibrary() {
        const int32_t id = I32("library record");
        std::string_view name = Lps("library name");
        // Maps the stream's id to the index the name is about to take, so this has to come before
        // the push below. Equal names under different ids get separate entries.
        if (!libraries_.emplace(id, static_cast<int32_t>(g_.libraries.size())).second) {
            Fail("library id " + std::to_string(id) + " is declared twice");
        }
        g_.libraries.emplace_back(name);
    }

    // Unlike object references, library ids are not deferred: the declaration must come earlier in
    // the stream.
    int32_t LibraryIndex(int32_t id) {
        auto it = libraries_.find(id);
        if (it == libraries_.end())
            Fail("library id " + std::to_string(id) + " is used before it is declared");
        return it->second;
    }

    // Marks an id without a node, both in the tables and as the result of a failed lookup.
    static constexpr uint32_t kNoNode = ~0u;

    // The table slot of an id, or nullptr when the id is too far out for the table.
    uint32_t* DenseSlot(int32_t id) {
        // Widened to 64 bits so that negating the lowest 32-bit id cannot overflow. Id -3 uses
        // slot 3 of negative_, and id 3 uses slot 3 of positive_.
        const int64_t i = id;
        auto& table = i > 0 ? positive_ : negative_;
        const size_t at = static_cast<size_t>(i > 0 ? i : -i);
        if (at >= dense_) return nullptr;
        // At least doubles, capped at dense_, which is still above at. A table of 4 slots asked
        // for slot 5 grows to max(6, 8) = 8. Growth moves the table, so a returned pointer is good
        // only until the next call.
        if (table.size() <= at)
            table.resize(std::min(dense_, std::max<size_t>(at + 1, table.size() * 2)), kNoNode);
        return &table[at];
    }

    // An id goes to the same store here as in DefineObject, because dense_ does not change after
    // construction. An empty slot already holds kNoNode, so it can be returned as it is.
    uint32_t FindObject(int32_t id) {
        if (id == 0) return kNoNode;
        if (uint32_t* slot = DenseSlot(id)) return *slot;
        auto it = objects_.find(id);
        return it == objects_.end() ? kNoNode : it->second;
    }

    // A second definition is an error, as earlier and later users of the id could otherwise mean
    // different objects.
    void DefineObject(int32_t id, uint32_t node) {
        if (id == 0) Fail("object id 0 is reserved for null");
        if (uint32_t* slot = DenseSlot(id)) {
            if (*slot != kNoNode) Fail("object id " + std::to_string(id) + " is defined twice");
            *slot = node;
            return;
        }
        if (!objects_.emplace(id, node).second) Fail("object id " + std::to_string(id) + " is defined twice");
    }

    PrimitiveType PrimitiveCode(const char* what) {
        // The cast accepts any byte, so the code is tested before it is used as a type.
        const auto t = static_cast<PrimitiveType>(U8(what));
        if (!IsValuePrimitive(t)) Fail(std::string("invalid primitive type code in ") + what);
        return t;
    }

    // One primitive in its raw form.
    Value Primitive(PrimitiveType t) {
        Value v;
        v.kind = ValueKind::Primitive;
        v.type = t;
        switch (t) {
            case PrimitiveType::Boolean:
                // Any nonzero byte becomes 1, so equal truth values compare equal as Values.
                v.bits = U8("Boolean") != 0 ? 1 : 0;
                break;
            case PrimitiveType::Byte:
                v.bits = U8("Byte");
                break;
            case PrimitiveType::SByte:
                // The detour through int8_t extends the sign: byte FF becomes -1 with all 64 bits
                // set, as AsInt expects. Int16 and Int32 do the same, while the unsigned types
                // keep their upper bits zero.
                v.bits = static_cast<uint64_t>(static_cast<int8_t>(U8("SByte")));
                break;
            case PrimitiveType::Int16:
                v.bits = static_cast<uint64_t>(static_cast<int16_t>(Fixed(2, "Int16")));
                break;
            case PrimitiveType::Int32:
                v.bits = static_cast<uint64_t>(static_cast<int32_t>(Fixed(4, "Int32")));
                break;
            case PrimitiveType::UInt16:
                v.bits = Fixed(2, "UInt16");
                break;
            case PrimitiveType::UInt32:
                v.bits = Fixed(4, "UInt32");
                break;
            case PrimitiveType::Single:
                v.bits = Fixed(4, "Single");
                break;
            case PrimitiveType::Int64:
            case PrimitiveType::UInt64:
            case PrimitiveType::Double:
            case PrimitiveType::TimeSpan:
            case PrimitiveType::DateTime:
                v.bits = Fixed(8, "primitive");
                break;
            case PrimitiveType::Char:
                v.bits = Utf8Char();
                break;
            case PrimitiveType::Decimal:
                // The size before the append is the index the new text will have.
                v.bits = g_.decimals.size();
                g_.decimals.emplace_back(Lps("Decimal"));
                break;
            default:
                Fail("invalid primitive type");
        }
        return v;
    }

    uint32_t Utf8Char() {
        Need(1, "Char");
        const uint8_t c = *p_;
        const size_t len = c < 0x80             ? 1
                           : (c & 0xE0) == 0xC0 ? 2
                           : (c & 0xF0) == 0xE0 ? 3
                           : (c & 0xF8) == 0xF0 ? 4
                                                : 0;
        // The length test comes before ValidUtf8, which would otherwise read past the end of the
        // input.
        if (len == 0 || len > Left() || !ValidUtf8(p_, len)) Fail("invalid UTF-8 Char");
        // The shift leaves the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three,
        // 0x07 for four. C3 A9 gives (3 << 6) | 0x29 = 0xE9.
        uint32_t cp = len == 1 ? c : c & (0x7F >> len);
        for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (p_[k] & 0x3F);
        p_ += len;
        return cp;
    }

    // Reads what follows a type code for the kinds that have more to say. The other kinds consume
    // no bytes, so a wrong case here would shift all later reads.
    TypeSpec AdditionalInfo(BinaryType bt) {
        TypeSpec t;
        t.type = bt;
        switch (bt) {
            case BinaryType::Primitive:
            case BinaryType::PrimitiveArray:
                t.primitive = PrimitiveCode("member type");
                break;
            case BinaryType::SystemClass:
                t.className = Lps("class type name");
                break;
            case BinaryType::Class:
                t.className = Lps("class type name");
                t.library = LibraryIndex(I32("class type library"));
                break;
            default:
                break;
        }
        return t;
    }

    BinaryType BinaryTypeCode() {
        const uint8_t b = U8("binary type");
        if (b > static_cast<uint8_t>(BinaryType::PrimitiveArray)) Fail("invalid binary type code");
        return static_cast<BinaryType>(b);
    }

    // Reads the body of an object record whose type byte has been consumed; returns its node.
    uint32_t ReadObject(uint8_t rt, bool inlined) {
        // Counts inline nesting, so a top-level object starts at 0; with a limit of 64 the 65th
        // level fails. The count bounds the recursion through ReadMembers and ReadElements.
        if (inlined && ++depth_ > limits_.maxDepth) Fail("objects nested too deeply");
        uint32_t node;
        switch (rt) {
            case ClassWithId: {
                const int32_t id = I32("object id");
                const int32_t metaId = I32("metadata id");
                // The metadata is that of an object already read; any class object carries it.
                const uint32_t from = FindObject(metaId);
                // Only an id defined earlier in the stream can be found here, so metadata cannot
                // be borrowed from a later object.
                if (from == kNoNode || g_.nodes[from].kind != NodeKind::Class) {
                    Fail("ClassWithId names unknown metadata " + std::to_string(metaId));
                }
                // Passes the metadata index on, so both objects share one ClassMeta.
                node = g_.AddClass(g_.nodes[from].info);
                DefineObject(id, node);
                break;
            }
            case SystemClassWithMembers:
            case ClassWithMembers:
            case SystemClassWithMembersAndTypes:
            case ClassWithMembersAndTypes: {
                ClassMeta meta;
                const int32_t id = I32("object id");
                meta.name = Lps("class name");
                const int32_t count = Count("member count");
                // A member name takes at least its length byte, so a count above the bytes left
                // cannot be genuine. Testing it first keeps the resize within the size of the
                // input.
                if (static_cast<size_t>(count) > Left()) Fail("member count runs past the end of the stream");
                meta.members.resize(static_cast<size_t>(count));
                for (auto& m : meta.members) m.name = Lps("member name");
                meta.hasTypes = rt == SystemClassWithMembersAndTypes || rt == ClassWithMembersAndTypes;
                if (meta.hasTypes) {
                    Need(static_cast<size_t>(count), "member types");
                    // The stream holds the type codes of all members first and their extra data
                    // afterwards, so the two loops cannot be merged.
                    for (auto& m : meta.members) m.type.type = BinaryTypeCode();
                    for (auto& m : meta.members) m.type = AdditionalInfo(m.type.type);
                }
                // The library id closes the record, after the member types. System classes have
                // none and keep -1.
                if (rt == ClassWithMembers || rt == ClassWithMembersAndTypes) {
                    meta.library = LibraryIndex(I32("class library"));
                }
                const uint32_t mi = g_.AddMeta(std::move(meta));
                node = g_.AddClass(mi);
                // Defined before its members are read, so a nested ClassWithId can reuse the
                // metadata of the object around it, as in a chain of like nodes.
                DefineObject(id, node);
                break;
            }
            case BinaryObjectString: {
                const int32_t id = I32("object id");
                node = g_.AddString(Lps("string"));
                DefineObject(id, node);
                break;
            }
            case BinaryArray:
                node = ReadBinaryArray();
                break;
            case ArraySinglePrimitive:
            case ArraySingleObject:
            case ArraySingleString:
                node = ReadSingleArray(rt);
                break;
            default:
                Fail("record type " + std::to_string(rt) + " is not an object");
        }
        // Strings count as inlined even at top level, matching what AddString sets.
        g_.nodes[node].inlined = inlined || g_.nodes[node].kind == NodeKind::String;
        // Arrays have read their elements by now; class members are read here, once the node and
        // its id are in place.
        if (g_.nodes[node].kind == NodeKind::Class) ReadMembers(node);
        if (inlined) --depth_;
        return node;
    }

    void ReadMembers(uint32_t node) {
        // Copies indices instead of holding a Node reference, because nested objects grow g_.nodes
        // and can move it.
        const uint32_t mi = g_.nodes[node].info;
        const uint32_t first = g_.nodes[node].first;
        const size_t count = g_.metas[mi].members.size();
        for (size_t i = 0; i < count; ++i) {
            const ClassMeta& meta = g_.metas[mi];  // re-fetched: nested records may grow the vector
            const uint32_t at = first + static_cast<uint32_t>(i);
            // Members declared primitive are stored raw, without a record byte; the others begin
            // with one. Without member types, each member goes through ReadValue.
            if (meta.hasTypes && meta.members[i].type.type == BinaryType::Primitive) {
                const PrimitiveType t = meta.members[i].type.primitive;
                g_.values[at] = Primitive(t);
            } else {
                // The returned length can be ignored: with inArray false, runs of nulls are
                // refused and the result is 1.
                ReadValue(at, false);
            }
        }
    }

    // Reads one member or element record into values[at]; returns the length of a null run (1 for a
    // single value of any kind).
    uint32_t ReadValue(uint32_t at, bool inArray) {
        // Library records may stand in front of a value, so the loop goes on until a record yields
        // one.
        for (;;) {
            const uint8_t rt = U8("value record");
            switch (rt) {
                case BinaryLibrary:
                    ReadLibrary();
                    continue;
                case ObjectNull:
                    g_.values[at] = Value::Null();
                    return 1;
                case ObjectNullMultiple256:
                case ObjectNullMultiple: {
                    if (!inArray) Fail("a run of nulls outside an array");
                    const int32_t n = rt == ObjectNullMultiple256 ? U8("null run") : Count("null run");
                    // A run of 0 would leave ReadElements on the same element with its record
                    // already used up.
                    if (n == 0) Fail("an empty run of nulls");
                    // Writes the first slot of the run; ReadElements skips the others, which are
                    // null from the start.
                    g_.values[at] = Value::Null();
                    return static_cast<uint32_t>(n);
                }
                case MemberReference: {
                    const int32_t id = I32("reference");
                    if (id == 0) Fail("reference to object id 0");
                    // Holds null until Run replaces it, as the target may not have been read yet.
                    g_.values[at] = Value::Null();
                    pending_.push_back({at, id});
                    return 1;
                }
                case MemberPrimitiveTyped: {
                    // The value brings its own type code, since the declared type of the slot does
                    // not give it.
                    const PrimitiveType t = PrimitiveCode("MemberPrimitiveTyped");
                    g_.values[at] = Primitive(t);
                    return 1;
                }
                case MessageEnd:
                    Fail("MessageEnd inside an object");
                default: {
                    if (!IsObjectRecord(rt))
                        Fail("record type " + std::to_string(rt) + " cannot hold a value");
                    // Kept in a local so the slot is indexed after the nested read, which can grow
                    // and move g_.values.
                    const uint32_t node = ReadObject(rt, true);
                    g_.values[at] = Value::Ref(node);
                    return 1;
                }
            }
        }
    }

    void ChargeElements(uint64_t n) {
        // Adds up over the whole stream: under the default limit of 1048576, two arrays of 600000
        // elements fail at the second one.
        elements_ += n;
        if (elements_ > limits_.maxArrayElements) Fail("arrays hold more elements than allowed");
    }

    // Element values of an array node whose values are reserved: raw primitives or records with null runs.
    void ReadElements(uint32_t node) {
        // Used only until the first ReadValue, since a nested array can grow g_.arrays and leave
        // this reference dangling. The start and count are copies for the same reason.
        const ArrayInfo& info = g_.arrays[g_.nodes[node].info];
        const uint32_t first = g_.nodes[node].first;
        const uint32_t count = g_.nodes[node].count;
        if (info.element.type == BinaryType::Primitive) {
            const PrimitiveType t = info.element.primitive;
            for (uint32_t i = 0; i < count; ++i) g_.values[first + i] = Primitive(t);
            return;
        }
        uint32_t i = 0;
        while (i < count) {
            const uint32_t run = ReadValue(first + i, true);
            // Compared with the room left rather than by adding to i, which could wrap. With 10
            // elements and i at 7, a run of 4 exceeds 3 and fails.
            if (run > count - i) Fail("a run of nulls overflows its array");
            i += run;  // reserved values are already null
        }
    }

    // Before reserving `count` elements: primitives must fit in the bytes left, records in the budget.
    void CheckElementCount(uint64_t count, const TypeSpec& element) {
        if (element.type == BinaryType::Primitive) {
            const int size = PrimitiveSize(element.primitive);
            // Dividing the bytes left avoids overflow in count * size: 40 bytes at size 4 allow 10
            // elements. A size of 0 is counted as one byte per element.
            if (count > Left() / static_cast<size_t>(size == 0 ? 1 : size)) {
                Fail("array length runs past the end of the stream");
            }
            ChargeElements(0);
        } else {
            // The bytes left do not bound these arrays, as a null run of five bytes can stand for
            // millions of elements, so they are charged to the budget.
            ChargeElements(count);
        }
    }

    uint32_t ReadSingleArray(uint8_t rt) {
        ArrayInfo info;
        const int32_t id = I32("object id");
        const int32_t len = Count("array length");
        if (rt == ArraySinglePrimitive) {
            info.record = ArrayRecord::SinglePrimitive;
            info.element.type = BinaryType::Primitive;
            info.element.primitive = PrimitiveCode("array element type");
        } else if (rt == ArraySingleObject) {
            info.record = ArrayRecord::SingleObject;
            info.element.type = BinaryType::Object;
        } else {
            info.record = ArrayRecord::SingleString;
            info.element.type = BinaryType::String;
        }
        info.lengths.push_back(len);
        // Has to come before AddArray, which allocates the values.
        CheckElementCount(static_cast<uint64_t>(len), info.element);
        const uint32_t node = g_.AddArray(std::move(info));
        // Defined before the elements, so a duplicate id fails early and records nested in the
        // array see the id as taken.
        DefineObject(id, node);
        ReadElements(node);
        return node;
    }

    uint32_t ReadBinaryArray() {
        ArrayInfo info;
        info.record = ArrayRecord::Binary;
        const int32_t id = I32("object id");
        const uint8_t at = U8("array type");
        if (at > static_cast<uint8_t>(BinaryArrayType::RectangularOffset)) Fail("invalid binary array type");
        info.arrayType = static_cast<BinaryArrayType>(at);
        const int32_t rank = Count("array rank");
        if (rank < 1 || rank > 32) Fail("array rank out of range");
        uint64_t total = 1;
        for (int32_t r = 0; r < rank; ++r) {
            const int32_t len = Count("array length");
            info.lengths.push_back(len);
            total *= static_cast<uint64_t>(len);
            // Tested after every factor: total is then below 2^32 and a length below 2^31, so the
            // next product fits in 64 bits. 65536 x 65536 is 2^32 and is refused, as node counts
            // have 32 bits.
            if (total > 0xFFFFFFFFull) Fail("array holds too many elements");
        }
        if (info.arrayType == BinaryArrayType::SingleOffset ||
            info.arrayType == BinaryArrayType::JaggedOffset ||
            info.arrayType == BinaryArrayType::RectangularOffset) {
            // One bound per rank, read with I32 rather than Count because a lower bound may be
            // negative. The other array types have no such bytes here.
            for (int32_t r = 0; r < rank; ++r) info.lowerBounds.push_back(I32("array lower bound"));
        }
        info.element = AdditionalInfo(BinaryTypeCode());
        CheckElementCount(total, info.element);
        const uint32_t node = g_.AddArray(std::move(info));
        DefineObject(id, node);
        ReadElements(node);
        return node;
    }

    Graph& g_;
    // Kept so that Fail can turn the cursor into a byte offset.
    const uint8_t* begin_;
    const uint8_t* p_;
    const uint8_t* end_;
    ReadLimits limits_;
    int32_t rootId_ = 0;
    uint32_t depth_ = 0;
    uint64_t elements_ = 0;
    size_t dense_ = 0;
    // Node by size of the id, for positive and negative ids. Ids of dense_ or beyond go to
    // objects_.
    std::vector<uint32_t> positive_, negative_;
    std::unordered_map<int32_t, uint32_t> objects_;
    // From the stream's library id to the index in Graph::libraries.
    std::unordered_map<int32_t, int32_t> libraries_;
    std::vector<Pending> pending_;
};

}  // namespace

// The old content of out is dropped at the start. If an Error is thrown, out holds the part read
// so far, with references still null.
void ReadInto(Graph& out, std::span<const uint8_t> bytes, const ReadLimits& limits) {
    Reader(out, bytes, limits).Run();
}

Graph Read(std::span<const uint8_t> bytes, const ReadLimits& limits) {
    Graph g;
    ReadInto(g, bytes, limits);
    // Names and text have been copied into the graph, so the input bytes need not outlive it.
    return g;
}

Graph Read(std::string_view bytes, const ReadLimits& limits) {
    // Views the same memory as bytes without copying it.
    return Read(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
                limits);
}

}  // namespace engine::nrbf
