/*
 * Assembles RIFF files and their chunk payloads byte by byte in little-endian order, independent
 * of the host's byte order and struct padding. build_riff frames any list of chunks; the other
 * builders make payloads for it. l3riff_of_mp3 joins them, taking the frame offsets for its table
 * from check_main_data.
 */
#include "support/riff_builder.h"

#include "support/main_data_checker.h"

#include <algorithm>

namespace sondrel::test {

void append_le32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}

void append_le16(std::vector<std::uint8_t>& out, std::uint16_t v)
{
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

std::vector<std::uint8_t> build_riff(const std::string& form, const std::vector<RiffChunk>& chunks,
                                     std::optional<std::uint32_t> declared_riff_size)
{
    std::vector<std::uint8_t> body(form.begin(), form.end());
    for (const RiffChunk& chunk : chunks) {
        body.insert(body.end(), chunk.id.begin(), chunk.id.end());
        // A declared size changes only the number written, never the bytes that follow. The pad
        // byte is not counted: three data bytes are declared as 3 but take up 4.
        append_le32(body, chunk.declared_size.value_or(static_cast<std::uint32_t>(chunk.data.size())));
        body.insert(body.end(), chunk.data.begin(), chunk.data.end());
        if (chunk.data.size() % 2)
            body.push_back(0);
    }
    std::vector<std::uint8_t> out{'R', 'I', 'F', 'F'};
    // The size covers the form and the chunks, not the eight bytes of "RIFF" and the size itself.
    append_le32(out, declared_riff_size.value_or(static_cast<std::uint32_t>(body.size())));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

std::vector<std::uint8_t> mpeg_wave_format(std::uint16_t head_layer, std::uint16_t head_flags)
{
    std::vector<std::uint8_t> f(40, 0);
    f[0] = 0x50;  // WAVE_FORMAT_MPEG
    // The 18-byte WAVEFORMATEX part plus these 22 extra bytes make up the 40.
    f[16] = 22;   // cbSize
    f[18] = static_cast<std::uint8_t>(head_layer);
    f[19] = static_cast<std::uint8_t>(head_layer >> 8);
    f[30] = static_cast<std::uint8_t>(head_flags);
    f[31] = static_cast<std::uint8_t>(head_flags >> 8);
    return f;
}

// Each record takes 4 + 2 + 4 + 2 + 2 + 2 + 4 = 20 bytes, with no gaps.
std::vector<std::uint8_t> sync_chunk_data(const std::vector<SyncRecord>& records)
{
    std::vector<std::uint8_t> out;
    for (const SyncRecord& r : records) {
        append_le32(out, r.position_bits);
        append_le16(out, r.level);
        append_le32(out, r.sample_rate);
        append_le16(out, r.channel_mode);
        append_le16(out, r.bitrate);
        append_le16(out, r.duration_ms);
        append_le32(out, r.end_ms);
    }
    return out;
}

// Always 112 bytes: three 32-bit numbers and a 100-byte name field. A shorter name is filled up
// with zeros; a longer one is cut and then has no terminating zero.
std::vector<std::uint8_t> mark_record(std::int32_t position, std::int32_t kind, std::int32_t number,
                                      const std::string& name)
{
    std::vector<std::uint8_t> out;
    append_le32(out, static_cast<std::uint32_t>(position));
    append_le32(out, static_cast<std::uint32_t>(kind));
    append_le32(out, static_cast<std::uint32_t>(number));
    std::vector<std::uint8_t> text(100, 0);
    std::copy_n(name.begin(), std::min<std::size_t>(name.size(), 100), text.begin());
    out.insert(out.end(), text.begin(), text.end());
    return out;
}

std::vector<std::uint8_t> l3riff_of_mp3(const std::vector<std::uint8_t>& mp3, int lying_entry)
{
    const auto frames = audio_frames(check_main_data(mp3), false);
    // The data begins after the RIFF header, the 40-byte 'fmt ' chunk and
    // the 'data' chunk's header.
    const std::uint32_t data = 12 + 48 + 8;
    std::vector<SyncRecord> records;
    // Positions are bits from the start of the container: a frame at offset 417 is listed at (68 +
    // 417) * 8 = 3880. The other values are fixed, whatever the file holds, and end_ms grows by 26
    // per frame.
    for (std::size_t k = 0; k < frames.size(); ++k)
        records.push_back({static_cast<std::uint32_t>((data + frames[k].offset) * 8), 100, 44100, 1, 128, 26,
                           static_cast<std::uint32_t>(26 * (k + 1))});
    // lying_entry must be below the number of audio frames, as the index is not checked.
    if (lying_entry >= 0)
        records[static_cast<std::size_t>(lying_entry)].position_bits += 8;
    // 'fmt ' has to stay first and 40 bytes long, or the 68 bytes counted in data no longer hold.
    return build_riff("WAVE", {{"fmt ", mpeg_wave_format(4, 0x10), {}},
                               {"data", mp3, {}},
                               {"sync", sync_chunk_data(records), {}}});
}

}  // namespace sondrel::test
