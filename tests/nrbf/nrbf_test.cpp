/*
 * Tests the NRBF reader and writer against each other and against bytes laid out by hand. Bytes
 * builds exact streams, Rich builds a graph in memory, and Canon turns a graph into text so that
 * graphs with different node numbering can be compared. The round-trip and truncation tests start
 * from Rich, while the table of malformed streams starts from Bytes and checks the wording of each
 * error. Output is also compared byte for byte, so a change in record choice or id numbering fails
 * here even if the data still reads back.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <set>
#include <string>

#include "engine/nrbf/Nrbf.h"

namespace {

using namespace engine::nrbf;

// Bytes of a stream written by hand, the way the format's documentation lays records out.
struct Bytes {
    // The methods append here and return *this, so a stream is one chain of calls that ends in .s.
    std::string s;
    Bytes& U8(uint8_t b) {
        s.push_back(static_cast<char>(b));
        return *this;
    }
    // Little-endian, lowest byte first: -2 becomes FE FF FF FF. The cast to unsigned makes the
    // shifts work on the plain bit pattern of negative values.
    Bytes& I32(int32_t v) {
        for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF));
        return *this;
    }
    // Writes the length in groups of seven bits, lowest first, with the high bit set while more
    // follow: 200 becomes C8 01. The do-while makes an empty string still write its single zero
    // byte. The length counts bytes, not characters, so "héllo" has length 6.
    Bytes& Str(std::string_view t) {
        uint32_t n = static_cast<uint32_t>(t.size());
        do {
            U8(static_cast<uint8_t>((n & 0x7F) | (n > 0x7F ? 0x80 : 0)));
            n >>= 7;
        } while (n);
        s.append(t);
        return *this;
    }
    // No length prefix, which lets a test write a broken length or stray bytes.
    Bytes& Raw(std::string_view t) {
        s.append(t);
        return *this;
    }
    // Always 17 bytes: the record byte, then the root id, the header id, and the major and minor
    // version.
    Bytes& Header(int32_t root = 1) { return U8(0).I32(root).I32(-1).I32(1).I32(0); }
    // A library (id 2) and a class "Pt" (id 1) with members x (Int32) and name (String).
    Bytes& PointStart() {
        // Stops right after the class's library id, so the caller must append the values of x and
        // name in that order. The type codes of both members come first (0 primitive, 1 string),
        // then the extra byte 8 that makes x an Int32.
        return U8(12)
            .I32(2)
            .Str("Lib")
            .U8(5)
            .I32(1)
            .Str("Pt")
            .I32(2)
            .Str("x")
            .Str("name")
            .U8(0)
            .U8(1)
            .U8(8)
            .I32(2);
    }
};

// A readable description of everything reachable from the root, independent of node order and object ids.
std::string Canon(const Graph& g) {
    std::string out;
    // Indexed by node: -1 means not visited yet, otherwise the number given on the first visit.
    std::vector<int> seen(g.nodes.size(), -1);
    int next = 0;
    // Declared before node because the two call each other. Both capture by reference, so value
    // only has to be assigned before the first call at the bottom.
    std::function<void(const Value&)> value;
    std::function<void(uint32_t)> node = [&](uint32_t n) {
        if (seen[n] >= 0) {
            out += "@" + std::to_string(seen[n]);
            return;
        }
        // Numbered before its contents are walked, so a cycle comes back as "@0" instead of
        // recursing forever. Numbers follow the order of visits, which is what makes the text
        // independent of node indices.
        seen[n] = next++;
        const Node& nd = g.nodes[n];
        out += "#" + std::to_string(seen[n]) + (nd.inlined ? "i" : "");
        if (nd.kind == NodeKind::String) {
            out += "\"" + std::string(g.Text(n)) + "\"";
            return;
        }
        if (nd.kind == NodeKind::Class) {
            const ClassMeta& m = g.Meta(n);
            // Libraries are printed by name, since their indices may differ between two equal
            // graphs.
            out += m.name + "<" + (m.library < 0 ? "" : g.libraries[m.library]) +
                   (m.hasTypes ? "" : " untyped") + ">{";
            for (size_t i = 0; i < m.members.size(); ++i) {
                const TypeSpec& t = m.members[i].type;
                out += m.members[i].name + ":" + std::to_string(static_cast<int>(t.type)) + "/" +
                       std::to_string(static_cast<int>(t.primitive)) + t.className +
                       (t.library < 0 ? "" : "@" + g.libraries[t.library]) + "=";
                value(g.Members(n)[i]);
                out += ";";
            }
            out += "}";
            return;
        }
        // Neither a string nor a class, so the node is an array. Its lengths are printed with "x"
        // and its lower bounds with "+", so a 2 by 3 grid contains "x2x3".
        const ArrayInfo& a = g.Array(n);
        out += "array" + std::to_string(static_cast<int>(a.record)) + "/" +
               std::to_string(static_cast<int>(a.arrayType));
        for (int32_t l : a.lengths) out += "x" + std::to_string(l);
        for (int32_t l : a.lowerBounds) out += "+" + std::to_string(l);
        out += ":" + std::to_string(static_cast<int>(a.element.type)) + a.element.className + "[";
        for (const Value& v : g.Members(n)) {
            value(v);
            out += ",";
        }
        out += "]";
    };
    // Primitives are compared by their raw bits, which keeps 0.0 and -0.0 apart. For a Decimal the
    // bits are an index into g.decimals, so the text it points to is printed instead.
    value = [&](const Value& v) {
        if (v.IsNull())
            out += "null";
        else if (v.IsObject())
            node(v.node);
        else if (v.type == PrimitiveType::Decimal)
            out += "dec(" + g.decimals[v.bits] + ")";
        else
            out += "p" + std::to_string(static_cast<int>(v.type)) + "(" + std::to_string(v.bits) + ")";
    };
    node(g.root);
    return out;
}

TypeSpec Prim(PrimitiveType t) {
    return {BinaryType::Primitive, t, "", -1};
}
TypeSpec Of(BinaryType b, std::string cls = "", int32_t lib = -1) {
    return {b, PrimitiveType::None, std::move(cls), lib};
}

// A graph that uses every record kind the writer knows.
Graph Rich() {
    Graph g;
    const int32_t lib = g.AddLibrary("Game, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null");
    const int32_t other = g.AddLibrary("Другая");
    ClassMeta all;
    all.name = "AllTypes";
    all.library = lib;
    // The order must match pv below: member p<i> gets pv[i]. Other tests also rely on these
    // positions, p3 being the second Char and p7 the Int32.
    const PrimitiveType prims[] = {
        PrimitiveType::Boolean,  PrimitiveType::Byte,   PrimitiveType::Char,   PrimitiveType::Char,
        PrimitiveType::Decimal,  PrimitiveType::Double, PrimitiveType::Int16,  PrimitiveType::Int32,
        PrimitiveType::Int64,    PrimitiveType::SByte,  PrimitiveType::Single, PrimitiveType::TimeSpan,
        PrimitiveType::DateTime, PrimitiveType::UInt16, PrimitiveType::UInt32, PrimitiveType::UInt64};
    for (size_t i = 0; i < std::size(prims); ++i)
        all.members.push_back({"p" + std::to_string(i), Prim(prims[i])});
    all.members.push_back({"text", Of(BinaryType::String)});
    all.members.push_back({"boxed", Of(BinaryType::Object)});
    all.members.push_back({"nothing", Of(BinaryType::Object)});
    all.members.push_back({"self", Of(BinaryType::Class, "AllTypes", lib)});
    all.members.push_back({"friend", Of(BinaryType::Class, "Friend", other)});
    all.members.push_back({"objects", Of(BinaryType::ObjectArray)});
    all.members.push_back({"strings", Of(BinaryType::StringArray)});
    all.members.push_back({"doubles", {BinaryType::PrimitiveArray, PrimitiveType::Double, "", -1}});
    all.members.push_back({"grid", Of(BinaryType::SystemClass, "System.Int32[,]")});
    all.members.push_back({"offset", Of(BinaryType::SystemClass, "System.Int32[]")});
    all.members.push_back({"jagged", Of(BinaryType::SystemClass, "System.String[][]")});
    all.members.push_back({"pair", Of(BinaryType::SystemClass, "Pair")});
    const uint32_t allMeta = g.AddMeta(all);
    const uint32_t root = g.AddClass(allMeta);
    g.root = root;
    // The Decimal entry in pv has bits 0, meaning this string, so it must be the first one pushed.
    g.decimals.push_back("-79228162514264337593543950335");
    // Mostly values at the edge of their type, where a wrong width or sign would show. The second
    // Char, 0x1F600, does not fit in 16 bits.
    const Value pv[] = {Value::Bool(true),
                        Value::Int(PrimitiveType::Byte, 255),
                        {ValueKind::Primitive, PrimitiveType::Char, 0, 0xE9},
                        {ValueKind::Primitive, PrimitiveType::Char, 0, 0x1F600},
                        {ValueKind::Primitive, PrimitiveType::Decimal, 0, 0},
                        Value::Double(-0.1),
                        Value::Int(PrimitiveType::Int16, -32768),
                        Value::Int32(std::numeric_limits<int32_t>::min()),
                        Value::Int64(std::numeric_limits<int64_t>::max()),
                        Value::Int(PrimitiveType::SByte, -1),
                        Value::Single(3.5f),
                        Value::Int(PrimitiveType::TimeSpan, 36000000000LL),
                        Value::Int(PrimitiveType::DateTime, 637776828000000000LL),
                        Value::Int(PrimitiveType::UInt16, 65535),
                        Value::Int(PrimitiveType::UInt32, 4294967295LL),
                        {ValueKind::Primitive, PrimitiveType::UInt64, 0, ~0ull}};
    for (size_t i = 0; i < std::size(pv); ++i) g.Set(root, static_cast<uint32_t>(i), pv[i]);
    // From here m walks the remaining members, starting at 16 ("text"). The Set calls must follow
    // the order of the push_back calls above.
    uint32_t m = static_cast<uint32_t>(std::size(pv));
    // Used by the root, by f2 and by two arrays, so the round trip must keep it one shared node
    // and not several equal strings.
    const uint32_t shared = g.AddString("日本語 text");
    g.Set(root, m++, Value::Ref(shared));
    g.Set(root, m++, Value::Int64(-5));  // a boxed primitive in an object member
    g.Set(root, m++, Value::Null());
    g.Set(root, m++, Value::Ref(root));  // a cycle

    ClassMeta friendMeta;  // written without member types
    friendMeta.name = "Friend";
    friendMeta.library = other;
    // Without declared types the reader cannot know what a member holds, so each value has to
    // carry its own type in the stream, as the Int32 in "count" does.
    friendMeta.hasTypes = false;
    friendMeta.members = {{"back", {}}, {"count", {}}, {"label", {}}};
    const uint32_t fm = g.AddMeta(friendMeta);
    const uint32_t f1 = g.AddClass(fm), f2 = g.AddClass(fm);  // the second reuses the metadata
    g.Set(f1, 0, Value::Ref(root));
    g.Set(f1, 1, Value::Int32(7));
    // f1 and f2 point at each other, a second cycle that does not pass through the root.
    g.Set(f1, 2, Value::Ref(f2));
    g.Set(f2, 0, Value::Ref(f1));
    g.Set(f2, 1, Value::Null());
    g.Set(f2, 2, Value::Ref(shared));
    g.Set(root, m++, Value::Ref(f1));

    ArrayInfo objects;
    objects.record = ArrayRecord::SingleObject;
    objects.element = Of(BinaryType::Object);
    // The terms add up to 522 and follow the calls below: one value, 1 null, a value, 2 nulls, a
    // value, 255 nulls, a value, 256 nulls, a value, 3 nulls. 255 is the longest run a one-byte
    // count can hold and 256 the first that needs an int32.
    objects.lengths = {1 + 1 + 1 + 2 + 1 + 255 + 1 + 256 + 1 + 3};
    const uint32_t oa = g.AddArray(objects);
    uint32_t k = 0;
    g.Set(oa, k++, Value::Ref(f2));
    // Skipped positions are never set and so stay null. After the last Set k is 519, which leaves
    // the three trailing nulls.
    k += 1;  // one null
    g.Set(oa, k++, Value::Int32(1));
    k += 2;
    g.Set(oa, k++, Value::Ref(shared));
    k += 255;
    g.Set(oa, k++, Value::Bool(false));
    k += 256;
    g.Set(oa, k++, Value::Ref(oa));  // contains itself
    g.Set(root, m++, Value::Ref(oa));

    ArrayInfo strings;
    strings.record = ArrayRecord::SingleString;
    strings.element = Of(BinaryType::String);
    strings.lengths = {3};
    const uint32_t sa = g.AddArray(strings);
    g.Set(sa, 0, Value::Ref(shared));
    // Element 1 stays null while element 2 is an empty string, so the two must not be confused.
    g.Set(sa, 2, Value::Ref(g.AddString("")));
    g.Set(root, m++, Value::Ref(sa));

    ArrayInfo doubles;
    doubles.record = ArrayRecord::SinglePrimitive;
    doubles.element = Prim(PrimitiveType::Double);
    doubles.lengths = {2};
    const uint32_t da = g.AddArray(doubles);
    g.Set(da, 0, Value::Double(1e300));
    // Equal to 0.0 under ==, so only the sign bit can show whether it survived.
    g.Set(da, 1, Value::Double(-0.0));
    g.Set(root, m++, Value::Ref(da));

    ArrayInfo grid;
    grid.record = ArrayRecord::Binary;
    grid.arrayType = BinaryArrayType::Rectangular;
    // Two by three gives six elements, which are set by one flat index from 0 to 5.
    grid.lengths = {2, 3};
    grid.element = Prim(PrimitiveType::Int32);
    const uint32_t ga = g.AddArray(grid);
    for (uint32_t i = 0; i < 6; ++i) g.Set(ga, i, Value::Int32(static_cast<int32_t>(i * 10)));
    g.Set(root, m++, Value::Ref(ga));

    ArrayInfo offset;
    offset.record = ArrayRecord::Binary;
    offset.arrayType = BinaryArrayType::SingleOffset;
    offset.lengths = {2};
    // Set still counts from zero: position 0 here is the element with index -5, position 1 the one
    // with -4.
    offset.lowerBounds = {-5};
    offset.element = Prim(PrimitiveType::Int32);
    const uint32_t ofa = g.AddArray(offset);
    g.Set(ofa, 0, Value::Int32(1));
    g.Set(ofa, 1, Value::Int32(2));
    g.Set(root, m++, Value::Ref(ofa));

    ArrayInfo jagged;
    jagged.record = ArrayRecord::Binary;
    jagged.arrayType = BinaryArrayType::Jagged;
    jagged.lengths = {2};
    jagged.element = Of(BinaryType::StringArray);
    const uint32_t ja = g.AddArray(jagged);
    // This array was already stored in "strings", so here it is a second reference to the same
    // node. Element 1 stays null.
    g.Set(ja, 0, Value::Ref(sa));
    g.nodes[ja].inlined = true;  // arrays may be written in place too
    g.Set(root, m++, Value::Ref(ja));

    ClassMeta pair;  // a value type written in place, like a key/value pair
    pair.name = "Pair";
    pair.members = {{"key", Of(BinaryType::String)}, {"value", Prim(PrimitiveType::Int32)}};
    const uint32_t pm = g.AddMeta(pair);
    const uint32_t p = g.AddClass(pm);
    g.nodes[p].inlined = true;
    g.Set(p, 0, Value::Ref(g.AddString("k")));
    g.Set(p, 1, Value::Int32(42));
    g.Set(root, m++, Value::Ref(p));
    // Sixteen primitives and twelve further members make 28. A member declared without a value, or
    // the reverse, is caught here.
    EXPECT_EQ(m, g.metas[allMeta].members.size());
    return g;
}

TEST(Nrbf, ReadsAStreamLaidOutByHand) {
    // After PointStart come x as a bare Int32, then name as a string record (6) with object id 3,
    // then MessageEnd (11).
    const std::string bytes = Bytes().Header().PointStart().I32(-2).U8(6).I32(3).Str("héllo").U8(11).s;
    const Graph g = Read(bytes);
    EXPECT_EQ(g.libraries, std::vector<std::string>{"Lib"});
    EXPECT_EQ(g.Meta(g.root).name, "Pt");
    // An index into g.libraries, not the id 2 that the stream uses.
    EXPECT_EQ(g.Meta(g.root).library, 0);
    EXPECT_EQ(g.Member(g.root, "x")->AsInt(), -2);
    EXPECT_EQ(g.Text(g.Member(g.root, "name")->node), "héllo");
    // Holds only while the writer hands out ids in this same order: 1 for the object, 2 for the
    // library, 3 for the string.
    EXPECT_EQ(Write(g), bytes) << "our writer lays it out the same way";
}

TEST(Nrbf, RoundTripsEveryRecordKind) {
    const Graph g = Rich();
    const std::string bytes = Write(g);
    const Graph back = Read(bytes);
    // Compared as text because the reader may number its nodes differently from Rich.
    EXPECT_EQ(Canon(back), Canon(g));
    EXPECT_EQ(Write(back), bytes);
    // Values that only survive bit for bit.
    EXPECT_EQ(back.Member(back.root, "p3")->bits, 0x1F600u);
    EXPECT_EQ(back.decimals, std::vector<std::string>{"-79228162514264337593543950335"});
    // Element 1 is the -0.0 from Rich. Comparing it with EXPECT_EQ would also accept 0.0.
    EXPECT_TRUE(std::signbit(back.Members(back.Member(back.root, "doubles")->node)[1].AsDouble()));
}

TEST(Nrbf, WritesNullRunsCompactly) {
    // The run lengths choose the record: one null, a byte count, an int32 count.
    Graph g;
    ArrayInfo a;
    a.record = ArrayRecord::SingleObject;
    // 262 elements with values at 0, 2 and 5, which leaves null runs of 1, 2 and 256.
    a.lengths = {1 + 1 + 1 + 2 + 1 + 256};
    const uint32_t n = g.AddArray(a);
    g.Set(n, 0, Value::Int32(9));
    g.Set(n, 2, Value::Int32(9));
    g.Set(n, 5, Value::Int32(9));
    g.root = n;
    const std::string bytes = Write(g);
    // The stream header takes 17 bytes; the array's own takes 9: record byte, id and length.
    const std::string body = bytes.substr(17 + 9);  // after the header and the array's own header
    // The explicit size is needed because the literal contains zero bytes, which would otherwise
    // end the string early. The bytes are a typed primitive record (08), the type Int32 (08) and
    // the value 9.
    const std::string nine = std::string("\x08\x08\x09\x00\x00\x00", 6);
    // 0A stands for one null, 0D 02 for two, and 0E 00 01 00 00 for 256 with its count in
    // little-endian order. The closing 0B is MessageEnd.
    EXPECT_EQ(body, nine + "\x0A" + nine + std::string("\x0D\x02", 2) + nine +
                        std::string("\x0E\x00\x01\x00\x00\x0B", 6));
}

TEST(Nrbf, RefusesToWriteInconsistentGraphs) {
    Graph g = Rich();
    g.Set(g.root, 7, Value::Bool(true));  // p7 is an Int32 member
    EXPECT_THROW(Write(g), Error);
    Graph h = Rich();
    // nodes.size() is one past the last valid index, the smallest reference that points nowhere.
    // Member 16 is "text".
    h.Set(h.root, 16, Value::Ref(static_cast<uint32_t>(h.nodes.size())));
    EXPECT_THROW(Write(h), Error);
    // A graph without nodes has nothing its root could refer to.
    Graph empty;
    EXPECT_THROW(Write(empty), Error);
}

TEST(Nrbf, EveryTruncationIsAnError) {
    const std::string bytes = Write(Rich());
    // The full length is left out, since that stream is valid. The longest prefix lacks only the
    // final MessageEnd byte and must still be refused.
    for (size_t len = 0; len < bytes.size(); ++len) {
        EXPECT_THROW(Read(std::string_view(bytes).substr(0, len)), Error) << len;
    }
}

TEST(Nrbf, MalformedStreamsAreRejectedWithTheirFault) {
    // A complete object without its MessageEnd, so a case can append another record or leave the
    // end off.
    auto point = [](std::string_view name) {
        return Bytes().Header().PointStart().I32(1).U8(6).I32(3).Str(name);
    };
    Bytes deep = Bytes().Header();
    // Each array has length 1 and its only element is the next array, giving 200 levels.
    for (int i = 1; i <= 200; ++i) deep.U8(16).I32(i).I32(1);  // arrays inside arrays
    struct Case {
        const char* what;
        std::string bytes;
        // A part of the expected error text, not the whole of it.
        const char* message;
    };
    // Each row should break one rule, and its message proves that this rule caught it. The huge
    // sizes are claims in a stream of a few bytes: the primitive array asks for 0x10000000 Int32
    // values, 1 GiB, and the rectangle's three lengths multiply to just under 2^64, too much for a
    // signed 64-bit integer. In the null run overflow, 3 nulls meet an array of 2.
    const Case cases[] = {
        {"empty", "", "truncated header"},
        {"no header", Bytes().U8(11).s, "does not start with a serialization header"},
        {"other version", Bytes().U8(0).I32(1).I32(-1).I32(2).I32(0).U8(11).s,
         "unsupported format version 2.0"},
        {"no end", point("a").s, "ends before its MessageEnd"},
        {"dangling reference", Bytes().Header().PointStart().I32(1).U8(9).I32(77).U8(11).s, "object id 77"},
        {"duplicate id", point("a").U8(6).I32(3).Str("b").U8(11).s, "object id 3 is defined twice"},
        {"id zero", Bytes().Header().U8(6).I32(0).Str("x").U8(11).s, "reserved for null"},
        {"missing root", Bytes().Header(5).U8(6).I32(1).Str("x").U8(11).s, "root object id 5"},
        {"unknown metadata", Bytes().Header().U8(1).I32(1).I32(9).U8(11).s, "unknown metadata 9"},
        {"undeclared library", Bytes().Header().U8(5).I32(1).Str("Pt").I32(0).I32(4).U8(11).s,
         "library id 4 is used before it is declared"},
        {"bad UTF-8", point("\xC3\x28").U8(11).s, "not valid UTF-8"},
        {"overlong UTF-8", point("\xC0\xAF").U8(11).s, "not valid UTF-8"},
        {"surrogate", point("\xED\xA0\x80").U8(11).s, "not valid UTF-8"},
        {"string past the end", Bytes().Header().U8(6).I32(1).U8(0x7F).Raw("abc").s, "runs past the end"},
        {"six-byte length", Bytes().Header().U8(6).I32(1).Raw("\xFF\xFF\xFF\xFF\x7F").s, "oversized length"},
        {"negative member count", Bytes().Header().U8(4).I32(1).Str("C").I32(-1).s, "negative member count"},
        {"bad member type", Bytes().Header().U8(4).I32(1).Str("C").I32(1).Str("m").U8(9).s,
         "invalid binary type"},
        {"bad primitive", Bytes().Header().U8(4).I32(1).Str("C").I32(1).Str("m").U8(0).U8(18).s,
         "invalid primitive type code"},
        {"null run in a class", Bytes().Header().U8(2).I32(1).Str("C").I32(1).Str("m").U8(13).U8(2).s,
         "a run of nulls outside an array"},
        {"null run overflow", Bytes().Header().U8(16).I32(1).I32(2).U8(13).U8(3).U8(11).s,
         "overflows its array"},
        {"empty null run", Bytes().Header().U8(16).I32(1).I32(2).U8(13).U8(0).U8(11).s,
         "an empty run of nulls"},
        {"huge object array", Bytes().Header().U8(16).I32(1).I32(0x7FFFFFFF).U8(14).I32(0x7FFFFFFF).U8(11).s,
         "more elements than allowed"},
        {"huge primitive array", Bytes().Header().U8(15).I32(1).I32(0x10000000).U8(8).U8(11).s,
         "array length runs past the end"},
        {"huge rectangle",
         Bytes().Header().U8(7).I32(1).U8(2).I32(3).I32(0x7FFFFFFF).I32(0x7FFFFFFF).I32(4).U8(2).s,
         "too many elements"},
        {"rank zero", Bytes().Header().U8(7).I32(1).U8(0).I32(0).U8(2).s, "array rank out of range"},
        {"bad array type", Bytes().Header().U8(7).I32(1).U8(6).s, "invalid binary array type"},
        {"nested too deeply", deep.s, "nested too deeply"},
        {"method call", Bytes().Header().U8(21).s, "record type 21 cannot stand at top level"},
        {"value of a bad record", Bytes().Header().U8(16).I32(1).I32(1).U8(99).s,
         "record type 99 cannot hold a value"},
        {"end inside an object", Bytes().Header().U8(16).I32(1).I32(1).U8(11).s,
         "MessageEnd inside an object"},
        {"library twice", Bytes().Header().U8(12).I32(2).Str("a").U8(12).I32(2).Str("b").s,
         "library id 2 is declared twice"},
        {"bad char", Bytes().Header().U8(16).I32(1).I32(1).U8(8).U8(3).U8(0xFF).s, "invalid UTF-8 Char"},
    };
    for (const Case& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        try {
            Read(c.bytes);
            // Reached only if Read returned normally. An exception of another type leaves the loop
            // and fails the whole test.
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
            EXPECT_EQ(std::string(e.what()).rfind("NRBF: ", 0), 0u) << e.what();
        }
        // Guards against a reader that allocates or loops over a claimed size before checking it.
        // The time is measured after Read is done, so a call that never returns is not
        // interrupted.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2))
            << c.what << " took long";
    }
}

TEST(Nrbf, LimitsCanBeTightened) {
    Graph g;
    ArrayInfo a;
    a.record = ArrayRecord::SingleObject;
    // All 100 elements are null and are written as one short run, so the limit must count
    // elements, not bytes in the stream.
    a.lengths = {100};
    g.root = g.AddArray(a);
    const std::string bytes = Write(g);
    EXPECT_NO_THROW(Read(bytes));
    ReadLimits tight;
    // One below the array's length, while the default limits accept the same bytes just above.
    tight.maxArrayElements = 99;
    EXPECT_THROW(Read(bytes, tight), Error);
}

TEST(Nrbf, ToleratesWhatDotNetAllows) {
    // Libraries may sit right before a value; references may point forward; ids may be negative and sparse;
    // trailing bytes after MessageEnd are left alone as BinaryFormatter leaves them.
    const std::string bytes = Bytes()
                                  .Header(10)
                                  .U8(16)
                                  .I32(10)
                                  .I32(2)
                                  .U8(9)
                                  .I32(-40)
                                  .U8(12)
                                  .I32(7)
                                  .Str("Late")
                                  .U8(5)
                                  .I32(-40)
                                  .Str("V")
                                  .I32(0)
                                  .I32(7)
                                  .U8(11)
                                  .Raw("garbage")
                                  .s;
    // Array 10 has two elements. The first is a reference to id -40, which is not defined yet; the
    // library record after it takes up no element; the object -40 itself then fills the second.
    const Graph g = Read(bytes);
    const auto items = g.Members(g.root);
    // ASSERT stops the test here, because the lines below index into items and use its node
    // numbers.
    ASSERT_EQ(items.size(), 2u);
    ASSERT_TRUE(items[0].IsObject());
    ASSERT_TRUE(items[1].IsObject());
    // The forward reference must lead to the very object that followed it, not to a copy.
    EXPECT_EQ(items[0].node, items[1].node);
    EXPECT_EQ(g.Meta(items[0].node).name, "V");
    EXPECT_EQ(g.libraries[g.Meta(items[0].node).library], "Late");
}

}  // namespace
