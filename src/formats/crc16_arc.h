#pragma once

#include <cstddef>
#include <cstdint>

namespace sondrel {

// CRC-16/ARC (polynomial 0x8005, reflected, no final xor): the LAME tag's
// own CRC and its music CRC, carried on from crc. By carry-less
// multiplication where the CPU has it, else by tables.
std::uint16_t lame_crc16(std::uint16_t crc, const std::uint8_t* bytes, std::size_t count);

// The two ways, for their test: sixteen tables, and the folding one, which
// only a CPU with carry-less multiplication can run.
std::uint16_t crc16_arc_by_tables(std::uint16_t crc, const std::uint8_t* bytes, std::size_t count);
bool carryless_crc16_available();
std::uint16_t crc16_arc_carryless(std::uint16_t crc, const std::uint8_t* bytes, std::size_t count);

}  // namespace sondrel
