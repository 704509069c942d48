// Writes records in the order BinaryFormatter does, so that its reader finds every library and every
// metadata record before it is used: the root first, referenced objects later in the order first met.
#include <string>

#include "engine/nrbf/Nrbf.h"
#include "engine/nrbf/Wire.h"

namespace engine::nrbf {
namespace {

using namespace wire;

// Inline chains deeper than this are written as references instead, which keeps the writer's stack
// bounded whatever graph it is given.
constexpr int kMaxInlineDepth = 48;

// Walks the graph from the root and appends records to out_. Run drains queue_, WriteObject picks
// the record kind, WriteClass and WriteArray write a header and then the contents, and WriteValue
// decides whether a child goes inline, is queued or is only referenced. The id tables remember
// what has already been written, so one Writer serves a single Run.
class Writer {
  public:
    Writer(std::string& out, const Graph& g)
        : out_(out),
          g_(g),
          ids_(g.nodes.size(), 0),
          metaIds_(g.metas.size(), 0),
          libIds_(g.libraries.size(), 0) {}

    void Run() {
        out_.clear();
        if (g_.root >= g_.nodes.size()) throw Error("NRBF write: the graph has no root object");
        const int32_t rootId = Assign(g_.root, false);
        queue_.push_back(g_.root);
        Byte(SerializedStreamHeader);
        I32(rootId);
        I32(g_.headerId);
        I32(1);
        I32(0);
        // WriteObject can append to queue_ while this loop runs, so it goes by index and rereads
        // the size; iterators would be invalidated when the vector grows. Each queued object
        // starts again at depth 0.
        for (size_t head = 0; head < queue_.size(); ++head) WriteObject(queue_[head], 0);
        Byte(MessageEnd);
    }

  private:
    void Byte(uint8_t b) { out_.push_back(static_cast<char>(b)); }
    // Emits the lowest byte first whatever the host's byte order: 0x0102 with size 2 becomes 02
    // 01. The size must not exceed the 8-byte buffer.
    void Fixed(uint64_t v, int size) {
        char buf[8];
        for (int i = 0; i < size; ++i) buf[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
        out_.append(buf, static_cast<size_t>(size));
    }
    void I32(int32_t v) { Fixed(static_cast<uint32_t>(v), 4); }
    // Writes the byte length in 7-bit groups, lowest first, with the high bit set while more
    // follow: 300 gives AC 02. An empty string still gets one zero byte, because the loop tests
    // after writing.
    void Lps(std::string_view s) {
        uint32_t len = static_cast<uint32_t>(s.size());
        do {
            uint8_t b = len & 0x7F;
            len >>= 7;
            if (len) b |= 0x80;
            Byte(b);
        } while (len);
        out_.append(s);
    }

    // Must run before the node's record is written, since the headers read ids_. Both signs draw
    // on one counter, so magnitudes stay unique: if the last id was 4, an inlined class gets -5.
    int32_t Assign(uint32_t node, bool negative) {
        const int32_t id = nextId_++;
        ids_[node] = negative ? -id : id;
        return ids_[node];
    }

    // Returns the library's id and, on first use, emits its BinaryLibrary record on the spot. A
    // first call must therefore come between records, not after a header has been started.
    int32_t LibraryId(int32_t library) {
        if (library < 0 || static_cast<size_t>(library) >= g_.libraries.size()) {
            throw Error("NRBF write: library index out of range");
        }
        int32_t& id = libIds_[static_cast<size_t>(library)];
        if (id == 0) {
            id = nextId_++;
            Byte(BinaryLibrary);
            I32(id);
            Lps(g_.libraries[static_cast<size_t>(library)]);
        }
        return id;
    }

    // Declares, ahead of a record, every library that record will name.
    void DeclareLibraries(const TypeSpec& t) {
        if (t.type == BinaryType::Class) LibraryId(t.library);
    }

    // Writes the extra data some type codes need; the kinds under default have none. LibraryId is
    // a plain lookup here, because both callers run DeclareLibraries before the first byte of
    // their header.
    void TypeInfo(const TypeSpec& t) {
        switch (t.type) {
            case BinaryType::Primitive:
            case BinaryType::PrimitiveArray:
                Byte(static_cast<uint8_t>(t.primitive));
                break;
            case BinaryType::SystemClass:
                Lps(t.className);
                break;
            case BinaryType::Class:
                Lps(t.className);
                I32(LibraryId(t.library));
                break;
            default:
                break;
        }
    }

    // Writes the bare value with no type code, so a value of another type would shift everything
    // the reader takes after it; hence the check. For Char the bits are a code point, for Decimal
    // an index into g_.decimals, whose text goes out length-prefixed.
    void Primitive(const Value& v, PrimitiveType t, const char* where) {
        if (v.kind != ValueKind::Primitive || v.type != t) {
            throw Error(std::string("NRBF write: ") + where + " must hold a primitive of its declared type");
        }
        switch (t) {
            case PrimitiveType::Char:
                Utf8(static_cast<uint32_t>(v.bits));
                break;
            case PrimitiveType::Decimal:
                if (v.bits >= g_.decimals.size()) throw Error("NRBF write: Decimal index out of range");
                Lps(g_.decimals[v.bits]);
                break;
            default: {
                const int size = PrimitiveSize(t);
                // Null and String end up here: they have no size and would otherwise add nothing
                // to the stream.
                if (size == 0) throw Error("NRBF write: a value of invalid primitive type");
                Fixed(v.bits, size);
            }
        }
    }

    // Encodes one code point in one to four bytes, the lead byte giving the length: 0x20AC takes
    // the three-byte branch and becomes E2 82 AC.
    void Utf8(uint32_t cp) {
        if (cp < 0x80) {
            Byte(static_cast<uint8_t>(cp));
        } else if (cp < 0x800) {
            Byte(static_cast<uint8_t>(0xC0 | (cp >> 6)));
            Byte(static_cast<uint8_t>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            Byte(static_cast<uint8_t>(0xE0 | (cp >> 12)));
            Byte(static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F)));
            Byte(static_cast<uint8_t>(0x80 | (cp & 0x3F)));
        } else {
            Byte(static_cast<uint8_t>(0xF0 | (cp >> 18)));
            Byte(static_cast<uint8_t>(0x80 | ((cp >> 12) & 0x3F)));
            Byte(static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F)));
            Byte(static_cast<uint8_t>(0x80 | (cp & 0x3F)));
        }
    }

    void WriteObject(uint32_t node, int depth) {
        const Node& n = g_.nodes[node];
        switch (n.kind) {
            case NodeKind::String:
                Byte(BinaryObjectString);
                I32(ids_[node]);
                Lps(g_.Text(node));
                break;
            case NodeKind::Class:
                WriteClass(node, depth);
                break;
            case NodeKind::Array:
                WriteArray(node, depth);
                break;
        }
    }

    void WriteClass(uint32_t node, int depth) {
        const Node& n = g_.nodes[node];
        if (n.info >= g_.metas.size()) throw Error("NRBF write: class metadata index out of range");
        const ClassMeta& meta = g_.metas[n.info];
        if (n.count != meta.members.size())
            throw Error("NRBF write: class " + meta.name + " has the wrong member count");
        // Holds the id of the first object written with this metadata, or 0 if there is none yet.
        // Later objects name that id through ClassWithId instead of repeating the member names and
        // types.
        int32_t& metaId = metaIds_[n.info];
        if (metaId != 0) {
            Byte(ClassWithId);
            I32(ids_[node]);
            I32(metaId);
        } else {
            const bool system = meta.library < 0;
            // Done before the record type byte, as a first use writes a whole record of its own.
            // The id itself is kept for the end of the header.
            const int32_t lib = system ? 0 : LibraryId(meta.library);
            if (meta.hasTypes) {
                for (const MemberInfo& m : meta.members) DeclareLibraries(m.type);
            }
            if (meta.hasTypes) {
                Byte(system ? SystemClassWithMembersAndTypes : ClassWithMembersAndTypes);
            } else {
                Byte(system ? SystemClassWithMembers : ClassWithMembers);
            }
            I32(ids_[node]);
            Lps(meta.name);
            I32(static_cast<int32_t>(meta.members.size()));
            // Names, type codes and extra type data go out as three separate runs, each in member
            // order, not interleaved per member.
            for (const MemberInfo& m : meta.members) Lps(m.name);
            if (meta.hasTypes) {
                for (const MemberInfo& m : meta.members) Byte(static_cast<uint8_t>(m.type.type));
                for (const MemberInfo& m : meta.members) TypeInfo(m.type);
            }
            if (!system) I32(lib);
            // Set before the members are written, so a nested object of the same class can already
            // use the short form. An inlined object's negative id is stored with its sign.
            metaId = ids_[node];
        }
        const Value* values = g_.values.data() + n.first;
        for (size_t i = 0; i < meta.members.size(); ++i) {
            const MemberInfo& m = meta.members[i];
            // The header has already given this member's primitive type, so the value goes out
            // bare. Without type information a primitive passes through WriteValue, which puts its
            // type code in front.
            if (meta.hasTypes && m.type.type == BinaryType::Primitive) {
                Primitive(values[i], m.type.primitive, "a primitive member");
            } else {
                WriteValue(values[i], depth);
            }
        }
    }

    void WriteArray(uint32_t node, int depth) {
        const Node& n = g_.nodes[node];
        if (n.info >= g_.arrays.size()) throw Error("NRBF write: array info index out of range");
        const ArrayInfo& a = g_.arrays[n.info];
        // The element count is the product of the dimensions, so lengths 2 and 3 need 6 values. No
        // dimensions at all, or a negative length, count as 0.
        uint64_t total = a.lengths.empty() ? 0 : 1;
        for (int32_t len : a.lengths) total *= static_cast<uint64_t>(len < 0 ? 0 : len);
        if (total != n.count) throw Error("NRBF write: array length does not match its elements");
        switch (a.record) {
            case ArrayRecord::SinglePrimitive:
                Byte(ArraySinglePrimitive);
                I32(ids_[node]);
                I32(static_cast<int32_t>(n.count));
                Byte(static_cast<uint8_t>(a.element.primitive));
                break;
            case ArrayRecord::SingleObject:
            case ArrayRecord::SingleString:
                Byte(a.record == ArrayRecord::SingleObject ? ArraySingleObject : ArraySingleString);
                I32(ids_[node]);
                I32(static_cast<int32_t>(n.count));
                break;
            case ArrayRecord::Binary: {
                DeclareLibraries(a.element);
                Byte(wire::BinaryArray);
                I32(ids_[node]);
                Byte(static_cast<uint8_t>(a.arrayType));
                I32(static_cast<int32_t>(a.lengths.size()));
                for (int32_t len : a.lengths) I32(len);
                for (int32_t lb : a.lowerBounds) I32(lb);
                Byte(static_cast<uint8_t>(a.element.type));
                TypeInfo(a.element);
                break;
            }
        }
        const Value* values = g_.values.data() + n.first;
        // Primitive elements are packed back to back with no record around each, the header having
        // named their type.
        if (a.element.type == BinaryType::Primitive) {
            for (uint32_t i = 0; i < n.count; ++i)
                Primitive(values[i], a.element.primitive, "a primitive array");
            return;
        }
        uint32_t i = 0;
        while (i < n.count) {
            if (!values[i].IsNull()) {
                WriteValue(values[i], depth);
                ++i;
                continue;
            }
            // Consecutive nulls collapse into one record: a single null is ObjectNull, 2 to 255
            // fit a one-byte count, and a run of 300 takes the 32-bit form.
            uint32_t run = 1;
            while (i + run < n.count && values[i + run].IsNull()) ++run;
            if (run == 1) {
                Byte(ObjectNull);
            } else if (run < 256) {
                Byte(ObjectNullMultiple256);
                Byte(static_cast<uint8_t>(run));
            } else {
                Byte(ObjectNullMultiple);
                I32(static_cast<int32_t>(run));
            }
            i += run;
        }
    }

    // Writes one member or element as a record of its own. An object met for the first time is
    // inlined or queued; after that it is only referenced.
    void WriteValue(const Value& v, int depth) {
        switch (v.kind) {
            case ValueKind::Null:
                Byte(ObjectNull);
                return;
            case ValueKind::Primitive:
                Byte(MemberPrimitiveTyped);
                Byte(static_cast<uint8_t>(v.type));
                Primitive(v, v.type, "a boxed primitive");
                return;
            case ValueKind::Object:
                break;
        }
        if (v.node >= g_.nodes.size()) throw Error("NRBF write: reference to a node out of range");
        const Node& n = g_.nodes[v.node];
        if (ids_[v.node] == 0) {
            // Strings ignore the depth limit because they have no children to recurse into. Other
            // nodes at the limit go to the queue, where depth restarts at 0.
            const bool inlineIt = n.kind == NodeKind::String || (n.inlined && depth < kMaxInlineDepth);
            if (inlineIt) {
                // The id is set before the contents are written, so a cycle back to this node
                // finds it and becomes a reference instead of endless recursion. Strings keep a
                // positive id even when inline.
                Assign(v.node, n.kind != NodeKind::String);
                WriteObject(v.node, depth + 1);
                return;
            }
            // Assigning the id now lets the reference below name a record that comes later, and
            // keeps the node from being queued twice.
            Assign(v.node, false);
            queue_.push_back(v.node);
        }
        Byte(MemberReference);
        I32(ids_[v.node]);
    }

    std::string& out_;
    const Graph& g_;
    // Indexed by node, with 0 meaning not met yet; metaIds_ and libIds_ use 0 the same way.
    std::vector<int32_t> ids_;
    std::vector<int32_t> metaIds_;
    std::vector<int32_t> libIds_;
    std::vector<uint32_t> queue_;
    // Shared by objects and libraries. It starts at 1 because 0 marks an unassigned entry, which
    // also gives the root id 1.
    int32_t nextId_ = 1;
};

}  // namespace

// Replaces whatever out held. If the graph is rejected partway, the exception leaves the records
// written so far in out.
void WriteInto(std::string& out, const Graph& graph) {
    Writer(out, graph).Run();
}

std::string Write(const Graph& graph) {
    std::string out;
    out.reserve(4096);
    WriteInto(out, graph);
    return out;
}

}  // namespace engine::nrbf
