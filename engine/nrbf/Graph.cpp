/*
 * Builds and queries object graphs whose parts live in shared pools. The Add methods return
 * indices, which stay valid while the vectors grow, unlike pointers into them. AddClass and
 * AddArray reserve a run of null values that Set fills in later, and a class needs its metadata
 * added first.
 */
#include <cstring>

#include "engine/nrbf/Nrbf.h"

namespace engine::nrbf {

int ClassMeta::FindMember(std::string_view member) const {
    for (size_t i = 0; i < members.size(); ++i) {
        if (members[i].name == member) return static_cast<int>(i);
    }
    return -1;
}

// Keeps the exact bit pattern, so 1.0 is stored as 0x3FF0000000000000 and AsDouble gets the same
// bits back.
Value Value::Double(double v) {
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return {ValueKind::Primitive, PrimitiveType::Double, 0, b};
}

Value Value::Single(float v) {
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    // The 32-bit pattern widens with zeros, so 1.0f is stored as 0x3F800000; AsSingle reads just
    // the low half.
    return {ValueKind::Primitive, PrimitiveType::Single, 0, b};
}

double Value::AsDouble() const {
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

float Value::AsSingle() const {
    const uint32_t b = static_cast<uint32_t>(bits);
    float v;
    std::memcpy(&v, &b, sizeof v);
    return v;
}

int32_t Graph::AddLibrary(std::string name) {
    // Equal names share one index; the linear search suits a short list.
    for (size_t i = 0; i < libraries.size(); ++i) {
        if (libraries[i] == name) return static_cast<int32_t>(i);
    }
    libraries.push_back(std::move(name));
    return static_cast<int32_t>(libraries.size() - 1);
}

uint32_t Graph::AddMeta(ClassMeta meta) {
    metas.push_back(std::move(meta));
    return static_cast<uint32_t>(metas.size() - 1);
}

uint32_t Graph::AddClass(uint32_t meta) {
    Node n;
    n.kind = NodeKind::Class;
    n.info = meta;
    n.first = static_cast<uint32_t>(values.size());
    n.count = static_cast<uint32_t>(metas[meta].members.size());
    // New values are null by default. With 5 values in the pool and 3 members, first is 5, count
    // is 3 and the pool grows to 8.
    values.resize(values.size() + n.count);
    nodes.push_back(n);
    return static_cast<uint32_t>(nodes.size() - 1);
}

uint32_t Graph::AddString(std::string_view utf8) {
    Node n;
    n.kind = NodeKind::String;
    n.inlined = true;
    n.first = static_cast<uint32_t>(text.size());
    n.count = static_cast<uint32_t>(utf8.size());
    text.append(utf8);
    nodes.push_back(n);
    return static_cast<uint32_t>(nodes.size() - 1);
}

uint32_t Graph::AddArray(ArrayInfo info) {
    uint64_t count = 1;
    // Lengths {2, 3} give 6 elements, and a negative length counts as 0.
    for (int32_t len : info.lengths) count *= static_cast<uint64_t>(len < 0 ? 0 : len);
    // Without this, an array with no ranks would keep the starting product of 1.
    if (info.lengths.empty()) count = 0;
    Node n;
    n.kind = NodeKind::Array;
    n.info = static_cast<uint32_t>(arrays.size());
    n.first = static_cast<uint32_t>(values.size());
    n.count = static_cast<uint32_t>(count);
    arrays.push_back(std::move(info));
    values.resize(values.size() + n.count);
    nodes.push_back(n);
    return static_cast<uint32_t>(nodes.size() - 1);
}

// The pointer leads into the value pool, so a later Add that grows the pool can invalidate it. An
// index out of range or a node that is not a class also gives nullptr.
const Value* Graph::Member(uint32_t node, std::string_view name) const {
    if (node >= nodes.size() || nodes[node].kind != NodeKind::Class) return nullptr;
    const int i = metas[nodes[node].info].FindMember(name);
    return i < 0 ? nullptr : &values[nodes[node].first + static_cast<uint32_t>(i)];
}

void Graph::Clear() {
    libraries.clear();
    metas.clear();
    arrays.clear();
    nodes.clear();
    values.clear();
    text.clear();
    decimals.clear();
    root = 0;
    headerId = -1;
}

}  // namespace engine::nrbf
