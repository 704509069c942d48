#pragma once
// Record type codes and small helpers shared by the NRBF reader and writer.
#include <cstdint>

#include "engine/nrbf/Nrbf.h"

namespace engine::nrbf::wire {

// RecordTypeEnumeration.
enum Record : uint8_t {
    SerializedStreamHeader = 0,
    ClassWithId = 1,
    SystemClassWithMembers = 2,
    ClassWithMembers = 3,
    SystemClassWithMembersAndTypes = 4,
    ClassWithMembersAndTypes = 5,
    BinaryObjectString = 6,
    BinaryArray = 7,
    MemberPrimitiveTyped = 8,
    MemberReference = 9,
    ObjectNull = 10,
    MessageEnd = 11,
    BinaryLibrary = 12,
    ObjectNullMultiple256 = 13,
    ObjectNullMultiple = 14,
    ArraySinglePrimitive = 15,
    ArraySingleObject = 16,
    ArraySingleString = 17,
    MethodCall = 21,
    MethodReturn = 22,
};

// Fixed size of a primitive in the stream; 0 for the variable-width ones (Char, Decimal) and for codes
// that are not values at all.
inline int PrimitiveSize(PrimitiveType t) {
    switch (t) {
        case PrimitiveType::Boolean:
        case PrimitiveType::Byte:
        case PrimitiveType::SByte:
            return 1;
        case PrimitiveType::Int16:
        case PrimitiveType::UInt16:
            return 2;
        case PrimitiveType::Int32:
        case PrimitiveType::UInt32:
        case PrimitiveType::Single:
            return 4;
        case PrimitiveType::Int64:
        case PrimitiveType::UInt64:
        case PrimitiveType::Double:
        case PrimitiveType::TimeSpan:
        case PrimitiveType::DateTime:
            return 8;
        default:
            return 0;
    }
}

// Whether `t` names a primitive that can be stored as a value (Null and String cannot).
inline bool IsValuePrimitive(PrimitiveType t) {
    return PrimitiveSize(t) != 0 || t == PrimitiveType::Char || t == PrimitiveType::Decimal;
}

}  // namespace engine::nrbf::wire
