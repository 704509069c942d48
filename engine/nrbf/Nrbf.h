#pragma once
// MS-NRBF (.NET BinaryFormatter) object graphs: the record model shared by the reader and the writer.
// The codec knows nothing of any game type. A graph is plain data: class records keep the class name,
// member names and member types exactly as the stream gave them, and nothing named in a file is ever
// turned into a live type. Storage is pooled (one vector of values, one text buffer) so that reading
// or writing a save of a few kilobytes makes only a handful of allocations.
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace engine::nrbf {

// Raised for every malformed, truncated or unsupported stream, and for graphs that cannot be written.
class Error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The stream's primitive type codes (PrimitiveTypeEnumeration).
enum class PrimitiveType : uint8_t {
    None = 0,
    Boolean = 1,
    Byte = 2,
    Char = 3,
    Decimal = 5,
    Double = 6,
    Int16 = 7,
    Int32 = 8,
    Int64 = 9,
    SByte = 10,
    Single = 11,
    TimeSpan = 12,
    DateTime = 13,
    UInt16 = 14,
    UInt32 = 15,
    UInt64 = 16,
    Null = 17,
    String = 18,
};

// How a member or array element is typed in the stream (BinaryTypeEnumeration).
enum class BinaryType : uint8_t {
    Primitive = 0,
    String = 1,
    Object = 2,
    SystemClass = 3,
    Class = 4,
    ObjectArray = 5,
    StringArray = 6,
    PrimitiveArray = 7,
};

// The declared type of a member or of a BinaryArray's elements.
struct TypeSpec {
    BinaryType type = BinaryType::Object;
    PrimitiveType primitive = PrimitiveType::None;  // Primitive and PrimitiveArray
    std::string className;                          // SystemClass and Class
    int32_t library = -1;                           // Class: index into Graph::libraries

    bool operator==(const TypeSpec&) const = default;
};

// One member of a class record.
struct MemberInfo {
    std::string name;
    TypeSpec type;  // meaningful only when the class record carries member types

    bool operator==(const MemberInfo&) const = default;
};

// The metadata of a class record, shared by every object that reuses it through ClassWithId.
struct ClassMeta {
    std::string name;
    int32_t library = -1;  // index into Graph::libraries; -1 for system (mscorlib) classes
    bool hasTypes = true;  // written with member type information
    std::vector<MemberInfo> members;

    // Position of the member called `member`, or -1.
    int FindMember(std::string_view member) const;
    bool operator==(const ClassMeta&) const = default;
};

// Which array record carries an array.
enum class ArrayRecord : uint8_t { SinglePrimitive, SingleObject, SingleString, Binary };

// BinaryArrayTypeEnumeration of a BinaryArray record.
enum class BinaryArrayType : uint8_t {
    Single = 0,
    Jagged = 1,
    Rectangular = 2,
    SingleOffset = 3,
    JaggedOffset = 4,
    RectangularOffset = 5,
};

// Shape and element type of one array.
struct ArrayInfo {
    ArrayRecord record = ArrayRecord::SingleObject;
    BinaryArrayType arrayType = BinaryArrayType::Single;  // Binary only
    std::vector<int32_t> lengths;                         // one per rank; single arrays have one
    std::vector<int32_t> lowerBounds;                     // offset array types only
    TypeSpec element;  // SinglePrimitive: Primitive; SingleObject: Object; SingleString: String

    bool operator==(const ArrayInfo&) const = default;
};

// What a Value holds.
enum class ValueKind : uint8_t { Null, Primitive, Object };

// A member value or array element: null, a primitive, or a reference to a node of the graph.
struct Value {
    ValueKind kind = ValueKind::Null;
    PrimitiveType type = PrimitiveType::None;
    uint32_t node = 0;  // Object: index into Graph::nodes
    uint64_t bits = 0;  // Primitive: signed integers sign-extended, floats as their bit pattern,
                        // Char as its code point, Decimal as an index into Graph::decimals

    // Makers of each kind; Int takes any integral primitive type.
    static Value Null() { return {}; }
    static Value Ref(uint32_t node) { return {ValueKind::Object, PrimitiveType::None, node, 0}; }
    static Value Bool(bool b) { return {ValueKind::Primitive, PrimitiveType::Boolean, 0, b ? 1u : 0u}; }
    static Value Int32(int32_t v) { return Int(PrimitiveType::Int32, v); }
    static Value Int64(int64_t v) { return Int(PrimitiveType::Int64, v); }
    static Value Int(PrimitiveType t, int64_t v) {
        return {ValueKind::Primitive, t, 0, static_cast<uint64_t>(v)};
    }
    static Value Double(double v);
    static Value Single(float v);

    // Which kind the value is.
    bool IsNull() const { return kind == ValueKind::Null; }
    bool IsObject() const { return kind == ValueKind::Object; }
    bool IsPrimitive() const { return kind == ValueKind::Primitive; }
    // The value as a signed integer (integral primitives and Boolean).
    int64_t AsInt() const { return static_cast<int64_t>(bits); }
    // The value of a Double or Single primitive, from its bit pattern.
    double AsDouble() const;
    float AsSingle() const;
    bool operator==(const Value&) const = default;
};

// What a Node of the graph is.
enum class NodeKind : uint8_t { Class, String, Array };

// One object of the graph.
struct Node {
    NodeKind kind = NodeKind::Class;
    // Written in place where it is used rather than as a later top-level record (strings, value types).
    bool inlined = false;
    uint32_t info = 0;   // Class: index into Graph::metas; Array: index into Graph::arrays
    uint32_t first = 0;  // Class/Array: first value in Graph::values; String: offset in Graph::text
    uint32_t count = 0;  // Class/Array: number of values; String: length in bytes

    bool operator==(const Node&) const = default;
};

// A whole stream: every object with its metadata; `root` is the header's root object.
struct Graph {
    std::vector<std::string> libraries;
    std::vector<ClassMeta> metas;
    std::vector<ArrayInfo> arrays;
    std::vector<Node> nodes;
    std::vector<Value> values;
    std::string text;
    std::vector<std::string> decimals;
    uint32_t root = 0;
    int32_t headerId = -1;

    // Building. Members and elements start null; fill them with Set.
    int32_t AddLibrary(std::string name);
    uint32_t AddMeta(ClassMeta meta);
    uint32_t AddClass(uint32_t meta);
    uint32_t AddString(std::string_view utf8);
    uint32_t AddArray(ArrayInfo info);
    void Set(uint32_t node, uint32_t index, Value v) { values[nodes[node].first + index] = v; }

    // Reading.
    std::span<const Value> Members(uint32_t node) const {
        const Node& n = nodes[node];
        return {values.data() + n.first, n.count};
    }
    std::string_view Text(uint32_t node) const {
        const Node& n = nodes[node];
        return {text.data() + n.first, n.count};
    }
    const ClassMeta& Meta(uint32_t node) const { return metas[nodes[node].info]; }
    const ArrayInfo& Array(uint32_t node) const { return arrays[nodes[node].info]; }
    // The named member of a class node, or nullptr when the class has no such member.
    const Value* Member(uint32_t node, std::string_view name) const;

    // Empties the graph and keeps its storage for the next read.
    void Clear();
    bool operator==(const Graph&) const = default;
};

// Limits that keep a hostile stream from exhausting memory or the stack.
struct ReadLimits {
    uint32_t maxDepth = 64;                // nesting of inline records
    uint64_t maxArrayElements = 1u << 20;  // all object-array elements of the stream together
};

// Decodes a whole stream. Throws Error with a description and the byte offset on any fault.
Graph Read(std::span<const uint8_t> bytes, const ReadLimits& limits = {});
Graph Read(std::string_view bytes, const ReadLimits& limits = {});
// Same, into an existing graph whose storage is reused.
void ReadInto(Graph& out, std::span<const uint8_t> bytes, const ReadLimits& limits = {});

// Encodes a graph as BinaryFormatter does: the root first, then referenced objects in the order first
// met, strings and inlined nodes in place, metadata reused through ClassWithId, libraries declared
// just before their first use. Throws Error when the graph is inconsistent.
std::string Write(const Graph& graph);
// Same, appending to `out` after clearing it (keeps its capacity).
void WriteInto(std::string& out, const Graph& graph);

}  // namespace engine::nrbf
