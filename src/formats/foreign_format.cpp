#include "formats/foreign_format.h"

#include <cstdio>
#include <cstring>

#include "stream/file.h"
#include "stream/little_endian.h"

namespace sondrel {

namespace {

constexpr std::size_t kSignatureBytes = 12;

bool starts_with(const std::uint8_t* bytes, std::size_t at, const char* text)
{
    return std::memcmp(bytes + at, text, std::strlen(text)) == 0;
}

std::string wave_format_name(std::uint16_t tag)
{
    constexpr std::uint16_t kPcm = 1;
    constexpr std::uint16_t kFloat = 3;
    constexpr std::uint16_t kExtensible = 0xFFFE;
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%04X", tag);
    switch (tag) {
    case kPcm: return "a PCM WAV file (format 1)";
    case kFloat: return "a floating-point WAV file (format 3)";
    case kExtensible: return "an extensible WAV file (format 0xFFFE)";
    default: return std::string("a WAV file of format ") + hex;
    }
}

// The format tag of a RIFF WAVE file's 'fmt ' chunk; false without one.
bool wave_format_tag(const File& file, std::uint16_t& tag)
{
    // | "RIFF" | size 4 | "WAVE" | chunks: | id 4 | size 4 | data, even length |
    const std::uint64_t end = file.size();
    std::uint64_t at = kSignatureBytes;
    while (at + 8 <= end) {
        std::uint8_t head[10] = {};
        if (!file.read_exact(at, head, 8))
            return false;
        const std::uint32_t size = le32(head + 4);
        if (std::memcmp(head, "fmt ", 4) == 0) {
            std::uint8_t format[2] = {};
            if (size < 2 || !file.read_exact(at + 8, format, 2))
                return false;
            tag = le16(format);
            return true;
        }
        at += 8 + size + (size & 1);
    }
    return false;
}

}  // namespace

std::string foreign_format_name(const File& file)
{
    if (file.size() == 0)
        return "an empty file";
    std::uint8_t b[kSignatureBytes] = {};
    if (file.read_at(0, b, sizeof b) < static_cast<std::int64_t>(sizeof b))
        return {};
    if (starts_with(b, 0, "fLaC"))
        return "a FLAC file";
    if (starts_with(b, 0, "OggS"))
        return "an Ogg file";
    if (starts_with(b, 4, "ftyp"))
        return "an MP4/M4A file";
    if (starts_with(b, 0, "FORM") && (starts_with(b, 8, "AIFF") || starts_with(b, 8, "AIFC")))
        return "an AIFF file";
    if (starts_with(b, 0, "RIFF") && starts_with(b, 8, "WAVE")) {
        std::uint16_t tag = 0;
        if (wave_format_tag(file, tag) && tag != kWaveFormatMpeg && tag != kWaveFormatMpegLayer3)
            return wave_format_name(tag);
    }
    return {};
}

}  // namespace sondrel
