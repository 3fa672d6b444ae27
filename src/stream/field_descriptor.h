#pragma once

#include <cstdint>
#include <span>

#include "stream/bit_cursor.h"
#include "stream/bit_reader.h"

namespace sondrel {

// One row of a bitstream layout: count values of width bits, present when
// *condition is nonzero (or, with read_when_zero, when it is zero).
struct FieldDescriptor {
    std::uint16_t width;
    std::uint16_t count;
    const std::uint16_t* condition;
    std::uint16_t read_when_zero;
    std::uint16_t* target;
};

// Condition of the fields that are always present.
inline constexpr std::uint16_t kAlwaysPresent = 1;

inline bool field_present(const FieldDescriptor& field)
{
    return field.read_when_zero ? *field.condition == 0 : *field.condition != 0;
}

inline std::uint32_t take_bits(BitCursor& cursor, unsigned n)
{
    return read_bits(cursor, n);
}
inline std::uint32_t take_bits(BitReader& reader, unsigned n)
{
    return reader.read(n);
}

// Absent fields leave their targets unchanged.
template <class Reader>
void read_fields(Reader& reader, std::span<const FieldDescriptor> fields)
{
    for (const FieldDescriptor& field : fields) {
        if (!field_present(field))
            continue;
        for (unsigned k = 0; k < field.count; ++k)
            field.target[k] = static_cast<std::uint16_t>(take_bits(reader, field.width));
    }
}

// Writes the present fields back with the widths they were read with.
inline void write_fields(BitCursor& cursor, std::span<const FieldDescriptor> fields)
{
    for (const FieldDescriptor& field : fields) {
        if (!field_present(field))
            continue;
        for (unsigned k = 0; k < field.count; ++k)
            write_bits(cursor, field.width, field.target[k]);
    }
}

}  // namespace sondrel
