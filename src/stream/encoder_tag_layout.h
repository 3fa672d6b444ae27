#pragma once

#include <cstddef>
#include <cstdint>

#include "stream/frame_header.h"
#include "stream/side_info.h"

namespace sondrel {

// The Xing/Info tag an encoder puts in its first frame, and the LAME
// extension after it, as the scan reads them and a save writes them:
// | "Xing"/"Info" 4 | flags 4 | frames 4 | bytes 4 | toc 100 | quality 4 | LAME extension 36 |
// Only the fields the flags name are there, one after another.
namespace xing {

inline constexpr std::uint32_t kHasFrames = 0x1;
inline constexpr std::uint32_t kHasBytes = 0x2;
inline constexpr std::uint32_t kHasToc = 0x4;
inline constexpr std::uint32_t kHasQuality = 0x8;
inline constexpr std::size_t kFlagsAt = 4;
inline constexpr std::size_t kFieldsAt = 8;
inline constexpr std::size_t kTocBytes = 100;
inline constexpr std::size_t kTagBytes = 120;  // with every field

// Encoders put the tag right after the side information as if there were
// no CRC word, also in frames whose header announces one.
inline std::size_t tag_offset(const FrameHeader& header)
{
    constexpr std::size_t kHeaderBytes = 4;
    return kHeaderBytes + side_info_bits(header) / 8u;
}

}  // namespace xing

// The LAME extension: a 9-byte encoder string, then revision/method,
// lowpass, peak (4), radio and audiophile gain (2 + 2), flags, ABR bitrate,
// delay and padding as two 12-bit values, ..., music length (4), music CRC
// (2) and the tag's own CRC (2).
namespace lame {

inline constexpr std::size_t kMethodAt = 9;
inline constexpr std::size_t kDelayPaddingAt = 21;
inline constexpr std::size_t kMusicLengthAt = 28;
inline constexpr std::size_t kMusicCrcAt = 32;
// The tag's own CRC covers the frame from its first byte to this field.
inline constexpr std::size_t kTagCrcAt = 34;
inline constexpr std::size_t kBytes = 36;

inline void read_delay_padding(const std::uint8_t* lame, std::uint16_t& delay, std::uint16_t& padding)
{
    const std::uint8_t* d = lame + kDelayPaddingAt;
    delay = static_cast<std::uint16_t>(d[0] << 4 | d[1] >> 4);
    padding = static_cast<std::uint16_t>((d[1] & 0x0F) << 8 | d[2]);
}

inline void write_delay_padding(std::uint8_t* lame, std::uint16_t delay, std::uint16_t padding)
{
    std::uint8_t* d = lame + kDelayPaddingAt;
    d[0] = static_cast<std::uint8_t>(delay >> 4);
    d[1] = static_cast<std::uint8_t>((delay & 0x0F) << 4 | (padding >> 8 & 0x0F));
    d[2] = static_cast<std::uint8_t>(padding);
}

}  // namespace lame

}  // namespace sondrel
