/*
 * Names what a file is, for use in messages, when it is not the MPEG audio expected. One function
 * compares signatures at the start of the file, the other maps a WAVE format tag; both return an
 * empty string when they have nothing to report.
 */
#include "formats/foreign_format.h"

#include <cstdio>
#include <cstring>

#include "formats/riff_file.h"
#include "stream/file.h"

namespace sondrel {

namespace {

// Enough for the furthest signature, four bytes at offset 8.
constexpr std::size_t kSignatureBytes = 12;

// The caller must make sure that the text fits within the bytes from at on.
bool starts_with(const std::uint8_t* bytes, std::size_t at, const char* text)
{
    return std::memcmp(bytes + at, text, std::strlen(text)) == 0;
}

}  // namespace

std::string foreign_format_name(const File& file)
{
    if (file.size() == 0)
        return "an empty file";
    std::uint8_t b[kSignatureBytes] = {};
    // A file shorter than 12 bytes, but not empty, is left unnamed.
    if (file.read_at(0, b, sizeof b) < static_cast<std::int64_t>(sizeof b))
        return {};
    if (starts_with(b, 0, "fLaC"))
        return "a FLAC file";
    if (starts_with(b, 0, "OggS"))
        return "an Ogg file";
    // An MP4 file opens with a four-byte box size, so its type starts at offset 4.
    if (starts_with(b, 4, "ftyp"))
        return "an MP4/M4A file";
    if (starts_with(b, 0, "FORM") && (starts_with(b, 8, "AIFF") || starts_with(b, 8, "AIFC")))
        return "an AIFF file";
    return {};
}

std::string wave_format_name(std::uint16_t tag)
{
    constexpr std::uint16_t kPcm = 1;
    constexpr std::uint16_t kFloat = 3;
    constexpr std::uint16_t kExtensible = 0xFFFE;
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%04X", tag);
    switch (tag) {
    case kWaveFormatMpeg:
    case kWaveFormatMpegLayer3: return {};
    case kPcm: return "a PCM WAV file (format 1)";
    case kFloat: return "a floating-point WAV file (format 3)";
    case kExtensible: return "an extensible WAV file (format 0xFFFE)";
    default: return std::string("a WAV file of format ") + hex;
    }
}

}  // namespace sondrel
