#include "formats/crc16_arc.h"

#include <bit>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define SONDREL_CARRYLESS 1
#endif

namespace sondrel {

namespace {

constexpr std::uint32_t kPolynomial = 0x18005;  // x^16 + x^15 + x^2 + 1
constexpr std::uint16_t kReflected = 0xA001;

// Slicing by sixteen: entries[k][b] is the CRC of byte b followed by k zero
// bytes, so sixteen bytes fold in with sixteen independent lookups.
struct Crc16Table {
    static constexpr int kSlices = 16;
    std::uint16_t entries[kSlices][256];
    Crc16Table()
    {
        for (unsigned b = 0; b < 256; ++b) {
            unsigned crc = b;
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 1) ? (crc >> 1) ^ kReflected : crc >> 1;
            entries[0][b] = static_cast<std::uint16_t>(crc);
        }
        for (int k = 1; k < kSlices; ++k)
            for (unsigned b = 0; b < 256; ++b)
                entries[k][b] = static_cast<std::uint16_t>((entries[k - 1][b] >> 8) ^ entries[0][entries[k - 1][b] & 0xFF]);
    }
};

std::uint64_t load_le64(const std::uint8_t* p)
{
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    if constexpr (std::endian::native == std::endian::big)
        word = __builtin_bswap64(word);
    return word;
}

#ifdef SONDREL_CARRYLESS

// x^n mod the polynomial, bit-reflected into the top of a 64-bit word: the
// form a folding multiplier takes in the reflected domain.
constexpr std::uint64_t reflected_power(unsigned n)
{
    std::uint32_t r = 1;
    for (unsigned k = 0; k < n; ++k) {
        r <<= 1;
        if (r & 0x10000)
            r ^= kPolynomial;
    }
    std::uint64_t reflected = 0;
    for (unsigned bit = 0; bit < 16; ++bit)
        if (r & (1u << bit))
            reflected |= std::uint64_t{1} << (63 - bit);
    return reflected;
}

// Sixteen bytes loaded little-endian are the reflected form of 128 message
// bits; a carry-less product of two reflected halves comes out one degree
// up, so folding a block over d bits multiplies its first half by
// x^(d+63) and its second by x^(d-1).
struct Fold {
    std::uint64_t first;
    std::uint64_t second;
};
constexpr Fold fold_over(unsigned bits)
{
    return {reflected_power(bits + 63), reflected_power(bits - 1)};
}
constexpr Fold kFold128 = fold_over(128);
constexpr Fold kFold512 = fold_over(512);

__attribute__((target("pclmul,sse2"))) inline __m128i fold(__m128i block, __m128i by, __m128i next)
{
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(block, by, 0x00), _mm_clmulepi64_si128(block, by, 0x11)),
                         next);
}

__attribute__((target("pclmul,sse2"))) inline __m128i constants(const Fold& f)
{
    return _mm_set_epi64x(static_cast<long long>(f.second), static_cast<long long>(f.first));
}

__attribute__((target("pclmul,sse2"))) inline __m128i load(const std::uint8_t* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

#endif

}  // namespace

std::uint16_t crc16_arc_by_tables(std::uint16_t crc, const std::uint8_t* bytes, std::size_t count)
{
    static const Crc16Table table;
    const auto& t = table.entries;
    std::size_t k = 0;
    for (; k + 16 <= count; k += 16) {
        const std::uint64_t a = load_le64(bytes + k) ^ crc;
        const std::uint64_t b = load_le64(bytes + k + 8);
        crc = static_cast<std::uint16_t>(
            t[15][a & 0xFF] ^ t[14][(a >> 8) & 0xFF] ^ t[13][(a >> 16) & 0xFF] ^ t[12][(a >> 24) & 0xFF] ^
            t[11][(a >> 32) & 0xFF] ^ t[10][(a >> 40) & 0xFF] ^ t[9][(a >> 48) & 0xFF] ^ t[8][a >> 56] ^
            t[7][b & 0xFF] ^ t[6][(b >> 8) & 0xFF] ^ t[5][(b >> 16) & 0xFF] ^ t[4][(b >> 24) & 0xFF] ^
            t[3][(b >> 32) & 0xFF] ^ t[2][(b >> 40) & 0xFF] ^ t[1][(b >> 48) & 0xFF] ^ t[0][b >> 56]);
    }
    for (; k < count; ++k)
        crc = static_cast<std::uint16_t>((crc >> 8) ^ t[0][(crc ^ bytes[k]) & 0xFF]);
    return crc;
}

bool carryless_crc16_available()
{
#ifdef SONDREL_CARRYLESS
    static const bool available = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse2");
    return available;
#else
    return false;
#endif
}

#ifdef SONDREL_CARRYLESS
__attribute__((target("pclmul,sse2")))
#endif
std::uint16_t crc16_arc_carryless(std::uint16_t crc, const std::uint8_t* bytes, std::size_t count)
{
#ifdef SONDREL_CARRYLESS
    constexpr std::size_t kBlock = 16;
    if (count < kBlock)
        return crc16_arc_by_tables(crc, bytes, count);
    // The running CRC goes into the message's first 16 bits.
    __m128i block = _mm_xor_si128(load(bytes), _mm_cvtsi32_si128(crc));
    std::size_t at = kBlock;
    if (count >= 8 * kBlock) {
        // Four blocks at a time, each folded over the four after it.
        const __m128i by512 = constants(kFold512);
        __m128i lanes[4] = {block, load(bytes + 16), load(bytes + 32), load(bytes + 48)};
        for (at = 4 * kBlock; at + 4 * kBlock <= count; at += 4 * kBlock)
            for (int k = 0; k < 4; ++k)
                lanes[k] = fold(lanes[k], by512, load(bytes + at + 16 * static_cast<std::size_t>(k)));
        const __m128i by128 = constants(kFold128);
        block = fold(fold(fold(lanes[0], by128, lanes[1]), by128, lanes[2]), by128, lanes[3]);
    }
    const __m128i by128 = constants(kFold128);
    for (; at + kBlock <= count; at += kBlock)
        block = fold(block, by128, load(bytes + at));
    // The folded block has the message's remainder: its CRC, then the tail.
    alignas(16) std::uint8_t folded[kBlock];
    _mm_store_si128(reinterpret_cast<__m128i*>(folded), block);
    return crc16_arc_by_tables(crc16_arc_by_tables(0, folded, kBlock), bytes + at, count - at);
#else
    return crc16_arc_by_tables(crc, bytes, count);
#endif
}

std::uint16_t lame_crc16(std::uint16_t crc, const std::uint8_t* bytes, std::size_t count)
{
    return carryless_crc16_available() ? crc16_arc_carryless(crc, bytes, count) : crc16_arc_by_tables(crc, bytes, count);
}

}  // namespace sondrel
