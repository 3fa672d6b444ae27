#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sondrel::test {

struct RiffChunk {
    std::string id;
    std::vector<std::uint8_t> data;
    std::optional<std::uint32_t> declared_size;  // a size that lies
};

// "RIFF" size form, then the chunks, each padded to an even length.
std::vector<std::uint8_t> build_riff(const std::string& form, const std::vector<RiffChunk>& chunks,
                                     std::optional<std::uint32_t> declared_riff_size = std::nullopt);

// MPEG1WAVEFORMAT block of 40 bytes with the two fields the reader uses.
std::vector<std::uint8_t> mpeg_wave_format(std::uint16_t head_layer, std::uint16_t head_flags);

struct SyncRecord {
    std::uint32_t position_bits;
    std::uint16_t level;
    std::uint32_t sample_rate;
    std::uint16_t channel_mode;
    std::uint16_t bitrate;
    std::uint16_t duration_ms;
    std::uint32_t end_ms;
};
std::vector<std::uint8_t> sync_chunk_data(const std::vector<SyncRecord>& records);

std::vector<std::uint8_t> mark_record(std::int32_t position, std::int32_t kind, std::int32_t number,
                                      const std::string& name);

// An MPEG file in an L3-RIFF WAVE container ('fmt ', its bytes as 'data',
// and a 'sync' table of its audio frames), the table's entry lying_entry
// eight bits off its frame (none off for -1).
std::vector<std::uint8_t> l3riff_of_mp3(const std::vector<std::uint8_t>& mp3, int lying_entry = -1);

void append_le32(std::vector<std::uint8_t>& out, std::uint32_t value);
void append_le16(std::vector<std::uint8_t>& out, std::uint16_t value);

}  // namespace sondrel::test
